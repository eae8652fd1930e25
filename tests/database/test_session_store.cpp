#include "database/sqlite.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "counting_vfs.h"
#include "support/temp_dir.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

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

Row row(const fs::path& path, std::int64_t id) {
    sqlite::Connection db(path);
    auto s = db.prepare("SELECT end_time, duration_seconds, last_heartbeat_time FROM app_sessions WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) {
        throw std::runtime_error("no row");
    }
    return {s.column_text_opt(0), s.is_null(1) ? std::nullopt : std::optional(s.column_int64(1)), s.column_text_opt(2)};
}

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
    const auto path = dir / "nested" / "lumivane.db";
    SQLiteSessionStore store(path);
    store.initialize();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(store.backup_path(), dir / "nested" / "backups" / "lumivane_auto_backup.db");
    EXPECT_TRUE(fs::exists(store.backup_path()));

    sqlite::Connection db(path);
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
        store.start_session("firefox", "x", "2024-05-01T10:00:01Z");
        ADD_FAILURE() << "second open row accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A tracker session is already active in the database");
    }
    sqlite::Connection db(store.database_path());
    EXPECT_EQ(count(db, "SELECT count(*) FROM app_sessions"), 1);

    EXPECT_TRUE(store.record_heartbeat(id, "2024-05-01T10:00:03Z"));
    EXPECT_TRUE(store.end_session(id, "2024-05-01T10:00:05Z", 5));
    const Row closed = row(store.database_path(), id);
    EXPECT_EQ(closed.end, "2024-05-01T10:00:05Z");
    EXPECT_EQ(closed.duration, 5);
    EXPECT_EQ(closed.heartbeat, "2024-05-01T10:00:05Z");
    EXPECT_GT(store.start_session("firefox", "x", "2024-05-01T10:00:05Z"), id);
}

TEST(SessionStoreTest, SwitchWritesBothRowsOrNeither) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    SQLiteSessionStore store(path);
    store.initialize();
    const auto first = store.start_session("code", "a", "2024-05-01T10:00:00Z");
    const auto second = store.switch_session(first, "2024-05-01T10:00:42Z", 42, "firefox", "b", "2024-05-01T10:00:42Z");
    EXPECT_EQ(row(path, first).end, "2024-05-01T10:00:42Z");
    EXPECT_EQ(row(path, first).duration, 42);
    EXPECT_EQ(row(path, first).heartbeat, "2024-05-01T10:00:42Z");
    EXPECT_FALSE(row(path, second).end);
    EXPECT_EQ(row(path, second).heartbeat, "2024-05-01T10:00:42Z");

    // A row that cannot be added takes the end back with it: the session stays open.
    sqlite::Connection(path).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON app_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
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
    sqlite::Connection(store.database_path()).exec("DELETE FROM app_sessions");
    EXPECT_FALSE(store.record_heartbeat(id, "2024-05-01T10:00:03Z"));
    EXPECT_FALSE(store.end_session(id, "2024-05-01T10:00:03Z", 3));
}

struct RecoveryCase {
    const char* name;
    const char* start;
    std::optional<std::string> heartbeat;
    const char* end;
    std::int64_t duration;
};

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
        auto insert = db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, last_heartbeat_time) "
                                 "VALUES ('code', 't', ?, ?)");
        insert.bind(1, c.start).bind(2, c.heartbeat);
        insert.run();
    }
    SQLiteSessionStore store(path);
    store.initialize();
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 1);
    const Row closed = row(path, 1);
    EXPECT_EQ(closed.end, c.end);
    EXPECT_EQ(closed.heartbeat, c.end);
    EXPECT_EQ(closed.duration, c.duration);
    EXPECT_FALSE(store.active_session_exists());
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 0);
}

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
        EXPECT_FALSE(has_index(db, "idx_app_sessions_single_open"));
        EXPECT_TRUE(has_index(db, "idx_app_sessions_times"));
    }
    EXPECT_EQ(store.recover_open_sessions(at("2024-05-02T08:00:00Z")), 2);
    sqlite::Connection db(path);
    EXPECT_TRUE(has_index(db, "idx_app_sessions_single_open"));
    store.start_session("c", "", "2024-05-02T08:00:00Z");
    EXPECT_THROW(store.start_session("d", "", "2024-05-02T08:00:01Z"), std::runtime_error);
    EXPECT_EQ(count(db, "SELECT count(*) FROM app_sessions WHERE end_time IS NULL"), 1);
}

TEST(SessionStoreTest, SecondInitializeChangesNothingButTheBackup) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    {
        SQLiteSessionStore store(path);
        store.initialize();
        store.end_session(store.start_session("code", "t", "2024-05-01T10:00:00Z"), "2024-05-01T10:01:00Z", 60);
    }
    auto schema_text = [&] {
        sqlite::Connection db(path);
        auto s = db.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
        return s.step() ? s.column_text(0) : std::string();
    };
    const std::string before = schema_text();
    SQLiteSessionStore store(path);
    store.initialize();
    EXPECT_EQ(schema_text(), before);
    sqlite::Connection backup(store.backup_path());
    EXPECT_EQ(count(backup, "SELECT count(*) FROM app_sessions WHERE duration_seconds = 60"), 1);
}

TEST(SessionStoreTest, BackupThatIsNoDatabaseIsReplaced) {
    test::TempDir dir;
    const auto path = dir / "lumivane.db";
    const auto backup = dir / "backups" / "lumivane_auto_backup.db";
    test::write_file(backup, std::string(4096, 'x'));
    SQLiteSessionStore store(path);
    store.initialize();
    sqlite::Connection copy(backup);
    EXPECT_EQ(count(copy, "SELECT count(*) FROM pragma_table_info('app_sessions')"), 7);
}

// A file as a version before smaller pages left it (SQLite's 4,096 bytes), or a newer one's,
// in write-ahead mode and holding one closed row.
void make_wal_database(const fs::path& path, int page_size) {
    fs::create_directories(path.parent_path());
    sqlite::Connection db(path);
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
        test::write_file(path, "");
    }
    if (c.backup > 0) {
        make_wal_database(backup_path, c.backup);
    }
    for (int start = 0; start < 2; ++start) { // the second start refreshes the backup of a used file
        SQLiteSessionStore store(path);
        store.initialize();
        const std::int64_t first = store.start_session("code", "a", "2024-05-01T10:00:00Z");
        store.switch_session(first, "2024-05-01T10:00:12Z", 12, "firefox", "b", "2024-05-01T10:00:12Z");
        store.recover_open_sessions(at("2024-05-01T11:00:00Z"));
    }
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
        EXPECT_EQ(e.what(), "Cannot open the database " + path.string() + ": file is not a database");
        EXPECT_TRUE(e.is_not_a_database());
    }
    store.close();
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
        db.exec("PRAGMA page_size=4096; CREATE TABLE filler (x TEXT)");
        for (int i = 0; i < 50; ++i) {
            db.exec("INSERT INTO filler VALUES (hex(randomblob(200)))");
        }
        auto s = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = 'filler'");
        ASSERT_TRUE(s.step());
        root_page = static_cast<int>(s.column_int64(0));
    }
    // Overwrite the filler table's root page: app_sessions stays usable, quick_check fails.
    std::string bytes = test::read_file(path);
    const std::size_t offset = static_cast<std::size_t>(root_page - 1) * 4096;
    ASSERT_LT(offset + 4096, bytes.size() + 1);
    bytes.replace(offset, 4096, std::string(4096, '\x7f'));
    test::write_file(path, bytes);

    const auto backup = dir / "backups" / "lumivane_auto_backup.db";
    test::write_file(backup, "previous good copy");

    SQLiteSessionStore store(path);
    ::testing::internal::CaptureStderr();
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
    bench::install_counting_vfs();
    SQLiteSessionStore store(path);
    store.initialize(SQLiteSessionStore::Backup::Keep);
    const DateTime start_time = at("2024-05-01T09:00:00Z");
    DateTime now = start_time;
    std::int64_t id = store.start_session("firefox", "Tab 0", to_storage_timestamp(now));
    store.checkpoint_if_due(now);
    TrackedHour hour;
    const bench::FileCounts start = bench::file_counts();
    for (int sample = 1; sample <= 1200; ++sample) {
        now = now.plus_seconds(3);
        const std::string stamp = to_storage_timestamp(now);
        if (sample % 4 == 0) {
            id = store.switch_session(id, stamp, 12, "firefox", "Tab " + std::to_string(sample), stamp);
        } else {
            store.record_heartbeat(id, stamp);
        }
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
        EXPECT_LE(hour.syncs, 3 * 4);
    }
}

} // namespace
} // namespace lumivane
