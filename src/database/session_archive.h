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

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "utils/time.h"

namespace lumivane {

inline constexpr std::string_view kSessionExportFormat = "lumivane-sessions";
inline constexpr std::int64_t kSessionExportVersion = 1;

// How far a long operation has come. Counts are sessions, except for a backup (bytes of the
// database) and the reading of an import (bytes of the file).
struct ArchiveProgress {
    enum class Step { ReadingFile, StoringSessions, WritingSessions, CopyingDatabase };
    Step step = Step::ReadingFile;
    std::int64_t done = 0;
    std::int64_t total = 0; // 0 while it is not known
};

// What the caller of a long operation hands it: a flag that another thread sets to stop it at
// its next safe point (between chunks, rows or steps, also while it waits for a lock), and
// what hears its progress, now and then, on the operation's own thread. Either may be left out.
struct ArchiveControl {
    const std::atomic<bool>* stop = nullptr;
    std::function<void(const ArchiveProgress&)> progress;

    bool stop_requested() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
    void report(ArchiveProgress::Step step, std::int64_t done, std::int64_t total) const {
        if (progress) {
            progress(ArchiveProgress{step, done, total});
        }
    }
};

// Rows of the file an import stores per transaction. The daemon waits for the write lock at most
// its busy time-out and must never be held up for long, so each chunk is a short transaction of
// its own, and the lock is left free for a moment after each.
inline constexpr std::int64_t kImportChunkRows = 2000;

namespace archive_detail {
// Whether a row of the file is stored already. The application's name is kept out of the index
// choice: through idx_app_sessions_app_name every row of the file would visit every stored row of
// its application; through the start-time index it visits the few that start at that instant.
inline constexpr std::string_view kStoredSession = "SELECT 1 FROM app_sessions WHERE start_time = ?1 "
                                                   "AND +app_name = ?2 AND window_title IS ?3 LIMIT 1";
} // namespace archive_detail

// Copies the database at `database` (its write-ahead log included) to `target` through
// SQLite's online backup, while the daemon may be writing: into a temporary file beside the
// target, which then replaces it. The copy is a database file of its own, without a log.
// Nothing on success, else why it failed or that it was stopped (the target is left as it was
// and the temporary file removed).
std::optional<std::string> backup_database_file(const std::filesystem::path& database,
                                                const std::filesystem::path& target,
                                                const ArchiveControl& control = {});

struct SessionExportResult {
    std::int64_t sessions = 0;
    std::optional<std::string> error;
    bool stopped = false; // then `error` says so, and the target is left as it was
};
// Writes every stored session to `target` in the format above, atomically. `now` is the
// export's time stamp.
SessionExportResult export_sessions_json(const std::filesystem::path& database, const std::filesystem::path& target,
                                         const DateTime& now, const ArchiveControl& control = {});

struct SessionImportResult {
    std::int64_t added = 0;
    // Rows already stored (same application, title and start, also twice in the file) and
    // open rows, which belong to the daemon that was tracking them.
    std::int64_t skipped = 0;
    // A failure after some chunks were stored keeps them (`added`); so does a stop.
    std::optional<std::string> error;
    bool stopped = false;
};
// Reads an export and adds its closed sessions that are not stored yet, `chunk_rows` rows of
// the file per transaction. The whole file is checked first: a file that is not such an
// export, or has a row that cannot be stored (a missing or mistyped field, an unreadable time,
// an end before the start, a time after `now`), changes nothing and the error says why.
// Stored rows are never changed. An import stopped or failed halfway keeps the chunks it
// stored; running it again adds the rest, since stored rows are skipped.
SessionImportResult import_sessions_json(const std::filesystem::path& database, const std::filesystem::path& source,
                                         const DateTime& now, const ArchiveControl& control = {},
                                         std::int64_t chunk_rows = kImportChunkRows);

} // namespace lumivane
