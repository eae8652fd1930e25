#pragma once

// The Dashboard page: one local day's screen time with a comparison pill, the live
// application, an activity card that switches between the day's hourly chart and the seven
// days ending on the day, and the day's top applications, under a header that moves
// between days. The page keeps no date of its own: the main window loads the snapshot of
// its selected day and the page asks it for another day through signals.

#include <QDate>
#include <QHBoxLayout>
#include <QRect>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

#include "gui/page_context.h"
#include "gui/pages/dashboard_card.h"
#include "models/dashboard.h"
#include "utils/time.h"

namespace lumivane {

class DailyUsageChart;
class DashboardRepository;
class ReadStatusCard;

namespace dashboard {
class ActiveCard;
class HeroCard;
class SegmentedToggle;
class TimelineCard;
class TopAppsCard;
} // namespace dashboard

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(const PageContext& context, QWidget* parent = nullptr);
    ~DashboardPage() override;

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Shows one day's snapshot, loaded by the main window for its selected day.
    void refresh(const DashboardSnapshot& snapshot);
    // Reloads the live active application.
    void tick_active_session();

    // The parts of the page, for the main window's tests and the page's own.
    QPushButton* date_button() const { return m_date_btn; }
    QPushButton* prev_button() const { return m_prev_btn; }
    QPushButton* next_button() const { return m_next_btn; }
    QPushButton* reset_button() const { return m_reset_btn; }
    dashboard::SegmentedToggle* view_toggle() const { return m_view_combo; }
    dashboard::HeroCard* hero_card() const { return m_hero_card; }
    dashboard::ActiveCard* active_card() const { return m_active_card; }
    DailyUsageChart* daily_chart() const { return m_daily_chart; }
    dashboard::TimelineCard* timeline_card() const { return m_timeline_card; }
    dashboard::TopAppsCard* top_apps_card() const { return m_top_apps_card; }
    // The header row (date, day buttons, Day/Week switch, reset) in the page's coordinates.
    QRect header_geometry() const;
    // Shown in place of the cards while the database cannot be read.
    QLabel* status_label() const;
    bool showing_status() const;
    const std::optional<DashboardSnapshot>& last_snapshot() const { return m_last_snapshot; }

signals:
    // Move the shown day by this many days (-1 or +1).
    void date_changed(int offset);
    void reset_date_requested();
    void custom_date_selected(const QDate& date);
    void view_all_requested();

private:
    void build();
    void set_next_enabled(bool enabled);
    void update_metrics_view();
    void on_view_changed(const QString& mode);
    void on_date_btn_clicked();

    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
    std::optional<DashboardSnapshot> m_last_snapshot;

    QWidget* m_content = nullptr;
    QHBoxLayout* m_header = nullptr;
    QPushButton* m_date_btn = nullptr;
    QPushButton* m_prev_btn = nullptr;
    QPushButton* m_next_btn = nullptr;
    dashboard::SegmentedToggle* m_view_combo = nullptr;
    QPushButton* m_reset_btn = nullptr;
    dashboard::HeroCard* m_hero_card = nullptr;
    dashboard::ActiveCard* m_active_card = nullptr;
    DailyUsageChart* m_daily_chart = nullptr;
    dashboard::TimelineCard* m_timeline_card = nullptr;
    dashboard::TopAppsCard* m_top_apps_card = nullptr;
    QWidget* m_cards = nullptr; // the card row and the activity row
    ReadStatusCard* m_status_card = nullptr;
};

} // namespace lumivane
