/*
 * Fills a Desktop with functions that show Qt's modal dialogs and pass URLs to the system's
 * handler. The lambdas capture nothing, so the struct can be copied freely and kept for any length
 * of time.
 */
#include "gui/pages/settings_desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace lumivane::settings {

Desktop system_desktop() {
    Desktop desktop;
    desktop.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        // Keeps names and error texts that contain "<" or "&" from being read as rich text.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        // Closing the box or pressing Escape does not return Yes, so it counts as a refusal.
        return box.exec() == QMessageBox::Yes;
    };
    desktop.inform = [](QWidget* parent, Notice kind, const QString& title, const QString& text) {
        QMessageBox box(kind == Notice::Warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    desktop.save_file = [](QWidget* parent, const QString& title, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    };
    desktop.open_file = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    };
    desktop.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return desktop;
}

} // namespace lumivane::settings
