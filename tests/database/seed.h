#pragma once

// Seeds a session database with the daemon's schema, row by row, for tests that read it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "utils/time.h"

namespace lumivane::test {

class SeedDatabase {
public:
    // Creates the file (when missing) with the table and the daemon's indexes.
    explicit SeedDatabase(const std::filesystem::path& path) : m_db(path) {
        m_db.exec(schema::kCreateTable);
        m_db.exec(schema::kCreateTimesIndex);
        m_db.exec(schema::kCreateAppNameIndex);
        m_insert = m_db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, "
                                "duration_seconds, last_heartbeat_time) VALUES (?, ?, ?, ?, ?, ?)");
    }

    // Any row, as given; duration_seconds is worked out when both times can be read.
    std::int64_t add(std::string_view app_name, std::optional<std::string> window_title,
                     std::optional<std::string> start_time, std::optional<std::string> end_time,
                     std::optional<std::string> last_heartbeat_time) {
        m_insert.reset();
        m_insert.bind(1, app_name).bind(2, window_title).bind(3, start_time).bind(4, end_time);
        const auto start = start_time ? parse_timestamp(*start_time) : std::nullopt;
        const auto end = end_time ? parse_timestamp(*end_time) : std::nullopt;
        if (start && end) {
            m_insert.bind(5, duration_seconds(*start, *end));
        } else {
            m_insert.bind_null(5);
        }
        m_insert.bind(6, last_heartbeat_time);
        m_insert.run();
        return m_db.last_insert_rowid();
    }

    // A closed row as the daemon leaves it: heartbeat equal to the end.
    std::int64_t closed(std::string_view app_name, std::string_view title, std::string_view start,
                        std::string_view end) {
        return add(app_name, std::string(title), std::string(start), std::string(end), std::string(end));
    }

    // An open row with its last heartbeat.
    std::int64_t open(std::string_view app_name, std::string_view title, std::string_view start,
                      std::string_view heartbeat) {
        return add(app_name, std::string(title), std::string(start), std::nullopt, std::string(heartbeat));
    }

    sqlite::Connection& connection() { return m_db; }

private:
    sqlite::Connection m_db;
    sqlite::Statement m_insert;
};

// The read indexes that earlier versions of the dashboard made beside the daemon's.
inline constexpr std::string_view kEarlierDashboardIndexes =
    "CREATE INDEX idx_app_sessions_open ON app_sessions(end_time) WHERE end_time IS NULL;"
    "CREATE INDEX idx_app_sessions_duration ON app_sessions(duration_seconds);"
    "CREATE INDEX idx_app_sessions_no_duration ON app_sessions(start_time) "
    "WHERE duration_seconds IS NULL AND end_time IS NOT NULL;";

// A clock that always reads the given instant.
inline Clock fixed_clock(std::string_view instant) {
    const DateTime t = *parse_timestamp(instant);
    return [t] { return t; };
}

} // namespace lumivane::test
