#pragma once

#include <QDate>
#include <QMainWindow>
#include <QSize>

#include <functional>
#include <memory>

#include "gui/page_context.h"
#include "utils/local_time.h"
#include "utils/time.h"

class QCloseEvent;
class QStackedWidget;
class QTimer;

namespace lumivane {

class ApplicationsPage;
class DashboardPage;
class DashboardRepository;
class InsightsPage;
class PageTransitionHelper;
class ReportsPage;
class SettingsPage;
class TimelinePage;
namespace detail {
class Sidebar;
class ToastPopup;
} // namespace detail

// Page-stack indexes, in sidebar order.
enum PageIndex : int {
    kDashboardPageIndex = 0,
    kTimelinePageIndex = 1,
    kApplicationsPageIndex = 2,
    kInsightsPageIndex = 3,
    kGoalsPageIndex = 4,
    kReportsPageIndex = 5,
    kSettingsPageIndex = 6,
    kPageCount = 7,
};

// The calls the window makes on its pages.
enum class PageCall { Reload, Tick, ResetPagination };

class MainWindow;

struct MainWindowOptions {
    // Timer periods in milliseconds; 0 takes the refresh period and one second.
    int refresh_interval_ms = 0;
    int tick_interval_ms = 0;
    // Called just before each call on a page, with the page's index; an error it raises
    // counts as an error of that call. Lets tests count and fail reloads.
    std::function<void(PageCall call, int page_index)> page_call_probe;
    // Run as the last step of construction: sets up the tray icon and its menu.
    std::function<void(MainWindow& window)> setup_tray;
};

// Window size and minimum size for a screen with `available` room, in logical pixels at the
// screen's `device_pixel_ratio`. The toolkit rounds the screen's pixels down to logical ones
// and a window's logical size back up to pixels, each to the nearest, so a logical size that
// merely equals the available one can come out a pixel larger than the screen: the result is
// the largest size whose pixels fit every screen that gives this available size.
QSize clamp_to_available(const QSize& wanted, const QSize& available, double device_pixel_ratio = 1.0);

// The dashboard's one top-level window: sidebar, page stack, refresh and one-second timers,
// the day the Dashboard page shows, and the refresh toast.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumRefreshSeconds = 2;
    // The smallest the window may be made, on a screen with room for it.
    static constexpr QSize kMinimumSize{1024, 680};

    // The repository and the context are handed to every page that shows data; the
    // context's clock also gives the local "today".
    MainWindow(std::shared_ptr<DashboardRepository> repository, PageContext context, int refresh_seconds,
               MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Navigation, from the sidebar and the Dashboard page's "view all".
    void on_nav_click(int index);
    // Reloads the page being shown; errors are logged and end only this reload.
    void refresh_dashboard();

    // Takes over the close: return true when the event was handled (the tray hides the
    // window instead of closing it).
    void set_close_handler(std::function<bool(QCloseEvent*)> handler) { m_close_handler = std::move(handler); }

    int current_index() const;
    Date selected_date() const { return m_selected_date; }
    int refresh_seconds() const { return m_refresh_seconds; }
    const std::shared_ptr<DashboardRepository>& repository() const { return m_repository; }
    const PageContext& context() const { return m_context; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout();
    void apply_base_style();
    void start_timers();

    void refresh_page_data(int index);
    void reload_page(int index);
    void on_tick();
    void on_data_reset();
    void on_dashboard_date_changed(int offset);
    void on_dashboard_reset_date();
    void on_dashboard_custom_date_selected(const QDate& date);
    void position_refresh_toast();
    void show_refresh_toast();

    void probe(PageCall call, int index) const;
    Date today() const;

    std::shared_ptr<DashboardRepository> m_repository;
    PageContext m_context;
    int m_refresh_seconds;
    MainWindowOptions m_options;
    Date m_selected_date;

    detail::Sidebar* m_sidebar = nullptr;
    QStackedWidget* m_stack = nullptr;
    DashboardPage* m_dashboard_page = nullptr;
    TimelinePage* m_timeline_page = nullptr;
    ApplicationsPage* m_apps_page = nullptr;
    InsightsPage* m_insights_page = nullptr;
    ReportsPage* m_reports_page = nullptr;
    SettingsPage* m_settings_page = nullptr;
    detail::ToastPopup* m_refresh_toast = nullptr;
    PageTransitionHelper* m_transition = nullptr;
    QTimer* m_refresh_timer = nullptr;
    QTimer* m_tick_timer = nullptr;
    std::function<bool(QCloseEvent*)> m_close_handler;
};

} // namespace lumivane
