#include "utils/regular_file.h"

#include <fstream>
#include <system_error>

namespace lumivane {

// Windows keeps pipes and devices out of the file system's folders, so looking at the
// type before opening cannot be raced into a blocking open the way a FIFO can elsewhere.
RegularFileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        return {RegularFileRead::Status::Unavailable, {}, ec.message()};
    }
    if (std::filesystem::is_directory(status)) {
        return {RegularFileRead::Status::Unavailable, {}, std::make_error_code(std::errc::is_a_directory).message()};
    }
    if (!std::filesystem::is_regular_file(status)) {
        return {RegularFileRead::Status::NotRegular, {}, {}};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {RegularFileRead::Status::Unavailable, {}, "the file cannot be opened"};
    }
    RegularFileRead result;
    result.status = RegularFileRead::Status::Ok;
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n > max_bytes - result.content.size()) {
            return {RegularFileRead::Status::TooLarge, {}, {}};
        }
        result.content.append(buffer, n);
    }
    if (in.bad()) {
        return {RegularFileRead::Status::Unavailable, {}, "the file cannot be read"};
    }
    return result;
}

} // namespace lumivane
