#pragma once

// The live card of an earlier dashboard: the application in use, its window title and how
// long it has been active, counted on by a one-second tick; or the paused state.
//
// Not fit for a page as it stands: tick() adds one second to the kept status forever,
// without asking whether that status is still current, and after a pause it resumes from the
// status kept before the pause (statuses given during a pause are not kept). An owner must
// call update_status with fresh data often enough to make up for both.

#include <QWidget>

#include <optional>

#include "models/dashboard.h"

class QLabel;

namespace lumivane {
class SettingsManager;
}

namespace lumivane::widgets {

class ActiveStatusCard : public QWidget {
    Q_OBJECT
public:
    // Reads the pause state from the process's settings manager.
    explicit ActiveStatusCard(QWidget* parent = nullptr);
    explicit ActiveStatusCard(SettingsManager& settings, QWidget* parent = nullptr);

    // The status shown now; null when nothing is active. Ignored (not kept) while paused.
    void update_status(const std::optional<ActiveAppStatus>& active);
    // One second more on the kept status. The card has no timer: its owner calls this.
    void tick();

private:
    bool show_paused_if_paused();
    void show_elapsed();

    SettingsManager& m_settings;
    std::optional<ActiveAppStatus> m_status;
    QLabel* m_app;
    QLabel* m_window;
    QLabel* m_duration;
};

} // namespace lumivane::widgets
