/*
 * Turns a report into the bytes of a CSV or JSON file and writes such bytes to disk. report_csv
 * and report_json build the whole text in memory and touch no file; their result is what
 * write_report_file takes. The JSON also carries the totals and the categories, which the CSV
 * leaves out.
 */
#include "gui/pages/reports_export.h"

#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "utils/atomic_file.h"
#include "utils/formatting.h"

namespace lumivane::reports {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";

// Adds no separator of its own: the caller appends the comma or the record end.
void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    // A quote inside a quoted field is doubled, so a"b goes out as "a""b".
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// The seconds are plain digits and need no quoting check; the duration text is formatted
// elsewhere, so it gets one.
void append_duration_record(std::string& out, std::string_view first, std::int64_t seconds) {
    append_field(out, first);
    out += ',';
    out += std::to_string(seconds);
    out += ',';
    append_field(out, format_duration_smart(static_cast<double>(seconds)));
    out += kRecordEnd;
}

} // namespace

std::string report_csv(const ReportsData& report, std::string_view range_name) {
    std::string out;
    // The range name is free text: a comma in it puts the whole title in quotes, which keeps it a
    // single field.
    append_field(out, std::string("Lumivane Telemetry Report - ").append(range_name));
    out += kRecordEnd;
    out += kRecordEnd;
    out += "App,Duration (seconds),Duration";
    out += kRecordEnd;
    for (const AppUsageSummary& app : report.app_usage) {
        append_duration_record(out, app.app_name, app.duration_seconds);
    }
    out += kRecordEnd;
    out += "Date,Duration (seconds),Duration";
    out += kRecordEnd;
    for (const DailyUsageSummary& day : report.daily_usage) {
        append_duration_record(out, day.day.iso(), day.duration_seconds);
    }
    return out;
}

std::string report_json(const ReportsData& report, std::string_view range_name, std::string_view newline) {
    using nlohmann::ordered_json;
    ordered_json apps = ordered_json::array();
    for (const AppUsageSummary& app : report.app_usage) {
        // Each inner pair of a string and a value becomes a key with its value, and ordered_json
        // keeps the keys in the order written here.
        apps.push_back(ordered_json{{"name", app.app_name}, {"seconds", app.duration_seconds}});
    }
    ordered_json daily = ordered_json::array();
    for (const DailyUsageSummary& day : report.daily_usage) {
        daily.push_back(ordered_json{{"date", day.day.iso()}, {"seconds", day.duration_seconds}});
    }
    ordered_json categories = ordered_json::array();
    for (const CategoryShare& share : report.category_breakdown) {
        categories.push_back(
            ordered_json{{"name", share.category}, {"seconds", share.seconds}, {"pct", share.percent}});
    }
    const ordered_json document{
        {"range", std::string(range_name)},
        {"total_screen_time_seconds", report.total_screen_time_seconds},
        {"total_sessions", report.total_sessions},
        {"apps", std::move(apps)},
        {"daily", std::move(daily)},
        {"categories", std::move(categories)},
    };
    // ensure_ascii escapes everything outside printable ASCII in lower-case \u form; bytes
    // that are not UTF-8 become U+FFFD rather than an error. Inside strings a line break is
    // the two characters \n, so every raw LF of the dump is a line end.
    const std::string dumped = document.dump(2, ' ', true, ordered_json::error_handler_t::replace);
    if (newline == "\n") {
        return dumped;
    }
    std::string out;
    // One spare byte per 16 is only an estimate for longer line ends: a dump of 1600 bytes
    // reserves 1700, and the string still grows if that falls short.
    out.reserve(dumped.size() + dumped.size() / 16);
    for (const char c : dumped) {
        if (c == '\n') {
            out += newline;
        } else {
            out += c;
        }
    }
    return out;
}

QString write_report_file(const QString& path, const std::string& bytes) {
    // Going through UTF-16 keeps non-ASCII file names intact whatever the narrow encoding is. The
    // callback reports a failed write through the stream's state.
    const auto error =
        write_stream_atomically(std::filesystem::path(path.toStdU16String()), [&](std::ostream& out, std::string&) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
        });
    return error ? QString::fromStdString(*error) : QString();
}

} // namespace lumivane::reports
