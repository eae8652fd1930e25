#include "utils/settings.h"

#include "utils/app_names.h"
#include "utils/atomic_file.h"
#include "utils/json_parse.h"
#include "utils/paths.h"
#include "utils/regular_file.h"
#include "utils/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace lumivane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndefinite = "indefinite";
constexpr std::string_view kExcludedKey = "excluded_applications";
// Longer pauses would end past the last representable year; they count as until resumed.
constexpr double kMaxPauseMinutes = 1e9;

constexpr std::array<std::string_view, 9> kBrowserTokens = {
    "chrome", "msedge", "edge", "firefox", "brave", "opera", "vivaldi", "chromium", "zen",
};

enum class JsonKind { Null, Bool, Integer, Float, String, Array, Object, Other };

JsonKind kind_of(const SettingsValue& v) {
    if (v.is_null()) {
        return JsonKind::Null;
    }
    if (v.is_boolean()) {
        return JsonKind::Bool;
    }
    if (v.is_number_integer()) {
        return JsonKind::Integer;
    }
    if (v.is_number_float()) {
        return JsonKind::Float;
    }
    if (v.is_string()) {
        return JsonKind::String;
    }
    if (v.is_array()) {
        return JsonKind::Array;
    }
    if (v.is_object()) {
        return JsonKind::Object;
    }
    return JsonKind::Other;
}

// Whether a value read from the file may replace the current value of its key.
bool accepts(std::string_view key, const SettingsValue& current, const SettingsValue& value) {
    if (key == kExcludedKey) {
        return value.is_array();
    }
    if (value.is_null() || current.is_null()) {
        return true;
    }
    const JsonKind have = kind_of(current);
    const JsonKind given = kind_of(value);
    // Truth values count as whole numbers, not the other way round.
    return have == given || (have == JsonKind::Integer && given == JsonKind::Bool);
}

// The file's JSON, or a discarded value when it is not strict JSON text.
SettingsValue parse_settings_text(const std::string& text) {
    if (!unicode::is_valid_utf8(text) || text.starts_with("\xEF\xBB\xBF")) {
        return SettingsValue(SettingsValue::value_t::discarded);
    }
    return parse_json_bounded(text);
}

std::string letters_and_digits(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string kept;
        std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
        return kept;
    }
    std::u32string kept;
    for (char32_t c : unicode::decode(text)) {
        if (unicode::is_alnum(c)) {
            kept.push_back(c);
        }
    }
    return unicode::encode(kept);
}

std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void add_token(std::vector<std::string>& tokens, std::string token) {
    if (!token.empty() && std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
        tokens.push_back(std::move(token));
    }
}

// Words split at "-", "_", "." and white space.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::u32string word;
    for (char32_t c : unicode::decode(text)) {
        if (c == U'-' || c == U'_' || c == U'.' || unicode::is_space(c)) {
            if (!word.empty()) {
                words.push_back(unicode::encode(word));
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        words.push_back(unicode::encode(word));
    }
    return words;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Whether `title` ends with `separator` followed by `token`.
bool ends_with_after(std::string_view title, std::string_view separator, std::string_view token) {
    if (title.size() < separator.size() + token.size() || !title.ends_with(token)) {
        return false;
    }
    return title.substr(title.size() - token.size() - separator.size(), separator.size()) == separator;
}

std::string folded_entry(const SettingsValue& entry) {
    return entry.is_string() ? detail::fold_case(detail::trim_text(entry.get_ref<const std::string&>()))
                             : std::string();
}

} // namespace

SettingsValue* SettingsConfig::field(std::string_view key) {
    return const_cast<SettingsValue*>(std::as_const(*this).field(key));
}

const SettingsValue* SettingsConfig::field(std::string_view key) const {
    if (key == "start_minimized") {
        return &start_minimized;
    }
    if (key == "desktop_notifications") {
        return &desktop_notifications;
    }
    if (key == "minimize_to_tray") {
        return &minimize_to_tray;
    }
    if (key == "tracking_interval_seconds") {
        return &tracking_interval_seconds;
    }
    if (key == "excluded_applications") {
        return &excluded_applications;
    }
    if (key == "paused_until") {
        return &paused_until;
    }
    if (key == "enable_debug_logging") {
        return &enable_debug_logging;
    }
    if (key == "show_dev_info") {
        return &show_dev_info;
    }
    if (key == "auto_backup_daily") {
        return &auto_backup_daily;
    }
    return nullptr;
}

SettingsValue SettingsConfig::to_json() const {
    SettingsValue out = SettingsValue::object();
    for (std::string_view key : KEYS) {
        out[std::string(key)] = *field(key);
    }
    return out;
}

bool is_truthy(const SettingsValue& value) {
    switch (value.type()) {
    case SettingsValue::value_t::null:
        return false;
    case SettingsValue::value_t::boolean:
        return value.get<bool>();
    case SettingsValue::value_t::number_integer:
        return value.get<std::int64_t>() != 0;
    case SettingsValue::value_t::number_unsigned:
        return value.get<std::uint64_t>() != 0;
    case SettingsValue::value_t::number_float:
        return value.get<double>() != 0.0;
    case SettingsValue::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case SettingsValue::value_t::array:
    case SettingsValue::value_t::object:
        return !value.empty();
    default:
        return false;
    }
}

std::string pause_timestamp(const DateTime& value) {
    std::string text = to_storage_timestamp(value);
    text.pop_back(); // the storage form's "Z"
    return text + "+00:00";
}

std::optional<int> sample_interval_setting(const SettingsValue& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > kMaxSampleIntervalSeconds) {
        return std::nullopt;
    }
    const auto seconds = value.get<std::int64_t>();
    if (seconds < 1 || seconds > kMaxSampleIntervalSeconds) {
        return std::nullopt;
    }
    return static_cast<int>(seconds);
}

SettingsManager::SettingsManager(fs::path settings_path, Clock clock, AppNamer namer)
    : m_path(std::move(settings_path)), m_clock(clock ? std::move(clock) : system_clock()),
      m_namer(namer ? std::move(namer) : AppNamer([](std::string_view app, std::string_view title) {
          return normalize_app_name(app, title);
      })) {
    load(true);
}

void SettingsManager::load(bool force) {
    std::error_code ec;
    const auto mtime = fs::last_write_time(m_path, ec);
    if (ec) {
        // No file (or no way to see it): the values in memory stay, and the cache already matches them.
        m_file_unreadable = false;
        return;
    }
    if (!force && m_last_mtime && *m_last_mtime == mtime) {
        return;
    }
    // Stored before reading, so a broken file is tried again only once it changes.
    m_last_mtime = mtime;
    m_file_unreadable = true;

    SettingsValue parsed;
    try {
        // A FIFO or a device in the file's place is refused without waiting for a writer.
        const RegularFileRead read = read_regular_file(m_path);
        if (read.status != RegularFileRead::Status::Ok) {
            return;
        }
        parsed = parse_settings_text(read.content);
    } catch (const std::exception&) {
        return;
    }
    if (!parsed.is_object()) {
        return;
    }
    m_file_unreadable = false;
    for (const auto& [key, value] : parsed.items()) {
        SettingsValue* current = m_config.field(key);
        if (current != nullptr && accepts(key, *current, value)) {
            *current = value;
        }
    }
    rebuild_cache();
}

bool SettingsManager::save() {
    rebuild_cache();
    std::error_code ec;
    if (m_path.has_parent_path()) {
        if (!create_private_folders(m_path.parent_path(), ec)) {
            m_last_save_error = "Cannot create the folder " + m_path.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    std::string text;
    try {
        text = m_config.to_json().dump(4, ' ', true, SettingsValue::error_handler_t::replace);
    } catch (const std::exception& e) {
        m_last_save_error = std::string("Cannot write the settings: ") + e.what();
        return false;
    }
    if (!write_file_atomically(m_path, text, FileAccess::Private)) {
        m_last_save_error = "Cannot write " + m_path.string();
        return false;
    }
    m_last_save_error.clear();
    m_file_unreadable = false;
    const auto mtime = fs::last_write_time(m_path, ec);
    if (!ec) {
        m_last_mtime = mtime;
    }
    return true;
}

SettingsValue SettingsManager::get(std::string_view key) const {
    const SettingsValue* value = m_config.field(key);
    return value != nullptr ? *value : SettingsValue();
}

bool SettingsManager::set(std::string_view key, SettingsValue value) {
    SettingsValue* field = m_config.field(key);
    if (field == nullptr) {
        return false;
    }
    *field = std::move(value);
    return save();
}

void SettingsManager::undo_change(std::string_view key, SettingsValue previous) {
    SettingsValue* field = m_config.field(key);
    if (field == nullptr) {
        return;
    }
    *field = std::move(previous);
    rebuild_cache();
}

SettingsValue SettingsManager::get_excluded_applications() const {
    return m_config.excluded_applications;
}

bool SettingsManager::add_excluded_application(std::string_view app_name) {
    std::string name = detail::trim_text(app_name);
    if (name.empty()) {
        return true;
    }
    const std::string folded = detail::fold_case(name);
    SettingsValue& list = m_config.excluded_applications;
    if (!list.is_array()) {
        // A list replaced by something else (through set) starts again as a list.
        list = SettingsValue::array();
    }
    for (const auto& entry : list) {
        if (entry.is_string() && folded_entry(entry) == folded) {
            return true;
        }
    }
    list.push_back(std::move(name));
    return save();
}

bool SettingsManager::remove_excluded_application(std::string_view app_name) {
    const std::string folded = detail::fold_case(detail::trim_text(app_name));
    if (folded.empty()) {
        return true;
    }
    SettingsValue& list = m_config.excluded_applications;
    if (list.is_array()) {
        SettingsValue kept = SettingsValue::array();
        for (auto& entry : list) {
            if (!(entry.is_string() && folded_entry(entry) == folded)) {
                kept.push_back(std::move(entry));
            }
        }
        list = std::move(kept);
    }
    return save();
}

std::vector<std::string> SettingsManager::extract_tokens(const SettingsValue& text) const {
    if (!text.is_string()) {
        return {};
    }
    return extract_tokens(std::string_view(text.get_ref<const std::string&>()));
}

std::vector<std::string> SettingsManager::extract_tokens(std::string_view text) const {
    std::string x = detail::fold_case(detail::trim_text(text));
    if (std::string_view(x).ends_with(".exe")) {
        x = detail::trim_text(std::string_view(x).substr(0, x.size() - 4));
    }
    if (x.empty()) {
        return {};
    }
    std::vector<std::string> tokens;
    add_token(tokens, x);
    add_token(tokens, letters_and_digits(x));
    const std::string named = detail::fold_case(m_namer(x, ""));
    add_token(tokens, named);
    add_token(tokens, letters_and_digits(named));
    for (auto& word : words_of(x)) {
        if (char_count(word) >= 3) {
            add_token(tokens, std::move(word));
        }
    }
    return tokens;
}

void SettingsManager::rebuild_cache() {
    m_exclusion_cache.clear();
    if (!m_config.excluded_applications.is_array()) {
        return;
    }
    for (const auto& entry : m_config.excluded_applications) {
        std::vector<std::string> tokens = extract_tokens(entry);
        if (!tokens.empty()) {
            m_exclusion_cache.push_back({folded_entry(entry), std::move(tokens)});
        }
    }
}

bool SettingsManager::is_application_excluded(std::string_view app_name, std::string_view window_title) const {
    if (app_name.empty() || m_exclusion_cache.empty()) {
        return false;
    }
    std::vector<std::string> app_tokens = extract_tokens(app_name);
    const std::string named = detail::fold_case(m_namer(app_name, window_title));
    add_token(app_tokens, named);
    add_token(app_tokens, letters_and_digits(named));
    const std::string title = detail::fold_case(detail::trim_text(window_title));

    const bool browser = std::any_of(app_tokens.begin(), app_tokens.end(), [](const std::string& token) {
        return std::find(kBrowserTokens.begin(), kBrowserTokens.end(), token) != kBrowserTokens.end();
    });

    for (const auto& cached : m_exclusion_cache) {
        for (const std::string& t : cached.tokens) {
            if (std::find(app_tokens.begin(), app_tokens.end(), t) != app_tokens.end()) {
                return true;
            }
            if (char_count(t) < 3) {
                continue;
            }
            for (const std::string& a : app_tokens) {
                if (char_count(a) >= 3 && (contains(a, t) || contains(t, a))) {
                    return true;
                }
            }
            // Each title test needs the title to contain the token (title_can_exclude relies on it).
            if ((browser && contains(title, t)) || ends_with_after(title, " - ", t) ||
                ends_with_after(title, " \u2014 ", t) || ends_with_after(title, " | ", t) || title == t) {
                return true;
            }
        }
    }
    return false;
}

bool SettingsManager::title_can_exclude(std::string_view window_title) const {
    if (m_exclusion_cache.empty()) {
        return false;
    }
    const std::string title = detail::fold_case(detail::trim_text(window_title));
    for (const auto& cached : m_exclusion_cache) {
        for (const std::string& t : cached.tokens) {
            if (char_count(t) >= 3 && contains(title, t)) {
                return true;
            }
        }
    }
    return false;
}

bool SettingsManager::pause_tracking(std::optional<double> minutes) {
    if (!minutes || !(*minutes > 0) || !(*minutes <= kMaxPauseMinutes)) {
        m_config.paused_until = std::string(kIndefinite);
    } else {
        m_config.paused_until = pause_timestamp(m_clock().to_utc().plus_seconds(*minutes * 60.0));
    }
    return save();
}

bool SettingsManager::resume_tracking() {
    m_config.paused_until = nullptr;
    return save();
}

SettingsManager::PauseState SettingsManager::current_pause() {
    load();
    const SettingsValue& value = m_config.paused_until;
    if (!is_truthy(value)) {
        return {};
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == kIndefinite) {
            return {PauseKind::Indefinite, {}, {}};
        }
        const DateTime now = m_clock();
        if (auto until = parse_timestamp(text); until && now < *until) {
            return {PauseKind::Until, *until, now};
        }
    }
    // Run out, or not a time at all: tracking runs again, and the file says so, unless it
    // cannot be read (a user editing it by hand): then the pause ends in memory only, and the
    // file is written once it reads again or the user changes a setting.
    m_config.paused_until = nullptr;
    if (!m_file_unreadable) {
        save();
    }
    return {};
}

bool SettingsManager::is_tracking_paused() {
    return current_pause().kind != PauseKind::Running;
}

std::optional<double> SettingsManager::get_pause_remaining_seconds() {
    const PauseState pause = current_pause();
    switch (pause.kind) {
    case PauseKind::Running:
        return std::nullopt;
    case PauseKind::Indefinite:
        return std::numeric_limits<double>::infinity();
    case PauseKind::Until:
        break;
    }
    return seconds_between(pause.now, pause.until);
}

SettingsManager& settings_manager() {
    static SettingsManager manager(default_settings_path());
    return manager;
}

} // namespace lumivane
