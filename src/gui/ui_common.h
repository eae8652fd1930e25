#pragma once

// What the dashboard's pages share beyond their own widgets: the painted on/off switch,
// the value tweener for charts, row recycling for lists, the page cross-fade, and the
// helpers that keep labels and scroll areas to the dark theme.

#include <QCalendarWidget>
#include <QColor>
#include <QLabel>
#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

class QCalendarWidget;
class QGraphicsOpacityEffect;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace lumivane {

// Each of red, green, blue and alpha is the whole part of c1 + (c2 - c1) * factor, with the
// factor clamped to 0..1.
QColor blend_colors(const QColor& c1, const QColor& c2, double factor);

// Geometry of the switch for a widget of `size` with the thumb at `position` (0 off, 1 on).
QRectF toggle_track_rect(const QSizeF& size);
QRectF toggle_thumb_rect(const QSizeF& size, double position);
QColor toggle_track_fill(double position);
QColor toggle_track_outline(double position);

// A painted on/off switch whose thumb glides to its new side.
class AnimatedToggleSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 22;
    static constexpr int kAnimationMs = 140;

    explicit AnimatedToggleSwitch(bool checked = false, std::function<void(bool)> on_toggled = {},
                                  QWidget* parent = nullptr);

    bool is_checked() const { return m_checked; }
    void setChecked(bool checked) { set_checked(checked, true); }
    // Emits toggled at once when the state changes, before the thumb has moved.
    void set_checked(bool checked, bool animated = true);

    double thumb_position() const { return m_thumb_position; }
    QVariantAnimation* animation() const { return m_anim; }

signals:
    void toggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void on_anim_val(const QVariant& value);

    bool m_checked = false;
    double m_thumb_position = 0.0;
    QVariantAnimation* m_anim = nullptr;
};

// The values of a transition at eased progress p: old + (target - old) * p, element by element.
std::vector<double> interpolate_values(const std::vector<double>& old_values, const std::vector<double>& target,
                                       double progress);

// Tweens a list of chart values from the ones last shown to new ones and hands every
// intermediate list to a callback. The first data, and data that did not change, cause no
// transition.
class ChartValueAnimator : public QObject {
    Q_OBJECT
public:
    using UpdateCallback = std::function<void(const std::vector<double>&)>;

    explicit ChartValueAnimator(UpdateCallback update_callback, int duration_ms = 160, QObject* parent = nullptr);

    void animate_to(const std::vector<double>& new_values);

    // The values last handed to the callback.
    const std::vector<double>& values() const { return m_old_values; }
    // The one animation object, reused by every transition; none before the first.
    QVariantAnimation* animation() const { return m_anim; }
    bool is_running() const;

private:
    void on_value(const QVariant& value);
    void on_finished();

    UpdateCallback m_callback;
    int m_duration_ms;
    QVariantAnimation* m_anim = nullptr;
    std::vector<double> m_old_values;
    std::vector<double> m_start;
    std::vector<double> m_target;
};

// Updates the row widgets a page already has with new data, creates only the missing ones
// (filled before they join the layout) and hides the surplus, which keep their place and
// content for a later, longer list. No widget is removed, re-ordered or deleted.
template <typename Widget, typename Items, typename CreateFn, typename UpdateFn>
std::vector<Widget*>& recycle_widgets_in_place(QLayout* layout, std::vector<Widget*>& existing_widgets,
                                               const Items& new_data, CreateFn create_fn, UpdateFn update_fn) {
    const std::size_t n = existing_widgets.size();
    const std::size_t m = static_cast<std::size_t>(std::size(new_data));
    std::size_t i = 0;
    for (const auto& item : new_data) {
        if (i < n) {
            Widget* widget = existing_widgets[i];
            update_fn(widget, item, static_cast<int>(i));
            widget->show();
        } else {
            Widget* widget = create_fn();
            update_fn(widget, item, static_cast<int>(i));
            layout->addWidget(widget);
            existing_widgets.push_back(widget);
            widget->show();
        }
        ++i;
    }
    for (std::size_t k = m; k < n; ++k) {
        existing_widgets[k]->hide();
    }
    return existing_widgets;
}

// Fades in the page a stacked widget switches to.
class PageTransitionHelper : public QObject {
    Q_OBJECT
public:
    explicit PageTransitionHelper(QStackedWidget* stack, int duration_ms = 120, QObject* parent = nullptr);

    void switch_to(int index);
    int duration_ms() const { return m_duration_ms; }

private:
    void cleanup();

    QPointer<QStackedWidget> m_stack;
    int m_duration_ms;
    QPointer<QVariantAnimation> m_anim;
    QPointer<QGraphicsOpacityEffect> m_effect;
    QPointer<QWidget> m_target_widget;
};

// A label that shows its text as it is: window titles and file contents can look like
// markup, and rich text would render them (and load the images they name).
QLabel* make_plain_label(const QString& text = {}, QWidget* parent = nullptr);

// The frameless page scroll area: no horizontal bar, the content resized with the view,
// a thin vertical bar on the page background.
void style_page_scroll_area(QScrollArea* area);

// Fills `page` with its one page scroll area and returns the content widget inside it (named
// `content_name`, on the page background), in which the page lays out its contents.
QWidget* make_scrolling_page(QWidget* page, const QString& content_name);

// Every date picker's month calendar in the dark theme: the grid, its menus and buttons on
// CARD with TEXT_PRIMARY text and the selected day on ACCENT; days of the neighbouring months
// in TEXT_MUTED; the weekday header in TEXT_SECONDARY and weekends like the other days (those
// two come from text formats, which style sheets do not reach); the month arrows drawn in
// TEXT_SECONDARY instead of the toolkit's icons; the month menu's arrow beside the month's
// name, not over it; and room for six weeks.
void style_calendar(QCalendarWidget* calendar);

// A month calendar that draws the days outside its date range faint, so that days it will not
// take (after today, say) do not look like days to pick. The toolkit only gives those days the
// window's background, which in the dark theme is the card's own.
class BoundedCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
};

// Where a file dialog starts: `last`, the folder the user picked before, while it exists; else
// the user's Documents folder when it exists, else the home folder. A dialog given a folder
// that does not exist opens in the process's working folder instead.
QString file_dialog_folder(const QString& last = {});

} // namespace lumivane
