#include "gui/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#include "database/dashboard.h"
#include "gui/app_options.h"
#include "gui/dashboard_window.h"
#include "gui/platform_integration.h"
#include "gui/service_control.h"
#include "gui/service_status_dialog.h"
#include "gui/tray.h"
#include "utils/command_line.h"
#include "utils/lock.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace lumivane::gui {
namespace {

void trace(const std::string& line) {
    std::cout << "[DEBUG] " << line << std::endl;
}

const char* truth(bool value) {
    return value ? "True" : "False";
}

QIcon logo_icon() {
    const auto logo = get_asset_path("lumivane_logo.png");
    std::error_code ec;
    if (!std::filesystem::exists(logo, ec)) {
        return {};
    }
    return QIcon(QString::fromStdString(logo.string()));
}

// A message box of the start-up, before the dashboard's own settings apply: an application
// object is made for it when none exists yet.
void show_start_up_box(int& argc, char** argv, const QString& title, const QString& text, const QString& details) {
    std::unique_ptr<QApplication> owned;
    if (QApplication::instance() == nullptr) {
        owned = std::make_unique<QApplication>(argc, argv);
    }
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    box.setText(text);
    box.setInformativeText(details);
    const QIcon icon = logo_icon();
    if (!icon.isNull()) {
        box.setWindowIcon(icon);
    }
    box.exec();
}

void show_already_running(int& argc, char** argv) {
    show_start_up_box(argc, argv, QStringLiteral("Lumivane Already Running"),
                      QStringLiteral("Another instance of the Lumivane Dashboard is already running."),
                      QStringLiteral("Please check your system tray or task manager."));
}

// Started from the desktop's menu, an error on standard error alone would go unseen.
void show_lock_error(int& argc, char** argv, const std::filesystem::path& lock, const std::string& reason) {
    std::cerr << "lumivane-dashboard: error: Cannot open lock file " << path_to_utf8(lock) << ": " << reason
              << std::endl;
    show_start_up_box(argc, argv, QStringLiteral("Lumivane Cannot Start"),
                      QStringLiteral("The dashboard could not open its lock file:\n%1")
                          .arg(QString::fromStdString(path_to_utf8(lock))),
                      QString::fromStdString(reason));
}

void load_application_font() {
    const auto font_path = get_asset_path("Inter.ttf");
    std::error_code ec;
    if (!std::filesystem::exists(font_path, ec)) {
        return;
    }
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(font_path.string()));
    if (id == -1) {
        return;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        return;
    }
    QFont font(families.front(), 10);
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::PreferQuality));
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font);
}

int run(int argc, char** argv, const std::vector<std::string>& args) {
    const DashboardParseResult parsed = parse_dashboard_arguments(args);
    if (parsed.outcome == DashboardParseResult::Outcome::Help) {
        std::cout << parsed.text << std::flush;
        return 0;
    }
    if (parsed.outcome == DashboardParseResult::Outcome::Error) {
        std::cerr << parsed.text << std::flush;
        return 2;
    }
    const DashboardOptions& options = parsed.options;

    // Held until the event loop has ended, i.e. for the process's whole life.
    LumivaneInstanceLock gui_lock(default_gui_lock_path());
    bool held = false;
    try {
        held = gui_lock.acquire();
    } catch (const LockFileError& e) {
        show_lock_error(argc, argv, e.path(), e.reason());
        return 1;
    } catch (const std::system_error& e) { // its folder could not be made, or the lock call failed
        show_lock_error(argc, argv, gui_lock.lock_path(), e.code().message());
        return 1;
    }
    if (!held) {
        show_already_running(argc, argv);
        return 0;
    }

    make_process_dpi_aware();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    // The scale factor is for this process only: programs it starts must not inherit it.
    qunsetenv("QT_SCALE_FACTOR");
    QApplication::setApplicationName(QStringLiteral("Lumivane"));
    QApplication::setOrganizationName(QStringLiteral("Lumivane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumivane"));
    const QIcon icon = logo_icon();
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
    load_application_font();
    enable_companion_extension();

    trace("Main entrypoint reached");
    const bool active1 = is_service_active();
    trace(std::string("is_service_active 1: ") + truth(active1));
    if (!active1) {
        const bool started = try_start_service();
        trace(std::string("try_start_service result: ") + truth(started));
        if (wait_after_daemon_start()) {
            trace("Waiting 1.0 seconds for daemon to initialize...");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    const bool active2 = is_service_active();
    trace(std::string("is_service_active 2: ") + truth(active2));
    if (!active2) {
        trace("Showing ServiceStatusDialog...");
        ServiceStatusDialog dialog;
        const int res = dialog.exec();
        trace("dialog.exec returned: " + std::to_string(res));
        if (res != QDialog::Accepted) {
            trace("Dialog not accepted. Exiting with 0.");
            return 0;
        }
    }

    trace("Initializing MainWindow...");
    const std::filesystem::path database =
        options.database ? expand_user(path_from_utf8(*options.database)) : default_database_path();
    trace("Database path: " + database.string());
    // The parts every page shares, each made once here.
    SettingsManager& settings = settings_manager();
    set_debug_logging(is_truthy(settings.get("enable_debug_logging")));
    const Clock clock = system_clock();
    auto repository = std::make_shared<DashboardRepository>(database, settings, clock);
    PageContext context{settings, clock, app_icon_lookup()};

    MainWindowOptions window_options;
    window_options.setup_tray = [&settings](MainWindow& w) {
        // Owned by the window; lives as long as the program.
        auto* tray = new TrayController(
            &w, [&w] { w.refresh_dashboard(); }, settings);
        tray->setup_tray_icon();
        w.set_close_handler([tray](QCloseEvent* event) {
            tray->handle_window_close(event);
            return true;
        });
    };
    MainWindow window(std::move(repository), context, effective_refresh_seconds(options.refresh_seconds),
                      window_options);

    // Without a system tray a window kept hidden could never be reached, so it is shown.
    const bool to_tray = options.minimized || is_truthy(settings.get("start_minimized"));
    if (to_tray && QSystemTrayIcon::isSystemTrayAvailable()) {
        trace("Starting minimized in system tray...");
    } else {
        trace("Showing MainWindow...");
        window.show();
    }
    trace("Running app.exec()...");
    const int ret = QApplication::exec();
    trace("app.exec finished with: " + std::to_string(ret));
    return ret;
}

} // namespace

int main(int argc, char** argv, const std::optional<std::vector<std::string>>& args) {
    // Before any toolkit object exists: every size of the interface is scaled by 1.4.
    qputenv("QT_SCALE_FACTOR", "1.4");
    std::vector<std::string> arguments;
    if (args) {
        arguments = *args;
    } else {
        arguments = program_arguments(argc, argv);
    }
    try {
        return run(argc, argv, arguments);
    } catch (const std::exception& e) {
        std::cerr << "lumivane-dashboard: error: " << e.what() << std::endl;
        return 1;
    }
}

} // namespace lumivane::gui
