#pragma once

// The pieces of the Timeline page's feed: the header that opens one local hour, and the
// entry row, a painted rail with a dot beside the card of one session (a stored one or a
// group of joined ones) with its icon, name, title, duration and time range.

#include <QFrame>
#include <QLabel>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "gui/page_context.h"
#include "models/dashboard.h"

namespace lumivane {
class ElidedLabel;
}

namespace lumivane::timeline {

// The icon size the cards ask for.
inline constexpr int kIconSize = 28;

// Where the rail of a row `height` high is painted, in the row's coordinates: the line
// above the dot, the line below it (none on the last row of the feed), the glow's box and
// centre and the dot's box.
struct RailGeometry {
    QLineF upper;
    std::optional<QLineF> lower;
    QRectF glow;
    QPointF centre;
    QRectF dot;
};
RailGeometry rail_geometry(int height, bool is_last);

class HourHeader : public QWidget {
    Q_OBJECT
public:
    explicit HourHeader(const QString& hour_text, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

class TimelineEntryCard : public QFrame {
    Q_OBJECT
public:
    explicit TimelineEntryCard(IconLookup icons, QWidget* parent = nullptr);

    void set_data(const TimelineSession& session);
    // Rewrites the duration and the time range only.
    void update_session_time(std::int64_t duration_seconds, const DateTime& start_time, const DateTime& end_time);

    QLabel* icon_label() const { return m_icon_label; }
    QLabel* name_label() const;
    QLabel* subtitle_label() const { return m_subtitle; }
    QLabel* duration_label() const { return m_duration; }
    QLabel* time_range_label() const { return m_time_range; }
    const QString& current_app() const { return m_current_app_name; }

private:
    void show_pixmap(const QPixmap& pixmap);
    void show_dot();

    IconLookup m_icons;
    QLabel* m_icon_label;
    ElidedLabel* m_name;
    QLabel* m_subtitle;
    QLabel* m_duration;
    QLabel* m_time_range;
    QString m_current_app_name;
};

class TimelineEntryRow : public QWidget {
    Q_OBJECT
public:
    TimelineEntryRow(const TimelineSession& session, bool is_last, IconLookup icons,
                     QWidget* parent = nullptr);

    // Shows another session: the feed reuses rows that leave it for those that join it.
    void set_session(const TimelineSession& session, bool is_last);
    void update_session_time(std::int64_t duration_seconds, const DateTime& start_time, const DateTime& end_time);
    // Only the last row of the feed has no rail below its dot.
    void set_last(bool is_last);
    bool is_last() const { return m_is_last; }
    TimelineEntryCard* card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_is_last;
    QWidget* m_connector;
    TimelineEntryCard* m_card;
};

// A 1 × 2 strip of accent, stronger in its middle. Kept for layouts that join cards with
// a drawn connector; the feed itself paints its rail in the rows.
class TimelineConnector : public QWidget {
    Q_OBJECT
public:
    explicit TimelineConnector(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumivane::timeline
