#pragma once

#include <QDialog>

#include <chrono>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;

namespace lumivane {

// What the dialog does to the outside world; tests replace these.
struct ServiceDialogActions {
    std::function<bool()> start = nullptr;       // false: the start command could not be run
    std::function<bool()> is_active = nullptr;   // the daemon runs
    std::function<std::string()> logs = nullptr; // text for the log viewer
    std::function<void(std::chrono::milliseconds)> wait = nullptr;

    static ServiceDialogActions defaults();
};

// Shown at start-up when the daemon still does not run. Accepted only after it has
// seen the daemon running.
class ServiceStatusDialog : public QDialog {
    Q_OBJECT

public:
    explicit ServiceStatusDialog(QWidget* parent = nullptr, ServiceDialogActions actions = ServiceDialogActions::defaults());

    QLabel* icon_label = nullptr;
    QLabel* msg_label = nullptr;
    QPlainTextEdit* log_viewer = nullptr;
    QHBoxLayout* buttons_layout = nullptr;
    QPushButton* view_logs_btn = nullptr;
    QPushButton* exit_btn = nullptr;
    QPushButton* start_btn = nullptr;

private:
    void start_service();
    void toggle_logs();
    void show_message(const QString& text, const char* colour);
    void paint_now();

    ServiceDialogActions m_actions;
};

} // namespace lumivane
