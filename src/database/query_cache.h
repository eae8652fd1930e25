#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace lumivane {

// Results of recent queries, each valid for a short time and only while the database
// file keeps the modification time it had when the result was stored. The daemon writes
// the file at every sample, so an entry seldom outlives the next sample; the cache spares
// repeated calls while nothing is being tracked.
class QueryCache {
public:
    // The result under `key`, or null: a miss when the file is missing, when its
    // modification time cannot be read or it or its write-ahead log has changed, or when
    // the entry is more than `ttl` seconds old at `now_seconds` (wall-clock seconds since
    // the epoch) or stored after it (the clock was set back). A miss keeps the entry.
    const std::any* get(const std::string& key, double ttl, const std::filesystem::path& file,
                        double now_seconds) const;
    // Stores `result` with the file's modification time, replacing any entry; nothing is
    // stored when that time cannot be read.
    void set(const std::string& key, std::any result, const std::filesystem::path& file, double now_seconds);
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    // The file's modification time, and that of its write-ahead log with its size (none
    // while there is no log): the daemon's commits reach only the log until a checkpoint,
    // and each one makes it longer.
    struct FileTimes {
        std::filesystem::file_time_type database;
        std::optional<std::filesystem::file_time_type> wal;
        std::uintmax_t wal_size = 0;

        friend bool operator==(const FileTimes&, const FileTimes&) = default;
    };
    static std::optional<FileTimes> file_times(const std::filesystem::path& file);

    struct Entry {
        double stored_at;
        FileTimes file_times;
        std::any result;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace lumivane
