#include "database/query_cache.h"

#include <system_error>

namespace lumivane {

const std::any* QueryCache::get(const std::string& key, double ttl, const std::filesystem::path& file,
                                double now_seconds) const {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return nullptr;
    }
    const auto it = m_entries.find(key);
    // An entry stored "later" than now was stored before the clock was set back, perhaps on
    // another day: it is no longer known to be fresh.
    const double age = it == m_entries.end() ? 0.0 : now_seconds - it->second.stored_at;
    if (it == m_entries.end() || age < 0.0 || age > ttl) {
        return nullptr;
    }
    const auto times = file_times(file);
    if (!times || *times != it->second.file_times) {
        return nullptr;
    }
    return &it->second.result;
}

void QueryCache::set(const std::string& key, std::any result, const std::filesystem::path& file, double now_seconds) {
    const auto times = file_times(file);
    if (!times) {
        return;
    }
    m_entries.insert_or_assign(key, Entry{now_seconds, *times, std::move(result)});
}

std::optional<QueryCache::FileTimes> QueryCache::file_times(const std::filesystem::path& file) {
    std::error_code ec;
    FileTimes times{std::filesystem::last_write_time(file, ec), std::nullopt, 0};
    if (ec) {
        return std::nullopt;
    }
    std::filesystem::path wal = file;
    wal += "-wal";
    if (const auto wal_time = std::filesystem::last_write_time(wal, ec); !ec) {
        times.wal = wal_time;
        times.wal_size = std::filesystem::file_size(wal, ec);
    }
    return times;
}

} // namespace lumivane
