#pragma once

// The small widgets of the Reports page: the card frame, the figure card, the range pill,
// the two table rows and the export button, with the page's scale rule.

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/page_context.h"

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace lumivane {
class ElidedLabel;
}

namespace lumivane::reports {

// Geometry is designed at a base size and used at 0.8 of it, whole pixels, at least 1.
int s(int base);
// Font sizes are used as designed: "{size}px".
QString sf(int size);

// A black drop shadow under `widget`, an opaque card with the cards' corner radius.
void shadow(QWidget* widget, int blur = 20, int opacity = 35, int dy = 3);

// "color: …; font-size: …; font-weight: …; background: transparent; border: none;"
QString label_style(const char* color, int pixel_size, int weight);
// Sets a style sheet only when it differs (restyling re-polishes the widget).
void set_style(QWidget* widget, const QString& style);
// A transparent plain-text label: colour, pixel size (through sf) and weight.
QLabel* label(const QString& text, const char* color, int pixel_size, int weight, QWidget* parent);
// A caption in upper-case letters of the card's title style.
QLabel* caption(const QString& text, int pixel_size, double letter_spacing_em, QWidget* parent);

// The card frame: CARD with a CARD_BORDER border and radius 14, CARD_LIGHTER while the
// pointer is over it or its children, and a drop shadow.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    // As wide as it needs at least: the row's split decides the rest, so a long name in one
    // card never takes room from the chart or the card beside it.
    QSize sizeHint() const override;
};

// A figure card: the title in capitals, a value ("—" at first) and a sub-line.
class StatCard : public Card {
    Q_OBJECT
public:
    explicit StatCard(const QString& title, QWidget* parent = nullptr);
    void set_val(const QString& text);
    void set_sub(const QString& text);

    QLabel* title_label() const { return m_title; }
    ElidedLabel* value_label() const { return m_value; }
    QLabel* sub_label() const { return m_sub; }

private:
    QLabel* m_title;
    ElidedLabel* m_value;
    QLabel* m_sub;
};

// A range pill: any mouse button calls back with its text; the page sets it active.
class FilterBtn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 150;

    FilterBtn(const QString& text, std::function<void(const QString&)> callback, QWidget* parent = nullptr);

    // Restyles with animation when the flag changes; nothing otherwise.
    void set_active(bool active);
    bool is_active() const { return m_active; }
    const QString& text() const { return m_text; }
    QLabel* text_label() const { return m_label; }
    QFrame* highlight_layer() const { return m_highlight; }
    double highlight_opacity() const;
    QPropertyAnimation* animation() const { return m_anim; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle(bool animated);

    QString m_text;
    std::function<void(const QString&)> m_callback;
    bool m_active = false;
    bool m_hovered = false;
    QFrame* m_border;
    QFrame* m_highlight;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_anim;
    QLabel* m_label;
};

// A table row: icon, name, duration text and percent; lighter under the pointer.
class TableRow : public QWidget {
    Q_OBJECT
public:
    QLabel* icon_label() const { return m_icon; }
    ElidedLabel* name_label() const { return m_name; }
    QLabel* duration_label() const { return m_duration; }
    QLabel* percent_label() const { return m_percent; }
    bool hovered() const { return m_hovered; }

protected:
    TableRow(int height, int spacing, int icon_size, QWidget* parent);
    void set_texts(const QString& name, std::int64_t seconds, std::int64_t percent);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();

    bool m_hovered = false;
    QLabel* m_icon;
    ElidedLabel* m_name;
    QLabel* m_duration;
    QLabel* m_percent;
};

// An application row; its icon comes from the icon lookup, possibly later.
class AppTableRow : public TableRow {
    Q_OBJECT
public:
    static constexpr int kIconSize = 19;

    explicit AppTableRow(IconLookup icons, QWidget* parent = nullptr);
    void set_data(const QString& name, std::int64_t seconds, std::int64_t percent);
    const QString& current_app() const { return m_current_app; }

private:
    IconLookup m_icons;
    QString m_current_app;
};

// A category row with the category's outline icon in the accent colour.
class CategoryRow : public TableRow {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;

    explicit CategoryRow(QWidget* parent = nullptr);
    void set_data(const QString& category, std::int64_t seconds, std::int64_t percent);

private:
    QString m_icon_category; // the icon drawn last; drawn again only for another category
};

// The accent-coloured export button; any mouse button calls back.
class ExportBtn : public QWidget {
    Q_OBJECT
public:
    ExportBtn(const QString& text, std::function<void()> callback, QWidget* parent = nullptr);
    QLabel* text_label() const { return m_label; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_callback;
    QLabel* m_label;
};

} // namespace lumivane::reports
