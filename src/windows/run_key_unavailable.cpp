#include "windows/run_key.h"

namespace lumivane {

std::unique_ptr<RunKey> make_system_run_key() {
    return nullptr;
}

std::unique_ptr<RunKey> make_current_user_run_key(const std::string&) {
    return nullptr;
}

} // namespace lumivane
