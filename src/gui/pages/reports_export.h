#pragma once

// The Reports page's two export files, as bytes, and the safe write that puts them on disk.
// Both hold the report the page shows, under the name of its range; nothing reads them back.

#include <QString>

#include <string>
#include <string_view>

#include "models/dashboard.h"

namespace lumivane::reports {

// Line breaks of the platform's text files, used by the JSON file.
#ifdef _WIN32
inline constexpr std::string_view kNativeNewline = "\r\n";
#else
inline constexpr std::string_view kNativeNewline = "\n";
#endif

// The CSV file: a title record, the applications (name, whole seconds, short duration
// text), then the days (YYYY-MM-DD, seconds, text). UTF-8 without a byte-order mark; every
// record ends with CR LF; a field is quoted only when it holds a comma, a quote, CR or LF.
std::string report_csv(const ReportsData& report, std::string_view range_name);

// The JSON file: one object (range, totals, apps, daily, categories) indented by two spaces,
// pure ASCII (everything else as \u escapes), no line break after the closing brace.
std::string report_json(const ReportsData& report, std::string_view range_name,
                        std::string_view newline = kNativeNewline);

// Writes `bytes` to `path` atomically (utils/atomic_file), so a failure leaves any file there as
// it was. Returns the reason of a failure, or an empty text.
QString write_report_file(const QString& path, const std::string& bytes);

} // namespace lumivane::reports
