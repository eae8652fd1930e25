/*
 * Drives SQLiteSessionStore against real files in temporary folders: setting up, opening,
 * switching and closing sessions, recovery at the next start, the rolling backup, and the move of
 * an older file to smaller pages. Rows are checked through separate connections, so only committed
 * data counts. The checkpoint and page move tests also put a layer of their own between SQLite and
 * the disk, which has to be installed before the store opens its connection. The one in namespace
 * crash keeps its state in globals: a Scope makes it the default, and arm() sets which step fails
 * and restarts the count and the trace.
 */
#include "database/sqlite.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include "counting_vfs.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Gives the first column of the first row. -1 stands for no row at all, so that it cannot be taken
// for a count of 0.
std::int64_t count(sqlite::Connection& db, std::string_view sql) {
    auto s = db.prepare(sql);
    return s.step() ? s.column_int64(0) : -1;
}

bool has_index(sqlite::Connection& db, std::string_view name) {
    auto s = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    s.bind(1, name);
    return s.step();
}

struct Row {
    std::optional<std::string> end;
    std::optional<std::int64_t> duration;
    std::optional<std::string> heartbeat;
};

// Reads through a new connection and throws when the row is gone. An empty Row would look just
// like an open session without a heartbeat.
Row row(const fs::path& path, std::int64_t id) {
    sqlite::Connection db(path);
    auto s = db.prepare("SELECT end_time, duration_seconds, last_heartbeat_time FROM app_sessions WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) {
        throw std::runtime_error("no row");
    }
    return {s.column_text_opt(0), s.is_null(1) ? std::nullopt : std::optional(s.column_int64(1)), s.column_text_opt(2)};
}

// The text must be a valid time, as the result is taken without a check.
DateTime at(const char* text) {
    return *parse_timestamp(text);
}

// An app_sessions table as an older version left it: no heartbeat column, no indexes.
void make_old_database(const fs::path& path, std::string_view rows_sql) {
    sqlite::Connection db(path);
    db.exec("CREATE TABLE app_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, app_name TEXT NOT NULL, "
            "window_title TEXT, start_time TEXT NOT NULL, end_time TEXT, duration_seconds INTEGER)");
    db.exec(rows_sql);
}

TEST(SessionStoreTest, FreshFolderGetsDatabaseTableIndexesAndBackup) {
    test::TempDir dir;
    // Neither "nested" nor "backups" exists yet, so initialize has to make the folders too.
    const auto path = dir / "nested" / "lumivane.db";
    SQLiteSessionStore store(path);
    store.initialize();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(store.backup_path(), dir / "nested" / "backups" / "lumivane_auto_backup.db");
    EXPECT_TRUE(fs::exists(store.backup_path()));

    sqlite::Connection db(path);
    // The six columns that make_old_database creates, and last_heartbeat_time.
    EXPECT_EQ(count(db, "SELECT count(*) FROM pragma_table_info('app_sessions')"), 7);
    for (const char* index : {"idx_app_sessions_single_open", "idx_app_sessions_times", "idx_app_sessions_app_name"}) {
        EXPECT_TRUE(has_index(db, index)) << index;
    }
    EXPECT_FALSE(store.active_session_exists());
}

TEST(SessionStoreTest, EmptyPathIsRefusedRatherThanOpenedAsATemporaryDatabase) {
    // SQLite would open a private temporary file, and every session would vanish with it.
    EXPECT_THROW(SQLiteSessionStore(fs::path()), std::invalid_argument);
}

TEST(SessionStoreTest, StartStoresStartAsHeartbeatAndRefusesSecondOpenRow) {
    test::TempDir dir;
    SQLiteSessionStore store(dir / "lumivane.db");
    store.initialize();
    const auto id = store.start_session("code", "main.cpp", "2024-05-01T10:00:00Z");
    EXPECT_EQ(row(store.database_path(), id).heartbeat, "2024-05-01T10:00:00Z");
    EXPECT_TRUE(store.active_session_exists());

    try {
        // Reaching the next line means that the row was accepted, hence the explicit failure
        // there.
        store.start_session("firefox", "x", "2024-05-01T10:00:01Z");
        ADD_FAILURE() << "second open row accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A tracker session is already active in the database");
    }
    sqlite::Connection db(store.database_path());
    // The refused session must leave no row behind, neither open nor closed.
    EXPECT_EQ(count(db, "SELECT count(*) FROM app_sessions"), 1);

    EXPECT_TRUE(store.record_heartbeat(id, "2024-05-01T10:00:03Z"));
    EXPECT_TRUE(store.end_session(id, "2024-05-01T10:00:05Z", 5));
    const Row closed = row(store.database_path(), id);
    EXPECT_EQ(closed.end, "2024-05-01T10:00:05Z");
    EXPECT_EQ(closed.duration, 5);
    // Ending a session moves the heartbeat along, here from 10:00:03 to the end at 10:00:05.
    EXPECT_EQ(closed.heartbeat, "2024-05-01T10:00:05Z");
    // With the first row closed a new session may open, and it gets a higher id.
    EXPECT_GT(store.start_session("firefox", "x", "2024-05-01T10:00:05Z"), id);
}

TEST(SessionStoreTest, SwitchWritesBothRowsOrNeither) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    SQLiteSessionStore store(path);
    store.initialize();
    const auto first = store.start_session("code", "a", "2024-05-01T10:00:00Z");
    // The close and the new row share one time, so the timeline has neither a gap nor an overlap.
    const auto second = store.switch_session(first, "2024-05-01T10:00:42Z", 42, "firefox", "b", "2024-05-01T10:00:42Z");
    EXPECT_EQ(row(path, first).end, "2024-05-01T10:00:42Z");
    EXPECT_EQ(row(path, first).duration, 42);
    EXPECT_EQ(row(path, first).heartbeat, "2024-05-01T10:00:42Z");
    EXPECT_FALSE(row(path, second).end);
    EXPECT_EQ(row(path, second).heartbeat, "2024-05-01T10:00:42Z");

    // A row that cannot be added takes the end back with it: the session stays open.
    sqlite::Connection(path).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON app_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger lets only the insert fail. Were the end committed by itself, the second row
    // would be closed and no session would be open.
    EXPECT_THROW(store.switch_session(second, "2024-05-01T10:00:50Z", 8, "code", "c", "2024-05-01T10:00:50Z"),
                 sqlite::Error);
    EXPECT_FALSE(row(path, second).end);
    EXPECT_TRUE(store.active_session_exists());
}

TEST(SessionStoreTest, WritesToADeletedRowChangeNothing) {
    test::TempDir dir;
    SQLiteSessionStore store(dir / "lumivane.db");
    store.initialize();
    const auto id = store.start_session("code", "", "2024-05-01T10:00:00Z");
    // Another connection deletes the row, as when the data is reset while the store still holds
    // its id.
    sqlite::Connection(store.database_path()).exec("DELETE FROM app_sessions");
    // An UPDATE that matches no row is no error in SQLite, so the store has to report it by its
    // return value.
    EXPECT_FALSE(store.record_heartbeat(id, "2024-05-01T10:00:03Z"));
    EXPECT_FALSE(store.end_session(id, "2024-05-01T10:00:03Z", 3));
}

// One open row as a daemon that died might leave it, and how recovery should close it. The times
// to insert are raw text because some of them are not times.
struct RecoveryCase {
    const char* name;
    const char* start;
    std::optional<std::string> heartbeat;
    const char* end;
    std::int64_t duration;
};

// Without this, GoogleTest would print the bytes of the struct, pointers included.
void PrintTo(const RecoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryTest, ClosesOpenRowAtItsLastGoodTime) {
    const RecoveryCase& c = GetParam();
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    {
        SQLiteSessionStore store(path);
        store.initialize();
        sqlite::Connection db(path);
        // Inserted by hand, because start_session would set the heartbeat to the start and could
        // not give the odd values of the cases.
        auto insert = db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, last_heartbeat_time) "
                                 "VALUES ('code', 't', ?, ?)");
        insert.bind(1, c.start).bind(2, c.heartbeat);
        insert.run();
    }
    // A second store on the same file plays the next start of the daemon; the first one and its
    // connection are closed by now.
    SQLiteSessionStore store(path);
    store.initialize();
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 1);
    const Row closed = row(path, 1);
    EXPECT_EQ(closed.end, c.end);
    // The heartbeat is set to the end as well, so an unreadable one does not stay in the row.
    EXPECT_EQ(closed.heartbeat, c.end);
    EXPECT_EQ(closed.duration, c.duration);
    EXPECT_FALSE(store.active_session_exists());
    // Recovery can run again: with no open row left it closes nothing.
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 0);
}

// The end is the heartbeat if it is readable and not before the start, otherwise the start:
// 10:00:00 to 10:05:30.5 gives 330 s, a heartbeat at 09:00 gives 0 s. With offset_start, 12:00 at
// +02:00 is 10:00 UTC, so a heartbeat at 10:00:10 makes 10 s. If the start itself is unreadable,
// the row is closed at the time of the recovery with 0 s, even when its heartbeat is good.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecoveryTest,
    ::testing::Values(
        RecoveryCase{"heartbeat", "2024-05-01T10:00:00Z", "2024-05-01T10:05:30.500000Z", "2024-05-01T10:05:30.500000Z",
                     330},
        RecoveryCase{"heartbeat_before_start", "2024-05-01T10:00:00Z", "2024-05-01T09:00:00Z", "2024-05-01T10:00:00Z",
                     0},
        RecoveryCase{"no_heartbeat", "2024-05-01T10:00:00Z", std::nullopt, "2024-05-01T10:00:00Z", 0},
        RecoveryCase{"empty_heartbeat", "2024-05-01T10:00:00Z", "", "2024-05-01T10:00:00Z", 0},
        RecoveryCase{"unreadable_heartbeat", "2024-05-01T10:00:00Z", "later", "2024-05-01T10:00:00Z", 0},
        RecoveryCase{"offset_start", "2024-05-01T12:00:00+02:00", "2024-05-01T10:00:10Z", "2024-05-01T10:00:10Z", 10},
        RecoveryCase{"unreadable_start", "garbage", std::nullopt, "2024-05-02T08:00:00Z", 0},
        RecoveryCase{"unreadable_start_old_heartbeat", "garbage", "2024-05-01T10:00:00Z", "2024-05-02T08:00:00Z", 0}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

TEST(SessionStoreTest, OldTableGetsHeartbeatColumnAndRecoveryClosesAtStart) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    make_old_database(path, "INSERT INTO app_sessions (app_name, window_title, start_time) "
                            "VALUES ('code', 't', '2024-05-01T10:00:00Z')");
    SQLiteSessionStore store(path);
    store.initialize();
    // The new column is null in old rows, and the start is not filled in for it. Recovery
    // therefore has only the start to go by.
    EXPECT_EQ(row(path, 1).heartbeat, std::nullopt);
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 1);
    const Row closed = row(path, 1);
    EXPECT_EQ(closed.end, "2024-05-01T10:00:00Z");
    EXPECT_EQ(closed.duration, 0);
}

TEST(SessionStoreTest, SeveralOpenRowsStillInitializeAndGetTheIndexAfterRecovery) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    make_old_database(path, "INSERT INTO app_sessions (app_name, window_title, start_time) VALUES "
                            "('a', '', '2024-05-01T10:00:00Z'), ('b', '', '2024-05-01T11:00:00Z')");
    SQLiteSessionStore store(path);
    ASSERT_NO_THROW(store.initialize());
    {
        sqlite::Connection db(path);
        // Two open rows would break this index, so it cannot be made yet. That must not stop
        // initialize, or recovery would never get to run.
        EXPECT_FALSE(has_index(db, "idx_app_sessions_single_open"));
        EXPECT_TRUE(has_index(db, "idx_app_sessions_times"));
    }
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 2);
    sqlite::Connection db(path);
    // Recovery makes the index itself once both rows are closed; it does not wait for another
    // start.
    EXPECT_TRUE(has_index(db, "idx_app_sessions_single_open"));
    store.start_session("c", "", "2024-05-02T08:00:00Z");
    EXPECT_THROW(store.start_session("d", "", "2024-05-02T08:00:01Z"), std::runtime_error);
    // Only "c" is open: "d" was refused.
    EXPECT_EQ(count(db, "SELECT count(*) FROM app_sessions WHERE end_time IS NULL"), 1);
}

TEST(SessionStoreTest, SecondInitializeChangesNothingButTheBackup) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    {
        SQLiteSessionStore store(path);
        store.initialize();
        // The inner call opens the session and its id goes straight to end_session, which leaves
        // one closed row of 60 s.
        store.end_session(store.start_session("code", "t", "2024-05-01T10:00:00Z"), "2024-05-01T10:01:00Z", 60);
    }
    auto schema_text = [&] {
        sqlite::Connection db(path);
        // Sorted by name, so that the text depends on what the schema holds and not on the order
        // in which it was made.
        auto s = db.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
        return s.step() ? s.column_text(0) : std::string();
    };
    const std::string before = schema_text();
    SQLiteSessionStore store(path);
    store.initialize();
    EXPECT_EQ(schema_text(), before);
    sqlite::Connection backup(store.backup_path());
    // The first backup was made before the session existed. Finding the row here shows that the
    // second start refreshed the copy.
    EXPECT_EQ(count(backup, "SELECT count(*) FROM app_sessions WHERE duration_seconds = 60"), 1);
}

TEST(SessionStoreTest, BackupThatIsNoDatabaseIsReplaced) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    const auto backup = dir / "backups" / "lumivane_auto_backup.db";
    // Large enough for a whole page, but without the header of a SQLite file, so it cannot be
    // updated in place as a database.
    test::write_file(backup, std::string(4096, 'x'));
    SQLiteSessionStore store(path);
    store.initialize();
    sqlite::Connection copy(backup);
    EXPECT_EQ(count(copy, "SELECT count(*) FROM pragma_table_info('app_sessions')"), 7);
}

// A file as a version before smaller pages left it (SQLite's 4,096 bytes), or a newer one's,
// in write-ahead mode and holding one closed row.
void make_wal_database(const fs::path& path, int page_size) {
    // Needed for the backup path, whose folder does not exist before the store's first start.
    fs::create_directories(path.parent_path());
    sqlite::Connection db(path);
    // The page size comes before the journal mode and the table: a file in write-ahead mode can no
    // longer change it.
    db.exec("PRAGMA page_size=" + std::to_string(page_size));
    db.exec("PRAGMA journal_mode=WAL");
    db.exec(schema::kCreateTable);
    db.exec("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
            "last_heartbeat_time) VALUES ('old', '', '2024-04-30T10:00:00Z', '2024-04-30T10:01:00Z', 60, "
            "'2024-04-30T10:01:00Z')");
}

struct PageSizeCase {
    const char* name;
    int database;  // page size of the file there before, 0: no file, -1: an empty file
    int backup;    // page size of the rolling backup there before, 0: none
    int expected;  // page size of the database and of its backup afterwards
};

void PrintTo(const PageSizeCase& c, std::ostream* os) {
    *os << c.name;
}

class PageSizeTest : public ::testing::TestWithParam<PageSizeCase> {};

TEST_P(PageSizeTest, OnlyANewFileGetsTheSmallerPagesAndEveryCopyFollowsItsSource) {
    const PageSizeCase& c = GetParam();
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    const auto backup_path = dir / "backups" / "lumivane_auto_backup.db";
    if (c.database > 0) {
        make_wal_database(path, c.database);
    } else if (c.database < 0) {
        // A file of zero bytes is a valid empty database for SQLite, so it may still get the page
        // size of a new one.
        test::write_file(path, "");
    }
    if (c.backup > 0) {
        // This backup has a row and a page size of its own; both must give way to those of the
        // database.
        make_wal_database(backup_path, c.backup);
    }
    for (int start = 0; start < 2; ++start) { // the second start refreshes the backup of a used file
        SQLiteSessionStore store(path);
        store.initialize();
        const std::int64_t first = store.start_session("code", "a", "2024-05-01T10:00:00Z");
        store.switch_session(first, "2024-05-01T10:00:12Z", 12, "firefox", "b", "2024-05-01T10:00:12Z");
        // Closes the "firefox" row. Otherwise the second start could not open a session, since
        // only one row may be open.
        store.recover_open_sessions(at("2024-05-01T11:00:00Z"));
    }
    // Two starts with two rows each make 4, and a database that was there before brings 1 more.
    // The backup of the second start lacks the two rows which that start added.
    const std::int64_t rows = c.database > 0 ? 5 : 4;
    for (const fs::path& file : {path, backup_path}) {
        sqlite::Connection db(file);
        EXPECT_EQ(count(db, "PRAGMA page_size"), c.expected) << file;
        EXPECT_EQ(count(db, "SELECT count(*) FROM app_sessions WHERE end_time IS NOT NULL"), rows - (file == path ? 0 : 2))
            << file << ": the backup is made at the start, before that start's rows";
        auto check = db.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.column_text(0), "ok") << file;
    }
}

// In the last two cases the backup has the other page size than its database. It has to take over
// that of its source, so database and backup share one expected value.
INSTANTIATE_TEST_SUITE_P(
    Files, PageSizeTest,
    ::testing::Values(PageSizeCase{"NewFile", 0, 0, schema::kNewFilePageSize},
                      PageSizeCase{"EmptyFile", -1, 0, schema::kNewFilePageSize},
                      PageSizeCase{"OlderFileKeepsItsPages", 4096, 0, 4096},
                      PageSizeCase{"NewFileBesideTheBackupOfAnOlderOne", 0, 4096, schema::kNewFilePageSize},
                      PageSizeCase{"OlderFileBesideTheBackupOfANewerOne", 4096, schema::kNewFilePageSize, 4096}),
    [](const ::testing::TestParamInfo<PageSizeCase>& info) { return std::string(info.param.name); });

TEST(SessionStoreTest, FileThatIsNotSQLiteFailsWithSQLiteMessageAndIsLeftAlone) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    const std::string content(4096, 'x');
    test::write_file(path, content);
    SQLiteSessionStore store(path);
    try {
        store.initialize();
        ADD_FAILURE() << "initialize accepted a file that is not a database";
    } catch (const sqlite::Error& e) {
        // The message names the path and carries SQLite's own reason, which is what a user needs
        // to find the file.
        EXPECT_EQ(e.what(), "Cannot open the database " + path.string() + ": file is not a database");
        EXPECT_TRUE(e.is_not_a_database());
    }
    store.close();
    // The file may be something else that the user wants to keep, so not a byte of it changes, and
    // no log or backup folder appears beside it.
    EXPECT_EQ(test::read_file(path), content);
    EXPECT_FALSE(fs::exists(dir / "backups"));
    EXPECT_FALSE(fs::exists(dir / "lumivane.db-wal"));
}

TEST(SessionStoreTest, DamagedDatabaseKeepsThePreviousBackupAndSaysWhy) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    int root_page = 0;
    {
        sqlite::Connection db(path);
        // The page size is set by hand because the offset further down is reckoned in pages of
        // 4,096 bytes.
        db.exec("PRAGMA page_size=4096; CREATE TABLE filler (x TEXT)");
        for (int i = 0; i < 50; ++i) {
            // hex() doubles 200 random bytes to 400 characters, so 50 rows hold about 20,000 and
            // the table spans several pages.
            db.exec("INSERT INTO filler VALUES (hex(randomblob(200)))");
        }
        auto s = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = 'filler'");
        ASSERT_TRUE(s.step());
        root_page = static_cast<int>(s.column_int64(0));
    }
    // Overwrite the filler table's root page: app_sessions stays usable, quick_check fails.
    std::string bytes = test::read_file(path);
    // Pages are numbered from 1, so page 2 begins at byte 4096.
    const std::size_t offset = static_cast<std::size_t>(root_page - 1) * 4096;
    // The page must lie inside the file as a whole, or the replacement would change its length.
    ASSERT_LT(offset + 4096, bytes.size() + 1);
    bytes.replace(offset, 4096, std::string(4096, '\x7f'));
    test::write_file(path, bytes);

    const auto backup = dir / "backups" / "lumivane_auto_backup.db";
    // Plain text is enough: the test only asks whether the file was touched.
    test::write_file(backup, "previous good copy");

    SQLiteSessionStore store(path);
    ::testing::internal::CaptureStderr();
    // The damage must not keep the daemon from starting: initialize goes through and gives a
    // warning on stderr instead of throwing.
    store.initialize();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::read_file(backup), "previous good copy");
    EXPECT_NE(err.find("[Lumivane] Warning: Rolling backup not refreshed"), std::string::npos) << err;
}

// What one tracked hour costs the disk: a heartbeat every 3 s, a change of window every 12 s.
struct TrackedHour {
    std::int64_t syncs = 0;
    std::vector<double> copies; // seconds into the hour at which the log went into the file
};

TrackedHour track_one_hour(const fs::path& path) {
    // Comes before the store opens its connection, as SQLite picks the file layer when a file is
    // opened.
    bench::install_counting_vfs();
    SQLiteSessionStore store(path);
    // No backup is made here, so its writes and syncs do not mix with those of the tracking.
    store.initialize(SQLiteSessionStore::Backup::Keep);
    const DateTime start_time = at("2024-05-01T09:00:00Z");
    DateTime now = start_time;
    std::int64_t id = store.start_session("firefox", "Tab 0", to_storage_timestamp(now));
    store.checkpoint_if_due(now);
    TrackedHour hour;
    // Taken after the setup, whose own syncs are no part of the hour.
    const bench::FileCounts start = bench::file_counts();
    // 1200 samples, 3 s apart, make 3600 s.
    for (int sample = 1; sample <= 1200; ++sample) {
        now = now.plus_seconds(3);
        const std::string stamp = to_storage_timestamp(now);
        // Every fourth sample is a change of window, so a session lasts 4 * 3 = 12 s, the duration
        // passed below.
        if (sample % 4 == 0) {
            id = store.switch_session(id, stamp, 12, "firefox", "Tab " + std::to_string(sample), stamp);
        } else {
            store.record_heartbeat(id, stamp);
        }
        // In write-ahead mode a commit goes to the log. Bytes written to the database file during
        // this one call therefore mean that the log was copied into it.
        const std::int64_t written = bench::file_counts().database_bytes;
        store.checkpoint_if_due(now);
        if (bench::file_counts().database_bytes > written) {
            hour.copies.push_back(seconds_between(start_time, now));
        }
    }
    hour.syncs = bench::file_counts().syncs - start.syncs;
    return hour;
}

TEST(CheckpointTest, LogGoesIntoTheFileEveryQuarterHourWithAFewSyncsAnHour) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older file of 4,096-byte pages" : "a new file");
        test::TempDir dir;
        if (older) {
            make_wal_database(dir / "lumivane.db", 4096);
        }
        const TrackedHour hour = track_one_hour(dir / "lumivane.db");
        // Each copy syncs the log, then the file, and the log's new start once it is reused.
        EXPECT_EQ(hour.copies, (std::vector<double>{900, 1800, 2700, 3600}));
        // Three syncs for each of the four copies, 12 in all. A sync at every commit would make
        // 1200.
        EXPECT_LE(hour.syncs, 3 * 4);
    }
}

// --- Moving an older file to the smaller pages ----------------------------------------------

// Everything the daemon and the dashboard rely on, as text: the rows, the ids handed out so
// far and the schema.
std::string contents(const fs::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    // ifnull stands around each column that can be null, because joining a null with || would make
    // the whole text null and two different files would look alike.
    auto s =
        db.prepare("SELECT (SELECT group_concat(id || '|' || app_name || '|' || ifnull(window_title, '-') || '|' || "
                   "start_time || '|' || ifnull(end_time, '-') || '|' || ifnull(duration_seconds, '-') || '|' || "
                   "ifnull(last_heartbeat_time, '-'), ';') FROM (SELECT * FROM app_sessions ORDER BY id)) "
                   "|| '#' || (SELECT group_concat(name || '=' || seq) FROM sqlite_sequence) "
                   "|| '#' || (SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name))");
    return s.step() ? s.column_text(0) : std::string();
}

std::string text_of(const fs::path& path, std::string_view sql) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    auto s = db.prepare(sql);
    return s.step() ? s.column_text(0) : std::string();
}

// An older version's file of 4,096-byte pages in write-ahead mode: `rows` closed sessions, the
// last id handed out deleted (a reset of one row), and the dashboard's read indexes.
void make_older_file(const fs::path& path, int rows) {
    make_wal_database(path, 4096);
    sqlite::Connection db(path);
    // One transaction for all rows, so that thousands of inserts cost a single commit.
    sqlite::Transaction transaction(db);
    auto insert = db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, "
                             "duration_seconds, last_heartbeat_time) VALUES (?, ?, ?, ?, 12, ?)");
    DateTime t = at("2024-05-01T00:00:00Z");
    for (int i = 0; i < rows; ++i) {
        const std::string start = to_storage_timestamp(t);
        const std::string end = to_storage_timestamp(t.plus_seconds(12));
        // A statement that has run must be reset before it takes new values.
        insert.reset();
        insert.bind_all(i % 3 == 0 ? "firefox" : "code", "Title number " + std::to_string(i), start, end, end);
        insert.run();
        // Each session starts where the one before it ended, without gaps.
        t = t.plus_seconds(12);
    }
    transaction.commit();
    // For 2000 rows the ids run from 1 to 2001, and 2001 is deleted. The next session must get
    // 2002: the counter in sqlite_sequence remembers what the rows no longer show.
    db.exec("DELETE FROM app_sessions WHERE id = (SELECT max(id) FROM app_sessions)");
    db.exec(schema::kCreateDurationIndex);
    db.exec(schema::create_unbounded_index());
}

TEST(PageMoveTest, OlderFileGetsTheSmallerPagesWithEverythingKept) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    make_older_file(path, 2000);
    SQLiteSessionStore store(path);
    store.initialize(SQLiteSessionStore::Backup::Keep);
    const std::int64_t open = store.start_session("code", "open", "2024-05-02T10:00:00Z");
    store.record_heartbeat(open, "2024-05-02T10:00:03Z"); // in the log, not yet in the file
    // Read before the move and including the row that is still in the log; the comparison below
    // would show its loss.
    const std::string before = contents(path);
    ASSERT_TRUE(store.has_larger_pages());

    EXPECT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Moved);
    EXPECT_FALSE(store.has_larger_pages());
    EXPECT_EQ(text_of(path, "PRAGMA page_size"), std::to_string(schema::kNewFilePageSize));
    // The page size cannot change in write-ahead mode, so the move has to leave that mode and must
    // come back to it.
    EXPECT_EQ(text_of(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(text_of(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(contents(store.backup_path()), before) << "the rolling backup is taken first";

    // The store goes on as before: the open row, ids never handed out twice, and the log
    // watched as at every sample.
    EXPECT_EQ(store.look_after_files(at("2024-05-02T10:00:06Z")).outcome,
              SQLiteSessionStore::FileCheck::Outcome::Unchanged);
    const std::int64_t next =
        store.switch_session(open, "2024-05-02T10:00:06Z", 6, "firefox", "next", "2024-05-02T10:00:06Z");
    EXPECT_EQ(next, open + 1);
    // Moved also means that the file has the smaller pages already, so a caller may simply ask
    // again.
    EXPECT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Moved); // nothing more to do
    if (test::kOnWindows) {
        return; // a file that is open cannot be deleted there
    }
    // Takes the log away from under the open store, to show that the watch works on the files as
    // they are after the move.
    fs::remove(dir / "lumivane.db-wal");
    EXPECT_EQ(store.look_after_files(at("2024-05-02T10:00:09Z")).outcome,
              SQLiteSessionStore::FileCheck::Outcome::LogRestored);
    // The row was written after the move and lay in the deleted log; it can be read again, so it
    // was not lost with it.
    EXPECT_EQ(row(path, next).heartbeat, "2024-05-02T10:00:06Z");
}

TEST(PageMoveTest, WaitsForEveryOtherConnectionToCloseAndNeverWaitsForOne) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    make_older_file(path, 50);
    SQLiteSessionStore store(path);
    store.initialize(SQLiteSessionStore::Backup::Keep);
    store.start_session("code", "open", "2024-05-02T10:00:00Z");
    const std::string before = contents(path);
    {
        // An idle connection is enough to block the move: write-ahead mode can be left only when
        // nobody else has the file open.
        sqlite::Connection dashboard(path); // between two reads
        dashboard.busy_timeout(5000);
        EXPECT_EQ(count(dashboard, "SELECT count(*) FROM app_sessions WHERE end_time IS NULL"), 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Busy);
        // The move gives up soon, as the daemon could record nothing while it waited.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5);
        EXPECT_EQ(count(dashboard, "PRAGMA page_size"), 4096);
        // The dashboard's connection works on as if nothing had been tried.
        EXPECT_EQ(count(dashboard, "SELECT count(*) FROM app_sessions WHERE end_time IS NULL"), 1);
    }
    EXPECT_TRUE(store.has_larger_pages());
    EXPECT_FALSE(fs::exists(store.backup_path())) << "no copy is taken for a move that cannot be made";
    EXPECT_EQ(text_of(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(contents(path), before);
    // The dashboard closed at the end of its block, and the same store now succeeds without being
    // opened anew.
    EXPECT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Moved);
}

TEST(PageMoveTest, OnlyOlderFilesInWriteAheadModeHaveLargerPages) {
    test::TempDir dir;
    {
        SQLiteSessionStore store(dir / "new.db");
        store.initialize(SQLiteSessionStore::Backup::Keep);
        EXPECT_FALSE(store.has_larger_pages());
        EXPECT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Moved);
    }
    make_older_file(dir / "older.db", 10);
    {
        // The file has 4,096-byte pages like the others; only the journal mode of the store makes
        // the difference.
        SQLiteSessionStore store(dir / "older.db", SQLiteSessionStore::Journal::Rollback);
        store.initialize(SQLiteSessionStore::Backup::Keep);
        EXPECT_FALSE(store.has_larger_pages()) << "the rollback journal writes no log";
    }
    // A file that another program's table shares: VACUUM would number the rows of a table
    // without an INTEGER PRIMARY KEY afresh.
    const auto shared = dir / "shared.db";
    make_older_file(shared, 10);
    {
        sqlite::Connection other(shared);
        other.exec("CREATE TABLE notes (text TEXT)");
        other.exec("INSERT INTO notes VALUES ('first'), ('second'), ('third')");
        // Deleting the middle row leaves the row ids 1 and 3. Numbered afresh, they would become 1
        // and 2.
        other.exec("DELETE FROM notes WHERE text = 'second'");
    }
    SQLiteSessionStore store(shared);
    store.initialize(SQLiteSessionStore::Backup::Keep);
    EXPECT_FALSE(store.has_larger_pages());
    // The move is called even though has_larger_pages() said no: it has to leave such a file alone
    // by itself.
    store.move_to_smaller_pages();
    EXPECT_EQ(text_of(shared, "PRAGMA page_size"), "4096");
    EXPECT_EQ(text_of(shared, "SELECT group_concat(rowid || '=' || text) FROM notes"), "1=first,3=third");
}

// The files as a crash leaves them at one step of the file operations (a write, sync,
// truncation or deletion of a file that outlives the process): that step and every later
// one fail without reaching the file, as if the process had died there. Or a single error
// (a full disk, a failing device) at one step of any file, temporary ones included, after
// which the files work again.
namespace crash {

enum class Fault { Crash, SingleError };

struct Step {
    int kind; // what SQLite opened the file as (SQLITE_OPEN_MAIN_DB, ...), 0 for a deletion
    std::string file;
    char operation; // 'w'rite, 's'ync, 't'runcation, 'd'eletion
};

// The layer that was the default before. All real work is handed on to it.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
long g_crash_at = 0; // 0: no crash
Fault g_fault = Fault::Crash;
// Moves only while a fault is armed. In a run without one, the length of g_trace gives the number
// of steps.
long g_steps = 0;
std::vector<Step> g_trace;

// Whether the next step fails.
bool fails() {
    // Returns before counting, so with nothing armed a run is traced and never disturbed.
    if (g_crash_at == 0) {
        return false;
    }
    ++g_steps;
    // With g_crash_at 5, SingleError fails step 5 alone, while Crash fails 5, 6 and all that
    // follow.
    return g_fault == Fault::SingleError ? g_steps == g_crash_at : g_steps >= g_crash_at;
}

struct File {
    // Must stay the first member: SQLite hands around a pointer to it, and the functions below
    // cast that pointer back to File.
    sqlite3_file base;
    int flags;
    // A pointer, since SQLite provides the memory of a File as raw bytes and runs no constructor.
    // x_open makes the string and x_close deletes it.
    std::string* name;
    sqlite3_file* real;
};

// The kinds of file still there after the process has ended. A file opened as any other kind
// counts as temporary.
constexpr int kLasting = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// False when the step fails.
bool step(sqlite3_file* f, char operation) {
    const auto* file = reinterpret_cast<File*>(f);
    // A single error may hit a temporary file as well, so with SingleError these are counted and
    // traced too.
    if ((file->flags & kLasting) == 0 && g_fault == Fault::Crash) {
        return true; // temporary files die with the process anyway
    }
    if (fails()) {
        return false;
    }
    // Only steps that succeed are traced; a failed one has returned already and did not reach the
    // file.
    g_trace.push_back({file->flags & kLasting, *file->name, operation});
    return true;
}

int x_close(sqlite3_file* f) {
    const int rc = real(f)->pMethods->xClose(real(f));
    // The name is deleted whatever the real close returned, as SQLite does not close a file twice.
    delete reinterpret_cast<File*>(f)->name;
    return rc;
}
// Reading is no step. It changes nothing on the disk, so it makes no difference to what a crash
// leaves.
int x_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
int x_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    // Nothing of a failed write gets through. The error code tells SQLite that the disk refused
    // it.
    return step(f, 'w') ? real(f)->pMethods->xWrite(real(f), b, n, o) : SQLITE_IOERR_WRITE;
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    return step(f, 't') ? real(f)->pMethods->xTruncate(real(f), size) : SQLITE_IOERR_TRUNCATE;
}
int x_sync(sqlite3_file* f, int flags) {
    return step(f, 's') ? real(f)->pMethods->xSync(real(f), flags) : SQLITE_IOERR_FSYNC;
}
int x_file_size(sqlite3_file* f, sqlite3_int64* s) {
    return real(f)->pMethods->xFileSize(real(f), s);
}
// Locks go through even after the crash point, so closing the store frees the files for the next
// connection.
int x_lock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int x_unlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int x_check_reserved_lock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int x_sector_size(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int x_device_characteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// Shared memory is passed on uncounted: the index of the log is rebuilt from the log when it is
// missing.
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int x_shm_unmap(sqlite3_file* f, int delete_flag) {
    return real(f)->pMethods->xShmUnmap(real(f), delete_flag);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), o, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// The order is fixed by SQLite's structure. The leading 3 is its version and says that the
// shared-memory methods, which write-ahead mode needs, and the fetch methods are present.
const sqlite3_io_methods kMethods = {3,
                                     x_close,
                                     x_read,
                                     x_write,
                                     x_truncate,
                                     x_sync,
                                     x_file_size,
                                     x_lock,
                                     x_unlock,
                                     x_check_reserved_lock,
                                     x_file_control,
                                     x_sector_size,
                                     x_device_characteristics,
                                     x_shm_map,
                                     x_shm_lock,
                                     x_shm_barrier,
                                     x_shm_unmap,
                                     x_fetch,
                                     x_unfetch};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* file = reinterpret_cast<File*>(f);
    // The real file lies in the same block of memory, right behind this one; Scope asks SQLite for
    // the room through szOsFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->flags = flags;
    // After a single error files can be made again, so this holds for Crash only.
    const bool crashed = g_fault == Fault::Crash && g_crash_at > 0 && g_steps >= g_crash_at;
    // Refused only for a lasting file that would be new. One that exists can still be opened and
    // read, though every write to it fails.
    if (crashed && (flags & kLasting) != 0 && (flags & SQLITE_OPEN_CREATE) != 0 && name != nullptr &&
        !fs::exists(path_from_utf8(name))) {
        // Null methods tell SQLite that there is nothing to close, so x_close is never called for
        // this file.
        file->base.pMethods = nullptr;
        return SQLITE_CANTOPEN; // a dead process makes no file
    }
    const int rc = g_real->xOpen(g_real, name, file->real, flags, out_flags);
    file->name = new std::string(name != nullptr ? name : "");
    // The wrapper has methods only if the real file got some, as SQLite decides by them whether to
    // call xClose after a failed open.
    file->base.pMethods = file->real->pMethods != nullptr ? &kMethods : nullptr;
    if (file->base.pMethods == nullptr) {
        // x_close will not run for this file, so the name has to go here.
        delete file->name;
    }
    return rc;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    if (fails()) {
        return SQLITE_IOERR_DELETE;
    }
    // A deletion comes with a name and no open file, so its kind is unknown and entered as 0.
    g_trace.push_back({0, name, 'd'});
    return g_real->xDelete(g_real, name, sync_dir);
}

// Every connection opened while it lives goes through it.
class Scope {
public:
    explicit Scope(long crash_at) {
        g_real = sqlite3_vfs_find(nullptr);
        // Starts as a copy, so all that is not replaced below goes straight to the real functions.
        g_vfs = *g_real;
        // Room for a File and, behind it, whatever the real layer needs for its own.
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
        g_vfs.zName = "lumivane-crash";
        g_vfs.xOpen = x_open;
        g_vfs.xDelete = x_delete;
        // The 1 makes it the default, so the store uses it without knowing of it.
        sqlite3_vfs_register(&g_vfs, 1);
        arm(crash_at);
    }
    ~Scope() {
        // Connections opened through this layer have to be closed before. The tests declare their
        // stores after the Scope, so these are destroyed first.
        sqlite3_vfs_unregister(&g_vfs);
        sqlite3_vfs_register(g_real, 1);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // Counts the steps from now on; `crash_at` 0 never fails.
    static void arm(long crash_at, Fault fault = Fault::Crash) {
        g_crash_at = crash_at;
        g_fault = fault;
        g_steps = 0;
        g_trace.clear();
    }
    // Tells whether the armed step was reached at all. A round in which it was not would prove
    // nothing.
    static bool crashed() { return g_crash_at > 0 && g_steps >= g_crash_at; }
};

} // namespace crash

TEST(PageMoveTest, CrashAtAnyStepLeavesTheWholeDatabaseAndTheBackupComesFirst) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    const auto backup = dir / "backups" / "lumivane_auto_backup.db";
    std::string expected;
    std::vector<crash::Step> trace;
    {
        // The move as it runs when nothing goes wrong, step by step.
        make_older_file(path, 400);
        crash::Scope scope(0);
        SQLiteSessionStore store(path);
        store.initialize(SQLiteSessionStore::Backup::Keep);
        store.start_session("code", "open", "2024-05-02T10:00:00Z");
        expected = contents(path);
        // Armed again after the setup, so the trace begins with the first step of the move.
        crash::Scope::arm(0);
        ASSERT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Moved);
        // Copied before the store closes, which would add steps that are not part of the move.
        trace = crash::g_trace;
    }
    ASSERT_GT(trace.size(), 10u);
    // The backup's own steps come as one block, after the log was left and before the rewrite.
    const auto is_backup = [&](const crash::Step& s) {
        return s.file.find("lumivane_auto_backup.db") != std::string::npos;
    };
    std::size_t first = 0;
    while (first < trace.size() && !is_backup(trace[first])) {
        ++first;
    }
    // Finds the last step on the backup. Everything between first and last is then checked, so a
    // step on the main file in the middle fails the test.
    std::size_t last = first;
    for (std::size_t i = first; i < trace.size(); ++i) {
        if (is_backup(trace[i])) {
            last = i;
        }
    }
    ASSERT_LT(first, trace.size());
    for (std::size_t i = first; i <= last; ++i) {
        EXPECT_TRUE(is_backup(trace[i])) << "step " << i << " on " << trace[i].file << " inside the backup";
    }
    EXPECT_LT(last + 1, trace.size()) << "the rewrite follows the backup";

    const long steps = static_cast<long>(trace.size());
    for (long crash_at = 1; crash_at <= steps; ++crash_at) {
        SCOPED_TRACE("crash at step " + std::to_string(crash_at) + " of " + std::to_string(steps));
        // A crash may leave any of these behind, and an old log or journal would be applied to the
        // fresh file of the next round.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove(path.string() + suffix);
        }
        fs::remove_all(dir / "backups");
        make_older_file(path, 400);
        {
            crash::Scope scope(0);
            SQLiteSessionStore store(path);
            store.initialize(SQLiteSessionStore::Backup::Keep);
            store.start_session("code", "open", "2024-05-02T10:00:00Z");
            ::testing::internal::CaptureStderr();
            // Setup is over and the counter begins at 0 again, so crash_at refers to the same
            // steps as in the traced run.
            crash::Scope::arm(crash_at);
            try {
                store.move_to_smaller_pages();
            } catch (const std::exception&) {
                // a dead process reports nothing either
            }
            ASSERT_TRUE(crash::Scope::crashed());
            // Closed while the fault is still armed: the store gets no chance to tidy up on the
            // disk what a dead process would have left.
            store.close();
            ::testing::internal::GetCapturedStderr();
        }
        // The next start: SQLite puts back what a journal or log holds.
        SQLiteSessionStore store(path);
        ASSERT_NO_THROW(store.initialize(SQLiteSessionStore::Backup::Keep));
        EXPECT_EQ(text_of(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(contents(path), expected) << "every row as it was";
        const std::string size = text_of(path, "PRAGMA page_size");
        EXPECT_TRUE(size == "4096" || size == std::to_string(schema::kNewFilePageSize)) << size;
        // Before the rewrite is through, the file is still whole with its old pages, and the
        // backup may be missing or half made. Afterwards it must be there and complete.
        if (size != "4096") {
            ASSERT_TRUE(fs::exists(backup)) << "a moved file without a backup";
            EXPECT_EQ(contents(backup), expected) << "a moved file had its backup taken first";
        }
        // The session that was open at the crash is found and closed, as after any sudden end.
        EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T11:00:00Z")), 1);
    }
}

// A full disk or a failing device at any one step of the move, the temporary copy's included:
// the whole database stays, with either page size, and the store goes on as before, in
// write-ahead mode with a commit that syncs nothing.
TEST(PageMoveTest, ErrorAtAnyStepLeavesTheStoreWritingItsLogAsBefore) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    const auto start = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove(path.string() + suffix);
        }
        fs::remove_all(dir / "backups");
        make_older_file(path, 400);
    };
    // One Scope for the whole test. Building and checking the files goes through it too, so the
    // fault is armed for the move alone.
    crash::Scope scope(0);
    long steps = 0;
    std::string expected;
    {
        start();
        SQLiteSessionStore store(path);
        store.initialize(SQLiteSessionStore::Backup::Keep);
        store.start_session("code", "open", "2024-05-02T10:00:00Z");
        expected = contents(path);
        // With SingleError the steps on temporary files are traced as well, so the loop below
        // reaches each of them.
        crash::Scope::arm(0, crash::Fault::SingleError);
        ASSERT_EQ(store.move_to_smaller_pages(), SQLiteSessionStore::PageMove::Moved);
        steps = static_cast<long>(crash::g_trace.size());
    }
    ASSERT_GT(steps, 10);
    for (long error_at = 1; error_at <= steps; ++error_at) {
        SCOPED_TRACE("error at step " + std::to_string(error_at) + " of " + std::to_string(steps));
        start();
        crash::Scope::arm(0);
        SQLiteSessionStore store(path);
        store.initialize(SQLiteSessionStore::Backup::Keep);
        const std::int64_t open = store.start_session("code", "open", "2024-05-02T10:00:00Z");
        ::testing::internal::CaptureStderr();
        crash::Scope::arm(error_at, crash::Fault::SingleError);
        std::optional<SQLiteSessionStore::PageMove> result;
        try {
            result = store.move_to_smaller_pages();
        } catch (const std::exception& e) {
            // A failed move is reported by its result and on stderr. An exception would end the
            // tracking over a change that can wait.
            ADD_FAILURE() << "the move threw: " << e.what();
        }
        ASSERT_TRUE(crash::Scope::crashed());
        const std::string err = ::testing::internal::GetCapturedStderr();
        crash::Scope::arm(0);

        // The next connection puts back what a journal left behind holds.
        sqlite::Connection(path).query_int("SELECT count(*) FROM sqlite_schema");
        EXPECT_EQ(text_of(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(contents(path), expected);
        const bool moved = text_of(path, "PRAGMA page_size") == std::to_string(schema::kNewFilePageSize);
        // The result must tell the truth about the file: Moved exactly when it has the new page
        // size, even if the error came after the rewrite.
        EXPECT_EQ(result == SQLiteSessionStore::PageMove::Moved, moved);
        EXPECT_EQ(store.has_larger_pages(), !moved);

        // The first commit into a new log syncs its header once.
        EXPECT_TRUE(store.record_heartbeat(open, "2024-05-02T10:00:03Z"));
        crash::Scope::arm(0, crash::Fault::SingleError); // traces every step from here
        EXPECT_TRUE(store.record_heartbeat(open, "2024-05-02T10:00:04Z"));
        // Guards the loop below, which would pass without checking anything if the trace were
        // empty.
        EXPECT_FALSE(crash::g_trace.empty());
        if (text_of(path, "PRAGMA journal_mode") == "wal") {
            for (const crash::Step& step : crash::g_trace) {
                // An ordinary commit writes to the log and touches neither the database file nor a
                // journal.
                EXPECT_EQ(step.kind, SQLITE_OPEN_WAL) << step.operation << " " << step.file;
                EXPECT_NE(step.operation, 's') << step.file;
            }
        } else {
            // The log could not be taken up again after the rewrite: every commit syncs the
            // rollback journal meanwhile, and the log says so.
            EXPECT_TRUE(moved);
            EXPECT_NE(err.find("Database stays in rollback mode until the daemon starts again"), std::string::npos)
                << err;
        }
        EXPECT_EQ(store.look_after_files(at("2024-05-02T10:00:06Z")).outcome,
                  SQLiteSessionStore::FileCheck::Outcome::Unchanged);
    }
}

} // namespace
} // namespace lumivane
