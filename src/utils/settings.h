#pragma once

#include "utils/paths.h"
#include "utils/time.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One value of the settings file. Values are kept as JSON because a key may be given any value
// (by the file or by a caller); readers test the type before they use one.
using SettingsValue = nlohmann::ordered_json;

// The settings record: one field per key of settings.json, in the file's order.
struct SettingsConfig {
    SettingsValue start_minimized = false;
    SettingsValue desktop_notifications = true;
    SettingsValue minimize_to_tray = true;
    SettingsValue tracking_interval_seconds = 3;
    SettingsValue excluded_applications = SettingsValue::array();
    // null while tracking runs, "indefinite", or the UTC end of a timed pause ("...+00:00").
    SettingsValue paused_until = nullptr;
    SettingsValue enable_debug_logging = false;
    SettingsValue show_dev_info = false;
    SettingsValue auto_backup_daily = false;

    static constexpr std::array<std::string_view, 9> KEYS = {
        "start_minimized",           "desktop_notifications", "minimize_to_tray",
        "tracking_interval_seconds", "excluded_applications", "paused_until",
        "enable_debug_logging",      "show_dev_info",         "auto_backup_daily",
    };

    // The field of a key; nullptr for a key the record lacks.
    SettingsValue* field(std::string_view key);
    const SettingsValue* field(std::string_view key) const;

    // The record as a JSON object, keys in record order.
    SettingsValue to_json() const;
};

// The truth of a JSON value: null, false, zero and empty texts, lists and objects are false.
bool is_truthy(const SettingsValue& value);

// Gives the display name of an application identifier with an optional window title.
using AppNamer = std::function<std::string(std::string_view app_name, std::string_view window_title)>;

// The process's view of settings.json: reads it again when its modification time changed and the
// pause state is asked for, writes it whole on every change, and tests applications against the
// exclusion list. Used from one thread per process.
class SettingsManager {
public:
    // `namer` defaults to normalize_app_name with the process's desktop-entry index.
    explicit SettingsManager(std::filesystem::path settings_path = default_settings_path(),
                             Clock clock = system_clock(), AppNamer namer = {});

    const std::filesystem::path& path() const { return m_path; }
    const SettingsConfig& config() const { return m_config; }

    // Reads the file when it changed since this manager last read or wrote it (always when forced).
    void load(bool force = false);
    // Writes the whole record. False when the file could not be written (last_save_error says
    // why); the values in memory keep the change either way and go out with the next save.
    bool save();
    // Why the latest save failed; empty after a save that succeeded.
    const std::string& last_save_error() const { return m_last_save_error; }

    // The value in memory (null for a key the record lacks).
    SettingsValue get(std::string_view key) const;
    // Stores the value unchanged and saves; keys the record lacks are ignored and give false.
    // True when the file now holds the value.
    bool set(std::string_view key, SettingsValue value);
    // Puts a key back to the value it had before a change whose save failed, in memory only,
    // so this process acts again on what the file holds (the exclusion test among it).
    void undo_change(std::string_view key, SettingsValue previous);

    // The changes below give false only when they had something to write and could not.
    SettingsValue get_excluded_applications() const;
    bool add_excluded_application(std::string_view app_name);
    bool remove_excluded_application(std::string_view app_name);
    bool is_application_excluded(std::string_view app_name, std::string_view window_title = "") const;
    // Whether a window title can take part in the exclusion test: false when no entry's
    // token (of three letters or more) is contained in the title. The test of an application
    // with such a title then gives what it gives with an empty title, whenever the namer
    // names the application alike with both titles, so a caller testing many titles of one
    // application (the analytics' row reader) can test the application once.
    bool title_can_exclude(std::string_view window_title) const;

    // No minutes, zero or negative: until resumed.
    bool pause_tracking(std::optional<double> minutes = std::nullopt);
    bool resume_tracking();
    bool is_tracking_paused();
    // Seconds left, infinity for a pause until resumed, nullopt when not paused.
    std::optional<double> get_pause_remaining_seconds();

    // The matching tokens of a text; a value that is not text yields none.
    std::vector<std::string> extract_tokens(const SettingsValue& text) const;
    std::vector<std::string> extract_tokens(std::string_view text) const;

private:
    struct CachedExclusion {
        std::string entry;
        std::vector<std::string> tokens;
    };
    enum class PauseKind { Running, Indefinite, Until };
    struct PauseState {
        PauseKind kind = PauseKind::Running;
        DateTime until;
        DateTime now; // when the pause was looked at
    };

    void rebuild_cache();
    // The pause after a load; a pause that ran out or cannot be read is cleared and saved.
    PauseState current_pause();

    std::filesystem::path m_path;
    Clock m_clock;
    AppNamer m_namer;
    SettingsConfig m_config;
    std::optional<std::filesystem::file_time_type> m_last_mtime;
    bool m_file_unreadable = false; // the file as last looked at did not read or parse
    std::string m_last_save_error;
    std::vector<CachedExclusion> m_exclusion_cache;
};

// The process's one manager, made on first use with default_settings_path().
SettingsManager& settings_manager();

// The text form of a timed pause's end: UTC, microseconds only when not zero, "+00:00".
std::string pause_timestamp(const DateTime& value);

// The time between the daemon's samples that a value of "tracking_interval_seconds" asks for:
// a whole number of seconds from 1 to 60 (a truth value is none); none for anything else.
inline constexpr int kMaxSampleIntervalSeconds = 60;
// The daemon's interval while the setting asks for none and none is given on its command line.
inline constexpr int kDefaultSampleIntervalSeconds = 3;
std::optional<int> sample_interval_setting(const SettingsValue& value);

} // namespace lumivane
