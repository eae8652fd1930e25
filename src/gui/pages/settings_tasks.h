#pragma once

// The Settings page's long operations on the database (resets, backup, export, import) run
// on a thread of their own, one at a time, so the window stays responsive while SQLite waits
// for the daemon or rewrites the file.

#include <QObject>
#include <QString>

#include <functional>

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

class TaskRunner : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread: touches no widget and nothing the interface thread uses.
    using Work = std::function<TaskOutcome()>;

    explicit TaskRunner(QObject* parent = nullptr);
    // Waits for an operation still running: a reset or import is not cut off halfway.
    ~TaskRunner() override;

    bool busy() const { return m_thread != nullptr; }
    // Starts `work` unless an operation runs already (false: nothing was started).
    bool start(Work work);

signals:
    void busy_changed(bool busy);
    // On the interface thread, after busy_changed(false).
    void finished(const lumivane::settings::TaskOutcome& outcome);

private:
    QThread* m_thread = nullptr;
};

} // namespace lumivane::settings
