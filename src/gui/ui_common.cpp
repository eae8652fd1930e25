/*
 * Draws and animates the shared parts of the dashboard: the toggle switch, chart value
 * transitions, the page fade, and the styling of labels, scroll areas and calendars. The switch
 * and the chart animator both keep the value now shown, update it while their animation runs, and
 * start the next movement from it, so an interruption causes no jump. The page helper instead puts
 * a temporary opacity effect on the new page and removes it when the fade ends or another switch
 * begins. The remaining functions set up the widgets they are given or create, and keep no state
 * of their own.
 */
#include "gui/ui_common.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QEasingCurve>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QToolButton>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "gui/palette.h"

namespace lumivane {
namespace {

// Half the pen width of 1.2: a stroke is centred on its path, so with a smaller inset its outer
// half would be cut off at the widget's edge.
constexpr double kTrackInset = 0.6;
constexpr double kTrackPen = 1.2;
constexpr double kThumbInset = 2.5;
const QColor kTrackOff(palette::CARD_BORDER);
const QColor kOutlineOff(palette::TOGGLE_OUTLINE_OFF);

int blend_channel(int a, int b, double factor) {
    // Floors in both directions: from 10 to 20 at 0.55 gives 15.5 and so 15, from 20 to 10 gives
    // 14.5 and so 14.
    return static_cast<int>(std::floor(a + (b - a) * factor));
}

} // namespace

QColor blend_colors(const QColor& c1, const QColor& c2, double factor) {
    // Without the clamp a factor beyond 0..1 could push a channel outside 0..255, which makes the
    // QColor invalid.
    const double f = std::clamp(factor, 0.0, 1.0);
    return QColor(blend_channel(c1.red(), c2.red(), f), blend_channel(c1.green(), c2.green(), f),
                  blend_channel(c1.blue(), c2.blue(), f), blend_channel(c1.alpha(), c2.alpha(), f));
}

QRectF toggle_track_rect(const QSizeF& size) {
    // For the 40 by 22 switch this is a rectangle at (0.6, 0.6), 38.8 wide and 20.8 high.
    return QRectF(0, 0, size.width(), size.height()).adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
}

QRectF toggle_thumb_rect(const QSizeF& size, double position) {
    // The thumb's centre moves between two ends that leave the same gap at either side. At 40 by
    // 22 the radius is 8.5 and the centre runs from x = 11 to x = 29; position 0.5 puts it at 20,
    // so the rectangle starts at 11.5 and is 17 wide.
    const double r = (size.height() - 2 * kThumbInset) / 2;
    const double off_x = kThumbInset + r;
    const double on_x = size.width() - kThumbInset - r;
    const double x = off_x + (on_x - off_x) * position;
    return QRectF(x - r, kThumbInset, 2 * r, 2 * r);
}

QColor toggle_track_fill(double position) {
    return blend_colors(kTrackOff, QColor(palette::ACCENT), position);
}

QColor toggle_track_outline(double position) {
    // Fill and outline start from different colours but both arrive at ACCENT, so a switch that is
    // fully on shows no separate border.
    return blend_colors(kOutlineOff, QColor(palette::ACCENT), position);
}

// ---------------------------------------------------------------------------

AnimatedToggleSwitch::AnimatedToggleSwitch(bool checked, std::function<void(bool)> on_toggled, QWidget* parent)
    : QWidget(parent), m_checked(checked), m_thumb_position(checked ? 1.0 : 0.0), m_anim(new QVariantAnimation(this)) {
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    m_anim->setDuration(kAnimationMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, &AnimatedToggleSwitch::on_anim_val);
    // An empty function is not connected, since calling it would throw. The initial state was set
    // in the initializer list, so creating a switch that is on does not call the function.
    if (on_toggled) {
        connect(this, &AnimatedToggleSwitch::toggled, this, std::move(on_toggled));
    }
}

void AnimatedToggleSwitch::set_checked(bool checked, bool animated) {
    // Setting the state it already has emits nothing, so a slot that writes the value back does
    // not start a loop.
    if (checked == m_checked) {
        return;
    }
    m_checked = checked;
    // Stopping leaves m_thumb_position where the last step put it, and the new movement starts
    // there. A switch pressed again at 0.4 glides from 0.4 back to 0, over the full duration.
    m_anim->stop();
    const double end = checked ? 1.0 : 0.0;
    if (animated) {
        m_anim->setStartValue(m_thumb_position);
        m_anim->setEndValue(end);
        m_anim->start();
    } else {
        m_thumb_position = end;
        update();
    }
    // Emitted last, when m_checked holds the new state and the movement is set up, so a slot can
    // read the switch or set it again.
    emit toggled(checked);
}

void AnimatedToggleSwitch::on_anim_val(const QVariant& value) {
    if (m_anim->state() != QAbstractAnimation::Running) {
        // Setting the start or end of a stopped animation reports values too; only a
        // running movement places the thumb.
        return;
    }
    m_thumb_position = value.toDouble();
    update();
}

void AnimatedToggleSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Toggles on the press, not on the release. Other buttons go to the base class, which
        // leaves the event for the parent widget.
        set_checked(!m_checked, true);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AnimatedToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = size();
    const QRectF track = toggle_track_rect(s);
    QPen pen(toggle_track_outline(m_thumb_position));
    pen.setWidthF(kTrackPen);
    painter.setPen(pen);
    painter.setBrush(toggle_track_fill(m_thumb_position));
    // The radius of 11 is more than half the track's height of 20.8, so both ends become full half
    // circles.
    painter.drawRoundedRect(track, s.height() / 2, s.height() / 2);
    // The thumb is drawn over the track and without a pen, which would add an outline and make it
    // larger than its rectangle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(palette::WHITE));
    painter.drawEllipse(toggle_thumb_rect(s, m_thumb_position));
}

// ---------------------------------------------------------------------------

std::vector<double> interpolate_values(const std::vector<double>& old_values, const std::vector<double>& target,
                                       double progress) {
    // The result has the longer length and the absent entries count as zero, so new bars grow from
    // nothing and dropped ones shrink to it: {10} towards {20, 40} at 0.5 gives {15, 20}.
    std::vector<double> out(std::max(old_values.size(), target.size()), 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double a = i < old_values.size() ? old_values[i] : 0.0;
        const double b = i < target.size() ? target[i] : 0.0;
        out[i] = a + (b - a) * progress;
    }
    return out;
}

ChartValueAnimator::ChartValueAnimator(UpdateCallback update_callback, int duration_ms, QObject* parent)
    : QObject(parent), m_callback(std::move(update_callback)), m_duration_ms(duration_ms) {}

bool ChartValueAnimator::is_running() const {
    // The animation object is created by the first real transition, so the null test covers the
    // time before that.
    return m_anim != nullptr && m_anim->state() == QAbstractAnimation::Running;
}

void ChartValueAnimator::animate_to(const std::vector<double>& new_values) {
    if (m_old_values.empty()) {
        // First data appear at once; an empty list keeps the next call a first call.
        m_old_values = new_values;
        if (m_callback) {
            m_callback(new_values);
        }
        return;
    }
    // Both lists are padded with zeros to one length. Going from {5, 3, 2} to {5, 3} makes the
    // target {5, 3, 0}; that padded list is kept afterwards, so values() can be longer than the
    // data last passed in. Passing {5, 3} again then compares equal and does nothing.
    const std::size_t length = std::max(m_old_values.size(), new_values.size());
    std::vector<double> start = m_old_values;
    std::vector<double> target = new_values;
    start.resize(length, 0.0);
    target.resize(length, 0.0);
    if (start == target) {
        return;
    }
    if (m_anim == nullptr) {
        // The animation carries just the progress from 0 to 1, not the values, which lets one
        // object serve lists of any length. The signals are connected here once; doing so for
        // every transition would multiply the callbacks.
        m_anim = new QVariantAnimation(this);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        connect(m_anim, &QVariantAnimation::valueChanged, this, &ChartValueAnimator::on_value);
        connect(m_anim, &QVariantAnimation::finished, this, &ChartValueAnimator::on_finished);
    }
    // Stopping does not emit finished, so the replaced transition's end never runs.
    m_anim->stop();
    // Replaced while the animation is stopped and before it starts, as on_value() reads both lists
    // for each step it takes.
    m_start = std::move(start);
    m_target = std::move(target);
    m_anim->setDuration(m_duration_ms);
    m_anim->start();
}

void ChartValueAnimator::on_value(const QVariant& value) {
    if (m_anim == nullptr || m_anim->state() != QAbstractAnimation::Running) {
        // setStartValue and friends report values while stopped; only a running transition counts.
        return;
    }
    // The list shown is stored at every step, so a transition that replaces this one begins from
    // what is on screen and not from the old target.
    m_old_values = interpolate_values(m_start, m_target, value.toDouble());
    if (m_callback) {
        m_callback(m_old_values);
    }
}

void ChartValueAnimator::on_finished() {
    // Ends on the target itself, because old + (target - old) * 1 can miss it by a rounding error.
    // The callback gets this exact list as the last one.
    m_old_values = m_target;
    if (m_callback) {
        m_callback(m_target);
    }
}

// ---------------------------------------------------------------------------

PageTransitionHelper::PageTransitionHelper(QStackedWidget* stack, int duration_ms, QObject* parent)
    : QObject(parent != nullptr ? parent : stack), m_stack(stack), m_duration_ms(duration_ms) {}

void PageTransitionHelper::switch_to(int index) {
    // m_stack is a QPointer and turns null when the stack is destroyed. The page already shown is
    // left alone, so choosing it again does not make it flicker.
    if (m_stack == nullptr || index < 0 || index >= m_stack->count() || index == m_stack->currentIndex()) {
        return;
    }
    // Has to come before m_target_widget changes: otherwise the page of an interrupted fade would
    // keep its effect and stay half transparent.
    cleanup();
    m_target_widget = m_stack->widget(index);
    m_stack->setCurrentIndex(index);
    // Slots of the stack's currentChanged signal run inside setCurrentIndex(); should one of them
    // delete the page, the QPointer is null here.
    if (m_target_widget == nullptr) {
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(m_target_widget);
    // Fully transparent before control returns to the event loop, so the page is not painted once
    // at full strength ahead of its fade.
    effect->setOpacity(0.0);
    m_target_widget->setGraphicsEffect(effect);
    m_effect = effect;
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(m_duration_ms);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The page owns the effect, and deleting the page or giving it another effect destroys
        // this one while the animation may still run.
        if (m_effect != nullptr) {
            m_effect->setOpacity(v.toDouble());
        }
    });
    // The same cleanup ends a finished fade and an interrupted one. Removing the effect also lets
    // the page paint directly again, without the detour through an off-screen image.
    connect(anim, &QVariantAnimation::finished, this, &PageTransitionHelper::cleanup);
    m_anim = anim;
    anim->start();
}

void PageTransitionHelper::cleanup() {
    if (m_anim != nullptr) {
        QVariantAnimation* anim = m_anim;
        // Cleared before the animation is touched, so a nested call finds nothing left to stop.
        // The animation is disconnected first and deleted later, as this function may be running
        // inside its own finished signal.
        m_anim = nullptr;
        anim->disconnect(this);
        anim->stop();
        anim->deleteLater();
    }
    // Removes the effect only while it is still the one installed here; an effect that other code
    // has since put on the page stays.
    if (m_target_widget != nullptr && m_effect != nullptr && m_target_widget->graphicsEffect() == m_effect) {
        m_target_widget->setGraphicsEffect(nullptr); // deletes the effect
    }
    m_effect = nullptr;
    m_target_widget = nullptr;
}

// ---------------------------------------------------------------------------

QLabel* make_plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set ahead of the text, so the text is not first examined for markup under the
    // default automatic detection.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void style_page_scroll_area(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the view. With the horizontal bar switched off, anything
    // whose minimum width is larger is cut off at the side and cannot be scrolled to.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }"
                                       "QScrollArea > QWidget > QWidget { background: %1; }"
                                       "QScrollBar:vertical { background: %1; width: 5px; margin: 0; }"
                                       "QScrollBar::handle:vertical { background: %2; border-radius: 2px;"
                                       " min-height: 30px; }"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                                       " { height: 0; border: none; background: none; }"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                       " { background: none; }")
                            .arg(QLatin1String(palette::BG), QLatin1String(palette::CARD_BORDER)));
}

QWidget* make_scrolling_page(QWidget* page, const QString& content_name) {
    // The page must not have a layout yet, because a widget accepts just one and Qt would refuse
    // this second one.
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    style_page_scroll_area(scroll);
    page_layout->addWidget(scroll);
    // Created without a parent, since setWidget() below hands it to the scroll area. It is
    // returned without a layout, which the caller adds.
    auto* content = new QWidget();
    content->setObjectName(content_name);
    content->setStyleSheet(
        QStringLiteral("QWidget#%1 { background: %2; }").arg(content_name, QLatin1String(palette::BG)));
    scroll->setWidget(content);
    return content;
}

namespace {

constexpr QSize kCalendarMinimum(340, 250);
constexpr int kArrowSize = 16;

// A chevron pointing left or right, drawn sharp at the screen's pixel ratio.
QIcon month_arrow(bool left, const QColor& color) {
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it has 32
    // by 32 pixels while the coordinates below still run from 0 to 16.
    QPixmap pixmap(QSize(kArrowSize, kArrowSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The two arrows are mirror images about x = 8: 5.5 becomes 10.5 and 10 becomes 6. The line
    // runs from the tail at the top to the tip at mid-height and back to the tail at the bottom.
    const double tip = left ? 5.5 : 10.5;
    const double tail = left ? 10.0 : 6.0;
    const QPointF points[] = {{tail, 3.5}, {tip, 8.0}, {tail, 12.5}};
    p.drawPolyline(points, 3);
    return QIcon(pixmap);
}

} // namespace

void style_calendar(QCalendarWidget* calendar) {
    const QLatin1String card(palette::CARD);
    const QLatin1String text(palette::TEXT_PRIMARY);
    // A rule for :disabled sets the palette's disabled colours, which the grid uses for the
    // days of the neighbouring months.
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget { background: %1; color: %2; font-family: \"Inter\", sans-serif; }"
                       "QCalendarWidget QAbstractItemView:enabled { background: %1; color: %2;"
                       " selection-background-color: %3; selection-color: %4; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %5; }"
                       "QCalendarWidget QMenu { background: %1; color: %2; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; }"
                       "QCalendarWidget QToolButton:hover { background: %6; border-radius: 4px; }"
                       "QCalendarWidget QToolButton#qt_calendar_monthbutton { padding: 2px 18px 2px 6px; }"
                       "QCalendarWidget QToolButton#qt_calendar_monthbutton::menu-indicator {"
                       " subcontrol-origin: padding; subcontrol-position: right center; right: 4px; }")
            .arg(card, text, QLatin1String(palette::ACCENT), QLatin1String(palette::WHITE),
                 QLatin1String(palette::TEXT_MUTED), QLatin1String(palette::CARD_LIGHTER)));

    QTextCharFormat header;
    header.setBackground(QColor(palette::CARD));
    header.setForeground(QColor(palette::TEXT_SECONDARY));
    calendar->setHeaderTextFormat(header);
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
        // An empty format replaces the one Qt gives Saturday and Sunday, whose red text would
        // stand out from the other days.
        calendar->setWeekdayTextFormat(day, QTextCharFormat());
    }

    const QColor arrow(palette::TEXT_SECONDARY);
    // In a right-to-left layout the earlier month lies to the right, so both arrows swap
    // direction. The direction is read once, when the calendar is styled.
    const bool rtl = calendar->layoutDirection() == Qt::RightToLeft;
    // The buttons are found by the object names Qt gives them inside its calendar. If a name is
    // not found, that button simply keeps its standard icon.
    if (auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        prev->setIcon(month_arrow(!rtl, arrow));
        prev->setIconSize(QSize(kArrowSize, kArrowSize));
    }
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(month_arrow(rtl, arrow));
        next->setIconSize(QSize(kArrowSize, kArrowSize));
    }
    // Takes the larger value for width and height separately, so a minimum already set is not
    // reduced: 400 by 200 becomes 400 by 250.
    calendar->setMinimumSize(calendar->minimumSize().expandedTo(kCalendarMinimum));
}

void BoundedCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    // Both ends of the range count as inside and get the normal drawing, including the mark of the
    // selected day.
    if (date >= minimumDate() && date <= maximumDate()) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    QColor faint(palette::TEXT_MUTED);
    faint.setAlphaF(0.45);
    // The calendar passes its own painter, so the pen is put back afterwards and does not carry
    // over into the next cell.
    painter->save();
    painter->fillRect(rect, QColor(palette::CARD));
    painter->setPen(faint);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

QString file_dialog_folder(const QString& last) {
    // isDir() is also false for a path that names a file, so such a value falls through to the
    // Documents folder just like a deleted folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return documents;
    }
    return QDir::homePath();
}

} // namespace lumivane
