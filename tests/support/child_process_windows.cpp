/*
 * Runs a child through CreateProcessW and follows it by its process handle. The constructor joins
 * the arguments into one quoted command line, merges the environment into one block and opens the
 * output files as inheritable handles. m_handle then owns the process handle until the destructor,
 * and wait() is the one place that stores m_exit_code, with poll() being a wait of zero length.
 */
#include "support/child_process.h"

#include <windows.h>

#include <cstdlib>

#include "utils/paths.h"
#include "utils/utf16_windows.h"

namespace lumivane::test {
namespace {

// One argument as CommandLineToArgvW reads it back: quoted when it holds blanks or quotes,
// backslashes doubled where they precede a quote.
std::wstring quoted(const std::wstring& arg) {
    // An empty argument falls through to the quoting, since without quotes it would vanish from
    // the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        // Before a quote, the backslashes are doubled and one more escapes the quote, so one
        // backslash and a quote become three backslashes and a quote. Before other characters they
        // stand for themselves.
        out.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        out.push_back(*it);
    }
    out.push_back(L'"');
    return out;
}

// Compares without regard to case, as Windows does for variable names. The length test comes
// first, so that entry[name.size()] exists.
bool same_name(std::wstring_view entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (towupper(entry[i]) != towupper(name[i])) {
            return false;
        }
    }
    return true;
}

// Builds the form CreateProcessW takes: "name=value" strings, each ended by a null, with one more
// null after the last. The entries of `env` come first, then those of the current environment that
// they do not replace.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& env) {
    std::wstring block;
    for (const auto& [name, value] : env) {
        block += to_wide(name) + L"=" + to_wide(value);
        block.push_back(L'\0');
    }
    LPWCH current = GetEnvironmentStringsW();
    for (LPWCH p = current; p != nullptr && *p != L'\0';) {
        const std::wstring entry(p);
        // Steps over the entry and its null; an empty string marks the end of the block.
        p += entry.size() + 1;
        bool replaced = false;
        for (const auto& item : env) {
            replaced = replaced || same_name(entry, to_wide(item.first));
        }
        if (!replaced) {
            block += entry;
            block.push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(current);
    block.push_back(L'\0');
    return block;
}

// The handle must be inheritable for the child to write to it. The share modes let a test open the
// file while the child still has it open.
HANDLE inheritable_file(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env,
                           const std::filesystem::path& out, const std::filesystem::path& err, ChildOptions options) {
    if (options.block_stop_signals) {
        std::abort(); // POSIX only; the tests that ask for it run there alone
    }
    const std::wstring application = std::filesystem::absolute(program).wstring();
    // The program's own path goes first, since the child reads its argv[0] from the command line.
    std::wstring command_line = quoted(application);
    for (const std::string& arg : args) {
        command_line += L" " + quoted(to_wide(arg));
    }
    std::wstring block = environment_block(env);
    HANDLE out_file = inheritable_file(out);
    HANDLE err_file = inheritable_file(err);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out_file;
    startup.hStdError = err_file;
    PROCESS_INFORMATION info{};
    if (out_file != INVALID_HANDLE_VALUE && err_file != INVALID_HANDLE_VALUE &&
        CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        m_handle = reinterpret_cast<std::intptr_t>(info.hProcess);
    }
    // The child holds its own copies by now; the parent's are closed whether or not the start
    // succeeded.
    for (HANDLE file : {out_file, err_file}) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill();
        wait();
    }
    // Closed last, since kill() and wait() above still need it. An exited child keeps its handle
    // until here, so pid() can still ask for its id.
    if (started()) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
}

bool ChildProcess::started() const {
    return m_handle != -1;
}

std::int64_t ChildProcess::pid() const {
    return started() ? static_cast<std::int64_t>(GetProcessId(reinterpret_cast<HANDLE>(m_handle))) : -1;
}

bool ChildProcess::running() {
    return started() && !poll();
}

std::optional<int> ChildProcess::poll() {
    return wait(0);
}

std::optional<int> ChildProcess::wait(double limit) {
    if (m_exit_code || !started()) {
        return m_exit_code;
    }
    const auto process = reinterpret_cast<HANDLE>(m_handle);
    // A zero limit only looks at the state and returns at once, which is what poll() uses.
    if (WaitForSingleObject(process, static_cast<DWORD>(limit * 1000)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        m_exit_code = static_cast<int>(code);
    }
    return m_exit_code;
}

void ChildProcess::kill() {
    if (started() && !m_exit_code) {
        // 137 is 128 + 9, the code the POSIX side reports after SIGKILL, so tests can expect the
        // same number on both.
        TerminateProcess(reinterpret_cast<HANDLE>(m_handle), 137);
    }
}

// Windows has no signals to send; the tests that send them run on POSIX only.
void ChildProcess::signal(int) {
    std::abort();
}

std::filesystem::path built_program(const std::string& name) {
    return std::filesystem::path(LUMIVANE_BINARY_DIR) / (name + ".exe");
}

} // namespace lumivane::test
