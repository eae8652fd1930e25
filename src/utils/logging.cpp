#include "utils/logging.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace lumivane {
namespace {

std::atomic<bool> g_debug_logging{false};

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

void log_debug(std::string_view message) {
    if (g_debug_logging.load(std::memory_order_relaxed)) {
        write_line(stdout, "[Lumivane] Debug: ", message);
    }
}

void set_debug_logging(bool enabled) {
    g_debug_logging.store(enabled, std::memory_order_relaxed);
}

bool debug_logging_enabled() {
    return g_debug_logging.load(std::memory_order_relaxed);
}

} // namespace lumivane
