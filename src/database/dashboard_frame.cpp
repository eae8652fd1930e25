// The shared frame of the analytics: the row reader, the range query, interval unions,
// rounding, labels and the category table.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/read_statements.h"
#include "database/unbounded_rows.h"
#include "utils/app_names.h"
#include "utils/settings.h"
#include "utils/unicode.h"

namespace lumivane {
namespace dashboard_detail {
namespace {

// The digit at s[i] as 0..9, or a value above 9.
inline unsigned digit_at(const char* s, std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[i])) - '0';
}

// The date part "YYYY-MM-DD" as one 80-bit key, for comparing with the last date read.
struct DateKey {
    std::uint64_t head = 0;
    std::uint16_t tail = 0;
    friend bool operator==(const DateKey&, const DateKey&) = default;
};

// "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DDTHH:MM:SS.ffffffZ", the only form the daemon
// writes; read by hand because the dashboard reads every row's two time stamps.
std::optional<std::int64_t> read_storage_form(std::string_view text) {
    const char* s = text.data();
    const std::size_t size = text.size();
    if ((size != 20 && size != 27) || s[size - 1] != 'Z' || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
        s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    // Neighbouring rows mostly share their date: remember the last one read.
    thread_local DateKey last_date;
    thread_local std::int64_t last_days = 0;
    DateKey date;
    std::memcpy(&date.head, s, sizeof date.head);
    std::memcpy(&date.tail, s + sizeof date.head, sizeof date.tail);
    std::int64_t days = 0;
    if (last_days != 0 && date == last_date) {
        days = last_days;
    } else {
        const unsigned y[4] = {digit_at(s, 0), digit_at(s, 1), digit_at(s, 2), digit_at(s, 3)};
        const unsigned m[2] = {digit_at(s, 5), digit_at(s, 6)};
        const unsigned d[2] = {digit_at(s, 8), digit_at(s, 9)};
        if (y[0] > 9 || y[1] > 9 || y[2] > 9 || y[3] > 9 || m[0] > 9 || m[1] > 9 || d[0] > 9 || d[1] > 9) {
            return std::nullopt;
        }
        const int year = static_cast<int>(y[0] * 1000 + y[1] * 100 + y[2] * 10 + y[3]);
        const int month = static_cast<int>(m[0] * 10 + m[1]);
        const int day = static_cast<int>(d[0] * 10 + d[1]);
        if (!is_valid_date(year, month, day)) {
            return std::nullopt;
        }
        days = days_from_civil(year, month, day);
        if (days != 0) {
            last_date = date;
            last_days = days;
        }
    }
    const unsigned t[6] = {digit_at(s, 11), digit_at(s, 12), digit_at(s, 14),
                           digit_at(s, 15), digit_at(s, 17), digit_at(s, 18)};
    const bool bad_digit = (t[0] > 9) | (t[1] > 9) | (t[2] > 9) | (t[3] > 9) | (t[4] > 9) | (t[5] > 9);
    const unsigned hour = t[0] * 10 + t[1];
    const unsigned minute = t[2] * 10 + t[3];
    const unsigned second = t[4] * 10 + t[5];
    if (bad_digit || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::int64_t micros = 0;
    if (size == 27) {
        if (s[19] != '.') {
            return std::nullopt;
        }
        bool bad = false;
        for (std::size_t i = 20; i < 26; ++i) {
            const unsigned digit = digit_at(s, i);
            bad |= digit > 9;
            micros = micros * 10 + digit;
        }
        if (bad) {
            return std::nullopt;
        }
    }
    const std::int64_t seconds = days * 86'400 + hour * 3600 + minute * 60 + second;
    return seconds * DateTime::kMicrosPerSecond + micros;
}

// The lower bound on start_time of the rows with a stored duration: the range start pushed
// back by the longest stored duration, so the index scan begins near the range instead of
// at the oldest row. A row its duration bounds lasts at most that duration and two seconds;
// one more second covers the text order of fractions. The open row that began before the
// bound comes from a second statement, and the rows their durations do not bound come apart
// (database/unbounded_rows.h). No bound ("", before every text) when it would fall before
// year 1.
std::string near_lower_bound(sqlite::Connection& db, std::int64_t from) {
    const std::optional<std::int64_t> seconds = longest_stored_duration(db);
    if (!seconds) {
        return "";
    }
    const std::int64_t bound = from - (*seconds + 3) * DateTime::kMicrosPerSecond;
    if (bound < days_from_civil(1, 1, 1) * DateTime::kMicrosPerDay) {
        return "";
    }
    // Whole seconds, rounded down: a coarser bound only widens the scan.
    return to_storage_timestamp(
        DateTime::from_utc_micros(floor_div(bound, DateTime::kMicrosPerSecond) * DateTime::kMicrosPerSecond));
}

// `to` as the text that start times are compared with. The end of a local day in year 9999
// can fall in year 10000, whose five-digit text sorts before every stored time stamp; the
// text bound is then one that sorts after every time stamp of year 9999.
std::string storage_upper_bound(const DateTime& to) {
    if (to.to_utc().civil().year > 9999) {
        return "9999-12-31T24:00:00Z";
    }
    return to_storage_timestamp(to);
}

StoredRow stored_row(const sqlite::Statement& stmt) {
    StoredRow row{stmt.column_text_view(0), stmt.column_text_view(1), stmt.column_text_view(2),
                  stmt.column_text_view(3), {}};
    if (row.end_time.empty()) {
        row.last_heartbeat_time = stmt.column_text_view(4); // only an open row's end needs it
    }
    return row;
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

std::optional<std::int64_t> read_storage_micros(std::string_view text) {
    return read_storage_form(text);
}

std::optional<std::int64_t> longest_stored_duration(sqlite::Connection& db) {
    constexpr double kCalendarSeconds = 10'000.0 * 366 * 86'400; // beyond it a duration is damage
    sqlite::Statement longest = db.prepare(statements::kLongestDuration);
    if (!longest.step() || longest.is_null(0)) {
        return 0;
    }
    double stored = longest.column_double(0);
    if (longest.column_int64(1) == 0) {
        sqlite::Statement beside = db.prepare(statements::kLongestDurationBesideTexts);
        stored = beside.step() ? beside.column_double(0) : 0;
    }
    // A fraction of a second (a duration stored as a real number) rounds up, widening the bound.
    const double seconds = std::ceil(stored);
    if (!(seconds >= 0 && seconds <= kCalendarSeconds)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(seconds);
}

namespace {
constexpr std::size_t kBlockBytes = 64 * 1024;
} // namespace

const NamingTable::Naming& NamingTable::name(SettingsManager& settings, std::string_view app, std::string_view title,
                                             std::string_view& stored_title) {
    // The title tells most rows apart; the application's length and first bytes do the rest
    // (the texts themselves are always compared).
    std::uint64_t app_bytes = 0;
    if (!app.empty()) {
        std::memcpy(&app_bytes, app.data(), std::min(app.size(), sizeof app_bytes));
    }
    const std::size_t hash = std::hash<std::string_view>{}(title) ^ ((app_bytes + app.size()) * 0x9E3779B97F4A7C15ULL);
    if (!m_slots.empty()) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask; m_slots[i].entry != nullptr; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.hash == hash) {
                const Entry& e = *slot.entry;
                const char* text = e.text();
                if (std::string_view(text, e.app_length) == app &&
                    std::string_view(text + e.app_length, e.title_length) == title) {
                    stored_title = std::string_view(text + e.app_length, e.title_length);
                    return e.naming;
                }
            }
        }
    }
    const Naming naming = make(settings, app, title);
    const Entry* e = add(hash, app, title, naming);
    stored_title = std::string_view(e->text() + e->app_length, e->title_length);
    return e->naming;
}

// A new (application, title). Most titles change neither an application's name nor its
// exclusion, so the application's own answers serve them; naming every title in full costs
// about as much as reading the rows of a first call.
NamingTable::Naming NamingTable::make(SettingsManager& settings, std::string_view app, std::string_view title) {
    auto it = m_apps.find(app);
    if (it == m_apps.end()) {
        AppNaming shared{window_title_matters(app), settings.is_application_excluded(app, ""), nullptr, 0};
        if (!shared.title_matters) {
            shared.display_name = intern(normalize_app_name(app, ""), shared.app_id);
        }
        it = m_apps.emplace(std::string(app), shared).first;
    }
    const AppNaming& shared = it->second;
    Naming naming{false, nullptr, 0};
    naming.excluded = shared.title_matters || settings.title_can_exclude(title)
                          ? settings.is_application_excluded(app, title)
                          : shared.excluded_alone;
    if (naming.excluded) {
        return naming;
    }
    if (shared.title_matters) {
        naming.display_name = intern(normalize_app_name(app, title), naming.app_id);
    } else {
        naming.display_name = shared.display_name;
        naming.app_id = shared.app_id;
    }
    return naming;
}

const std::string* NamingTable::intern(std::string name, std::uint32_t& app_id) {
    const auto id = m_ids.try_emplace(std::move(name), static_cast<std::uint32_t>(m_ids.size())).first;
    app_id = id->second;
    return &id->first;
}

NamingTable::Entry* NamingTable::add(std::size_t hash, std::string_view app, std::string_view title,
                                     const Naming& naming) {
    if ((m_count + 1) * 2 > m_slots.size()) {
        grow();
    }
    // Entries stay where they are made, so views of their texts stay valid.
    const std::size_t bytes =
        (sizeof(Entry) + app.size() + title.size() + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
    if (bytes > m_block_left) {
        const std::size_t size = std::max(bytes, kBlockBytes);
        m_blocks.push_back(std::make_unique<std::byte[]>(size));
        m_block_next = m_blocks.back().get();
        m_block_left = size;
    }
    auto* e = new (m_block_next)
        Entry{hash, static_cast<std::uint32_t>(app.size()), static_cast<std::uint32_t>(title.size()), naming};
    char* text = reinterpret_cast<char*>(e + 1);
    if (!app.empty()) {
        std::memcpy(text, app.data(), app.size());
    }
    if (!title.empty()) {
        std::memcpy(text + app.size(), title.data(), title.size());
    }
    m_block_next += bytes;
    m_block_left -= bytes;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].entry != nullptr) {
        i = (i + 1) & mask;
    }
    m_slots[i] = Slot{hash, e};
    ++m_count;
    return e;
}

void NamingTable::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<std::size_t>(old.size() * 2, 1024), Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.entry != nullptr) {
            std::size_t i = slot.hash & mask;
            while (m_slots[i].entry != nullptr) {
                i = (i + 1) & mask;
            }
            m_slots[i] = slot;
        }
    }
}

RowReader::RowReader(SettingsManager& settings, const DateTime& now, NamingTable& table)
    : m_settings(settings), m_now(now), m_now_micros(now.utc_micros()), m_table(table) {}

std::optional<ParsedRow> RowReader::read(const StoredRow& row) {
    if (row.start_time.empty()) {
        return std::nullopt;
    }
    const auto start = read_storage_form(row.start_time);
    const bool storage_form = start.has_value();
    const auto any_start = storage_form ? start : read_timestamp_micros(row.start_time);
    if (!any_start) {
        return std::nullopt;
    }
    std::int64_t end = m_now_micros;
    bool settled = false;
    if (row.end_time.empty()) {
        // An open row: up to now while the daemon still extends it, else up to its last
        // heartbeat (no heartbeat text means the start).
        std::optional<std::int64_t> heartbeat =
            row.last_heartbeat_time.empty() ? any_start : read_timestamp_micros(row.last_heartbeat_time);
        if (heartbeat && (m_now_micros - *heartbeat) / DateTime::kMicrosPerSecond > ACTIVE_FRESHNESS_SECONDS) {
            end = *heartbeat;
        }
    } else if (auto stored_end = read_storage_form(row.end_time)) {
        end = *stored_end;
        settled = true;
    } else if (auto other_end = read_timestamp_micros(row.end_time)) {
        end = *other_end; // read, but its place in the text order is not known
    }
    if (end <= *any_start) {
        return std::nullopt;
    }
    std::string_view title;
    const NamingTable::Naming& naming = m_table.name(m_settings, row.app_name, row.window_title, title);
    if (naming.excluded) {
        return std::nullopt;
    }
    return ParsedRow{*naming.display_name, naming.display_name, title, *any_start, end, naming.app_id, settled,
                     storage_form};
}

RangeQuery::RangeQuery(sqlite::Connection& db, std::int64_t from, std::int64_t to, RowReader& reader,
                       const UnboundedRows& unbounded)
    : m_near(statements::prepare(db, statements::with_ids(statements::kNearRows, !unbounded.empty()))),
      m_early(statements::prepare(db, statements::with_ids(statements::kEarlyRows, !unbounded.empty()))),
      m_reader(reader), m_unbounded(unbounded), m_from(from), m_to(to) {
    // Text comparison puts "…:00.3Z" before "…:00Z", so a row ending just after `from` with a
    // fraction would be lost; binding the lower bound a second earlier keeps the query a
    // superset, and the exact test in next() decides.
    const std::string to_text = storage_upper_bound(DateTime::from_utc_micros(to));
    const std::string now_text = to_storage_timestamp(reader.now());
    const std::string from_text = to_storage_timestamp(DateTime::from_utc_micros(from - DateTime::kMicrosPerSecond));
    const std::string near_text = near_lower_bound(db, from);
    for (sqlite::Statement* stmt : {&m_near, &m_early}) {
        stmt->bind(1, to_text).bind(2, now_text).bind(3, from_text).bind(4, near_text);
    }
    const std::vector<std::int64_t> apart = unbounded.overlapping(from, to);
    if (apart.empty()) {
        return;
    }
    sqlite::Statement by_id = db.prepare(statements::kRowById);
    for (const std::int64_t id : apart) {
        by_id.reset();
        by_id.bind(1, id);
        if (!by_id.step()) {
            continue; // deleted since
        }
        if (auto parsed = m_reader.read(stored_row(by_id)); parsed && parsed->end > m_from && parsed->start < m_to) {
            m_apart.push_back(*parsed);
        }
    }
    std::stable_sort(m_apart.begin(), m_apart.end(),
                     [](const ParsedRow& a, const ParsedRow& b) { return a.start < b.start; });
}

bool RangeQuery::next_bounded(ParsedRow& row) {
    for (;;) {
        if (!m_near_ready && !m_near_done) {
            m_near_done = !m_near.step();
            m_near_ready = !m_near_done;
        }
        if (!m_early_ready && !m_early_done) {
            m_early_done = !m_early.step();
            m_early_ready = !m_early_done;
        }
        if (!m_near_ready && !m_early_ready) {
            return false;
        }
        // The earlier start by text, as ORDER BY start_time would give; the chosen
        // statement's texts stay valid until it steps again.
        const bool early_first =
            m_early_ready && (!m_near_ready || m_early.column_text_view(2) < m_near.column_text_view(2));
        sqlite::Statement& source = early_first ? m_early : m_near;
        (early_first ? m_early_ready : m_near_ready) = false;
        if (!m_unbounded.empty() && m_unbounded.contains(source.column_int64(5))) {
            continue; // it comes with the unbounded rows
        }
        if (auto parsed = m_reader.read(stored_row(source)); parsed && parsed->end > m_from && parsed->start < m_to) {
            row = *parsed;
            return true;
        }
    }
}

const ParsedRow* RangeQuery::next() {
    if (m_apart.empty()) {
        return next_bounded(m_row) ? &m_row : nullptr;
    }
    if (!m_pending_ready && !m_bounded_done) {
        m_pending_ready = next_bounded(m_pending);
        m_bounded_done = !m_pending_ready;
    }
    if (m_apart_next < m_apart.size() && (!m_pending_ready || m_apart[m_apart_next].start < m_pending.start)) {
        m_row = m_apart[m_apart_next++];
        return &m_row;
    }
    if (!m_pending_ready) {
        return nullptr;
    }
    m_row = m_pending;
    m_pending_ready = false;
    return &m_row;
}

std::int64_t merge_float_intervals(std::vector<Interval> intervals) {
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

std::string get_app_category(std::string_view name) {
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
