/*
 * Shows either the pause state or the active application in the same three labels. Both
 * update_status and tick ask show_paused_if_paused first and go on to the kept status only when it
 * returns false. update_status replaces that status and rewrites all three labels, while tick
 * advances its seconds and rewrites only the duration.
 */
#include "widgets/active_status_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "utils/formatting.h"
#include "utils/settings.h"
#include "widgets/metric_style.h"

namespace lumivane::widgets {
namespace {

QString live_text(double seconds) {
    return QString::fromStdString(format_duration_live(seconds));
}

} // namespace

ActiveStatusCard::ActiveStatusCard(QWidget* parent) : ActiveStatusCard(settings_manager(), parent) {}

// The title label is not kept because its text never changes. The other texts stand until the
// first update_status, or a tick that finds tracking paused.
ActiveStatusCard::ActiveStatusCard(SettingsManager& settings, QWidget* parent) : QWidget(parent), m_settings(settings) {
    QVBoxLayout* layout = setup_metric_card(this);
    add_metric_label(layout, QStringLiteral("metricTitle"), QStringLiteral("Currently Active"), false);
    m_app = add_metric_label(layout, QStringLiteral("metricValue"), QStringLiteral("No active session"), true);
    m_window = add_metric_label(layout, QStringLiteral("metricSubtitle"),
                                QStringLiteral("Start the background service to see live status"), true);
    m_duration = add_metric_label(layout, QStringLiteral("activeDuration"), QStringLiteral("0m"), false);
}

// True means the labels now show the pause, and the caller must not write over them.
bool ActiveStatusCard::show_paused_if_paused() {
    if (!m_settings.is_tracking_paused()) {
        return false;
    }
    m_app->setText(QStringLiteral("\u23F8\uFE0F Tracking Paused"));
    m_window->setText(QStringLiteral("Tracking is temporarily suspended across all apps."));
    const std::optional<double> remaining = m_settings.get_pause_remaining_seconds();
    if (!remaining) {
        // The pause ended between the two questions.
        m_duration->setText(QStringLiteral("Paused"));
    } else if (std::isinf(*remaining)) {
        // An infinite remainder stands for a pause without an end. It is caught here so that only
        // finite seconds reach the formatter.
        m_duration->setText(QStringLiteral("Paused until manually resumed"));
    } else {
        // Cut to whole seconds: 59.9 is shown as 59.
        m_duration->setText(QStringLiteral("Paused (%1 remaining)").arg(live_text(std::trunc(*remaining))));
    }
    return true;
}

// Reads m_status without a test, so callers must make sure it holds a value.
void ActiveStatusCard::show_elapsed() {
    m_duration->setText(QStringLiteral("Active for ") + live_text(static_cast<double>(m_status->elapsed_seconds)));
}

void ActiveStatusCard::update_status(const std::optional<ActiveAppStatus>& active) {
    if (show_paused_if_paused()) {
        return;
    }
    m_status = active;
    if (!m_status) {
        m_app->setText(QStringLiteral("No active session"));
        m_window->setText(QStringLiteral("The tracker is idle or no app has been recorded yet."));
        m_duration->setText(QStringLiteral("Waiting for activity"));
        return;
    }
    m_app->setText(QString::fromStdString(m_status->app_name));
    m_window->setText(m_status->window_title.empty() ? QStringLiteral("No window title")
                                                     : QString::fromStdString(m_status->window_title));
    show_elapsed();
}

void ActiveStatusCard::tick() {
    // The pause test comes first so that the remaining time is refreshed on each tick even with no
    // status kept. Seconds spent paused are not added to the status.
    if (show_paused_if_paused() || !m_status) {
        return;
    }
    ActiveAppStatus next = *m_status;
    next.elapsed_seconds += 1;
    m_status = std::move(next);
    show_elapsed();
}

} // namespace lumivane::widgets
