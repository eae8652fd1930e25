#include "gui/pages/settings_tasks.h"

#include <QThread>

#include <exception>
#include <memory>

namespace lumivane::settings {

TaskRunner::TaskRunner(QObject* parent) : QObject(parent) {}

TaskRunner::~TaskRunner() {
    if (m_thread != nullptr) {
        m_thread->wait();
        delete m_thread;
    }
}

bool TaskRunner::start(Work work) {
    if (m_thread != nullptr) {
        return false;
    }
    auto outcome = std::make_shared<TaskOutcome>();
    m_thread = QThread::create([work = std::move(work), outcome] {
        try {
            *outcome = work();
        } catch (const std::exception& e) {
            *outcome = TaskOutcome{false, true, QStringLiteral("Operation Failed"), QString::fromUtf8(e.what())};
        } catch (...) {
            *outcome = TaskOutcome{false, true, QStringLiteral("Operation Failed"), QStringLiteral("Unknown error")};
        }
    });
    // Emitted on the worker thread, handled here on the interface thread.
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        emit busy_changed(false);
        emit finished(*outcome);
    });
    emit busy_changed(true);
    m_thread->start();
    return true;
}

} // namespace lumivane::settings
