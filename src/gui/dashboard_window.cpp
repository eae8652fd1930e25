#include "gui/dashboard_window.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <string>

#include "database/dashboard.h"
#include "gui/pages/applications.h"
#include "gui/pages/dashboard.h"
#include "gui/pages/goals.h"
#include "gui/pages/insights.h"
#include "gui/pages/reports.h"
#include "gui/pages/settings.h"
#include "gui/pages/timeline.h"
#include "gui/palette.h"
#include "gui/sidebar.h"
#include "gui/toast.h"
#include "gui/ui_common.h"
#include "utils/logging.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

constexpr QSize kWindowSize(1280, 820);
constexpr int kTransitionMs = 120;
constexpr int kToastTimeoutMs = 3000;
constexpr int kToastTop = 18;
constexpr int kToastRight = 18;
constexpr int kToastBelowHeader = 10;

// Runs one reload and reports its error on standard error instead of letting it leave
// the event loop: the window and its timers go on.
template <typename Fn> void guarded(std::string_view what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log_error(std::string(what) + e.what());
    } catch (...) {
        log_error(std::string(what) + "unknown error");
    }
}

int timer_interval_ms(long long seconds) {
    return static_cast<int>(std::min<long long>(seconds * 1000, INT_MAX));
}

// The largest logical length that stays within a screen side of `logical` logical pixels at
// `ratio` pixels per logical pixel. Both conversions round to the nearest (qRound), so the
// side may be as short as the smallest pixel count that rounds to `logical`.
int fitting_length(int logical, double ratio) {
    if (logical <= 0 || !(ratio > 0) || !std::isfinite(ratio)) {
        return logical;
    }
    int pixels = std::max(0, static_cast<int>(std::floor((logical - 0.5) * ratio)) - 1);
    while (qRound(pixels / ratio) < logical) {
        ++pixels;
    }
    int length = logical;
    while (length > 0 && qRound(length * ratio) > pixels) {
        --length;
    }
    return length;
}

} // namespace

QSize clamp_to_available(const QSize& wanted, const QSize& available, double device_pixel_ratio) {
    if (!available.isValid() || available.isEmpty()) {
        return wanted;
    }
    const QSize room(fitting_length(available.width(), device_pixel_ratio),
                     fitting_length(available.height(), device_pixel_ratio));
    return wanted.boundedTo(room);
}

MainWindow::MainWindow(std::shared_ptr<DashboardRepository> repository, PageContext context, int refresh_seconds,
                       MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), m_repository(std::move(repository)), m_context(std::move(context)),
      m_refresh_seconds(std::max(refresh_seconds, kMinimumRefreshSeconds)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("main_window"));
    m_selected_date = today();

    setWindowTitle(QStringLiteral("Lumivane"));
    const std::filesystem::path logo = get_asset_path("lumivane_logo.png");
    std::error_code ec;
    if (std::filesystem::exists(logo, ec)) {
        setWindowIcon(QIcon(QString::fromStdString(logo.string())));
    }
    // With the fixed interface scale, the wanted size can exceed a laptop screen.
    QSize available;
    double ratio = 1.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        available = screen->availableGeometry().size();
        ratio = screen->devicePixelRatio();
    }
    resize(clamp_to_available(kWindowSize, available, ratio));
    setMinimumSize(clamp_to_available(kMinimumSize, available, ratio));

    build_layout();
    apply_base_style();
    start_timers();
    refresh_dashboard();
    if (m_options.setup_tray) {
        m_options.setup_tray(*this);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::build_layout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central_widget"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new detail::Sidebar([this](int index) { on_nav_click(index); }, central);
    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(QStringLiteral("page_stack"));
    row->addWidget(m_sidebar);
    row->addWidget(m_stack, 1);

    m_dashboard_page = new DashboardPage(m_context);
    m_dashboard_page->set_repository(m_repository);
    connect(m_dashboard_page, &DashboardPage::date_changed, this, &MainWindow::on_dashboard_date_changed);
    connect(m_dashboard_page, &DashboardPage::reset_date_requested, this, &MainWindow::on_dashboard_reset_date);
    connect(m_dashboard_page, &DashboardPage::custom_date_selected, this,
            &MainWindow::on_dashboard_custom_date_selected);
    connect(m_dashboard_page, &DashboardPage::view_all_requested, this,
            [this] { on_nav_click(kApplicationsPageIndex); });
    m_stack->addWidget(m_dashboard_page);

    m_timeline_page = new TimelinePage(m_context);
    m_timeline_page->set_repository(m_repository);
    m_stack->addWidget(m_timeline_page);

    m_apps_page = new ApplicationsPage(m_context);
    m_apps_page->set_repository(m_repository);
    m_stack->addWidget(m_apps_page);

    m_insights_page = new InsightsPage(m_context);
    m_insights_page->set_repository(m_repository);
    m_stack->addWidget(m_insights_page);

    m_stack->addWidget(new GoalsPage());

    m_reports_page = new ReportsPage(m_context);
    m_reports_page->set_repository(m_repository);
    m_stack->addWidget(m_reports_page);

    m_settings_page = new SettingsPage(m_context);
    m_settings_page->set_repository(m_repository);
    connect(m_settings_page, &SettingsPage::data_reset_requested, this, &MainWindow::on_data_reset);
    m_stack->addWidget(m_settings_page);

    setCentralWidget(central);

    // A child outside the layout, so it floats over the pages.
    m_refresh_toast = new detail::ToastPopup(central);
    position_refresh_toast();

    // Kept for the page stack; navigation switches pages directly, without a fade.
    m_transition = new PageTransitionHelper(m_stack, kTransitionMs, this);
    m_stack->setCurrentIndex(kDashboardPageIndex);
    m_sidebar->set_active(kDashboardPageIndex);
}

void MainWindow::apply_base_style() {
    setStyleSheet(QStringLiteral("QWidget { background-color: %1; color: %2;"
                                 " font-family: \"Inter\", \"Cantarell\", \"Segoe UI\", sans-serif; }")
                      .arg(QLatin1String(palette::BG), QLatin1String(palette::TEXT_PRIMARY)));
}

void MainWindow::start_timers() {
    m_refresh_timer = new QTimer(this);
    m_refresh_timer->setObjectName(QStringLiteral("refresh_timer"));
    m_refresh_timer->setInterval(m_options.refresh_interval_ms > 0 ? m_options.refresh_interval_ms
                                                                   : timer_interval_ms(m_refresh_seconds));
    connect(m_refresh_timer, &QTimer::timeout, this, &MainWindow::refresh_dashboard);
    m_refresh_timer->start();

    m_tick_timer = new QTimer(this);
    m_tick_timer->setObjectName(QStringLiteral("tick_timer"));
    m_tick_timer->setInterval(m_options.tick_interval_ms > 0 ? m_options.tick_interval_ms : 1000);
    connect(m_tick_timer, &QTimer::timeout, this, &MainWindow::on_tick);
    m_tick_timer->start();
}

int MainWindow::current_index() const {
    return m_stack->currentIndex();
}

Date MainWindow::today() const {
    return local_date_of(m_context.clock());
}

void MainWindow::probe(PageCall call, int index) const {
    if (m_options.page_call_probe) {
        m_options.page_call_probe(call, index);
    }
}

void MainWindow::on_nav_click(int index) {
    if (index < 0 || index >= m_stack->count() || index == m_stack->currentIndex()) {
        return;
    }
    guarded("page switch failed: ", [&] {
        probe(PageCall::ResetPagination, kTimelinePageIndex);
        m_timeline_page->reset_pagination();
    });
    m_sidebar->set_active(index);
    m_stack->setCurrentIndex(index);
    QTimer::singleShot(0, this, [this, index] { refresh_page_data(index); });
}

void MainWindow::reload_page(int index) {
    QElapsedTimer elapsed;
    elapsed.start();
    switch (index) {
    case kDashboardPageIndex:
        probe(PageCall::Reload, index);
        m_dashboard_page->refresh(m_repository->load_snapshot(m_selected_date));
        break;
    case kTimelinePageIndex:
        probe(PageCall::Reload, index);
        m_timeline_page->refresh_data();
        break;
    case kApplicationsPageIndex:
        probe(PageCall::Reload, index);
        m_apps_page->refresh_data();
        break;
    case kInsightsPageIndex:
        probe(PageCall::Reload, index);
        m_insights_page->refresh_data();
        break;
    case kReportsPageIndex:
        probe(PageCall::Reload, index);
        m_reports_page->refresh_data();
        break;
    case kSettingsPageIndex:
        probe(PageCall::Reload, index);
        m_settings_page->refresh_data();
        break;
    default: // Goals holds no data
        return;
    }
    if (debug_logging_enabled()) {
        log_debug("Reloaded page " + std::to_string(index) + " in " + std::to_string(elapsed.elapsed()) + " ms");
    }
}

void MainWindow::refresh_page_data(int index) {
    if (index != m_stack->currentIndex()) {
        return; // the user has moved on meanwhile
    }
    guarded("page reload failed: ", [&] { reload_page(index); });
}

void MainWindow::refresh_dashboard() {
    guarded("refresh exception if any: ", [&] { reload_page(m_stack->currentIndex()); });
}

void MainWindow::on_tick() {
    guarded("live application update failed: ", [&] {
        probe(PageCall::Tick, kDashboardPageIndex);
        m_dashboard_page->tick_active_session();
    });
}

void MainWindow::on_data_reset() {
    // A failing page ends the fan-out; the pages after it are reloaded when next shown.
    guarded("reload after data reset failed: ", [&] {
        for (int index : {kDashboardPageIndex, kTimelinePageIndex, kApplicationsPageIndex, kInsightsPageIndex,
                          kReportsPageIndex, kSettingsPageIndex}) {
            reload_page(index);
        }
    });
}

void MainWindow::on_dashboard_date_changed(int offset) {
    const Date earliest(1, 1, 1);
    const Date wanted = m_selected_date.plus_days(offset);
    m_selected_date = std::clamp(wanted, earliest, std::max(earliest, today()));
    refresh_dashboard();
}

void MainWindow::on_dashboard_reset_date() {
    m_selected_date = today();
    refresh_dashboard();
    show_refresh_toast();
}

void MainWindow::on_dashboard_custom_date_selected(const QDate& date) {
    if (!date.isValid() || date.year() < 1) {
        return;
    }
    m_selected_date = std::min(Date(date.year(), date.month(), date.day()), today());
    refresh_dashboard();
}

void MainWindow::position_refresh_toast() {
    if (m_refresh_toast == nullptr) {
        return;
    }
    m_refresh_toast->adjustSize();
    int right = width() - kToastRight;
    int y = kToastTop;
    // Below the Dashboard page's header row, whose switch and reset button it would cover at
    // the top right, and flush with the row's right end; never higher than its usual top.
    if (m_stack->currentWidget() == m_dashboard_page) {
        const QRect header = m_dashboard_page->header_geometry();
        if (header.isValid()) {
            const QPoint corner = m_dashboard_page->mapTo(centralWidget(), header.bottomRight());
            right = std::min(right, corner.x() + 1);
            y = std::max(y, corner.y() + 1 + kToastBelowHeader);
        }
    }
    m_refresh_toast->move(std::max(12, right - m_refresh_toast->width()), y);
}

void MainWindow::show_refresh_toast() {
    position_refresh_toast();
    m_refresh_toast->show_message(QStringLiteral("Dashboard refreshed"),
                                  QStringLiteral("Your dashboard has been updated."), kToastTimeoutMs);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    position_refresh_toast();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_close_handler && m_close_handler(event)) {
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace lumivane
