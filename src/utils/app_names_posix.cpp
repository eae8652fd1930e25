#include "utils/app_names.h"

#include "utils/paths.h"

namespace lumivane {

std::vector<std::filesystem::path> default_desktop_entry_folders() {
    const std::filesystem::path home = home_dir();
    return {
        "/usr/share/applications",
        "/usr/local/share/applications",
        home / ".local/share/applications",
        "/var/lib/flatpak/exports/share/applications",
        home / ".local/share/flatpak/exports/share/applications",
        "/var/lib/snapd/desktop/applications",
    };
}

} // namespace lumivane
