/*
 * Lays out the activity card: a heading, a stack of two charts and a row of three figures. The
 * card makes the weekly chart itself and receives the other from its creator. It does not know
 * which period is shown: DashboardPage sets the heading, the stack's index and the figures
 * together when the view changes.
 */
#include "gui/pages/dashboard_activity_card.h"

#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/palette.h"
#include "gui/style.h"
#include "utils/formatting.h"

namespace lumivane::dashboard {
namespace {

// One stat column: the glyph and the value in a row, the caption under them.
QVBoxLayout* stat_column(QWidget* parent, const QString& glyph, const QString& caption, QLabel*& value_out,
                         QLabel*& caption_out) {
    // The layout is returned without a parent and belongs to whichever layout the caller adds it
    // to. The labels are children of `parent` and are handed back through the two references, so
    // that the value can be changed later; it reads as a dash until then.
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->addWidget(style::label(glyph, palette::ACCENT, 14, 400, parent));
    value_out = style::label(QStringLiteral("\u2014"), palette::TEXT_PRIMARY, 15, 700, parent);
    row->addWidget(value_out);
    row->addStretch(1);
    column->addLayout(row);
    caption_out = style::label(caption, palette::TEXT_MUTED, 9, 600, parent);
    style::set_caption_spacing(caption_out, 0.0, 9);
    // Works on a copy of the label's current font, which keeps the spacing set just above.
    // Capitals are a matter of the font here, so text() still returns the caption in mixed case.
    QFont font = caption_out->font();
    font.setCapitalization(QFont::AllUppercase);
    caption_out->setFont(font);
    column->addWidget(caption_out);
    return column;
}

} // namespace

TimelineCard::TimelineCard(QWidget* chart, QWidget* parent) : Card(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    m_header = style::label(QStringLiteral("ACTIVITY TIMELINE"), palette::TEXT_MUTED, 10, 700, this);
    style::set_caption_spacing(m_header, 0.12, 10);
    column->addWidget(m_header);
    column->addWidget(style::label(QStringLiteral("A clear view of screen pressure and focus rhythms"),
                                   palette::TEXT_SECONDARY, 11, 500, this));

    m_chart_stack = new QStackedWidget(this);
    m_chart_stack->setStyleSheet(QStringLiteral("background: transparent;"));
    m_weekly_chart = new WeeklyChart();
    chart->setMinimumHeight(190);
    m_weekly_chart->setMinimumHeight(190);
    // Adding a widget makes the stack its parent, so both charts are deleted with the card. The
    // order is fixed, since DashboardPage selects them by index.
    m_chart_stack->addWidget(chart);
    m_chart_stack->addWidget(m_weekly_chart);
    m_chart_stack->setCurrentIndex(0);
    column->addWidget(m_chart_stack, 1);

    auto* stats_row = new QHBoxLayout();
    stats_row->setSpacing(28);
    stats_row->addLayout(stat_column(this, QStringLiteral("\u25F7"), QStringLiteral("Total Screen Time"),
                                     m_stat_screen_val, m_stat_screen_lbl));
    stats_row->addLayout(stat_column(this, QStringLiteral("#"), QStringLiteral("Total Sessions"), m_stat_sessions_val,
                                     m_stat_sessions_lbl));
    stats_row->addLayout(stat_column(this, QStringLiteral("\u25CE"), QStringLiteral("Focused Time"), m_stat_focused_val,
                                     m_stat_focused_lbl));
    stats_row->addStretch(1);
    column->addLayout(stats_row);
}

// Formats the figures as given, without checking them against each other. The page passes the
// leading application's time as the last one.
void TimelineCard::update_metrics(std::int64_t screen_time_secs, std::int64_t sessions_count,
                                  std::int64_t focused_time_secs) {
    m_stat_screen_val->setText(QString::fromStdString(format_duration_compact(static_cast<double>(screen_time_secs))));
    m_stat_sessions_val->setText(QString::number(sessions_count));
    m_stat_focused_val->setText(
        QString::fromStdString(format_duration_compact(static_cast<double>(focused_time_secs))));
}

} // namespace lumivane::dashboard
