#pragma once

// The Dashboard page's activity card: a stack of the hourly chart (page 0) and the
// seven-day chart (page 1), with three summary figures under them. The page chooses the
// chart and works out the figures.

#include <QStackedWidget>

#include <cstdint>

#include "gui/pages/dashboard_card.h"
#include "gui/pages/dashboard_weekly_chart.h"

namespace lumivane::dashboard {

class TimelineCard : public Card {
    Q_OBJECT
public:
    // `chart` is the hourly chart shown on page 0; the card takes it over.
    explicit TimelineCard(QWidget* chart, QWidget* parent = nullptr);

    // Both durations as compact texts, the count as a plain whole number.
    void update_metrics(std::int64_t screen_time_secs, std::int64_t sessions_count, std::int64_t focused_time_secs);

    QLabel* header() const { return m_header; }
    QStackedWidget* chart_stack() const { return m_chart_stack; }
    WeeklyChart* weekly_chart() const { return m_weekly_chart; }
    QLabel* screen_value() const { return m_stat_screen_val; }
    QLabel* sessions_value() const { return m_stat_sessions_val; }
    QLabel* focused_value() const { return m_stat_focused_val; }
    QLabel* screen_caption() const { return m_stat_screen_lbl; }
    QLabel* sessions_caption() const { return m_stat_sessions_lbl; }
    QLabel* focused_caption() const { return m_stat_focused_lbl; }

private:
    QLabel* m_header;
    QStackedWidget* m_chart_stack;
    WeeklyChart* m_weekly_chart;
    QLabel* m_stat_screen_val = nullptr;
    QLabel* m_stat_sessions_val = nullptr;
    QLabel* m_stat_focused_val = nullptr;
    QLabel* m_stat_screen_lbl = nullptr;
    QLabel* m_stat_sessions_lbl = nullptr;
    QLabel* m_stat_focused_lbl = nullptr;
};

} // namespace lumivane::dashboard
