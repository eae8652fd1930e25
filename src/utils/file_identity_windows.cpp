#include "utils/file_identity.h"

namespace lumivane {

// SQLite opens its files without FILE_SHARE_DELETE, so none of them can be deleted or
// replaced while it has them open; there is nothing to tell apart.
std::optional<FileIdentity> file_identity(const std::filesystem::path&) {
    return std::nullopt;
}

} // namespace lumivane
