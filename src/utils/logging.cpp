#include "utils/logging.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace lumivane {
namespace {

std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}

void write_line(std::FILE* stream, std::string_view prefix, std::string_view message) {
    std::string line;
    line.reserve(prefix.size() + message.size() + 1);
    line.append(prefix).append(message).push_back('\n');
    const std::lock_guard<std::mutex> guard(log_mutex());
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

} // namespace

void log_info(std::string_view message) { write_line(stdout, "[Lumivane] ", message); }
void log_warning(std::string_view message) { write_line(stderr, "[Lumivane] Warning: ", message); }
void log_error(std::string_view message) { write_line(stderr, "[Lumivane] Error: ", message); }

} // namespace lumivane
