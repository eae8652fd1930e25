#pragma once

// What the tests need of the system they run on: the same calls on Linux and on Windows
// (the cross-built tests run under Wine). One file per platform, chosen by CMake.

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumivane::test {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// The variable that names the folder holding the "lumivane" data folder.
inline constexpr const char* kDataHomeVariable = kOnWindows ? "LOCALAPPDATA" : "XDG_DATA_HOME";

// Environment changes, with UTF-8 names and values; an empty value stays set (and empty).
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// Makes the C library read the time zone from TZ again.
void reread_time_zone();

std::uint32_t current_process_id();

// Makes a FIFO at `path`; false where there are none in folders (Windows keeps its pipes apart).
bool make_fifo(const std::filesystem::path& path);

} // namespace lumivane::test
