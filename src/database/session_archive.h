#pragma once

// Copies of the session database that the user makes from the Settings page: a backup of the
// whole file, and an export of every stored session as JSON that can be imported again. Each
// operation opens connections of its own, so it can run on a worker thread while the
// dashboard and the daemon go on using the database.
//
// The export (README, "Session export"):
//   {
//       "format": "lumivane-sessions",
//       "version": 1,
//       "exported_at": "2026-03-10T12:00:00Z",
//       "sessions": [
//           {"app_name": "firefox", "window_title": "News", "start_time": "2026-03-10T10:00:00Z",
//            "end_time": "2026-03-10T11:00:00Z", "duration_seconds": 3600,
//            "last_heartbeat_time": "2026-03-10T11:00:00Z"},
//           ...
//       ]
//   }
// Rows in the order they were stored, with their times as stored; an open row has a null
// "end_time" and "duration_seconds".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "utils/time.h"

namespace lumivane {

inline constexpr std::string_view kSessionExportFormat = "lumivane-sessions";
inline constexpr std::int64_t kSessionExportVersion = 1;

// Copies the database at `database` (its write-ahead log included) to `target` through
// SQLite's online backup, while the daemon may be writing: into a temporary file beside the
// target, which then replaces it. The copy is a database file of its own, without a log.
// Nothing on success, else why it failed (the target is left as it was).
std::optional<std::string> backup_database_file(const std::filesystem::path& database,
                                                const std::filesystem::path& target);

struct SessionExportResult {
    std::int64_t sessions = 0;
    std::optional<std::string> error;
};
// Writes every stored session to `target` in the format above, atomically. `now` is the
// export's time stamp.
SessionExportResult export_sessions_json(const std::filesystem::path& database, const std::filesystem::path& target,
                                         const DateTime& now);

struct SessionImportResult {
    std::int64_t added = 0;
    // Rows already stored (same application, title and start, also twice in the file) and
    // open rows, which belong to the daemon that was tracking them.
    std::int64_t skipped = 0;
    std::optional<std::string> error;
};
// Reads an export and adds its closed sessions that are not stored yet, in one transaction.
// The whole file is checked first: a file that is not such an export, or has a row that
// cannot be stored (a missing or mistyped field, an unreadable time, an end before the start,
// a time after `now`), changes nothing and the error says why. Stored rows are never changed.
SessionImportResult import_sessions_json(const std::filesystem::path& database, const std::filesystem::path& source,
                                         const DateTime& now);

} // namespace lumivane
