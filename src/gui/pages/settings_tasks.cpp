#include "gui/pages/settings_tasks.h"

#include <QLabel>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane::settings {

void TaskControl::report(const QString& text) {
    std::scoped_lock lock(m_mutex);
    m_text = text;
    if (m_sent) {
        return; // the one on its way takes this text along
    }
    m_sent = true;
    // Handled on the interface thread, unless the runner is gone by then.
    QMetaObject::invokeMethod(
        m_runner,
        [runner = m_runner, control = m_self.lock()] {
            QString latest;
            {
                std::scoped_lock taken(control->m_mutex);
                latest = control->m_text;
                control->m_sent = false;
            }
            if (runner->m_control == control) {
                runner->show_progress(latest);
            }
        },
        Qt::QueuedConnection);
}

TaskRunner::TaskRunner(QObject* parent) : QObject(parent) {}

TaskRunner::~TaskRunner() {
    if (m_thread != nullptr) {
        m_control->m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

void TaskRunner::show_progress(const QString& text) {
    m_progress = text;
    emit progress_changed(text);
}

bool TaskRunner::start(const QString& what, Work work) {
    if (m_thread != nullptr) {
        return false;
    }
    m_control = std::shared_ptr<TaskControl>(new TaskControl(this));
    m_control->m_self = m_control;
    auto outcome = std::make_shared<TaskOutcome>();
    m_thread = QThread::create([work = std::move(work), outcome, control = m_control] {
        try {
            *outcome = work(*control);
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
        m_control.reset();
        show_progress(QString());
        emit busy_changed(false);
        emit finished(*outcome);
    });
    show_progress(what);
    emit busy_changed(true);
    m_thread->start();
    return true;
}

TaskStatusLine::TaskStatusLine(TaskRunner& tasks, QWidget* parent) : QWidget(parent), m_tasks(tasks) {
    setObjectName(QStringLiteral("settings_task_status"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(4);
    m_progress = style::label(QString(), palette::TEXT_SECONDARY, 13, 500, this);
    m_note = style::label(QString(), palette::ORANGE, 13, 500, this);
    m_note->hide();
    column->addWidget(m_progress);
    column->addWidget(m_note);
    m_progress->setText(m_tasks.progress_text());
    setVisible(m_tasks.busy());
    connect(&m_tasks, &TaskRunner::progress_changed, m_progress, &QLabel::setText);
    connect(&m_tasks, &TaskRunner::busy_changed, this, &TaskStatusLine::on_busy_changed);
}

void TaskStatusLine::note_busy() {
    if (!m_tasks.busy()) {
        return;
    }
    m_note->setText(QStringLiteral("Another task is running: try again when it has finished."));
    m_note->show();
    reveal();
}

void TaskStatusLine::on_busy_changed(bool busy) {
    m_note->hide();
    setVisible(busy);
    if (busy) {
        reveal();
    }
}

void TaskStatusLine::reveal() {
    // Once the layout has made room for the line.
    QTimer::singleShot(0, this, [this] {
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(this, 0, 16);
                return;
            }
        }
    });
}

} // namespace lumivane::settings
