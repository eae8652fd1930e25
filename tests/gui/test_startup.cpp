// Start-up of the dashboard, run in this process against stand-ins for systemctl,
// journalctl and gnome-extensions that record their arguments.
#include "gui/app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

#include "gui/service_status_dialog.h"
#include "support/temp_dir.h"
#include "support/unprivileged_files.h"
#include "utils/extension_id.h"
#include "utils/lock.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

// Runs in every application object the start-up creates: drives what the test scripted.
std::function<void()> g_on_app_created;
// Whether the start-up's application saw a system tray (asked while it ran).
bool g_tray_available = false;

// Qt calls this while it constructs the application object. The check matters because calling an
// empty std::function throws, and some tests run without a script.
void call_script() {
    if (g_on_app_created) {
        g_on_app_created();
    }
}

// Calls `step` every 20 ms until it returns true.
void poll(std::function<bool()> step) {
    // The application object owns the timer, so a step that does not finish goes away with that
    // application and cannot reach into the next run.
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        // Timers also fire inside the nested event loop of a modal dialog, which is how a step can
        // find a dialog and press its buttons while the start-up is blocked in exec().
        if (step()) {
            timer->stop();
            // Deleted later, not here, because this code runs inside the timer's own signal.
            timer->deleteLater();
        }
    });
    timer->start(20);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list of pre-routines belongs to the process and is used for every new application
        // object. Registering once per test would run the script several times in later tests, so
        // a static initialiser does it a single time.
        static const bool registered = [] {
            qAddPreRoutine(call_script);
            return true;
        }();
        (void)registered;
        log_path = dir / "commands.log";
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        ::setenv("FAKE_COMMAND_LOG", log_path.c_str(), 1);
        const std::string path = std::string(LUMIVANE_FAKEBIN_DIR) + ":" + old_path;
        ::setenv("PATH", path.c_str(), 1);
    }
    void TearDown() override {
        // Scripts hold references to local variables of the test body, which are gone by now, so
        // the next application object must not find one.
        g_on_app_created = nullptr;
        ::setenv("PATH", old_path.c_str(), 1);
    }

    int run(std::vector<std::string> args, const char* systemctl_mode) {
        ::setenv("FAKE_SYSTEMCTL_MODE", systemctl_mode, 1);
        // Qt keeps using the argv it was given for as long as the application lives and may change
        // it, hence static and writable arrays. The options under test travel in `args` instead.
        static char program[] = "lumivane-dashboard";
        static char* argv[] = {program, nullptr};
        testing::internal::CaptureStdout();
        const int code = gui::main(1, argv, args);
        out = testing::internal::GetCapturedStdout();
        return code;
    }
    std::string commands() const { return test::read_file(log_path); }

    // Quits the event loop once the main window exists (and is on screen, when asked).
    static void quit_when_window_shows(bool require_visible = true) {
        // Only stores the script. It starts to poll when run() creates the application, and
        // quitting then lets the event loop return 0.
        g_on_app_created = [require_visible] {
            poll([require_visible] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    // The window is recognised by its class name in Qt's meta-object system, so
                    // the test needs no access to the class itself.
                    if (w->inherits("lumivane::MainWindow") && (w->isVisible() || !require_visible)) {
                        g_tray_available = QSystemTrayIcon::isSystemTrayAvailable();
                        QApplication::quit();
                        return true;
                    }
                }
                return false;
            });
        };
    }

    // What the first message box of the start said; it is accepted once read.
    struct Box {
        QString title;
        QString text;
        QString details;
    };
    // `seen` is kept by reference and filled during run(), so it must outlive that call. Until a
    // message box is the active modal widget the step returns false and is tried again 20 ms
    // later.
    static void answer_box(Box& seen) {
        g_on_app_created = [&seen] {
            poll([&seen] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) {
                    return false;
                }
                // The texts are copied before accept(), which closes the box and lets the blocked
                // start-up go on.
                seen = {box->windowTitle(), box->text(), box->informativeText()};
                box->accept();
                return true;
            });
        };
    }

    test::TempDir dir;
    std::filesystem::path log_path;
    // Read while the fixture is constructed, thus before SetUp() changes PATH. The fallback is
    // needed because a std::string cannot be made from the null pointer that getenv() gives for an
    // unset variable.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::string out;
};

TEST_F(StartupTest, RunningDaemonGoesStraightToTheWindow) {
    quit_when_window_shows();
    EXPECT_EQ(run({}, "active"), 0);
    // The whole output is compared, so an additional line fails too. With the service active from
    // the start there is no line for a start attempt between the two checks.
    const std::string expected_start = "[DEBUG] Main entrypoint reached\n"
                                       "[DEBUG] is_service_active 1: True\n"
                                       "[DEBUG] is_service_active 2: True\n"
                                       "[DEBUG] Initializing MainWindow...\n"
                                       "[DEBUG] Database path: " +
                                       (dir.path() / "lumivane" / "lumivane.db").string() +
                                       "\n"
                                       "[DEBUG] Showing MainWindow...\n"
                                       "[DEBUG] Running app.exec()...\n"
                                       "[DEBUG] app.exec finished with: 0\n";
    EXPECT_EQ(out, expected_start);
    const std::string cmds = commands();
    EXPECT_NE(cmds.find(std::string("gnome-extensions enable ") + kExtensionUuid), std::string::npos);
    // A running service is left alone: the extension is enabled, but no start command is issued.
    EXPECT_EQ(cmds.find("systemctl --user start"), std::string::npos);
    EXPECT_NE(cmds.find("systemctl --user is-active --quiet lumivane.service"), std::string::npos);
}

TEST_F(StartupTest, DaemonHoldingItsLockCountsAsRunning) {
    // The test plays the daemon by holding its lock for the whole run. systemctl reports the
    // service as inactive, so the "True" lines below can come from the lock alone.
    LumivaneInstanceLock daemon(dir / "lumivane" / "lumivane.lock");
    ASSERT_TRUE(daemon.acquire());
    // A start into the tray leaves the window hidden, and waiting for a visible one would not end.
    quit_when_window_shows(false);
    EXPECT_EQ(run({"--minimized"}, "inactive"), 0);
    EXPECT_NE(out.find("[DEBUG] is_service_active 1: True\n[DEBUG] is_service_active 2: True\n"), std::string::npos);
    // Kept in the tray only where there is one; elsewhere the window could never be reached.
    const char* shown =
        g_tray_available ? "[DEBUG] Starting minimized in system tray..." : "[DEBUG] Showing MainWindow...";
    EXPECT_NE(out.find(shown), std::string::npos) << out;
    EXPECT_EQ(commands().find("systemctl --user start"), std::string::npos);
}

TEST_F(StartupTest, StartAtStartUpSucceeds) {
    quit_when_window_shows();
    // In this mode the first check fails, the start succeeds and the second check sees the service
    // running. The path with "~" must come out under the home folder.
    EXPECT_EQ(run({"--database", "~/elsewhere.db"}, "start-works"), 0);
    EXPECT_NE(out.find("[DEBUG] is_service_active 1: False\n"
                       "[DEBUG] try_start_service result: True\n"
                       "[DEBUG] is_service_active 2: True\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[DEBUG] Database path: " + (home_dir() / "elsewhere.db").string()), std::string::npos);
    const std::string cmds = commands();
    // Compares positions in the log: the service is enabled before it is started. A missing enable
    // command gives npos, the largest value, and fails here.
    EXPECT_LT(cmds.find("systemctl --user enable lumivane.service"), cmds.find("systemctl --user start lumivane.service"));
}

TEST_F(StartupTest, FailedStartShowsTheDialogWithLogsAndExitEndsWithZero) {
    std::string seen_logs;
    std::string seen_message;
    g_on_app_created = [&] {
        int step = 0;
        // `step` is copied into the lambda, which is mutable so that the count survives from one
        // poll to the next; the outer variable is gone by the time the timer fires. The strings
        // are used by reference, as they live in the test body until run() has returned.
        poll([&, step]() mutable {
            auto* dialog = qobject_cast<ServiceStatusDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return false;
            }
            if (step == 0) {
                ++step;
                dialog->start_btn->click(); // runs the whole attempt before returning
                seen_logs = dialog->log_viewer->toPlainText().toStdString();
                seen_message = dialog->msg_label->text().toStdString();
                EXPECT_EQ(dialog->start_btn->text(), QStringLiteral("Try Again"));
                EXPECT_EQ(dialog->icon_label->text(), QStringLiteral("\u274C"));
                EXPECT_EQ(dialog->size(), QSize(500, 420));
                // Goes on polling, so the exit button is pressed on a later tick, after the
                // results of the failed attempt have been read.
                return false;
            }
            dialog->exit_btn->click();
            return true;
        });
    };
    EXPECT_EQ(run({}, "inactive"), 0);
    EXPECT_NE(out.find("[DEBUG] try_start_service result: False\n"
                       "[DEBUG] is_service_active 2: False\n"
                       "[DEBUG] Showing ServiceStatusDialog...\n"
                       "[DEBUG] dialog.exec returned: 0\n"
                       "[DEBUG] Dialog not accepted. Exiting with 0.\n"),
              std::string::npos)
        << out;
    // Leaving the dialog ends the program before the main window is built, and with code 0, as the
    // user chose to exit.
    EXPECT_EQ(out.find("Initializing MainWindow"), std::string::npos);
    EXPECT_EQ(seen_logs, "daemon line one\ndaemon line two\n");
    EXPECT_EQ(seen_message, "Error: Failed to start background tracking service.\n"
                            "Please check systemd configuration or view logs below.");
    EXPECT_NE(commands().find("journalctl --user -u lumivane.service -n 20 --no-pager"), std::string::npos);
}

TEST_F(StartupTest, SecondInstanceShowsTheMessageAndTouchesNothing) {
    // The dashboard's lock is a file of its own beside the daemon's lumivane.lock, so a running
    // daemon does not count as a second dashboard.
    LumivaneInstanceLock first(dir / "lumivane" / "lumivane-gui.lock");
    ASSERT_TRUE(first.acquire());
    Box box;
    answer_box(box);
    EXPECT_EQ(run({}, "active"), 0);
    EXPECT_EQ(box.title, QStringLiteral("Lumivane Already Running"));
    EXPECT_EQ(box.text, QStringLiteral("Another instance of the Lumivane Dashboard is already running."));
    // Not even the first debug line is printed and no command is run: the lock is checked before
    // both.
    EXPECT_EQ(out, "");
    EXPECT_EQ(commands(), "");
}

// A lock file that cannot be opened is a fault of its own: a box names the file and the reason
// (nothing says another dashboard runs) and the program ends with 1 before touching anything.
TEST_F(StartupTest, UnopenableLockFileIsShownAndEndsWithOne) {
    namespace fs = std::filesystem;
    const fs::path data = dir / "lumivane";
    const fs::path lock = data / "lumivane-gui.lock";
    // Three ways to make opening the lock file fail, each with the system's own wording of the
    // error it leads to. `arrange` works on a data folder that has just been created empty.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"a folder in its place", [&] { fs::create_directories(lock); }, "Is a directory"},
        {"a read-only data folder",
         [&] { fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_exec); },
         "Permission denied"},
        {"a file in place of the data folder",
         [&] {
             // remove() takes away an empty folder only, which `data` is at this point; an
             // ordinary file then stands where the lock's parent folder should be.
             fs::remove(data);
             test::write_file(data, "");
         },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::create_directories(data);
        c.arrange();
        // Clears the command log, so that the check at the end of the loop concerns this case
        // alone.
        fs::remove(log_path);
        Box box;
        answer_box(box);
        int code = 0;
        std::string err;
        {
            // A process with root's rights ignores folder permissions, so the run happens with
            // ordinary ones. The block ends this before the rights of the folder are changed back.
            test::UnprivilegedFiles unprivileged;
            testing::internal::CaptureStderr();
            code = run({}, "active");
            err = testing::internal::GetCapturedStderr();
        }
        // Gives the rights back, without which the next round could not empty the folder and the
        // temporary folder could not be removed.
        fs::permissions(data, fs::perms::owner_all);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(box.title, QStringLiteral("Lumivane Cannot Start"));
        EXPECT_TRUE(box.text.contains(QString::fromStdString(lock.string()))) << box.text.toStdString();
        EXPECT_EQ(box.details.toStdString(), c.reason);
        EXPECT_NE(err.find(lock.string() + ": " + c.reason), std::string::npos) << err; // for a terminal too
        // All three texts are searched together and in any case, so the wording for a second
        // instance cannot turn up in the title or the details either.
        EXPECT_FALSE(
            (box.title + box.text + box.details).contains(QStringLiteral("already running"), Qt::CaseInsensitive));
        EXPECT_EQ(out, "");
        EXPECT_EQ(commands(), "");
    }
}

TEST_F(StartupTest, CommandLineErrorsAndHelp) {
    // No script is set in this test: both calls have to return without entering an event loop,
    // since nothing would quit it.
    EXPECT_EQ(run({"--help"}, "active"), 0);
    // rfind() with position 0 can match at the very beginning only, so this tests that the output
    // starts with the usage line.
    EXPECT_EQ(out.rfind("usage: lumivane-dashboard", 0), 0u);
    // run() captures stdout itself, so stderr is captured around it; the two captures are separate
    // and can overlap.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--refresh-seconds", "1.5"}, "active"), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("invalid int value: '1.5'"), std::string::npos);
    EXPECT_EQ(commands(), "");
}

} // namespace
} // namespace lumivane
