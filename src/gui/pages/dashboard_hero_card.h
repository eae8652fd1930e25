#pragma once

// The day card of the Dashboard page: the shown day's screen time, the day's name, a pill
// with the top application or a comparison with the day before, and a painted clock emblem.

#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>

#include "gui/pages/dashboard_card.h"
#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane {
class ElidedLabel;
struct DashboardSnapshot;
} // namespace lumivane

namespace lumivane::dashboard {

// The header ("TODAY", "YESTERDAY", the weekday or the date, upper case) and the subtitle
// ("Today's Screen Time", …) for a day `today - shown` days back.
struct HeroDayTexts {
    QString section;
    QString subtitle;
};
HeroDayTexts hero_day_texts(const Date& shown, const Date& today);

enum class PillKind { Initial, TopApp, Less, More, FirstDay };
struct ComparisonPill {
    PillKind kind;
    QString text;
};
// The top application when the snapshot has one, else the change against the day before,
// else "First day of tracking".
ComparisonPill comparison_pill(std::int64_t today_secs, std::int64_t yesterday_secs, const DashboardSnapshot* snapshot);
QString pill_style(PillKind kind);

// Centre of the clock emblem in a card of `size`.
QPointF hero_emblem_centre(const QSize& size);

class HeroCard : public Card {
    Q_OBJECT
public:
    explicit HeroCard(Clock clock, QWidget* parent = nullptr);

    // The shown day is the snapshot's day, or today without a snapshot.
    void update_data(std::int64_t today_secs, std::int64_t yesterday_secs, const DashboardSnapshot* snapshot);

    QLabel* section_label() const { return m_section_label; }
    QLabel* time_label() const { return m_time_label; }
    QLabel* subtitle_label() const { return m_subtitle_label; }
    ElidedLabel* comparison_label() const { return m_comparison_label; }
    PillKind pill_kind() const { return m_pill_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The day's total keeps its 52 px while it ends short of the emblem's outer glow, and
    // steps down in a card too narrow for that.
    void fit_time_label();

    Clock m_clock;
    int m_time_px = 0;
    QLabel* m_section_label;
    QLabel* m_time_label;
    QLabel* m_subtitle_label;
    ElidedLabel* m_comparison_label;
    PillKind m_pill_kind = PillKind::Initial;
};

} // namespace lumivane::dashboard
