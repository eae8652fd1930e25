#include "gui/pages/settings_advanced_tab.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

#include "database/dashboard.h"
#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_tasks.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "gui/ui_common.h"
#include "utils/logging.h"
#include "utils/settings.h"

namespace lumivane::settings {
namespace {

using Reset = AdvancedTab::Reset;

// The reset on the worker thread. The repository may be called from several threads at once,
// so the interface thread goes on reading through it meanwhile. It cannot be stopped halfway,
// but it is a matter of seconds.
TaskRunner::Work reset_work(std::shared_ptr<DashboardRepository> repository, Reset reset, QString done_title,
                            QString done_text) {
    return [repository = std::move(repository), reset = std::move(reset), done_title, done_text](TaskControl&) {
        const DashboardRepository::ResetResult result = reset(*repository);
        log_debug(result ? std::string("Reset finished") : "Reset failed: " + result.error);
        if (!result) {
            return TaskOutcome{false, true, QStringLiteral("Reset Failed"),
                               QStringLiteral("The reset did not finish.\n\n") + QString::fromStdString(result.error)};
        }
        QString text = done_text;
        if (result.kept_open_session) {
            text += QStringLiteral("\n\nThe session under way since before midnight (%1) stays until it ends: the "
                                   "daemon is still recording it, so its time since midnight still counts.")
                        .arg(QString::fromStdString(*result.kept_open_session));
        }
        return TaskOutcome{true, true, done_title, text};
    };
}

} // namespace

AdvancedTab::AdvancedTab(SettingsManager& settings, const Desktop& desktop, TaskRunner& tasks, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_desktop(desktop), m_tasks(tasks) {
    QWidget* content = make_scrolling_page(this, QStringLiteral("settings_advanced_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* card = new Card(content);
    QVBoxLayout* rows = card_column(card, 16, 8);

    // Each switch saves its key at once; what reads it: both programs' log (debug logging)
    // and the daemon's daily copy (auto backup). A change the file could not take is put back,
    // in memory and on the switch, and the message says why: the daemon would never see it.
    const auto stored_switch = [this](const char* key, std::function<void(bool)> also) {
        Switch* sw = create_switch(is_truthy(m_settings.get(key)), {});
        connect(sw, &Switch::toggled, this, [this, sw, key, also = std::move(also)](bool on) {
            if (!m_settings.set(key, on)) {
                m_settings.undo_change(key, !on);
                const QSignalBlocker quiet(sw);
                sw->setChecked(!on);
                m_desktop.inform(this, Notice::Warning, QStringLiteral("Setting Not Saved"),
                                 QStringLiteral("The change could not be saved.\n\n") +
                                     QString::fromStdString(m_settings.last_save_error()));
                return;
            }
            if (also) {
                also(on);
            }
        });
        return sw;
    };
    m_debug = stored_switch("enable_debug_logging", [](bool on) { set_debug_logging(on); });
    m_auto_backup = stored_switch("auto_backup_daily", {});
    // Nothing in the interface has identifiers worth showing; the stored value stays as it is.
    m_dev_info = create_switch(false, {});
    m_dev_info->setEnabled(false);
    m_dev_info->setCursor(Qt::ArrowCursor);
    m_dev_info->setToolTip(QStringLiteral("Not available: this version has no extra interface identifiers to show."));

    auto* debug_row = new ControlRow(QStringLiteral("Debug Logging"), m_debug,
                                     QStringLiteral("Write verbose output to standard logs."), card);
    auto* dev_row = new ControlRow(QStringLiteral("Developer Info"), m_dev_info,
                                   QStringLiteral("Display extra UI identifiers."), card);
    dev_row->setToolTip(m_dev_info->toolTip());
    auto* backup_row = new ControlRow(QStringLiteral("Auto Backup"), m_auto_backup,
                                      QStringLiteral("Automatically backup DB every 24 hours."), card);
    rows->addWidget(debug_row);
    add_separator(rows);
    rows->addWidget(dev_row);
    add_separator(rows);
    rows->addWidget(backup_row);
    column->addWidget(card);

    column->addWidget(style::caption(QStringLiteral("DANGER ZONE"), palette::RED, 12, 700, 0.1, content));

    m_reset_today = new ActionCard(QStringLiteral("Reset Today's Data"), QStringLiteral("\U0001F5D1\uFE0F"), true,
                                   [this] { on_reset_today(); }, content);
    m_wipe = new ActionCard(QStringLiteral("Wipe Database Completely"), QStringLiteral("\u26A0\uFE0F"), true,
                            [this] { on_reset_all(); }, content);
    column->addWidget(new TileRow({m_reset_today, m_wipe}, content));
    m_task_status = new TaskStatusLine(m_tasks, content);
    column->addWidget(m_task_status);
    column->addStretch(1);

    connect(&m_tasks, &TaskRunner::busy_changed, this, &AdvancedTab::set_busy);
}

void AdvancedTab::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void AdvancedTab::set_busy(bool busy) {
    show_busy(this, {m_reset_today, m_wipe}, busy);
}

void AdvancedTab::on_reset_today() {
    // From local midnight, the start of the "today" that every other page shows.
    confirm_and_reset({QStringLiteral("Confirm Deletion"),
                       QStringLiteral("Are you sure you want to delete all tracking data for today?"),
                       QStringLiteral("Deleting today's data\u2026"), QStringLiteral("Data Reset"),
                       QStringLiteral("Today's tracking data has been cleared.")},
                      [](DashboardRepository& repository) { return repository.reset_today(); });
}

void AdvancedTab::on_reset_all() {
    confirm_and_reset({QStringLiteral("Confirm Wipe"),
                       QStringLiteral("Are you ABSOLUTELY sure you want to wipe all tracking data forever?"),
                       QStringLiteral("Wiping the database\u2026"), QStringLiteral("Database Wiped"),
                       QStringLiteral("All tracking data has been permanently wiped.")},
                      [](DashboardRepository& repository) { return repository.reset_all(); });
}

void AdvancedTab::confirm_and_reset(const ResetTexts& texts, Reset reset) {
    if (!m_repository) {
        return; // no question either
    }
    if (m_tasks.busy()) {
        m_task_status->note_busy(); // nor while another operation runs
        return;
    }
    if (!m_desktop.confirm(this, texts.question_title, texts.question)) {
        return;
    }
    log_debug("Starting: " + texts.done_title.toStdString());
    m_tasks.start(texts.running, reset_work(m_repository, std::move(reset), texts.done_title, texts.done_text));
}

} // namespace lumivane::settings
