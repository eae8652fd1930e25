#pragma once

// The dashboard's statements over the open row, the stored durations and the rows they do not
// bound, beside the helper that prepares them: their cost rests on the read indexes, so their
// query plans are checked together (tests/database/test_dashboard_indexes.cpp).
//
// The open row (at most one, the daemon's) is found through the store's unique partial
// index on the constant 1. SQLite has no statistics for the file and takes a scan of a
// partial index for a scan of half the table, so it would prefer walking the times index
// over the whole history; the statements name the index where {open_rows} stands. A file
// without it (several open rows left by an older version, before the daemon's recovery has
// closed them, or a file that the daemon never opened) is read with the marker left out.
// A row that its stored duration does not bound (never written by the daemon) comes from the
// dashboard's index of such rows.

#include <string>
#include <string_view>

#include "database/sqlite.h"
#include "database/sqlite_db.h"

namespace lumivane::dashboard_detail::statements {

inline constexpr std::string_view kOpenRowsMarker = "{open_rows}";

// The newest open row.
inline constexpr std::string_view kOpenRow =
    "SELECT app_name, window_title, start_time, last_heartbeat_time FROM app_sessions {open_rows} "
    "WHERE end_time IS NULL ORDER BY start_time DESC LIMIT 1";

// The longest stored duration, through idx_app_sessions_duration (which holds no NULL), and
// whether it is a number. Text sorts after every number, so a text duration (a hand edit) is
// the maximum of the column when there is one; then the longest is the largest of the numbers
// (those below '') and of the numbers that the texts start with, as the test of the unbounded
// rows reads them.
inline constexpr std::string_view kLongestDuration =
    "SELECT MAX(duration_seconds), MAX(duration_seconds) < '' FROM app_sessions WHERE duration_seconds IS NOT NULL";
inline constexpr std::string_view kLongestDurationBesideTexts =
    "SELECT MAX(longest) FROM ("
    "SELECT MAX(duration_seconds) AS longest FROM app_sessions WHERE duration_seconds < '' "
    "UNION ALL SELECT MAX(duration_seconds + 0) FROM app_sessions WHERE duration_seconds >= '')";

// The range query's two statements, parameters: ?1 the range's end, ?2 now (the end of an
// open row), ?3 the range's start, ?4 the lower bound on the start of rows with a stored
// duration (see near_lower_bound). The first gives the rows that start from that bound; the
// second the open rows that start before it. The range query merges the two rather than
// SQLite in one UNION ALL, which would cost a merge of every row; the second is a row or none.
// The rows whose duration does not bound them come apart (database/unbounded_rows.h); while a
// file has any, {id} stands for a sixth column, the id, that tells them apart.
inline constexpr std::string_view kNearRows =
    "SELECT app_name, window_title, start_time, end_time, last_heartbeat_time{id} FROM app_sessions "
    "WHERE start_time < ?1 AND COALESCE(end_time, ?2) > ?3 AND start_time >= ?4 ORDER BY start_time ASC";
inline constexpr std::string_view kEarlyRows =
    "SELECT app_name, window_title, start_time, end_time, last_heartbeat_time{id} FROM app_sessions {open_rows} "
    "WHERE end_time IS NULL AND start_time < ?1 AND ?2 > ?3 AND start_time < ?4 ORDER BY start_time ASC";
inline constexpr std::string_view kIdMarker = "{id}";
inline constexpr std::string_view kRowById =
    "SELECT app_name, window_title, start_time, end_time, last_heartbeat_time FROM app_sessions WHERE id = ?1";

// The rows whose stored duration does not bound their times up to the id ?1, through the
// dashboard's index of them; a file without it gives every row, read once per file.
inline std::string unbounded_rows() {
    return "SELECT id, start_time, end_time, duration_seconds FROM app_sessions INDEXED BY " +
           std::string(schema::kUnboundedIndex) + " WHERE " + std::string(schema::kUnboundedRows) + " AND id <= ?1";
}
inline constexpr std::string_view kEveryRowsTimes =
    "SELECT id, start_time, end_time, duration_seconds FROM app_sessions WHERE id <= ?1";
// The new rows, ids from ?1 (not included) to ?2.
inline constexpr std::string_view kNewRowsTimes =
    "SELECT id, start_time, end_time, duration_seconds FROM app_sessions WHERE id > ?1 AND id <= ?2";
inline constexpr std::string_view kStoredEndById =
    "SELECT COALESCE(end_time, start_time) FROM app_sessions WHERE id = ?1";

// Index lookups, in one row unless the table is empty: the largest id and its row's start, the
// smallest id, the earliest open row's start, and the start of the row ?1 (null when it is gone;
// every row has a start).
inline constexpr std::string_view kRowIdsSync =
    "SELECT id, start_time, (SELECT MIN(id) FROM app_sessions), "
    "(SELECT MIN(start_time) FROM app_sessions {open_rows} WHERE end_time IS NULL), "
    "(SELECT start_time FROM app_sessions WHERE id = ?1) FROM app_sessions "
    "WHERE id = (SELECT MAX(id) FROM app_sessions)";
// The schema's version, which SQLite's backup into a file also changes.
inline constexpr std::string_view kSchemaVersion = "PRAGMA schema_version";

// The number of rows walks the pages of the smallest index that holds every row (the
// application names'); counting the entries of a partial index one by one costs more. The
// rows added since a sync are a range of the row id.
inline constexpr std::string_view kRowCount = "SELECT COUNT(*) FROM app_sessions";
inline constexpr std::string_view kNewRowCount = "SELECT COUNT(*) FROM app_sessions WHERE id > ?1 AND id <= ?2";

// The statistics' first start and last end (an open row's start standing in for its end). The
// last end is searched among the rows that start within the longest stored duration (and a
// few seconds) of the last start in the storage form, ?1 that bound; any other row the
// duration bounds ends before that start, and the unbounded rows come apart. The last start
// is found from the top of the times index, down past the starts of other forms (?1 the start
// found before). A file where none of that holds is read whole.
inline constexpr std::string_view kFirstStart = "SELECT MIN(start_time) FROM app_sessions";
inline constexpr std::string_view kLastStart = "SELECT MAX(start_time) FROM app_sessions";
inline constexpr std::string_view kLastStartBefore = "SELECT MAX(start_time) FROM app_sessions WHERE start_time < ?1";
inline constexpr std::string_view kLastEndFrom =
    "SELECT MAX(COALESCE(end_time, start_time)) FROM app_sessions WHERE start_time >= ?1";
inline constexpr std::string_view kLastEndOfAll = "SELECT MAX(COALESCE(end_time, start_time)) FROM app_sessions";

// `sql` with every `marker` replaced by `clause`.
inline std::string replaced(std::string_view sql, std::string_view marker, std::string_view clause) {
    std::string text;
    text.reserve(sql.size() + clause.size());
    for (std::size_t at = 0;;) {
        const std::size_t found = sql.find(marker, at);
        text.append(sql.substr(at, found - at));
        if (found == std::string_view::npos) {
            return text;
        }
        text.append(clause);
        at = found + marker.size();
    }
}
inline std::string with_open_rows(std::string_view sql, std::string_view clause) {
    return replaced(sql, kOpenRowsMarker, clause);
}
// `sql` with its {id} standing for the id column, or for nothing.
inline std::string with_ids(std::string_view sql, bool ids) {
    return replaced(sql, kIdMarker, ids ? ", id" : "");
}

// Prepares `sql` through the single-open index, or without naming it when the file has
// none. Throws sqlite::Error when even that fails.
inline sqlite::Statement prepare(sqlite::Connection& db, std::string_view sql) {
    if (sql.find(kOpenRowsMarker) == std::string_view::npos) {
        return db.prepare(sql);
    }
    try {
        return db.prepare(with_open_rows(sql, "INDEXED BY " + std::string(schema::kSingleOpenIndex)));
    } catch (const sqlite::Error&) {
        return db.prepare(with_open_rows(sql, ""));
    }
}

} // namespace lumivane::dashboard_detail::statements
