/*
 * Runs sessions through the JSON export, the JSON import and the database backup, and compares the
 * stored rows before and after. The fixture keeps a seeded database open in a temporary folder,
 * while the helpers read it through connections of their own and so see only what was committed.
 * Tests that pass an ArchiveControl use its progress callback as their way in: it runs in the
 * midst of the work, where it records a step, writes a row or sets the stop flag. The last
 * argument of import_sessions_json, where given, is the number of sessions per transaction, on
 * which the counts in the chunk tests rest.
 */
#include "database/session_archive.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "database/seed.h"
#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "support/temp_dir.h"

namespace lumivane {
namespace {

// The current time for exports and imports here. The import measures "in the future" against it,
// so the seeded times must stay at or before noon of that day.
const DateTime kNow = *parse_timestamp("2026-03-10T12:00:00Z");

// Times stay as the stored text, so comparing two rows also compares how a time is written:
// 12:00+02:00 and 10:00Z would differ.
struct Row {
    std::string app;
    std::optional<std::string> title;
    std::string start;
    std::optional<std::string> end;
    std::optional<std::int64_t> duration;
    std::optional<std::string> heartbeat;

    friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest finds this by argument type, which is why it stands in the namespace of Row; a failed
// comparison then prints readable rows.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.app << " | " << r.title.value_or("null") << " | " << r.start << " - " << r.end.value_or("null") << " ("
        << (r.duration ? std::to_string(*r.duration) : "null") << ", hb " << r.heartbeat.value_or("null") << ")";
}

std::vector<Row> rows_of(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    // Ordered by id, that is by insertion, so comparing two lists also checks the order in which
    // an import stored its sessions.
    auto stmt = db.prepare("SELECT app_name, window_title, start_time, end_time, duration_seconds, "
                           "last_heartbeat_time FROM app_sessions ORDER BY id");
    std::vector<Row> rows;
    while (stmt.step()) {
        // A null duration is kept apart from 0, as the open row has none.
        rows.push_back(Row{stmt.column_text(0), stmt.column_text_opt(1), stmt.column_text(2), stmt.column_text_opt(3),
                           stmt.is_null(4) ? std::nullopt : std::optional(stmt.column_int64(4)),
                           stmt.column_text_opt(5)});
    }
    return rows;
}

// An export file of `count` closed sessions of one application, a minute each, a minute apart,
// from 2026-03-01 on; `first` numbers the first of them.
std::string export_of(int count, int first = 0) {
    nlohmann::ordered_json sessions = nlohmann::ordered_json::array();
    const DateTime base = *parse_timestamp("2026-03-01T00:00:00Z");
    for (int i = first; i < first + count; ++i) {
        // Session 3, for example, runs from 00:06:00 to 00:07:00. The titles repeat after seven,
        // so of eight sessions the first and the last are both "Tab 0" and differ in their times
        // alone.
        const DateTime start = base.plus_seconds(120.0 * i);
        // Neither a duration nor a heartbeat is written, so the import has to work them out from
        // the two times.
        sessions.push_back({{"app_name", "firefox"},
                            {"window_title", "Tab " + std::to_string(i % 7)},
                            {"start_time", to_storage_timestamp(start)},
                            {"end_time", to_storage_timestamp(start.plus_seconds(60))}});
    }
    return nlohmann::ordered_json{{"format", "lumivane-sessions"}, {"version", 1}, {"sessions", sessions}}.dump();
}

std::int64_t count_rows(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    return db.query_int("SELECT COUNT(*) FROM app_sessions");
}

// Whether another connection could take the write lock at once.
bool write_lock_is_free(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadWrite);
    try {
        // BEGIN IMMEDIATE asks for the write lock without writing anything. Only a busy error
        // counts as "not free"; any other error gives true.
        db.exec("BEGIN IMMEDIATE");
    } catch (const sqlite::Error& e) {
        return !e.is_busy();
    }
    db.exec("ROLLBACK");
    return true;
}

std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted before a test compares them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class SessionArchiveTest : public ::testing::Test {
protected:
    // The seeded database: two closed rows (one without a title, one with text beyond ASCII)
    // and the daemon's open row.
    void seed_sessions() {
        m_seed.closed("firefox", "News \xe2\x80\x94 \"quoted\"", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
        // 08:00:00.25 to 09:00:00 is 3599.75 s, which is stored and exported as 3599.
        m_seed.add("code", std::nullopt, "2026-03-10T08:00:00.250000Z", "2026-03-10T09:00:00Z",
                   std::string("2026-03-10T09:00:00Z"));
        m_seed.open("slack", "General", "2026-03-10T11:00:00Z", "2026-03-10T11:59:57Z");
    }
    std::filesystem::path fresh_database(const char* name) {
        const auto path = m_dir / name;
        // The SeedDatabase makes the file with its empty table and is destroyed on return, so the
        // import meets a database that nobody else has open.
        [[maybe_unused]] const test::SeedDatabase created(path);
        return path;
    }

    // The order matters: m_db is built from m_dir and m_seed from m_db. Destruction runs
    // backwards, so the seeding connection closes before the folder object goes.
    test::TempDir m_dir;
    std::filesystem::path m_db = m_dir / "lumivane.db";
    test::SeedDatabase m_seed{m_db};
};

TEST_F(SessionArchiveTest, ExportAndImportRoundTrip) {
    seed_sessions();
    const auto file = m_dir / "sessions.json";
    const SessionExportResult exported = export_sessions_json(m_db, file, kNow);
    ASSERT_FALSE(exported.error) << *exported.error;
    // The open row is exported too, with a null end.
    EXPECT_EQ(exported.sessions, 3);

    const auto json = nlohmann::ordered_json::parse(test::read_file(file));
    EXPECT_EQ(json["format"], "lumivane-sessions");
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["exported_at"], "2026-03-10T12:00:00Z");
    ASSERT_EQ(json["sessions"].size(), 3u);
    // An ordered_json object compares its keys in sequence, so this checks their order in the file
    // as well as the values.
    EXPECT_EQ(json["sessions"][1],
              nlohmann::ordered_json::parse(R"({"app_name": "code", "window_title": null,
                  "start_time": "2026-03-10T08:00:00.250000Z", "end_time": "2026-03-10T09:00:00Z",
                  "duration_seconds": 3599, "last_heartbeat_time": "2026-03-10T09:00:00Z"})"));
    EXPECT_TRUE(json["sessions"][2]["end_time"].is_null());

    // Into an empty database: the closed rows come back as stored, the open row stays out.
    const auto other = fresh_database("other.db");
    SessionImportResult imported = import_sessions_json(other, file, kNow);
    ASSERT_FALSE(imported.error) << *imported.error;
    EXPECT_EQ(imported.added, 2);
    EXPECT_EQ(imported.skipped, 1);
    // The open row was seeded last and has the highest id, so dropping the last row leaves the two
    // closed ones.
    std::vector<Row> expected = rows_of(m_db);
    expected.pop_back();
    EXPECT_EQ(rows_of(other), expected);

    // A second import adds nothing.
    imported = import_sessions_json(other, file, kNow);
    EXPECT_EQ(imported.added, 0);
    // Two sessions are stored already, and the open one is passed over as before.
    EXPECT_EQ(imported.skipped, 3);
    EXPECT_EQ(rows_of(other), expected);
}

TEST_F(SessionArchiveTest, ImportSkipsStoredRowsAndLeavesTheOpenRowAlone) {
    seed_sessions();
    const std::vector<Row> before = rows_of(m_db);
    const auto file = m_dir / "sessions.json";
    // The open row closed in the file, a stored row, a new row given twice and a new row with
    // a time in another offset and a duration that the times contradict.
    test::write_file(file, R"({"format": "lumivane-sessions", "version": 1, "sessions": [
        {"app_name": "slack", "window_title": "General", "start_time": "2026-03-10T11:00:00Z",
         "end_time": "2026-03-10T11:30:00Z", "duration_seconds": 1800},
        {"app_name": "firefox", "window_title": "News \u2014 \"quoted\"", "start_time": "2026-03-09T10:00:00Z",
         "end_time": "2026-03-09T11:00:00Z"},
        {"app_name": "gimp", "window_title": "x", "start_time": "2026-03-08T10:00:00Z", "end_time": "2026-03-08T10:01:00Z"},
        {"app_name": "gimp", "window_title": "x", "start_time": "2026-03-08T10:00:00Z", "end_time": "2026-03-08T10:01:00Z"},
        {"app_name": "gimp", "window_title": "y", "start_time": "2026-03-08T12:00:00+02:00",
         "end_time": "2026-03-08T12:00:30+02:00", "duration_seconds": 99, "extra": {"ignored": [1, 2]}}
    ], "comment": "keys the export does not have are passed over"})");
    const SessionImportResult imported = import_sessions_json(m_db, file, kNow);
    ASSERT_FALSE(imported.error) << *imported.error;
    // Added are gimp "x" once and gimp "y". Skipped are the slack session, whose start is that of
    // the stored open row, the stored firefox session and the second gimp "x".
    EXPECT_EQ(imported.added, 2);
    EXPECT_EQ(imported.skipped, 3);
    // The old rows are expected unchanged, so slack still has no end although the file gives one:
    // closing that row is left to the daemon.
    std::vector<Row> expected = before;
    // The file gives no duration and no heartbeat here: 60 comes from the two times, and the end
    // serves as the heartbeat.
    expected.push_back({"gimp", "x", "2026-03-08T10:00:00Z", "2026-03-08T10:01:00Z", 60, "2026-03-08T10:01:00Z"});
    // 12:00 at +02:00 is stored as 10:00 UTC, and the duration is the 30 s between the times, not
    // the 99 in the file.
    expected.push_back({"gimp", "y", "2026-03-08T10:00:00Z", "2026-03-08T10:00:30Z", 30, "2026-03-08T10:00:30Z"});
    EXPECT_EQ(rows_of(m_db), expected);
}

TEST_F(SessionArchiveTest, TheStoredRowCheckGoesThroughTheStartTimeIndex) {
    // Every index the daemon and the dashboard make.
    {
        // The block closes the store again before the plan is asked for.
        SQLiteSessionStore store(m_db);
        store.initialize(SQLiteSessionStore::Backup::Keep);
    }
    // These two indexes give the query planner other ways to go, so the test would notice if one
    // of them drew it away from the start time.
    m_seed.connection().exec(schema::kCreateDurationIndex);
    m_seed.connection().exec(schema::create_unbounded_index());
    sqlite::Statement plan =
        m_seed.connection().prepare("EXPLAIN QUERY PLAN " + std::string(archive_detail::kStoredSession));
    // EXPLAIN QUERY PLAN only lists the steps and runs no search, so the values need not match a
    // row.
    plan.bind_all("2026-03-01T00:00:00Z", "firefox", "News");
    std::string steps;
    while (plan.step()) {
        // Column 3 holds the readable description of a step.
        steps += plan.column_text(3) + "\n";
    }
    // The check must be a direct lookup by start time. A scan would read the whole table again for
    // every session in the file.
    EXPECT_NE(steps.find("USING INDEX idx_app_sessions_times (start_time=?)"), std::string::npos) << steps;
}

TEST_F(SessionArchiveTest, ImportStoresChunkByChunkAndFreesTheLockBetween) {
    seed_sessions();
    const std::int64_t before = count_rows(m_db);
    const auto file = m_dir / "sessions.json";
    test::write_file(file, export_of(8));
    struct Seen {
        std::int64_t done;
        std::int64_t total;
        std::int64_t stored;
        bool lock_free;
    };
    std::vector<Seen> seen;
    ArchiveControl control;
    control.progress = [&](const ArchiveProgress& p) {
        if (p.step == ArchiveProgress::Step::StoringSessions) {
            // count_rows opens its own connection, which cannot see an uncommitted insert. If
            // stored equals done, the chunk was therefore committed before it was reported.
            seen.push_back({p.done, p.total, count_rows(m_db) - before, write_lock_is_free(m_db)});
        }
    };
    const SessionImportResult result = import_sessions_json(m_db, file, kNow, control, 3);
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.added, 8);
    // Before each chunk of three and at the end, what was stored is committed and the lock is free.
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // The cap at 8 is for the last chunk, which holds two sessions only: 3 * 3 would be 9.
        EXPECT_EQ(seen[i].done, std::min<std::int64_t>(3 * static_cast<std::int64_t>(i), 8));
        EXPECT_EQ(seen[i].total, 8);
        EXPECT_EQ(seen[i].stored, seen[i].done);
        EXPECT_TRUE(seen[i].lock_free);
    }
}

TEST_F(SessionArchiveTest, RowsStoredAlreadyAreCheckedWithoutTheWriteLock) {
    const auto file = m_dir / "sessions.json";
    test::write_file(file, export_of(8));
    // This first run fills the database, so that the second finds all eight sessions stored.
    ASSERT_EQ(import_sessions_json(m_db, file, kNow, {}, 3).added, 8);
    // Another writer holds the lock for longer than the import would wait: a run again over
    // what is stored has nothing to write, so it never needs the lock.
    sqlite::Connection writer(m_db, sqlite::Connection::Mode::ReadWrite);
    writer.exec("BEGIN IMMEDIATE");
    // Reading goes on while another connection holds the write lock, so the look for stored
    // sessions works; a transaction opened for writing would end in a busy error here.
    const SessionImportResult again = import_sessions_json(m_db, file, kNow, {}, 3);
    writer.exec("ROLLBACK");
    ASSERT_FALSE(again.error) << *again.error;
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.skipped, 8);
    EXPECT_EQ(count_rows(m_db), 8);
}

TEST_F(SessionArchiveTest, AStoppedImportKeepsItsChunksAndARunAgainAddsTheRest) {
    seed_sessions();
    const auto file = m_dir / "sessions.json";
    test::write_file(file, export_of(8));
    // The same file imported in one go into a database of its own is the yardstick for the
    // interrupted import below.
    const auto whole = fresh_database("whole.db");
    ASSERT_EQ(import_sessions_json(whole, file, kNow).added, 8);

    std::atomic<bool> stop = false;
    ArchiveControl control;
    control.stop = &stop;
    control.progress = [&](const ArchiveProgress& p) {
        // The call with 0 done must not stop anything, otherwise no chunk would be stored at all.
        if (p.step == ArchiveProgress::Step::StoringSessions && p.done >= 3) {
            stop = true; // the first chunk is in
        }
    };
    SessionImportResult result = import_sessions_json(m_db, file, kNow, control, 3);
    EXPECT_TRUE(result.stopped);
    // A stopped import is no failure: it sets stopped and leaves error empty.
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.added, 3);
    // Three seeded rows and the one chunk of three.
    EXPECT_EQ(count_rows(m_db), 3 + 3);

    result = import_sessions_json(m_db, file, kNow, {}, 3);
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.skipped, 3);
    std::vector<Row> imported = rows_of(m_db);
    // The first three rows are the seeded ones. What follows must match the uninterrupted import,
    // in order and without doubles.
    imported.erase(imported.begin(), imported.begin() + 3);
    EXPECT_EQ(imported, rows_of(whole));
}

TEST_F(SessionArchiveTest, AFailureHalfwayKeepsTheChunksStoredBeforeAndSaysSo) {
    const auto file = m_dir / "sessions.json";
    test::write_file(file, export_of(8));
    // "Tab 4" is session 4, the middle one of the second chunk (3, 4, 5). ABORT undoes the refused
    // insert alone, so session 3 disappears only if the import rolls back its whole transaction.
    m_seed.connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON app_sessions WHEN NEW.window_title = 'Tab 4' "
                             "BEGIN SELECT RAISE(ABORT, 'insert refused'); END");
    SessionImportResult result = import_sessions_json(m_db, file, kNow, {}, 3);
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->find("The import stopped after adding 3 sessions"), std::string::npos) << *result.error;
    EXPECT_NE(result.error->find("insert refused"), std::string::npos) << *result.error;
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(count_rows(m_db), 3) << "the second chunk is rolled back whole";

    m_seed.connection().exec("DROP TRIGGER refuse");
    result = import_sessions_json(m_db, file, kNow, {}, 3);
    ASSERT_FALSE(result.error) << *result.error;
    // Sessions 3 to 7; the chunk that failed is tried again in full.
    EXPECT_EQ(result.added, 5);
    EXPECT_EQ(result.skipped, 3);
}

TEST_F(SessionArchiveTest, AStopEndsAnImportThatWaitsForTheLockAtOnce) {
    seed_sessions();
    const auto file = m_dir / "sessions.json";
    test::write_file(file, export_of(8));
    sqlite::Connection writer(m_db, sqlite::Connection::Mode::ReadWrite);
    writer.exec("BEGIN IMMEDIATE"); // another writer holds the lock longer than the import would wait
    std::atomic<bool> stop = false;
    std::atomic<bool> storing = false;
    ArchiveControl control;
    control.stop = &stop;
    control.progress = [&](const ArchiveProgress& p) {
        // Once true it stays true, whatever step is reported later.
        storing = storing || p.step == ArchiveProgress::Step::StoringSessions;
    };
    SessionImportResult result;
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> finished = false;
    // The import gets a thread of its own because this one has to set the flag while the other
    // waits. The result is a plain variable: it may be read only after the join.
    std::thread import([&] {
        result = import_sessions_json(m_db, file, kNow, control, 3);
        finished = true;
    });
    // Waiting for finished as well keeps the test from hanging when the import ends before it
    // stores anything.
    while (!storing && !finished) {
        std::this_thread::yield();
    }
    stop = true;
    import.join();
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lock is given up only after the join, so the import cannot have ended by getting it.
    writer.exec("ROLLBACK");
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.added, 0);
    EXPECT_LT(waited, std::chrono::seconds(3)) << "not the whole busy time-out";
    EXPECT_EQ(count_rows(m_db), 3);
}

TEST_F(SessionArchiveTest, AnImportStoppedWhileReadingStoresNothing) {
    seed_sessions();
    const auto file = m_dir / "sessions.json";
    test::write_file(file, export_of(5000));
    std::atomic<bool> stop = false;
    std::vector<ArchiveProgress> seen;
    ArchiveControl control;
    control.stop = &stop;
    control.progress = [&](const ArchiveProgress& p) {
        seen.push_back(p);
        // Set at the very first report, while the file is still being read.
        stop = true;
    };
    const SessionImportResult result = import_sessions_json(m_db, file, kNow, control);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(count_rows(m_db), 3);
    // A second report would mean that the import went on after the flag was set.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].step, ArchiveProgress::Step::ReadingFile);
    // While reading, progress is counted in bytes of the file.
    EXPECT_EQ(seen[0].total, static_cast<std::int64_t>(std::filesystem::file_size(file)));
}

TEST_F(SessionArchiveTest, ExportReportsItsRowsAndAStopLeavesTheTargetAsItWas) {
    seed_sessions();
    const auto target = m_dir / "sessions.json";
    std::vector<ArchiveProgress> seen;
    ArchiveControl control;
    control.progress = [&](const ArchiveProgress& p) { seen.push_back(p); };
    ASSERT_FALSE(export_sessions_json(m_db, target, kNow, control).error);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().step, ArchiveProgress::Step::WritingSessions);
    EXPECT_EQ(seen.front().total, 3);
    EXPECT_EQ(seen.back().done, 3);

    test::write_file(target, "the earlier export");
    std::atomic<bool> stop = false;
    control.stop = &stop;
    control.progress = [&](const ArchiveProgress&) { stop = true; };
    const SessionExportResult result = export_sessions_json(m_db, target, kNow, control);
    EXPECT_TRUE(result.stopped);
    // Unlike a stopped import, a stopped export sets error too, as no file was written.
    EXPECT_TRUE(result.error);
    EXPECT_EQ(test::read_file(target), "the earlier export");
    // No half-written file is left beside the target.
    EXPECT_EQ(files_in(m_dir.path()), (std::vector<std::string>{"lumivane.db", "sessions.json"}));
}

TEST_F(SessionArchiveTest, BackupKeepsItsSnapshotWhileTheDaemonWritesAndAStopLeavesTheTargetAsItWas) {
    // In write-ahead mode the copy can go on reading its snapshot while the seeding connection
    // commits new rows.
    m_seed.connection().exec("PRAGMA journal_mode=WAL");
    // One transaction for all rows, instead of a commit for each of the 3000.
    m_seed.connection().exec("BEGIN");
    // 3000 titles of over 600 characters make about 1.8 million bytes, enough for a copy in
    // several steps and for the total expected below.
    const std::string padding(600, 'x');
    for (int i = 0; i < 3000; ++i) {
        m_seed.closed("firefox", padding + std::to_string(i), "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
    }
    m_seed.connection().exec("COMMIT");
    // Taken before the copy begins: none of the rows that the callback adds may turn up in it.
    const std::vector<Row> at_start = rows_of(m_db);
    const auto target = m_dir / "copy.db";

    // A write between two steps of the copy, as the daemon's every few seconds.
    std::vector<ArchiveProgress> seen;
    std::atomic<bool> stop = false;
    ArchiveControl control;
    control.stop = &stop;
    control.progress = [&](const ArchiveProgress& p) {
        seen.push_back(p);
        // This commits through another connection than the copy's, the kind of change that makes a
        // plain SQLite online backup start over.
        m_seed.closed("code", "written meanwhile", "2026-03-10T10:00:00Z", "2026-03-10T10:00:03Z");
        stop = seen.size() >= 50; // a copy that started over at every write would never end
    };
    ASSERT_EQ(backup_database_file(m_db, target, control), std::nullopt);
    EXPECT_EQ(rows_of(target), at_start);
    ASSERT_GE(seen.size(), 3u) << "the copy goes in steps";
    EXPECT_LT(seen.size(), 50u) << "and never starts over";
    EXPECT_EQ(seen.front().step, ArchiveProgress::Step::CopyingDatabase);
    EXPECT_EQ(seen.back().done, seen.back().total);
    EXPECT_GT(seen.back().total, 1'500'000);

    test::write_file(target, "the earlier copy");
    control.progress = [&](const ArchiveProgress&) { stop = true; };
    // The returned text is an error, or nothing when the copy was made; a stop counts as an error
    // here.
    EXPECT_TRUE(backup_database_file(m_db, target, control));
    EXPECT_EQ(test::read_file(target), "the earlier copy");
    // The -shm and -wal files belong to the source, which m_seed still holds open. The copy has
    // none.
    EXPECT_EQ(files_in(m_dir.path()),
              (std::vector<std::string>{"copy.db", "lumivane.db", "lumivane.db-shm", "lumivane.db-wal"}));
}

TEST_F(SessionArchiveTest, AFileThatIsNoSuchExportChangesNothing) {
    seed_sessions();
    const std::vector<Row> before = rows_of(m_db);
    const std::string good =
        R"({"app_name": "gimp", "start_time": "2026-03-08T10:00:00Z", "end_time": "2026-03-08T10:01:00Z"})";
    // The good session comes first, so the faulty one is always "Session 2"; the messages count
    // from one.
    const auto with_rows = [&](const std::string& rows) {
        return R"({"format": "lumivane-sessions", "version": 1, "sessions": [)" + good + ", " + rows + "]}";
    };
    // The error is a part of the expected message, looked for anywhere in it.
    const struct Case {
        std::string content;
        std::string error;
    } cases[] = {
        {"", "not valid JSON"},
        {R"({"format": "lumivane-sessions", "version": 1, "sessions": [)" + good, "not valid JSON"},
        {"[1, 2]", "holds no JSON object"},
        {R"({"version": 1, "sessions": []})", "not a Lumivane sessions export"},
        {R"({"format": "reports", "version": 1, "sessions": []})", "not a Lumivane sessions export"},
        {R"({"format": "lumivane-sessions", "version": 2, "sessions": []})", "version 2 cannot be read"},
        {R"({"format": "lumivane-sessions", "version": "1", "sessions": []})", "\"version\" is not a whole number"},
        {R"({"format": "lumivane-sessions", "version": 1})", "no \"sessions\" list"},
        {R"({"format": "lumivane-sessions", "version": 1, "sessions": {}})", "\"sessions\" is not a list"},
        {with_rows("7"), "Session 2 is not an object"},
        {with_rows(R"({"start_time": "2026-03-08T10:00:00Z", "end_time": null})"), "Session 2 has no \"app_name\""},
        {with_rows(R"({"app_name": " ", "start_time": "2026-03-08T10:00:00Z", "end_time": null})"),
         "Session 2 has no application name"},
        {with_rows(R"({"app_name": "a", "start_time": "2026-03-08T10:00:00Z"})"), "Session 2 has no \"end_time\""},
        {with_rows(R"({"app_name": "a", "window_title": 5, "start_time": "2026-03-08T10:00:00Z", "end_time": null})"),
         "Session 2: \"window_title\" is not a text"},
        {with_rows(R"({"app_name": "a", "start_time": "yesterday", "end_time": null})"),
         "Session 2: the start \"yesterday\" is not a time"},
        {with_rows(R"({"app_name": "a", "start_time": "2026-03-08T10:00:00Z", "end_time": "2026-03-08T09:00:00Z"})"),
         "Session 2 ends before it starts"},
        {with_rows(R"({"app_name": "a", "start_time": "2026-03-10T11:00:00Z", "end_time": "2026-03-10T12:00:01Z"})"),
         "Session 2 ends in the future"},
        {with_rows(R"({"app_name": "a", "start_time": "2026-03-11T00:00:00Z", "end_time": null})"),
         "Session 2 starts in the future"},
        {with_rows(R"({"app_name": "a", "start_time": "2026-03-08T10:00:00Z", "end_time": "2026-03-08T10:01:00Z",
                       "duration_seconds": -1})"),
         "Session 2: \"duration_seconds\" is not a whole number of seconds"},
    };
    const auto file = m_dir / "broken.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        test::write_file(file, c.content);
        // A chunk of one row: the good row before the bad one would be its own first chunk.
        const SessionImportResult imported = import_sessions_json(m_db, file, kNow, {}, 1);
        ASSERT_TRUE(imported.error);
        EXPECT_NE(imported.error->find(c.error), std::string::npos) << *imported.error;
        EXPECT_EQ(imported.added, 0);
        // The good session is not stored either, so the file has to be checked to its end before
        // the first chunk is written.
        EXPECT_EQ(rows_of(m_db), before);
    }
    const SessionImportResult missing = import_sessions_json(m_db, m_dir / "none.json", kNow);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, "Cannot open " + (m_dir / "none.json").string());
}

TEST_F(SessionArchiveTest, ImportAndExportNeedTheDatabase) {
    const auto gone = m_dir / "gone.db";
    const auto file = m_dir / "sessions.json";
    EXPECT_EQ(export_sessions_json(gone, file, kNow).error, "Database not found: " + gone.string());
    EXPECT_FALSE(std::filesystem::exists(file));
    test::write_file(file, R"({"format": "lumivane-sessions", "version": 1, "sessions": []})");
    EXPECT_EQ(import_sessions_json(gone, file, kNow).error, "Database not found: " + gone.string());
    // SQLite can make a file for a path that does not exist; the import must not leave an empty
    // database behind.
    EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST_F(SessionArchiveTest, ExportToAFolderThatCannotBeWrittenKeepsTheOldFile) {
    seed_sessions();
    const auto blocked = m_dir / "blocked";
    std::filesystem::create_directories(blocked / "inner"); // a folder in the way of the rename
    const SessionExportResult result = export_sessions_json(m_db, blocked, kNow);
    ASSERT_TRUE(result.error);
    // The count stays 0 although the rows could be read, because no file came of them.
    EXPECT_EQ(result.sessions, 0);
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inner"));
    EXPECT_TRUE(export_sessions_json(m_db, m_dir / "missing" / "x.json", kNow).error);
    // The loop does not go into subfolders, so "inner" is not counted. A leftover temporary file
    // would make it three.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 2u) << "only the database and the folder in the way";
}

TEST_F(SessionArchiveTest, BackupHoldsWhatTheLogHoldsAndReplacesAnOldFile) {
    m_seed.connection().exec("PRAGMA journal_mode=WAL");
    seed_sessions(); // still in the write-ahead log: the seeding connection stays open
    ASSERT_TRUE(std::filesystem::exists(m_dir / "lumivane.db-wal"));
    const auto target = m_dir / "copy.db";
    test::write_file(target, "an older file");
    // SQLite looks for a log under the name of the database plus "-wal", so this one would be
    // taken for part of the new copy.
    test::write_file(m_dir / "copy.db-wal", "the older file's log");

    ASSERT_EQ(backup_database_file(m_db, target), std::nullopt);
    EXPECT_EQ(rows_of(target), rows_of(m_db));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "copy.db-wal"));
    sqlite::Connection copy(target, sqlite::Connection::Mode::ReadOnly);
    auto mode = copy.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    // The copy uses the rollback journal though its source writes a log, so it is one file that
    // can be read without others beside it.
    EXPECT_EQ(mode.column_text(0), "delete");
}

TEST_F(SessionArchiveTest, BackupOfAFileWithEitherPageSizeKeepsItsPages) {
    for (const int page_size : {4096, schema::kNewFilePageSize}) {
        const auto source = m_dir / ("pages-" + std::to_string(page_size) + ".db");
        {
            sqlite::Connection db(source);
            // The page size has to be set first: it cannot be changed any more once the file is in
            // write-ahead mode.
            db.exec("PRAGMA page_size=" + std::to_string(page_size));
            db.exec("PRAGMA journal_mode=WAL");
        }
        test::SeedDatabase seed(source);
        seed.closed("firefox", "News", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
        seed.open("slack", "General", "2026-03-10T11:00:00Z", "2026-03-10T11:59:57Z");
        // Both rounds use the same target, so the second also replaces a copy that has the other
        // page size.
        const auto target = m_dir / "copy.db";
        ASSERT_EQ(backup_database_file(source, target), std::nullopt) << page_size;
        EXPECT_EQ(rows_of(target), rows_of(source)) << page_size;
        sqlite::Connection copy(target, sqlite::Connection::Mode::ReadOnly);
        EXPECT_EQ(copy.query_int("PRAGMA page_size"), page_size);
    }
}

TEST_F(SessionArchiveTest, BackupFailuresLeaveNoFile) {
    seed_sessions();
    EXPECT_EQ(backup_database_file(m_dir / "gone.db", m_dir / "copy.db"),
              "Database not found: " + (m_dir / "gone.db").string());
    // Copying a database onto itself is refused, and the rows are still there afterwards.
    EXPECT_TRUE(backup_database_file(m_db, m_db));
    EXPECT_EQ(rows_of(m_db).size(), 3u);
    const auto error = backup_database_file(m_db, m_dir / "missing" / "copy.db");
    ASSERT_TRUE(error);
    // rfind from position 0 tests for a prefix; the reason that follows may differ from system to
    // system.
    EXPECT_EQ(error->rfind("Cannot write " + (m_dir / "missing" / "copy.db").string(), 0), 0u) << *error;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        ++files;
    }
    // Only the seeded database: no gone.db was made by the attempt to open it, and no part of a
    // copy is left.
    EXPECT_EQ(files, 1u);
}

} // namespace
} // namespace lumivane
