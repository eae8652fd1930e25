#pragma once

// The Settings page's long operations on the database (resets, backup, export, import) run
// on a thread of their own, one at a time, so the window stays responsive while SQLite waits
// for the daemon or rewrites the file. Each tab with such tiles shows what runs and how far.

#include <QObject>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QThread;

namespace lumivane::settings {

// What an operation reports when it is done: the message to show, and whether stored
// sessions may have changed (then every page is reloaded).
struct TaskOutcome {
    bool ok = false;
    bool data_changed = false;
    QString title;
    QString text;
};

class TaskRunner;

// What an operation on the worker sees of its runner.
class TaskControl {
public:
    // Set when the runner goes (the dashboard quits): the operation ends at its next safe point.
    const std::atomic<bool>& stop_flag() const { return m_stop; }
    bool stop_requested() const { return m_stop.load(); }
    // What runs and how far, for the tabs; from the worker, as often as it likes: the interface
    // shows the latest.
    void report(const QString& text);

private:
    friend class TaskRunner;
    explicit TaskControl(TaskRunner* runner) : m_runner(runner) {}

    TaskRunner* m_runner;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    QString m_text;      // the latest report
    bool m_sent = false; // a report is on its way to the interface thread
    std::weak_ptr<TaskControl> m_self;
};

class TaskRunner : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread: touches no widget and nothing the interface thread uses.
    using Work = std::function<TaskOutcome(TaskControl& control)>;

    explicit TaskRunner(QObject* parent = nullptr);
    // Asks an operation still running to stop and waits for it, which takes a moment: an
    // import keeps the chunks it stored, a backup or export leaves the target as it was.
    ~TaskRunner() override;

    bool busy() const { return m_thread != nullptr; }
    // What runs and how far; empty while nothing runs.
    QString progress_text() const { return m_progress; }
    // Starts `work` unless an operation runs already (false: nothing was started); `what` is
    // shown until the operation reports how far it is.
    bool start(const QString& what, Work work);

signals:
    void busy_changed(bool busy);
    void progress_changed(const QString& text);
    // On the interface thread, after busy_changed(false).
    void finished(const lumivane::settings::TaskOutcome& outcome);

private:
    friend class TaskControl;
    void show_progress(const QString& text);

    QThread* m_thread = nullptr;
    std::shared_ptr<TaskControl> m_control;
    QString m_progress;
};

// The line under a tab's tiles: what runs and how far while an operation runs, and, after a
// press that could not start another, a note saying why. Hidden while nothing runs; when it
// appears or takes a note, the tab scrolls as far as needed to show it (on a low screen it lies
// below the fold).
class TaskStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit TaskStatusLine(TaskRunner& tasks, QWidget* parent = nullptr);

    // A press whose operation could not start because another runs.
    void note_busy();

    QLabel* progress_label() const { return m_progress; }
    QLabel* note_label() const { return m_note; }

private:
    void on_busy_changed(bool busy);
    void reveal();

    TaskRunner& m_tasks;
    QLabel* m_progress;
    QLabel* m_note;
};

} // namespace lumivane::settings
