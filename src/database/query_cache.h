#pragma once

#include <any>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace lumivane {

// Results of recent queries, each valid for a short time and only while the database
// file keeps the modification time it had when the result was stored. The daemon writes
// the file at every sample, so an entry seldom outlives the next sample; the cache spares
// repeated calls while nothing is being tracked.
class QueryCache {
public:
    // The result under `key`, or null: a miss when the file is missing or its modification
    // time cannot be read or has changed, or when the entry is more than `ttl` seconds old
    // at `now_seconds` (wall-clock seconds since the epoch). A miss keeps the entry.
    const std::any* get(const std::string& key, double ttl, const std::filesystem::path& file,
                        double now_seconds) const;
    // Stores `result` with the file's modification time, replacing any entry; nothing is
    // stored when that time cannot be read.
    void set(const std::string& key, std::any result, const std::filesystem::path& file, double now_seconds);
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        double stored_at;
        std::filesystem::file_time_type file_time;
        std::any result;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace lumivane
