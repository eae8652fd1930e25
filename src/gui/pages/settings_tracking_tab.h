#pragma once

// The Settings page's Tracking tab: the live tracking status, the polling interval, the
// pause and the excluded applications. Every choice goes to the settings file, the daemon's
// only way of hearing of it.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/page_context.h"
#include "gui/pages/settings_desktop.h"
#include "gui/pages/settings_status.h"
#include "utils/settings.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumivane {

class DashboardRepository;

namespace settings {

class KVRow;
class SegmentedControl;

class TrackingTab : public QWidget {
    Q_OBJECT
public:
    TrackingTab(const PageContext& context, const Desktop& desktop, TrackingProbe probe, QWidget* parent = nullptr);

    // The names offered for exclusion come from the repository.
    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // The status poll: run every second by the page's status timer and at every reload.
    void update_status();

    KVRow* tracking_row() const { return m_kv_track; }
    KVRow* extension_row() const { return m_kv_ext; }
    KVRow* application_row() const { return m_kv_app; }
    KVRow* window_row() const { return m_kv_win; }
    KVRow* last_update_row() const { return m_kv_upd; }
    KVRow* interval_row() const { return m_kv_int; }
    SegmentedControl* interval_control() const { return m_interval; }
    QLabel* pause_status_label() const { return m_pause_status_lbl; }
    const std::vector<QPushButton*>& pause_buttons() const { return m_pause_buttons; }
    QPushButton* resume_button() const { return m_resume_btn; }
    QPushButton* add_button() const { return m_add_app_btn; }
    QVBoxLayout* excluded_list_layout() const { return m_excluded_list_layout; }

private:
    QWidget* build_status_card(QWidget* parent);
    QWidget* build_interval_card(QWidget* parent);
    QWidget* build_pause_card(QWidget* parent);
    QWidget* build_excluded_card(QWidget* parent);

    void update_pause_ui();
    void on_pause_requested(std::optional<int> minutes);
    void on_resume_requested();
    void on_interval_changed(int seconds);
    void render_excluded_apps_list();
    void on_add_excluded_app();
    void on_remove_excluded_app(const std::string& app_name);

    PageContext m_context;
    Desktop m_desktop;
    TrackingProbe m_probe;
    std::shared_ptr<DashboardRepository> m_repository;

    KVRow* m_kv_track = nullptr;
    KVRow* m_kv_ext = nullptr;
    KVRow* m_kv_app = nullptr;
    KVRow* m_kv_win = nullptr;
    KVRow* m_kv_upd = nullptr;
    KVRow* m_kv_int = nullptr;
    SegmentedControl* m_interval = nullptr;
    QLabel* m_pause_status_lbl = nullptr;
    std::vector<QPushButton*> m_pause_buttons;
    QPushButton* m_resume_btn = nullptr;
    QPushButton* m_add_app_btn = nullptr;
    QVBoxLayout* m_excluded_list_layout = nullptr;
};

// The "Tracking Interval" row: the interval the daemon takes from a stored value.
QString interval_text(const SettingsValue& stored);
// The pause card's status line for the remaining seconds (infinity: until resumed; none: the
// pause ended between two questions).
QString pause_status_text(std::optional<double> remaining_seconds);

} // namespace settings
} // namespace lumivane
