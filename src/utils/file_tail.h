#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// The last `count` lines of a text file, joined with "\n" (a final line break adds no
// empty line). Reads only the end of the file, however large it has grown; bytes that
// are not UTF-8 become U+FFFD. Nullopt when the file does not exist; throws
// std::runtime_error when it exists but cannot be read.
std::optional<std::string> read_last_lines(const std::filesystem::path& path, std::size_t count);

} // namespace lumivane
