#pragma once

// The Settings page's Advanced tab: the switches for debug logging, developer information and
// the daily backup, and the danger zone with the two resets.

#include <QWidget>

#include <functional>
#include <memory>

#include "database/dashboard.h"

#include "gui/pages/settings_desktop.h"

namespace lumivane {

class SettingsManager;

namespace settings {

class ActionCard;
class Switch;
class TaskRunner;
class TaskStatusLine;

class AdvancedTab : public QWidget {
    Q_OBJECT
public:
    AdvancedTab(SettingsManager& settings, const Desktop& desktop, TaskRunner& tasks, QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);

    Switch* debug_logging_switch() const { return m_debug; }
    Switch* developer_info_switch() const { return m_dev_info; }
    Switch* auto_backup_switch() const { return m_auto_backup; }
    ActionCard* reset_today_tile() const { return m_reset_today; }
    ActionCard* wipe_tile() const { return m_wipe; }
    TaskStatusLine* task_status() const { return m_task_status; }

    using Reset = std::function<DashboardRepository::ResetResult(DashboardRepository&)>;

private:
    struct ResetTexts {
        QString question_title;
        QString question;
        QString running; // shown while it runs
        QString done_title;
        QString done_text;
    };
    // Asks, then runs `reset` on the worker; nothing without a repository or while one runs.
    void confirm_and_reset(const ResetTexts& texts, Reset reset);
    void on_reset_today();
    void on_reset_all();
    void set_busy(bool busy);

    SettingsManager& m_settings;
    Desktop m_desktop;
    TaskRunner& m_tasks;
    std::shared_ptr<DashboardRepository> m_repository;

    Switch* m_debug;
    Switch* m_dev_info;
    Switch* m_auto_backup;
    ActionCard* m_reset_today;
    ActionCard* m_wipe;
    TaskStatusLine* m_task_status;
};

} // namespace settings
} // namespace lumivane
