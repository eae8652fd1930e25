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
    if (it == m_entries.end() || now_seconds - it->second.stored_at > ttl) {
        return nullptr;
    }
    const auto file_time = std::filesystem::last_write_time(file, ec);
    if (ec || file_time != it->second.file_time) {
        return nullptr;
    }
    return &it->second.result;
}

void QueryCache::set(const std::string& key, std::any result, const std::filesystem::path& file, double now_seconds) {
    std::error_code ec;
    const auto file_time = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return;
    }
    m_entries.insert_or_assign(key, Entry{now_seconds, file_time, std::move(result)});
}

} // namespace lumivane
