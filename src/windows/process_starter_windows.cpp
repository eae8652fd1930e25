#include "windows/daemon.h"

#include <windows.h>

#include <string>

namespace lumivane {
namespace {

// The dashboard's own display scale must not reach the daemon.
std::wstring environment_without_scale_factor() {
    std::wstring block;
    LPWCH env = GetEnvironmentStringsW();
    if (env == nullptr) {
        return block;
    }
    for (LPWCH p = env; *p != L'\0';) {
        std::wstring entry(p);
        p += entry.size() + 1;
        if (entry.rfind(L"QT_SCALE_FACTOR=", 0) == 0) {
            continue;
        }
        block += entry;
        block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
    block.push_back(L'\0');
    return block;
}

class Win32DetachedProcessStarter final : public DetachedProcessStarter {
public:
    bool start(const std::filesystem::path& program, const std::filesystem::path& log_file) override {
        SECURITY_ATTRIBUTES inherit{};
        inherit.nLength = sizeof inherit;
        inherit.bInheritHandle = TRUE;
        HANDLE log = CreateFileW(log_file.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log == INVALID_HANDLE_VALUE) {
            return false;
        }
        // Only the log handle is handed to the child.
        SIZE_T attr_size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
        std::string attr_buffer(attr_size, '\0');
        auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
        if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) ||
            !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &log, sizeof log, nullptr,
                                       nullptr)) {
            CloseHandle(log);
            return false;
        }
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = nullptr;
        startup.StartupInfo.hStdOutput = log;
        startup.StartupInfo.hStdError = log;
        startup.lpAttributeList = attrs;

        std::wstring command_line = L"\"" + program.wstring() + L"\"";
        std::wstring env = environment_without_scale_factor();
        PROCESS_INFORMATION info{};
        const BOOL ok = CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                       CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                       env.empty() ? nullptr : env.data(), nullptr, &startup.StartupInfo, &info);
        DeleteProcThreadAttributeList(attrs);
        CloseHandle(log);
        if (!ok) {
            return false;
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return true;
    }
};

} // namespace

DetachedProcessStarter& detached_process_starter() {
    static Win32DetachedProcessStarter starter;
    return starter;
}

bool try_start_service_win() {
    return try_start_service_win(default_daemon_start_plan(), detached_process_starter(), real_sleeper());
}

} // namespace lumivane
