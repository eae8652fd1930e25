/*
 * Pins down the report exporters byte for byte: one shared report is turned into CSV and JSON text
 * and compared with literals, then the file writer is run against real folders. The text builders
 * take a report and a range label and return a string, so their tests touch no disk. The writer
 * takes a path and contents and answers with an empty string on success or a reason on failure.
 * Its failure case on Linux depends on order: seed the old file, lock the folder, write, inspect,
 * unlock.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/pages/reports_export.h"
#include "support/temp_dir.h"
#include "support/unprivileged_files.h"

namespace lumivane {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// The exporters receive this as finished text and repeat it as it stands. It spans eight days
// while the fixture holds two daily entries, and the expected output lists just those two, so rows
// come from the data and not from the label.
constexpr char kRange[] = "Custom Range (2026-03-01 to 2026-03-08)";

// The figures deliberately need not agree: the applications add up to 7620 seconds while the total
// says 4020, and the JSON must still print 4020. The names cover quoting, a two-byte character,
// one beyond U+FFFF, a tab and a DEL. The slash after \x7f also ends that hex escape, which would
// otherwise swallow following hex digits.
ReportsData fixture() {
    return ReportsData{
        .total_screen_time_seconds = 4020,
        .total_sessions = 12,
        .most_used_app_name = "Firefox",
        .most_used_app_duration = 3900,
        .most_active_day_label = "Sunday, Mar 01",
        .most_active_day_seconds = 3960,
        .daily_usage = {{Date(2026, 3, 1), "01/03", 3960}, {Date(2026, 3, 2), "02/03", 0}},
        .app_usage = {{"Firefox", 3900},
                      {"Say \"hi\", now", 61},
                      {"Caf\u00e9 \U0001F680", 59},
                      {"Tab\there\x7f/", 3600}},
        .category_breakdown = {{"Browsers", 3900, 97}, {"Other", 120, 2}},
    };
}

TEST(ReportExport, CsvBytes) {
    // Records end in CRLF, and only the name with a comma and quotes is quoted, its inner quotes
    // doubled; the tab and DEL pass through bare. Durations drop seconds from one minute up: 61
    // gives 1m, 59 stays 59s, 3900 gives 1h 5m. Daily rows use the ISO date, not the 01/03 label.
    EXPECT_EQ(reports::report_csv(fixture(), kRange),
              "Lumivane Telemetry Report - Custom Range (2026-03-01 to 2026-03-08)\r\n"
              "\r\n"
              "App,Duration (seconds),Duration\r\n"
              "Firefox,3900,1h 5m\r\n"
              "\"Say \"\"hi\"\", now\",61,1m\r\n"
              "Caf\u00e9 \U0001F680,59,59s\r\n"
              "Tab\there\x7f/,3600,1h\r\n"
              "\r\n"
              "Date,Duration (seconds),Duration\r\n"
              "2026-03-01,3960,1h 6m\r\n"
              "2026-03-02,0,0s\r\n");

    // No application reached a second: the header runs straight into the empty record.
    ReportsData quiet = fixture();
    quiet.app_usage.clear();
    // Keeps 1 March alone, so the daily table still has one row after the application table has
    // none.
    quiet.daily_usage.resize(1);
    EXPECT_EQ(reports::report_csv(quiet, "Today"), "Lumivane Telemetry Report - Today\r\n"
                                                   "\r\n"
                                                   "App,Duration (seconds),Duration\r\n"
                                                   "\r\n"
                                                   "Date,Duration (seconds),Duration\r\n"
                                                   "2026-03-01,3960,1h 6m\r\n");
    // A line break in a field keeps the field whole.
    quiet.app_usage = {{"two\nlines\r", 1}};
    // Both the line feed and the carriage return stay raw inside the quotes; just the record's own
    // end is CRLF.
    EXPECT_NE(reports::report_csv(quiet, "Today").find("\"two\nlines\r\",1,1s\r\n"), std::string::npos);
}

TEST(ReportExport, JsonBytes) {
    const std::string expected = "{\n"
                                 "  \"range\": \"Custom Range (2026-03-01 to 2026-03-08)\",\n"
                                 "  \"total_screen_time_seconds\": 4020,\n"
                                 "  \"total_sessions\": 12,\n"
                                 "  \"apps\": [\n"
                                 "    {\n"
                                 "      \"name\": \"Firefox\",\n"
                                 "      \"seconds\": 3900\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"name\": \"Say \\\"hi\\\", now\",\n"
                                 "      \"seconds\": 61\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"name\": \"Caf\\u00e9 \\ud83d\\ude80\",\n"
                                 "      \"seconds\": 59\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"name\": \"Tab\\there\\u007f/\",\n"
                                 "      \"seconds\": 3600\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"daily\": [\n"
                                 "    {\n"
                                 "      \"date\": \"2026-03-01\",\n"
                                 "      \"seconds\": 3960\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"date\": \"2026-03-02\",\n"
                                 "      \"seconds\": 0\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"categories\": [\n"
                                 "    {\n"
                                 "      \"name\": \"Browsers\",\n"
                                 "      \"seconds\": 3900,\n"
                                 "      \"pct\": 97\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"name\": \"Other\",\n"
                                 "      \"seconds\": 120,\n"
                                 "      \"pct\": 2\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}";
    EXPECT_EQ(reports::report_json(fixture(), kRange, "\n"), expected);

    // Windows line ends; escapes inside the strings stay as they are.
    std::string crlf;
    for (const char c : expected) {
        // Only real line feeds are widened. An escape such as \t in the expected text is a
        // backslash and a letter, so the loop copies it unchanged.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(reports::report_json(fixture(), kRange, "\r\n"), crlf);

    ReportsData empty = fixture();
    empty.app_usage.clear();
    empty.category_breakdown.clear();
    empty.app_usage.push_back({"bad \xff byte", 5}); // not UTF-8: replaced, not an error
    const std::string json = reports::report_json(empty, "Today", "\n");
    // An empty list closes on its own line as [], and the brace right after it shows that
    // categories is the last key.
    EXPECT_NE(json.find("  \"categories\": []\n}"), std::string::npos);
    // One invalid byte yields exactly one U+FFFD, written as an escape like other non-ASCII text.
    EXPECT_NE(json.find("\"bad \\ufffd byte\""), std::string::npos);
    // The text ends at the brace, with no trailing line break.
    EXPECT_EQ(json.back(), '}');
}

TEST(ReportExport, WritesWholeFilesOrLeavesTheOldOne) {
    TempDir dir;
    const auto target = dir / "lumivane_report.csv";
    const QString path = QString::fromStdString(target.string());
    // An empty string means success, so callers test the result for emptiness.
    EXPECT_EQ(reports::write_report_file(path, "first"), QString());
    EXPECT_EQ(read_file(target), "first");
    EXPECT_EQ(reports::write_report_file(path, "second, longer"), QString());
    EXPECT_EQ(read_file(target), "second, longer");

    // A folder that does not exist.
    EXPECT_NE(reports::write_report_file(QString::fromStdString((dir / "gone" / "r.csv").string()), "x"), QString());

#ifdef __linux__
    // A folder the user may not write to: a reason, and the old file as it was.
    const auto locked = dir / "locked";
    write_file(locked / "lumivane_report.json", "old");
    // Without write permission no entry can be created, renamed or removed in the folder, yet read
    // and execute still let the checks below open the file and list the folder.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    QString reason;
    {
        // Root ignores permission bits, so the write runs under this guard. The block confines it
        // to that one call, and the reason is declared outside to outlive it.
        test::UnprivilegedFiles unprivileged;
        reason = reports::write_report_file(QString::fromStdString((locked / "lumivane_report.json").string()), "new");
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(read_file(locked / "lumivane_report.json"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1); // no temporary file left
    // Removing a folder's entries needs write permission on it, so it is restored before the
    // temporary directory goes. The checks above are EXPECT rather than ASSERT, so a failed one
    // still reaches this line.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
#endif
}

} // namespace
} // namespace lumivane
