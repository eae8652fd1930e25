#pragma once

// The controls of the Dashboard page's header row: the Day/Week switch with its sliding
// highlight, and the calendar popup that picks a day.

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace lumivane::dashboard {

class SegmentedToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 140;
    static constexpr int HEIGHT = 32;
    static constexpr int PADDING = 3;
    static constexpr int BTN_WIDTH = (WIDTH - 2 * PADDING) / 2; // 67
    static constexpr int BTN_HEIGHT = HEIGHT - 2 * PADDING;     // 26
    static constexpr int ANIMATION_MS = 200;

    explicit SegmentedToggle(QWidget* parent = nullptr);

    QString currentText() const { return m_current_text; }
    // "Day" or "Week"; anything else, or the current text, changes nothing.
    void setCurrentText(const QString& text);

    // Where the slider sits under a segment ("Week" left, "Day" right).
    static QRect slider_rect(const QString& text);

    QWidget* slider() const { return m_slider; }
    QPushButton* week_button() const { return m_btn_week; }
    QPushButton* day_button() const { return m_btn_day; }
    QPropertyAnimation* animation() const { return m_anim; }

signals:
    void currentTextChanged(const QString& text);

private:
    void color_texts();

    QString m_current_text = QStringLiteral("Day");
    QWidget* m_slider;
    QPushButton* m_btn_week;
    QPushButton* m_btn_day;
    QPropertyAnimation* m_anim = nullptr;
};

class CalendarPopup : public QDialog {
    Q_OBJECT
public:
    explicit CalendarPopup(const QDate& start, QWidget* parent = nullptr);

    // The calendar's selected day becomes the kept date, and the popup closes accepted.
    void accept() override;
    QDate get_selected_date() const { return m_selected_date; }
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QDate m_selected_date;
    QCalendarWidget* m_calendar;
};

} // namespace lumivane::dashboard
