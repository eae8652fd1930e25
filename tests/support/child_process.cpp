/*
 * Shared helpers for tests that run programs: one reads a child's output as text with uniform line
 * ends, the other polls a condition against a steady clock.
 */
#include "support/child_process.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace lumivane::test {

std::string read_output(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a '\r' directly before '\n' is dropped; a lone one, or one at the end, stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool eventually(const std::function<bool()>& done, double limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check, so a zero limit still tests once.
    return done();
}

} // namespace lumivane::test
