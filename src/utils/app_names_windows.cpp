#include "utils/app_names.h"

namespace lumivane {

// Windows applications have no desktop entries; names come from the table and the casing rule.
std::vector<std::filesystem::path> default_desktop_entry_folders() {
    return {};
}

} // namespace lumivane
