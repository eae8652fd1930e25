/*
 * Builds a two-segment switch and a popup calendar. A click on a segment and a call from code both
 * go through setCurrentText(), which stores the text, slides the highlight, recolours the texts
 * and then signals the change. The popup holds its start date until accept() replaces it with the
 * calendar's selection.
 */
#include "gui/pages/dashboard_header.h"

#include <QColor>
#include <QEasingCurve>
#include <QVBoxLayout>

#include "gui/palette.h"
#include "gui/ui_common.h"

namespace lumivane::dashboard {

SegmentedToggle::SegmentedToggle(QWidget* parent) : QWidget(parent) {
    setFixedSize(WIDTH, HEIGHT);
    // A QWidget subclass without its own painting draws its style sheet's background only with
    // this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setObjectName(QStringLiteral("segmentedToggle"));
    setStyleSheet(QStringLiteral("QWidget#segmentedToggle { background: %1; border: 1px solid %2;"
                                 " border-radius: 8px; }")
                      .arg(QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER)));

    // Created first, so it lies under both texts.
    m_slider = new QWidget(this);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setAttribute(Qt::WA_StyledBackground, true);
    m_slider->setStyleSheet(QStringLiteral("QWidget#slider { background: %1; border: 1px solid %1;"
                                           " border-radius: 6px; }")
                                .arg(QLatin1String(palette::ACCENT)));
    // m_current_text already holds "Day" from its member initializer, so the slider starts at x =
    // 70 without an animation.
    m_slider->setGeometry(slider_rect(m_current_text));

    m_btn_week = new QPushButton(QStringLiteral("Week"), this);
    m_btn_week->setGeometry(PADDING, PADDING, BTN_WIDTH, BTN_HEIGHT);
    m_btn_day = new QPushButton(QStringLiteral("Day"), this);
    m_btn_day->setGeometry(PADDING + BTN_WIDTH, PADDING, BTN_WIDTH, BTN_HEIGHT);
    for (QPushButton* button : {m_btn_week, m_btn_day}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(m_btn_week, &QPushButton::clicked, this, [this] { setCurrentText(QStringLiteral("Week")); });
    connect(m_btn_day, &QPushButton::clicked, this, [this] { setCurrentText(QStringLiteral("Day")); });
    color_texts();
}

QRect SegmentedToggle::slider_rect(const QString& text) {
    // "Week" gives x = 3. Any other text gives 3 + 67 = 70, and that segment ends at 137, which
    // leaves 3 px of the 140.
    const int x = text == QLatin1String("Week") ? PADDING : PADDING + BTN_WIDTH;
    return QRect(x, PADDING, BTN_WIDTH, BTN_HEIGHT);
}

void SegmentedToggle::setCurrentText(const QString& text) {
    // Refusing the current text keeps a click on the active segment from signalling a change.
    if ((text != QLatin1String("Day") && text != QLatin1String("Week")) || text == m_current_text) {
        return;
    }
    m_current_text = text;
    // A running animation would go on writing the slider's geometry against the new one. A
    // finished one is kept by start(), so it is also released here.
    if (m_anim != nullptr) {
        m_anim->stop();
        m_anim->deleteLater();
    }
    m_anim = new QPropertyAnimation(m_slider, "geometry", this);
    m_anim->setDuration(ANIMATION_MS);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the present geometry lets a switch in mid-slide turn round without a jump.
    m_anim->setStartValue(m_slider->geometry());
    m_anim->setEndValue(slider_rect(text));
    m_anim->start();
    color_texts();
    // Comes last, so a handler that reads currentText() or switches again finds the state
    // complete.
    emit currentTextChanged(text);
}

void SegmentedToggle::color_texts() {
    const auto style = [](bool current) {
        return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 11px;"
                              " font-weight: 700; }")
            .arg(QLatin1String(current ? palette::WHITE : palette::TEXT_SECONDARY));
    };
    m_btn_week->setStyleSheet(style(m_current_text == QLatin1String("Week")));
    m_btn_day->setStyleSheet(style(m_current_text == QLatin1String("Day")));
}

// ---------------------------------------------------------------------------

CalendarPopup::CalendarPopup(const QDate& start, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), m_selected_date(start) {
    setAttribute(Qt::WA_StyledBackground, true);
    // The popup is deleted once closed, also when exec() returns, so the date has to be read in a
    // handler of accepted() or finished().
    setAttribute(Qt::WA_DeleteOnClose, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(false);
    m_calendar->setSelectedDate(start);
    style_calendar(m_calendar);
    layout->addWidget(m_calendar);

    setStyleSheet(QStringLiteral("QDialog, QDialog QWidget { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER)));

    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate&) { accept(); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate&) { accept(); });
}

void CalendarPopup::accept() {
    // Stored before the base call, which emits accepted(), so handlers get the picked day. A popup
    // dismissed without accept() keeps the start date.
    m_selected_date = m_calendar->selectedDate();
    QDialog::accept();
}

} // namespace lumivane::dashboard
