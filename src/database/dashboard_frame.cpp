// The shared frame of the analytics: the row reader, the range query, interval unions,
// rounding, labels and the category table.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "utils/app_names.h"
#include "utils/settings.h"
#include "utils/unicode.h"

namespace lumivane {
namespace dashboard_detail {
namespace {

bool two_digits(std::string_view s, std::size_t pos, int& out) {
    const char a = s[pos];
    const char b = s[pos + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') {
        return false;
    }
    out = (a - '0') * 10 + (b - '0');
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DDTHH:MM:SS.ffffffZ", the only form the daemon
// writes; read by hand because the dashboard reads thousands of these per refresh.
std::optional<std::int64_t> read_storage_form(std::string_view s) {
    if ((s.size() != 20 && s.size() != 27) || s.back() != 'Z' || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
        s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    // Neighbouring rows mostly share their date: remember the last one read.
    thread_local char last_date[10] = {};
    thread_local std::int64_t last_days = 0;
    std::int64_t days = 0;
    if (last_days != 0 && std::memcmp(last_date, s.data(), sizeof last_date) == 0) {
        days = last_days;
    } else {
        int c1 = 0, c2 = 0, month = 0, day = 0;
        if (!two_digits(s, 0, c1) || !two_digits(s, 2, c2) || !two_digits(s, 5, month) || !two_digits(s, 8, day)) {
            return std::nullopt;
        }
        const int year = c1 * 100 + c2;
        if (!is_valid_date(year, month, day)) {
            return std::nullopt;
        }
        days = days_from_civil(year, month, day);
        if (days != 0) {
            std::memcpy(last_date, s.data(), sizeof last_date);
            last_days = days;
        }
    }
    int hour = 0, minute = 0, second = 0;
    if (!two_digits(s, 11, hour) || !two_digits(s, 14, minute) || !two_digits(s, 17, second) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::int64_t micros = 0;
    if (s.size() == 27) {
        if (s[19] != '.') {
            return std::nullopt;
        }
        for (std::size_t i = 20; i < 26; ++i) {
            if (s[i] < '0' || s[i] > '9') {
                return std::nullopt;
            }
            micros = micros * 10 + (s[i] - '0');
        }
    }
    const std::int64_t seconds = days * 86'400 + hour * 3600 + minute * 60 + second;
    return seconds * DateTime::kMicrosPerSecond + micros;
}

double epoch_of(std::int64_t micros) {
    return static_cast<double>(micros) / DateTime::kMicrosPerSecond;
}

// The lower bound on start_time: the range start pushed back by the longest stored
// duration (found through idx_app_sessions_duration), so the index scan begins near the
// range instead of at the oldest row. A row with a duration is shorter than its whole
// seconds plus one; two more seconds cover the text order of fractions. Rows without one
// (the open row, and damaged rows whose end may still reach into the range) that began
// before the bound come from the second branch, through the same index. An unusable
// maximum gives "" and so no bound at all.
constexpr std::string_view kLowerBound =
    "(SELECT COALESCE(strftime('%Y-%m-%dT%H:%M:%SZ', ?3, printf('-%d seconds', MAX(duration_seconds) + 2)), '') "
    "FROM app_sessions)";

// `to` as the text that start times are compared with. The end of a local day in year 9999
// can fall in year 10000, whose five-digit text sorts before every stored time stamp; the
// text bound is then one that sorts after every time stamp of year 9999.
std::string storage_upper_bound(const DateTime& to) {
    if (to.to_utc().civil().year > 9999) {
        return "9999-12-31T24:00:00Z";
    }
    return to_storage_timestamp(to);
}

std::string range_query_sql(RowOrder order) {
    const std::string columns = "SELECT app_name, window_title, start_time, end_time, last_heartbeat_time "
                                "FROM app_sessions ";
    std::string sql = columns;
    sql += "WHERE start_time < ?1 AND COALESCE(end_time, ?2) > ?3 AND start_time >= ";
    sql += kLowerBound;
    sql += " UNION ALL ";
    sql += columns;
    sql += "WHERE duration_seconds IS NULL AND start_time < ?1 AND COALESCE(end_time, ?2) > ?3 AND start_time < ";
    sql += kLowerBound;
    sql += order == RowOrder::Ascending ? " ORDER BY start_time ASC" : " ORDER BY start_time DESC";
    return sql;
}

} // namespace

std::optional<std::int64_t> read_timestamp_micros(std::string_view text) {
    if (auto fast = read_storage_form(text)) {
        return fast;
    }
    if (auto parsed = parse_timestamp(text)) {
        return parsed->utc_micros();
    }
    return std::nullopt;
}

struct NamingTable {
    struct Naming {
        bool excluded;
        std::string display_name;
        std::uint32_t app_id;
    };
    SettingsValue exclusions; // the list the answers were made with
    TextMap<Naming> by_key;   // application length, application, title
    TextMap<std::uint32_t> ids;
    std::vector<const std::string*> names; // by app_id, pointing into by_key's nodes
};

namespace {
// About a week of heavy use's distinct titles, many times over; a larger table starts afresh.
constexpr std::size_t kMaxNamingEntries = 100'000;
} // namespace

RowReader::RowReader(SettingsManager& settings, const DateTime& now)
    : m_settings(settings), m_now(now), m_now_micros(now.utc_micros()), m_now_epoch(epoch_of(now.utc_micros())),
      m_table(std::make_shared<NamingTable>()) {}

RowReader::RowReader(SettingsManager& settings, const DateTime& now, std::shared_ptr<NamingTable>& table)
    : m_settings(settings), m_now(now), m_now_micros(now.utc_micros()), m_now_epoch(epoch_of(now.utc_micros())) {
    SettingsValue exclusions = settings.get_excluded_applications();
    if (!table || table->exclusions != exclusions || table->by_key.size() > kMaxNamingEntries) {
        // Readers still holding the old table keep it alive, and their rows stay valid.
        table = std::make_shared<NamingTable>();
        table->exclusions = std::move(exclusions);
    }
    m_table = table;
}

std::string_view RowReader::app_name(std::uint32_t app_id) const {
    return *m_table->names.at(app_id);
}

std::optional<ParsedRow> RowReader::read(const StoredRow& row) {
    if (row.start_time.empty()) {
        return std::nullopt;
    }
    const auto start = read_timestamp_micros(row.start_time);
    if (!start) {
        return std::nullopt;
    }
    std::int64_t end = m_now_micros;
    if (row.end_time.empty()) {
        // An open row: up to now while the daemon still extends it, else up to its last
        // heartbeat (no heartbeat text means the start).
        std::optional<std::int64_t> heartbeat =
            row.last_heartbeat_time.empty() ? start : read_timestamp_micros(row.last_heartbeat_time);
        if (heartbeat && (m_now_micros - *heartbeat) / DateTime::kMicrosPerSecond > ACTIVE_FRESHNESS_SECONDS) {
            end = *heartbeat;
        }
    } else if (auto stored_end = read_timestamp_micros(row.end_time)) {
        end = *stored_end;
    }
    if (end <= *start) {
        return std::nullopt;
    }
    // The application's length, then both texts: unambiguous whatever bytes they hold.
    const auto app_length = static_cast<std::uint32_t>(row.app_name.size());
    m_key.assign(reinterpret_cast<const char*>(&app_length), sizeof app_length);
    m_key.append(row.app_name);
    m_key.append(row.window_title);
    auto it = m_table->by_key.find(m_key);
    if (it == m_table->by_key.end()) {
        NamingTable::Naming naming{m_settings.is_application_excluded(row.app_name, row.window_title), {}, 0};
        if (!naming.excluded) {
            naming.display_name = normalize_app_name(row.app_name, row.window_title);
        }
        it = m_table->by_key.emplace(m_key, std::move(naming)).first;
        if (!it->second.excluded) {
            const auto [id, added] =
                m_table->ids.try_emplace(it->second.display_name, static_cast<std::uint32_t>(m_table->names.size()));
            if (added) {
                m_table->names.push_back(&it->second.display_name);
            }
            it->second.app_id = id->second;
        }
    }
    const NamingTable::Naming& naming = it->second;
    if (naming.excluded) {
        return std::nullopt;
    }
    // The key keeps the title; map nodes do not move, so the view stays valid.
    const std::string_view title = std::string_view(it->first).substr(sizeof app_length + row.app_name.size());
    return ParsedRow{naming.display_name, title, epoch_of(*start), epoch_of(end), naming.app_id};
}

std::vector<ParsedRow> query_range(sqlite::Connection& db, const DateTime& from, const DateTime& to, RowOrder order,
                                   RowReader& reader) {
    // Text comparison puts "…:00.3Z" before "…:00Z", so a row ending just after `from` with a
    // fraction would be lost; binding the lower bound a second earlier keeps the query a
    // superset, and the exact test below decides.
    const DateTime& now = reader.now();
    sqlite::Statement stmt = db.prepare(range_query_sql(order));
    stmt.bind(1, storage_upper_bound(to));
    stmt.bind(2, to_storage_timestamp(now));
    stmt.bind(3, to_storage_timestamp(from.plus_micros(-DateTime::kMicrosPerSecond)));
    const double lo = from.unix_seconds();
    const double hi = to.unix_seconds();
    std::vector<ParsedRow> rows;
    while (stmt.step()) {
        const StoredRow stored{stmt.column_text_view(0), stmt.column_text_view(1), stmt.column_text_view(2),
                               stmt.column_text_view(3), stmt.column_text_view(4)};
        if (auto parsed = reader.read(stored); parsed && overlaps(*parsed, lo, hi)) {
            rows.push_back(*parsed);
        }
    }
    return rows;
}

std::int64_t _merge_float_intervals(std::vector<Interval> intervals) {
    if (intervals.empty()) {
        return 0;
    }
    // Rows come ordered by start, so the clips usually are already.
    const auto by_start = [](const Interval& a, const Interval& b) { return a.start < b.start; };
    if (!std::is_sorted(intervals.begin(), intervals.end(), by_start)) {
        std::sort(intervals.begin(), intervals.end(), by_start);
    }
    double total = 0.0;
    Interval current = intervals.front();
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        const Interval& next = intervals[i];
        if (next.start <= current.end) {
            current.end = std::max(current.end, next.end);
        } else {
            total += current.end - current.start;
            current = next;
        }
    }
    total += current.end - current.start;
    return static_cast<std::int64_t>(total);
}

std::size_t IntervalsByApp::slot(std::string_view app_name) {
    if (const auto it = m_index.find(app_name); it != m_index.end()) {
        return it->second;
    }
    m_index.emplace(std::string(app_name), m_apps.size());
    m_apps.emplace_back(std::string(app_name), std::vector<Interval>{});
    return m_apps.size() - 1;
}

void IntervalsByApp::add(std::string_view app_name, const Interval& interval) {
    m_apps[slot(app_name)].second.push_back(interval);
}

void IntervalsByApp::add(const ParsedRow& row, const Interval& interval) {
    if (row.app_id >= m_by_id.size()) {
        m_by_id.resize(row.app_id + 1, 0);
    }
    std::size_t& known = m_by_id[row.app_id];
    if (known == 0) {
        known = slot(row.app_name) + 1;
    }
    m_apps[known - 1].second.push_back(interval);
}

std::vector<AppUsageSummary> IntervalsByApp::totals() const {
    std::vector<AppUsageSummary> out;
    out.reserve(m_apps.size());
    for (const auto& [name, intervals] : m_apps) {
        out.push_back(AppUsageSummary{name, _merge_float_intervals(intervals)});
    }
    return out;
}

std::vector<AppUsageSummary> rank_app_usage(std::vector<AppUsageSummary> totals) {
    std::erase_if(totals, [](const AppUsageSummary& a) { return a.duration_seconds < MIN_MEANINGFUL_APP_SECONDS; });
    std::vector<std::pair<std::string, AppUsageSummary>> keyed;
    keyed.reserve(totals.size());
    for (auto& entry : totals) {
        keyed.emplace_back(unicode::to_lower(entry.app_name), std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.duration_seconds != b.second.duration_seconds) {
            return a.second.duration_seconds > b.second.duration_seconds;
        }
        return a.first < b.first;
    });
    std::vector<AppUsageSummary> out;
    out.reserve(keyed.size());
    for (auto& [key, entry] : keyed) {
        out.push_back(std::move(entry));
    }
    return out;
}

double round_to(double value, int decimals) {
    if (!std::isfinite(value)) {
        return value;
    }
    // to_chars gives the correctly rounded decimal of the exact binary value; reading it
    // back gives the double nearest to that decimal.
    char buf[400];
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) {
        return value;
    }
    double out = value;
    std::from_chars(buf, written.ptr, out);
    return out;
}

std::string weekday_day_label(const Date& day) {
    std::string label(weekday_short_name(day.weekday()));
    label += '\n';
    label += static_cast<char>('0' + day.day() / 10);
    label += static_cast<char>('0' + day.day() % 10);
    return label;
}

} // namespace dashboard_detail

namespace {

struct Category {
    std::string_view name;
    std::vector<std::string_view> keywords;
};

const std::array<Category, 6>& category_table() {
    static const std::array<Category, 6> table = {{
        {"Browsers", {"chrome", "brave", "firefox", "edge", "chromium", "safari", "opera", "vivaldi", "browser"}},
        {"Development", {"vs code", "vscode",  "cursor",  "github desktop", "terminal", "antigravity", "kitty",
                         "console", "sublime", "pycharm", "webstorm",       "intellij", "git",         "github",
                         "neovim",  "vim",     "emacs",   "bash",           "sh",       "lumivane"}},
        {"Music", {"spotify", "music", "rhythmbox", "vlc", "audacious", "clementine", "itunes", "deezer"}},
        {"Communication",
         {"discord", "slack", "telegram", "whatsapp", "teams", "zoom", "skype", "signal", "messenger", "wechat", "mail",
          "outlook", "thunderbird"}},
        {"System",
         {"gnome software", "gnome-software", "settings", "system settings", "gnome-control-center", "task manager",
          "monitor", "finder", "explorer", "dbus", "xorg", "system tools"}},
        {"Utilities",
         {"files", "nautilus", "archive manager", "archive", "file roller", "text editor", "gedit", "kwrite",
          "calculator", "notes", "obsidian", "notion", "keep", "manager", "document viewer", "papers"}},
    }};
    return table;
}

} // namespace

std::string _get_app_category(std::string_view name) {
    const std::string lowered = unicode::to_lower(name);
    for (const Category& category : category_table()) {
        for (std::string_view keyword : category.keywords) {
            if (lowered.find(keyword) != std::string::npos) {
                return std::string(category.name);
            }
        }
    }
    return "Other";
}

} // namespace lumivane
