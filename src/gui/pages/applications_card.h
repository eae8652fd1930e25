#pragma once

// The Applications page's widgets: the range pills and the application card with its
// comparison bar and the detail row that a press opens and closes.

#include <QFrame>
#include <QLabel>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "gui/page_context.h"
#include "models/dashboard.h"
#include "utils/time.h"

namespace lumivane {
class ElidedLabel;
}

namespace lumivane::applications {

// The filled part of the comparison bar whose track is `track`: from its left end,
// `ratio` (clamped to 0..1) of its width; none when that is not above 0.
std::optional<QRectF> bar_fill_rect(const QRectF& track, double ratio);

// A range pill: "Today", "Last 7 Days", "Last 30 Days". A press of any button calls back
// with the pill's days.
class RangePill : public QWidget {
    Q_OBJECT
public:
    RangePill(const QString& label, int days, std::function<void(int)> callback, QWidget* parent = nullptr);

    void set_active(bool active);
    bool is_active() const { return m_active; }
    bool is_hovered() const { return m_hovered; }
    int days() const { return m_days; }
    QLabel* label() const { return m_label; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void restyle();

    int m_days;
    std::function<void(int)> m_callback;
    bool m_active = false;
    bool m_hovered = false;
    QLabel* m_label;
};

// One application: icon, name, session count and last active time, total time, and a thin
// bar against the first card's time. The detail row's state belongs to the card, so it
// stays open when a reload gives the card another application.
class AppCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int ICON_SIZE = 32;

    explicit AppCard(IconLookup icons, QWidget* parent = nullptr);

    // `now` decides how the last active time reads (today, yesterday or a date).
    void set_data(const AppDetailedStats& stat, double ratio, const DateTime& now);

    bool is_expanded() const { return m_expanded; }
    double bar_ratio() const { return m_bar_ratio; }
    const QString& current_app() const { return m_current_app_name; }
    QLabel* icon_label() const { return m_icon_label; }
    ElidedLabel* name_label() const { return m_name; }
    ElidedLabel* meta_label() const { return m_meta; }
    QLabel* duration_label() const { return m_duration; }
    QWidget* bar_widget() const { return m_bar_widget; }
    QWidget* detail_widget() const { return m_detail_widget; }
    QLabel* sessions_value() const { return m_stat_sessions; }
    QLabel* average_value() const { return m_stat_avg; }
    QLabel* last_active_value() const { return m_stat_last; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* make_stat(QLayout* row, const QString& caption);
    void show_pixmap(const QPixmap& pixmap);
    void show_placeholder();
    void set_placeholder_look(bool placeholder);

    IconLookup m_icons;
    bool m_expanded = false;
    double m_bar_ratio = 0.0;
    QString m_current_app_name;
    QLabel* m_icon_label = nullptr;
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_meta = nullptr;
    QLabel* m_duration = nullptr;
    QWidget* m_bar_widget = nullptr;
    QWidget* m_detail_widget = nullptr;
    QLabel* m_stat_sessions = nullptr;
    QLabel* m_stat_avg = nullptr;
    QLabel* m_stat_last = nullptr;
};

} // namespace lumivane::applications
