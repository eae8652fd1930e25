#pragma once

// What the Settings page asks of the desktop: questions and messages, the choice of a file,
// and opening a folder or a web page with the desktop's default handler. The program uses
// the toolkit's dialogs; tests answer in their place.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace lumivane::settings {

enum class Notice { Information, Warning };

struct Desktop {
    // A Yes/No question, No being the default; true only for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    // A message with an OK button. Texts are shown as plain text.
    std::function<void(QWidget* parent, Notice kind, const QString& title, const QString& text)> inform;
    // A file to write, starting from `suggested` (a full path); empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested, const QString& filter)>
        save_file;
    // A file to read, starting in `folder`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& filter)>
        open_file;
    // Opens a local folder or a web address; false when nothing could open it.
    std::function<bool(const QUrl& url)> open_url;
};

// The toolkit's message boxes and file dialogs, and QDesktopServices.
Desktop system_desktop();

} // namespace lumivane::settings
