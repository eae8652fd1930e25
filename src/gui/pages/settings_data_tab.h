#pragma once

// The Settings page's Data tab: figures of the session database in use, its path, and the
// tiles that back it up, export and import its sessions, and open its folder.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/pages/settings_desktop.h"
#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane {

class DashboardRepository;
class ReadStatusCard;
struct ArchiveProgress;

namespace settings {

class ActionCard;
class KVRow;
class TaskControl;
class TaskRunner;
class TaskStatusLine;
struct TaskOutcome;

// "12.34 MB": bytes in mebibytes with two decimals.
QString megabytes_text(std::int64_t bytes);
// "1,234,567".
QString thousands_text(std::int64_t value);
// "Mar 05, 2026 — Mar 10, 2026", or "No data available" unless both dates are known.
QString tracking_range_text(const std::optional<Date>& first, const std::optional<Date>& last);
// How far a backup, export or import is: "Importing… 420,000 of 1,000,000 sessions".
QString archive_progress_text(const ArchiveProgress& progress);

class DataTab : public QWidget {
    Q_OBJECT
public:
    // Dialogs go through `desktop`; the operations run on `tasks`, whose outcome the page shows.
    DataTab(const Desktop& desktop, Clock clock, TaskRunner& tasks, QWidget* parent = nullptr);

    // The database in use: its path is shown, and the tiles work on it.
    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reads the figures again; nothing without a repository.
    void refresh();

    KVRow* size_row() const { return m_kv_dbsize; }
    KVRow* sessions_row() const { return m_kv_dbsess; }
    KVRow* path_row() const { return m_kv_dbpath; }
    KVRow* range_row() const { return m_kv_dbrange; }
    ReadStatusCard* status_card() const { return m_status_card; }
    ActionCard* backup_tile() const { return m_backup; }
    ActionCard* export_tile() const { return m_export; }
    ActionCard* import_tile() const { return m_import; }
    ActionCard* folder_tile() const { return m_folder; }
    TaskStatusLine* task_status() const { return m_task_status; }

private:
    // The operations on a chosen file run on the worker with the database in use and "now".
    using FileWork = std::function<TaskOutcome(const std::filesystem::path& database, const QString& file,
                                               const DateTime& now, TaskControl& control)>;
    // Whether an operation may start; while another runs, the status line says why not.
    bool may_start();
    // Starts `work` on `file`, shown as `title` until it reports, unless the choice was
    // cancelled (an empty file).
    void run_on_file(const QString& file, const std::string& what, const QString& title, FileWork work);
    void on_backup();
    void on_export();
    void on_import();
    void on_open_folder();
    void set_busy(bool busy);
    // A file name in the user's documents folder with today's local date: "{stem}-YYYY-MM-DD{suffix}".
    QString suggested_path(const QString& stem, const QString& suffix) const;

    Desktop m_desktop;
    Clock m_clock;
    TaskRunner& m_tasks;
    std::shared_ptr<DashboardRepository> m_repository;

    ReadStatusCard* m_status_card;
    KVRow* m_kv_dbsize;
    KVRow* m_kv_dbsess;
    KVRow* m_kv_dbpath;
    KVRow* m_kv_dbrange;
    ActionCard* m_backup;
    ActionCard* m_export;
    ActionCard* m_import;
    ActionCard* m_folder;
    TaskStatusLine* m_task_status;
};

} // namespace settings
} // namespace lumivane
