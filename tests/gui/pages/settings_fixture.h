#pragma once

// The Settings page built on the page fixture's parts, with a desktop whose questions,
// file choices and links the test answers, and a wait for the page's worker.

#include <QtTest/QTest>

#include <memory>
#include <vector>

#include "gui/page_fixture.h"
#include "gui/pages/settings.h"
#include "gui/pages/settings_desktop.h"
#include "gui/pages/settings_platform.h"
#include "gui/pages/settings_tasks.h"

namespace lumivane::test {

struct FakeDesktop {
    struct Message {
        settings::Notice kind;
        QString title;
        QString text;
    };

    bool answer = true;
    QString save_path;
    QString open_path;
    std::vector<QString> questions;
    std::vector<Message> messages;
    std::vector<QUrl> opened;
    // Where each file dialog started: the suggested file, or the folder to open from.
    std::vector<QString> file_starts;
    // Called when a message is shown, before it is recorded.
    std::function<void()> on_message;

    settings::Desktop desktop() {
        settings::Desktop d;
        d.confirm = [this](QWidget*, const QString& title, const QString&) {
            questions.push_back(title);
            return answer;
        };
        d.inform = [this](QWidget*, settings::Notice kind, const QString& title, const QString& text) {
            if (on_message) {
                on_message();
            }
            messages.push_back({kind, title, text});
        };
        d.save_file = [this](QWidget*, const QString&, const QString& suggested, const QString&) {
            file_starts.push_back(suggested);
            return save_path;
        };
        d.open_file = [this](QWidget*, const QString&, const QString& folder, const QString&) {
            file_starts.push_back(folder);
            return open_path;
        };
        d.open_url = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        return d;
    }
};

class SettingsFixture : public PageFixture {
public:
    // The tracking status looks at the fixture's folder, never at the user's data; no autostart
    // unless a test gives one.
    settings::Platform platform() {
        return settings::Platform{
            settings::tracking_probe(m_lock_path, m_state_path, m_clock, settings::StatusPlatform::Other), m_startup};
    }

    std::unique_ptr<SettingsPage> make_settings_page(bool with_repository = true) {
        auto page = std::make_unique<SettingsPage>(context(), m_desktop.desktop(), platform());
        if (with_repository) {
            page->set_repository(repository());
        }
        return page;
    }

    // Waits for the operation that the page runs on its worker, and its message.
    static bool wait_for_tasks(SettingsPage& page) {
        return QTest::qWaitFor([&] { return !page.tasks()->busy(); }, 20000);
    }

    FakeDesktop m_desktop;
    std::filesystem::path m_lock_path = m_dir / "lumivane.lock";
    std::filesystem::path m_state_path = m_dir / "current_window.json";
    std::shared_ptr<WindowsStartup> m_startup;
};

} // namespace lumivane::test
