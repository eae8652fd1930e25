/*
 * Shows figures about the session database and turns a click on a tile into a background
 * operation. A click passes may_start(), then a file dialog, then run_on_file(), which gives the
 * task runner a closure around back_up, export_to or import_from. Those three call the archive
 * functions and translate their results into a TaskOutcome with a title and a message. A
 * repository has to be set first: without one, refresh() and the tiles return early. The closure
 * works on its own copies of the paths and the time and does not touch the tab.
 */
#include "gui/pages/settings_data_tab.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "database/dashboard.h"
#include "database/session_archive.h"
#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_tasks.h"
#include "gui/read_status_card.h"
#include "gui/style.h"
#include "gui/ui_common.h"
#include "utils/logging.h"

namespace lumivane::settings {
namespace {

// Goes through UTF-16 because a narrow string would be read in the system code page on Windows,
// where names outside that page would be lost.
std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

QString to_text(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// A relative --database path, as the user sees it: from the folder the dashboard started in.
std::filesystem::path absolute_path(const std::filesystem::path& path) {
    // The error_code overload reports a failure instead of throwing; the path is then shown just
    // as it was given.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full;
}

// The length 3 is passed explicitly, so the month name needs no terminating null but must hold at
// least three characters. Day and year are padded with zeros, so day 5 becomes "05".
QString date_text(const Date& date) {
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(month_short_name(date.month()).data(), 3))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Exactly 1 takes the singular: 0 gives "0 sessions", 1 gives "1 session" and 1234 gives "1,234
// sessions".
QString sessions_text(std::int64_t count) {
    return thousands_text(count) + (count == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
}

// Builds an outcome with both flags false: not successful, and no data changed. A caller that did
// change data has to set data_changed afterwards, as import_outcome does.
TaskOutcome failure(const QString& title, const QString& lead, const std::string& error) {
    return TaskOutcome{false, false, title, lead + QStringLiteral("\n\n") + QString::fromStdString(error)};
}

const QString kJsonFilter = QStringLiteral("JSON files (*.json);;All files (*)");

// What the archive operations need of the runner: its stop flag, and a report of each step.
ArchiveControl archive_control(TaskControl& control) {
    ArchiveControl archive;
    // Both the stop pointer and the progress callback refer to `control`, so the returned object
    // must not outlive it. The operations below use it only as a temporary for the length of one
    // call.
    archive.stop = &control.stop_flag();
    archive.progress = [&control](const ArchiveProgress& p) { control.report(archive_progress_text(p)); };
    return archive;
}

// An import that ended early keeps what it stored: the message says how much, and that
// running it again adds the rest.
TaskOutcome import_outcome(const SessionImportResult& result) {
    // Depends on the number added and not on success, because an import that stopped or failed may
    // still have stored sessions.
    const bool changed = result.added > 0;
    const QString again = QStringLiteral("; importing the file again adds the rest.");
    // Tested before the error, so a result that carries both is reported as stopped.
    if (result.stopped) {
        return TaskOutcome{false, changed, QStringLiteral("Import Stopped"),
                           QStringLiteral("Added %1 before the import was stopped").arg(sessions_text(result.added)) +
                               again};
    }
    // With 1200 sessions added, the lead reads "Added 1,200 sessions before the import failed;
    // importing the file again adds the rest."; with none added it is "Nothing was imported.". The
    // error text follows after a blank line.
    if (result.error) {
        const QString lead =
            changed ? QStringLiteral("Added %1 before the import failed").arg(sessions_text(result.added)) + again
                    : QStringLiteral("Nothing was imported.");
        TaskOutcome outcome = failure(QStringLiteral("Import Failed"), lead, *result.error);
        // Overrides the false that failure() filled in.
        outcome.data_changed = changed;
        return outcome;
    }
    return TaskOutcome{true, changed, QStringLiteral("Import Complete"),
                       QStringLiteral("Added %1; skipped %2 already stored or still open.")
                           .arg(sessions_text(result.added), thousands_text(result.skipped))};
}

// The operations of the three tiles, on the worker.
TaskOutcome back_up(const std::filesystem::path& database, const QString& file, const DateTime&, TaskControl& control) {
    // An empty result means success; otherwise it holds the error text. The time parameter is
    // unnamed because a backup has no use for it, but it must stay for the function to fit
    // FileWork.
    if (const auto error = backup_database_file(database, to_path(file), archive_control(control))) {
        return failure(QStringLiteral("Backup Failed"), QStringLiteral("The database could not be backed up."), *error);
    }
    return TaskOutcome{true, false, QStringLiteral("Backup Complete"),
                       QStringLiteral("The database was backed up to %1.").arg(file)};
}

TaskOutcome export_to(const std::filesystem::path& database, const QString& file, const DateTime& now,
                      TaskControl& control) {
    // Neither outcome reports a data change, and the session count is read only once the error has
    // been ruled out.
    const SessionExportResult result = export_sessions_json(database, to_path(file), now, archive_control(control));
    if (result.error) {
        return failure(QStringLiteral("Export Failed"), QStringLiteral("The sessions could not be exported."),
                       *result.error);
    }
    // Both values go into one arg() call, so a file name that contains "%1" is inserted as it is
    // and not taken for a place marker.
    return TaskOutcome{true, false, QStringLiteral("Export Complete"),
                       QStringLiteral("Exported %1 to %2.").arg(sessions_text(result.sessions), file)};
}

TaskOutcome import_from(const std::filesystem::path& database, const QString& file, const DateTime& now,
                        TaskControl& control) {
    // An import can end half way with part of the sessions stored, so its result needs the
    // separate cases of import_outcome.
    return import_outcome(import_sessions_json(database, to_path(file), now, archive_control(control)));
}

} // namespace

QString megabytes_text(std::int64_t bytes) {
    // Converts to double before dividing, which keeps the fraction: 1572864 bytes give "1.50 MB".
    return QString::number(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB");
}

QString thousands_text(std::int64_t value) {
    // The magnitude is taken in unsigned arithmetic, since negating the smallest 64-bit value as a
    // signed number would overflow. The minus sign is put back at the end, so it never counts as a
    // digit in the grouping.
    const QString digits = QString::number(value < 0 ? -static_cast<unsigned long long>(value)
                                                     : static_cast<unsigned long long>(value));
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the number of digits still to come is a multiple of three. For
        // "1234567" that is at i = 1 (six left) and i = 4 (three left); the test for i > 0 keeps
        // "123456" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += QLatin1Char(',');
        }
        grouped += digits[i];
    }
    return value < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString tracking_range_text(const std::optional<Date>& first, const std::optional<Date>& last) {
    if (!first || !last) {
        return QStringLiteral("No data available");
    }
    return date_text(*first) + QStringLiteral(" \u2014 ") + date_text(*last);
}

QString archive_progress_text(const ArchiveProgress& p) {
    // Shared form of the three counted steps, for example "Backing up… 1.50 MB of 12.00 MB".
    const auto of = [&](const QString& verb, const QString& done, const QString& total) {
        return verb + QStringLiteral("\u2026 ") + done + QStringLiteral(" of ") + total;
    };
    switch (p.step) {
    case ArchiveProgress::Step::ReadingFile: {
        // A total of zero shows 0 % instead of dividing by it. Integer division rounds down, so 2
        // of 3 gives 66.
        const std::int64_t percent = p.total > 0 ? p.done * 100 / p.total : 0;
        return QStringLiteral("Importing\u2026 checking the file, %1 %").arg(percent);
    }
    case ArchiveProgress::Step::StoringSessions:
        return of(QStringLiteral("Importing"), thousands_text(p.done), sessions_text(p.total));
    case ArchiveProgress::Step::WritingSessions:
        return of(QStringLiteral("Exporting"), thousands_text(p.done), sessions_text(p.total));
    case ArchiveProgress::Step::CopyingDatabase:
        return of(QStringLiteral("Backing up"), megabytes_text(p.done), megabytes_text(p.total));
    }
    // Reached for a step that has no case above. As there is no default label, a compiler that
    // warns about unhandled enum values can point out a newly added step.
    return {};
}

// The desktop functions are copied, but the task runner is kept by reference and has to outlive
// the tab.
DataTab::DataTab(const Desktop& desktop, Clock clock, TaskRunner& tasks, QWidget* parent)
    : QWidget(parent), m_desktop(desktop), m_clock(std::move(clock)), m_tasks(tasks) {
    // In a scroll area of its own, so a low screen scrolls the tab instead of clipping it.
    QWidget* content = make_scrolling_page(this, QStringLiteral("settings_data_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    m_status_card = new ReadStatusCard(content);
    column->addWidget(m_status_card);

    auto* card = new Card(content);
    QVBoxLayout* rows = card_column(card, 20, 0);
    // The rows start with a dash; set_repository() fills in the path, and refresh() the other
    // three.
    m_kv_dbsize = new KVRow(QStringLiteral("Database Size"), QStringLiteral("\u2014"), card);
    m_kv_dbsess = new KVRow(QStringLiteral("Total Sessions"), QStringLiteral("\u2014"), card);
    m_kv_dbpath = new KVRow(QStringLiteral("Database Path"), QStringLiteral("\u2014"), card);
    m_kv_dbrange = new KVRow(QStringLiteral("Tracking Range"), QStringLiteral("\u2014"), card);
    QLabel* path = m_kv_dbpath->value_label();
    path->setStyleSheet(style::secondary_text(13) +
                        QStringLiteral(" font-family: \"DejaVu Sans Mono\", \"Consolas\", monospace;"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bool first = true;
    for (KVRow* row : {m_kv_dbsize, m_kv_dbsess, m_kv_dbpath, m_kv_dbrange}) {
        if (!first) {
            add_separator(rows);
        }
        first = false;
        rows->addWidget(row);
    }
    column->addWidget(card);

    m_backup = new ActionCard(QStringLiteral("Backup Database"), QStringLiteral("\U0001F4E5"), false,
                              [this] { on_backup(); }, content);
    m_export = new ActionCard(QStringLiteral("Export JSON"), QStringLiteral("\U0001F4E4"), false,
                              [this] { on_export(); }, content);
    m_import = new ActionCard(QStringLiteral("Import JSON"), QStringLiteral("\U0001F504"), false,
                              [this] { on_import(); }, content);
    m_folder = new ActionCard(QStringLiteral("Open Data Folder"), QStringLiteral("\U0001F4C2"), false,
                              [this] { on_open_folder(); }, content);
    column->addWidget(new TileRow({m_backup, m_export, m_import, m_folder}, content));
    m_task_status = new TaskStatusLine(m_tasks, content);
    column->addWidget(m_task_status);
    column->addStretch(1);

    // The signal belongs to the runner, so the tiles also follow a task that was started on it
    // from somewhere else.
    connect(&m_tasks, &TaskRunner::busy_changed, this, &DataTab::set_busy);
}

// Sets the path row only; the other figures need a refresh() afterwards. A null repository turns
// the path back into a dash and clears its tooltip.
void DataTab::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
    const QString path = m_repository ? to_text(absolute_path(m_repository->database_path())) : QStringLiteral("\u2014");
    m_kv_dbpath->set_value(path);
    m_kv_dbpath->value_label()->setToolTip(m_repository ? path : QString());
}

void DataTab::refresh() {
    if (!m_repository) {
        return;
    }
    try {
        // The query runs on the calling thread and comes before the first change to a widget, so
        // when it throws, the rows still show one consistent set of figures.
        const ReadResult<DashboardRepository::DatabaseStats> result = m_repository->get_database_stats();
        const DashboardRepository::DatabaseStats& stats = result.value;
        m_status_card->set_status(result.status);
        m_kv_dbsize->set_value(megabytes_text(stats.size_bytes));
        m_kv_dbsess->set_value(thousands_text(stats.total_sessions));
        m_kv_dbrange->set_value(tracking_range_text(stats.earliest_date, stats.latest_date));
    } catch (const std::exception&) {
        // The rows keep what they showed; the next reload tries again.
    }
}

void DataTab::set_busy(bool busy) {
    // Opening the folder is no operation on the database: it stays at hand meanwhile.
    show_busy(this, {m_backup, m_export, m_import}, busy);
}

QString DataTab::suggested_path(const QString& stem, const QString& suffix) const {
    // Uses the local date, so a backup made shortly after midnight carries the user's new day. On
    // 5 March 2026 the backup is suggested as "lumivane-backup-2026-03-05.db".
    const Date today = local_date_of(m_clock());
    return QDir(file_dialog_folder()).filePath(stem + QLatin1Char('-') + QString::fromStdString(today.iso()) + suffix);
}

// Asked before the dialog opens, so nobody chooses a file for an operation that cannot start. A
// true result also guarantees the repository that run_on_file() dereferences.
bool DataTab::may_start() {
    if (!m_repository) {
        return false;
    }
    if (m_tasks.busy()) {
        m_task_status->note_busy();
        return false;
    }
    return true;
}

void DataTab::run_on_file(const QString& file, const std::string& what, const QString& title, FileWork work) {
    if (file.isEmpty()) {
        return; // the choice was cancelled
    }
    log_debug(what + file.toStdString());
    // Everything is captured by value when the task is started: a later set_repository() does not
    // redirect a running task, and the clock is read here instead of on the worker.
    m_tasks.start(title, [work = std::move(work), database = m_repository->database_path(), file,
                          now = m_clock()](TaskControl& control) { return work(database, file, now, control); });
}

void DataTab::on_backup() {
    if (!may_start()) {
        return;
    }
    const QString target = m_desktop.save_file(this, QStringLiteral("Backup Database"),
                                               suggested_path(QStringLiteral("lumivane-backup"), QStringLiteral(".db")),
                                               QStringLiteral("SQLite databases (*.db);;All files (*)"));
    // The result of the dialog is passed on unchecked, because run_on_file() treats an empty name
    // as a cancelled choice.
    run_on_file(target, "Backing up the database to ", QStringLiteral("Backing up\u2026"), back_up);
}

void DataTab::on_export() {
    if (!may_start()) {
        return;
    }
    const QString target = m_desktop.save_file(this, QStringLiteral("Export JSON"),
                                               suggested_path(QStringLiteral("lumivane-sessions"), QStringLiteral(".json")),
                                               kJsonFilter);
    run_on_file(target, "Exporting the sessions to ", QStringLiteral("Exporting\u2026"), export_to);
}

void DataTab::on_import() {
    if (!may_start()) {
        return;
    }
    // Importing needs an existing file, so the dialog gets a folder to start in and no suggested
    // name.
    const QString source = m_desktop.open_file(this, QStringLiteral("Import JSON"), file_dialog_folder(), kJsonFilter);
    run_on_file(source, "Importing sessions from ", QStringLiteral("Importing\u2026"), import_from);
}

void DataTab::on_open_folder() {
    // Checked here because this tile does not go through may_start(), which would refuse while a
    // task is running.
    if (!m_repository) {
        return;
    }
    // The folder of the database in use, which --database may have put elsewhere.
    m_desktop.open_url(QUrl::fromLocalFile(to_text(absolute_path(m_repository->database_path()).parent_path())));
}

} // namespace lumivane::settings
