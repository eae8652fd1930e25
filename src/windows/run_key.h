#pragma once

// The current user's Run key of the Windows registry
// (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run), whose values name the
// programs the shell starts at log-in: only what the autostart switch needs, so its rules
// run against a test implementation. Texts are UTF-8; a failure carries the system's reason.

#include <memory>
#include <optional>
#include <string>

namespace lumivane {

inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct RunValue {
    enum class Status { Found, Missing, Error };
    Status status = Status::Missing;
    std::string data;  // the text, when found
    std::string error; // the reason, on error (also for a value that is not text)
};

// The key opened for setting values; closed when destroyed.
class RunKeyWriter {
public:
    virtual ~RunKeyWriter() = default;
    // Writes a text value (REG_SZ). Nothing on success, else the reason.
    virtual std::optional<std::string> set_text(const std::string& name, const std::string& data) = 0;
    // Deletes a value; one that does not exist counts as deleted. Nothing on success, else the reason.
    virtual std::optional<std::string> remove(const std::string& name) = 0;
};

class RunKey {
public:
    virtual ~RunKey() = default;
    // Opens the key for reading, reads the value and closes the key. A key that does not exist
    // has no values.
    virtual RunValue read(const std::string& name) = 0;
    // Opens the key for setting values; the key is never created. Null when it cannot be
    // opened, with the reason in `error`.
    virtual std::unique_ptr<RunKeyWriter> open_for_writing(std::string& error) = 0;
};

// The registry's own key; null where there is no registry.
std::unique_ptr<RunKey> make_system_run_key();

// The key `subkey` under HKEY_CURRENT_USER, handled as the Run key is (tests point it at a
// key of their own); null where there is no registry.
std::unique_ptr<RunKey> make_current_user_run_key(const std::string& subkey);

} // namespace lumivane
