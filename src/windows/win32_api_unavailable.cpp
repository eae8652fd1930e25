#include "windows/win32_api.h"

namespace lumivane {

std::unique_ptr<Win32Api> make_native_win32_api() {
    return nullptr;
}

} // namespace lumivane
