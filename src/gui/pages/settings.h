#pragma once

// The Settings page: a header, five tab buttons (General, Tracking, Data, Advanced, About)
// over a stack with one page per tab, faded in on every switch, and a one-second status
// timer that keeps the Tracking tab's status current while the page is shown. The tabs are
// classes of their own (gui/pages/settings_*_tab.h), built from the page's controls
// (gui/pages/settings_controls.h). Long database operations run on a worker thread, one at
// a time (gui/pages/settings_tasks.h).

#include <QPointer>
#include <QVariantAnimation>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "gui/page_context.h"
#include "gui/pages/settings_desktop.h"
#include "gui/pages/settings_platform.h"

class QStackedWidget;
class QTimer;


namespace lumivane {

class DashboardRepository;

namespace settings {
class AboutTab;
class AdvancedTab;
class DataTab;
class FilterBtn;
class GeneralTab;
class TaskRunner;
class TrackingTab;
struct TaskOutcome;
} // namespace settings

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusIntervalMs = 1000;
    static constexpr int kFadeMs = 220;
    // The tabs in order, also their stack positions.
    static const std::vector<QString>& tab_names();

    // `desktop` answers the page's questions, file choices and links; `platform` gives the
    // tracking status and the autostart (the running system's when none is given).
    explicit SettingsPage(const PageContext& context, settings::Desktop desktop = settings::system_desktop(),
                          std::optional<settings::Platform> platform = std::nullopt, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Keeps the repository; loads nothing.
    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reloads the Data tab's figures; while this is the page its window shows (also in the
    // tray), also starts the status timer over and runs the status poll.
    void refresh_data();

    settings::FilterBtn* tab_button(const QString& name) const;
    QStackedWidget* stack() const { return m_stack; }
    QTimer* status_timer() const { return m_timer; }
    QVariantAnimation* fade_animation() const { return m_page_fade_anim; }
    settings::GeneralTab* general_tab() const { return m_general; }
    settings::TrackingTab* tracking_tab() const { return m_tracking; }
    settings::DataTab* data_tab() const { return m_data; }
    settings::AdvancedTab* advanced_tab() const { return m_advanced; }
    settings::AboutTab* about_tab() const { return m_about; }
    settings::TaskRunner* tasks() const { return m_tasks; }

signals:
    // Stored sessions were deleted (a reset) or added (an import): every page reloads.
    void data_reset_requested();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void on_tab_clicked(const QString& category);
    void fade_widget(QWidget* widget);
    void update_extension_status();
    void refresh_data_tab();
    void on_task_finished(const settings::TaskOutcome& outcome);

    PageContext m_context;
    settings::Desktop m_desktop;
    settings::Platform m_platform;
    std::shared_ptr<DashboardRepository> m_repository;

    QTimer* m_timer = nullptr;
    settings::TaskRunner* m_tasks = nullptr;
    std::vector<settings::FilterBtn*> m_tabs; // in the order of tab_names()
    QStackedWidget* m_stack = nullptr;
    QPointer<QVariantAnimation> m_page_fade_anim;
    QPointer<QWidget> m_fade_target;

    settings::GeneralTab* m_general = nullptr;
    settings::TrackingTab* m_tracking = nullptr;
    settings::DataTab* m_data = nullptr;
    settings::AdvancedTab* m_advanced = nullptr;
    settings::AboutTab* m_about = nullptr;
};

} // namespace lumivane
