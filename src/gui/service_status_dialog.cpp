#include "gui/service_status_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <thread>

#include "gui/palette.h"
#include "gui/service_control.h"

namespace lumivane {
namespace {

constexpr QSize kCompact{450, 260};
constexpr QSize kWithLogs{500, 420};

QString style_sheet() {
    return QStringLiteral(R"(
QDialog { background-color: %1; border: 1px solid %2; }
QLabel { color: %3; }
QLabel#headerIcon { background: transparent; font-size: 28px; }
QLabel#headerTitle { background: transparent; font-size: 16px; font-weight: bold; }
QPushButton {
    background-color: %4; color: %3; border: 1px solid %2; border-radius: 6px;
    font-size: 13px; font-weight: bold; padding: 8px 16px;
}
QPushButton:hover { background-color: %5; border-color: %6; }
QPushButton#primaryBtn { background-color: %6; color: %9; border: 1px solid %7; }
QPushButton#primaryBtn:hover { background-color: %7; }
QPlainTextEdit {
    background-color: %10; color: %8; border: 1px solid %2; border-radius: 4px;
    font-family: monospace; font-size: 11px;
}
)")
        .arg(palette::BG, palette::CARD_BORDER, palette::TEXT_PRIMARY, palette::CARD, palette::CARD_LIGHTER,
             palette::ACCENT, palette::ACCENT_SOFT, palette::TEXT_SECONDARY, palette::WHITE, palette::LOG_BG);
}

// A button drawn at half opacity while disabled, as a disabled Settings tile is: the style
// sheet alone gives a disabled button the same look as an enabled one.
class DimmingButton : public QPushButton {
public:
    DimmingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        if (!isEnabled()) {
            painter.setOpacity(0.5);
        }
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

} // namespace

ServiceDialogActions ServiceDialogActions::defaults() {
    ServiceDialogActions a;
    a.start = [] { return start_service_from_dialog(); };
    a.is_active = [] { return is_service_active(); };
    a.logs = [] { return load_service_logs(); };
    a.wait = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    return a;
}

ServiceStatusDialog::ServiceStatusDialog(QWidget* parent, ServiceDialogActions actions)
    : QDialog(parent), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("serviceStatusDialog"));
    setWindowTitle(QStringLiteral("Lumivane Service Not Running"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kCompact);
    setStyleSheet(style_sheet());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    icon_label = new QLabel(QStringLiteral("\u26A0\uFE0F"), this);
    icon_label->setObjectName(QStringLiteral("headerIcon"));
    auto* title = new QLabel(QStringLiteral("Lumivane Service Not Running"), this);
    title->setObjectName(QStringLiteral("headerTitle"));
    header->addWidget(icon_label);
    header->addWidget(title, 1);
    layout->addLayout(header);

    msg_label = new QLabel(this);
    msg_label->setObjectName(QStringLiteral("messageLabel"));
    msg_label->setTextFormat(Qt::PlainText);
    msg_label->setWordWrap(true);
    show_message(QStringLiteral("Lumivane's background tracking service is currently stopped.\n"
                                "Tracking data cannot be collected until the service is running."),
                 palette::TEXT_SECONDARY);
    layout->addWidget(msg_label, 1);

    log_viewer = new QPlainTextEdit(this);
    log_viewer->setObjectName(QStringLiteral("logViewer"));
    log_viewer->setReadOnly(true);
    log_viewer->hide();
    layout->addWidget(log_viewer);

    buttons_layout = new QHBoxLayout();
    buttons_layout->setSpacing(12);
    buttons_layout->addStretch();
    view_logs_btn = new QPushButton(QStringLiteral("View Logs"), this);
    view_logs_btn->setObjectName(QStringLiteral("viewLogsBtn"));
    view_logs_btn->hide();
    exit_btn = new DimmingButton(QStringLiteral("Exit"), this);
    exit_btn->setObjectName(QStringLiteral("exitBtn"));
    start_btn = new DimmingButton(QStringLiteral("Start Service"), this);
    start_btn->setObjectName(QStringLiteral("primaryBtn"));
    buttons_layout->addWidget(view_logs_btn);
    buttons_layout->addWidget(exit_btn);
    buttons_layout->addWidget(start_btn);
    layout->addLayout(buttons_layout);

    connect(view_logs_btn, &QPushButton::clicked, this, &ServiceStatusDialog::toggle_logs);
    connect(exit_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_btn, &QPushButton::clicked, this, &ServiceStatusDialog::start_service);
}

void ServiceStatusDialog::show_message(const QString& text, const char* colour) {
    msg_label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(QLatin1String(colour)));
    msg_label->setText(text);
}

void ServiceStatusDialog::paint_now() {
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ServiceStatusDialog::start_service() {
    exit_btn->setEnabled(false);
    start_btn->setEnabled(false);
    show_message(QStringLiteral("Attempting to start Lumivane service, please wait..."), palette::TEXT_SECONDARY);
    paint_now();

    if (m_actions.start()) {
        m_actions.wait(std::chrono::milliseconds(1500));
        if (m_actions.is_active()) {
            show_message(QStringLiteral("\u2714 Service started successfully! Launching dashboard..."), palette::GREEN);
            paint_now();
            m_actions.wait(std::chrono::milliseconds(800));
            accept();
            return;
        }
    }

    show_message(QString::fromStdString(service_failure_message()), palette::RED);
    icon_label->setText(QStringLiteral("\u274C"));
    log_viewer->setPlainText(QString::fromStdString(m_actions.logs()));
    setFixedSize(kWithLogs);
    log_viewer->show();
    view_logs_btn->setText(QStringLiteral("Hide Logs"));
    view_logs_btn->show();
    start_btn->setText(QStringLiteral("Try Again"));
    exit_btn->setEnabled(true);
    start_btn->setEnabled(true);
}

void ServiceStatusDialog::toggle_logs() {
    if (!log_viewer->isHidden()) {
        log_viewer->hide();
        setFixedSize(kCompact);
        view_logs_btn->setText(QStringLiteral("View Logs"));
    } else {
        log_viewer->show();
        setFixedSize(kWithLogs);
        view_logs_btn->setText(QStringLiteral("Hide Logs"));
    }
}

} // namespace lumivane
