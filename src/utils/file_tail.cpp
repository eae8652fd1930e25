/*
 * Reads a file backwards in blocks until enough line breaks are in memory, then cuts the wanted
 * lines from that tail. Repair of bytes that are not UTF-8 comes last, on those lines alone.
 */
#include "utils/file_tail.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "utils/unicode.h"

namespace lumivane {

std::optional<std::string> read_last_lines(const std::filesystem::path& path, std::size_t count) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot open ") + path.string() + ": " + std::strerror(errno));
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // An empty file gives an empty text, which callers can tell from the nullopt of a missing
    // file.
    if (size <= 0 || count == 0) {
        return std::string();
    }
    // Walk back in blocks until enough line breaks are seen (one more than the lines
    // wanted, because a final break ends the last line rather than starting a new one).
    constexpr std::streamoff kBlock = 8192;
    std::string tail;
    std::streamoff pos = size;
    std::size_t breaks = 0;
    while (pos > 0 && breaks <= count) {
        // The last step may be shorter: 20000 bytes are read as 8192, 8192 and 3616.
        const std::streamoff step = std::min(kBlock, pos);
        pos -= step;
        std::string block(static_cast<std::size_t>(step), '\0');
        in.seekg(pos);
        in.read(block.data(), step);
        if (!in) {
            throw std::runtime_error("cannot read " + path.string());
        }
        breaks += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
        // A block may start inside a line or a character. That does no harm, as the extra break
        // counted puts this partial line outside the lines kept.
        tail.insert(0, block);
    }
    if (!tail.empty() && tail.back() == '\n') {
        tail.pop_back();
        if (!tail.empty() && tail.back() == '\r') {
            tail.pop_back();
        }
    }
    // Keep the last `count` lines.
    std::size_t start = tail.size();
    std::size_t found = 0;
    // For "a\nb\nc" and a count of 2, the search from the end meets the break before c, then the
    // one before b, and keeps "b\nc". With fewer breaks than that, the whole text stays.
    while (start > 0) {
        const std::size_t nl = tail.rfind('\n', start - 1);
        if (nl == std::string::npos) {
            start = 0;
            break;
        }
        if (++found == count) {
            start = nl + 1;
            break;
        }
        start = nl;
    }
    std::string lines = tail.substr(start);
    if (!unicode::is_valid_utf8(lines)) {
        lines = unicode::encode(unicode::decode(lines));
    }
    return lines;
}

} // namespace lumivane
