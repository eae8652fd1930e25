/*
 * Turns the error code from the other create_private_folders into an exception that carries the
 * folder's path.
 */
#include "utils/file_access.h"

namespace lumivane {

void create_private_folders(const std::filesystem::path& folder) {
    std::error_code error;
    if (!create_private_folders(folder, error)) {
        throw std::filesystem::filesystem_error("cannot create the folder", folder, error);
    }
}

} // namespace lumivane
