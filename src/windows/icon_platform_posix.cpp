#include "windows/icon_platform.h"

namespace lumivane {

namespace {

// Other systems have no registry; the Windows lookup is not used there.
class PosixIconPlatform final : public FileSystemIconPlatform {
public:
    RegistryAnswer app_path(RegistryHive, const std::string&) const override {
        return {RegistryAnswer::Status::Missing, {}};
    }
};

} // namespace

std::unique_ptr<IconLookupPlatform> make_system_icon_lookup_platform() {
    return std::make_unique<PosixIconPlatform>();
}

bool icons_come_from_files() {
    return false;
}

} // namespace lumivane
