#pragma once

// The Insights page: today's figures from one load of the repository: the most used
// application, the peak hour, the longest session and the switches against yesterday; the
// five most used applications with their shares; activity by hour; a productivity summary;
// and the time by application category. Rows and category cards are reused from one
// reload to the next.

#include <QLabel>
#include <QWidget>

#include <memory>
#include <vector>

#include "gui/page_context.h"

class QVBoxLayout;

namespace lumivane {

class DashboardRepository;
class ReadStatusCard;

namespace insights {
class AppRow;
class Card;
class CategoryCard;
class CategoryGridLayout;
class HourlyChart;
class MetricBlock;
class StatCard;
} // namespace insights

class InsightsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int DISTRIBUTION_ROWS = 5;

    explicit InsightsPage(const PageContext& context, QWidget* parent = nullptr);
    ~InsightsPage() override;

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Loads today's figures and shows them.
    void refresh_data();

    // The parts of the page, for its tests.
    insights::StatCard* most_used_card() const { return m_stat_most_used; }
    insights::StatCard* peak_hour_card() const { return m_stat_peak_hour; }
    insights::StatCard* longest_session_card() const { return m_stat_longest_session; }
    insights::StatCard* switches_card() const { return m_stat_switches; }
    const std::vector<insights::AppRow*>& app_rows() const { return m_app_rows; }
    insights::HourlyChart* hourly_chart() const { return m_hourly_chart; }
    insights::MetricBlock* sessions_block() const { return m_block_sessions; }
    insights::MetricBlock* avg_length_block() const { return m_block_avg_len; }
    insights::MetricBlock* active_app_block() const { return m_block_active_app; }
    insights::MetricBlock* active_hours_block() const { return m_block_active_hours; }
    insights::MetricBlock* longest_focus_block() const { return m_block_longest_focus; }
    const std::vector<insights::CategoryCard*>& category_cards() const { return m_category_cards; }
    QWidget* category_grid_widget() const { return m_category_grid_widget; }
    QWidget* empty_state() const { return m_empty_state; }
    QWidget* status_card() const;
    QLabel* status_label() const;
    // Whether the figures (cards, chart, summary and categories) are shown.
    bool showing_figures() const;

private:
    void build();
    void set_ui_visible(bool visible);

    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;

    QWidget* m_container = nullptr;
    QWidget* m_stat_row = nullptr;
    insights::StatCard* m_stat_most_used = nullptr;
    insights::StatCard* m_stat_peak_hour = nullptr;
    insights::StatCard* m_stat_longest_session = nullptr;
    insights::StatCard* m_stat_switches = nullptr;
    QWidget* m_middle_row = nullptr;
    insights::Card* m_dist_card = nullptr;
    QVBoxLayout* m_app_rows_container = nullptr;
    std::vector<insights::AppRow*> m_app_rows;
    insights::Card* m_hourly_card = nullptr;
    insights::HourlyChart* m_hourly_chart = nullptr;
    insights::Card* m_summary_card = nullptr;
    insights::MetricBlock* m_block_sessions = nullptr;
    insights::MetricBlock* m_block_avg_len = nullptr;
    insights::MetricBlock* m_block_active_app = nullptr;
    insights::MetricBlock* m_block_active_hours = nullptr;
    insights::MetricBlock* m_block_longest_focus = nullptr;
    QLabel* m_category_section_title = nullptr;
    QWidget* m_category_grid_widget = nullptr;
    insights::CategoryGridLayout* m_category_grid = nullptr;
    std::vector<insights::CategoryCard*> m_category_cards;
    QWidget* m_empty_state = nullptr;
    ReadStatusCard* m_status_card = nullptr;
};

} // namespace lumivane
