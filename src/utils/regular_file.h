#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

namespace lumivane {

// The outcome of reading a file that other programs (or the user) may have replaced by
// anything at all.
struct RegularFileRead {
    enum class Status {
        Ok,          // `content` holds the whole file
        Unavailable, // missing, no rights, a folder, a read error; `reason` says which
        NotRegular,  // a FIFO, a device or a socket: refused before a byte was read
        TooLarge,    // more than the limit; nothing was kept
    };
    Status status = Status::Unavailable;
    std::string content;
    std::string reason; // the system's text for Unavailable
};

// Reads a regular file whole without ever waiting for a writer: the file is opened
// non-blocking and its type checked on the open handle, so a FIFO or a device in its place
// is refused at once. At most `max_bytes` are read; a file that has (or grows to) more is
// refused as too large, so an endless file cannot exhaust memory.
RegularFileRead read_regular_file(const std::filesystem::path& path,
                                  std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

} // namespace lumivane
