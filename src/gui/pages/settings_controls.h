#pragma once

// The controls every tab of the Settings page is built from: the card frame, the action
// tile, the tab button, the key-value and control rows, the on/off switch, the segmented
// choice and the separator line. They belong to the Settings page alone (the shared switch
// of ui_common is another widget).

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace lumivane::settings {

class ActionCard;

// While an operation runs: the tiles waiting and every cursor over the tab a wait cursor.
void show_busy(QWidget* tab, std::initializer_list<ActionCard*> tiles, bool busy);

// A drop shadow: blur radius `blur`, black at alpha `opacity` (of 255), `dy` pixels down.
void shadow(QWidget* widget, int blur = 15, int opacity = 30, int dy = 2);

// Appends a horizontal CARD_BORDER line; every card puts one between each two of its rows.
void add_separator(QBoxLayout* layout);

// The card frame: CARD with a 1 px CARD_BORDER border, radius 12, and a drop shadow. The
// style is selected by the object name, so it does not reach the card's children.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);
};

// The one column a card holds: margins 24 at the left and right, `margin_v` above and below.
QVBoxLayout* card_column(Card* card, int margin_v, int spacing);

// A clickable tile, 56 high: an optional icon and a title, turning lighter under the pointer.
// It acts on a press of the left button. A danger tile is red. A disabled tile is dimmed and
// does nothing; a waiting tile (while another operation runs) is dimmed too, but a press still
// reaches it, so that it can say why nothing starts.
class ActionCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHoverMs = 180;

    ActionCard(const QString& title, const QString& icon = {}, bool danger = false,
               std::function<void()> on_click = {}, QWidget* parent = nullptr);

    bool is_danger() const { return m_danger; }
    bool is_waiting() const { return m_waiting; }
    void set_waiting(bool waiting);
    QString title() const { return m_title; }
    double progress() const { return m_progress; }
    QLabel* title_label() const { return m_title_label; }
    QVariantAnimation* animation() const { return m_anim; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animate_to(double target);
    // After a change of the enabled or waiting state: a tile switched off or waiting settles
    // idle; switched on again, it takes the hover look only while the pointer is over it.
    void settle();

    bool m_danger;
    bool m_waiting = false;
    std::function<void()> m_on_click;
    QString m_title;
    QString m_icon;
    double m_progress = 0.0;
    QVariantAnimation* m_anim;
    QLabel* m_icon_label = nullptr;
    QLabel* m_title_label;
};

// A row of tiles that share its width (spacing 16). Where the row is too narrow for every
// tile's title (a small screen at the interface's 1.4 scale), the tiles go into two rows of
// half as many, then one column, rather than being cut off.
class TileRow : public QWidget {
    Q_OBJECT
public:
    explicit TileRow(const std::vector<ActionCard*>& tiles, QWidget* parent = nullptr);

    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    std::vector<ActionCard*> m_tiles;
    int m_columns = 0;
};

// A tab button: a painted rounded box whose look moves between idle, hover and active. A
// left press calls back with its text; the page's tab switch sets it active.
class FilterBtn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 180;

    FilterBtn(const QString& text, std::function<void(const QString&)> cb, QWidget* parent = nullptr);

    void set_active(bool active);
    bool is_active() const { return m_active; }
    QString text() const { return m_text; }
    double progress() const { return m_progress; }
    QVariantAnimation* animation() const { return m_anim; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double target() const;
    void animate();

    bool m_active = false;
    bool m_hovered = false;
    QString m_text;
    std::function<void(const QString&)> m_cb;
    double m_progress = 0.0;
    QVariantAnimation* m_anim;
};

// A key at the left (200 wide) and its value; 36 high. A long value is cut at the row's
// edge rather than widening the window.
class KVRow : public QWidget {
    Q_OBJECT
public:
    explicit KVRow(const QString& key, const QString& value = QStringLiteral("\u2014"), QWidget* parent = nullptr);

    // Sets the text; with a colour also restyles the value in it, else keeps the last colour.
    void set_value(const QString& value, const QString& color = {});

    QLabel* key_label() const { return m_key; }
    QLabel* value_label() const { return m_value; }

private:
    QLabel* m_key;
    QLabel* m_value;
};

// A title with an optional description below it at the left, and a control at the right.
class ControlRow : public QWidget {
    Q_OBJECT
public:
    ControlRow(const QString& key, QWidget* control, const QString& desc = {}, QWidget* parent = nullptr);
};

// The on/off switch, 38 x 20: set from code its thumb jumps, clicked it glides (160 ms).
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 160;

    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    double thumb_position() const { return m_thumb_position; }
    QVariantAnimation* animation() const { return m_anim; }

protected:
    void checkStateSet() override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_thumb_position = 0.0;
    QVariantAnimation* m_anim;
};

// A switch in the state `checked`, set before `on_change` is connected: only later changes
// call it, with the new state.
Switch* create_switch(bool checked, std::function<void(bool)> on_change, QWidget* parent = nullptr);

// One checkable button per option (text, value), sharing the width; the one whose value is
// `current` starts selected (none when no option has it). Every click, also on the selected
// option, selects that option and calls `on_change` with its value.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    using Option = std::pair<QString, QVariant>;

    SegmentedControl(const std::vector<Option>& options, const QVariant& current,
                     std::function<void(const QVariant&)> on_change, QWidget* parent = nullptr);

    const std::vector<QPushButton*>& buttons() const { return m_buttons; }
    // Selects the option with that value (none when no option has it) without calling on_change.
    void select(const QVariant& value);

private:
    void on_clicked(QPushButton* clicked);

    std::vector<QPushButton*> m_buttons;
    std::function<void(const QVariant&)> m_on_change;
};

} // namespace lumivane::settings
