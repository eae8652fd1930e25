#include "windows/run_key.h"

namespace lumivane {

std::unique_ptr<RunKey> make_system_run_key() {
    return nullptr;
}

} // namespace lumivane
