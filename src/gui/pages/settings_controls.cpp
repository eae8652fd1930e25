/*
 * Builds the controls in two ways. ActionCard, FilterBtn and Switch paint themselves: each holds
 * one number between 0 and 1, an animation moves it, and paintEvent turns it into colours or a
 * thumb position. A change of state therefore only picks a new target and starts the animation
 * from the number's present value. Card, KVRow, ControlRow and SegmentedControl take their look
 * from style sheets instead. User actions leave through a std::function given at construction,
 * which may be empty, or through Qt's toggled signal for the switch. TileRow is laid out again
 * from its resize event.
 */
#include "gui/pages/settings_controls.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "gui/card_shadow.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "gui/ui_common.h"

namespace lumivane::settings {
namespace {

// Shared by the card's style, the painted tiles and the shadow, so that the shadow's corners match
// the shape above it.
constexpr int kCardRadius = 12;

QColor with_alpha(const char* hex, int alpha) {
    QColor color(hex);
    color.setAlpha(alpha);
    return color;
}

// A value animation with a linear curve that repaints `widget` on every step.
QVariantAnimation* repainting_animation(QWidget* widget, int duration_ms, double* value) {
    auto* anim = new QVariantAnimation(widget);
    anim->setDuration(duration_ms);
    anim->setEasingCurve(QEasingCurve::Linear);
    // `value` is written on every step, so it has to live as long as `widget`; the callers pass a
    // member of the widget itself. The animation is a child of the widget and goes with it.
    QObject::connect(anim, &QVariantAnimation::valueChanged, widget, [widget, value](const QVariant& v) {
        *value = v.toDouble();
        widget->update();
    });
    return anim;
}

// Callers pass the value shown now as `from`, so a change of direction halfway goes on from there
// without a jump. The duration stays the full one, however short the way left is.
void animate(QVariantAnimation* anim, double from, double to) {
    anim->stop();
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->start();
}

} // namespace

void show_busy(QWidget* tab, std::initializer_list<ActionCard*> tiles, bool busy) {
    for (ActionCard* tile : tiles) {
        tile->set_waiting(busy);
        // A tile has a cursor of its own, set in its constructor, which wins over the tab's.
        // Setting only the tab's would leave the pointing hand over the tiles.
        tile->setCursor(busy ? Qt::WaitCursor : Qt::PointingHandCursor);
    }
    if (busy) {
        tab->setCursor(Qt::WaitCursor);
    } else {
        // Unset rather than set to an arrow, so the tab takes its parent's cursor again.
        tab->unsetCursor();
    }
}

// The widget takes ownership of the effect. A widget has one graphics effect at a time, so a
// second call replaces the first shadow.
void shadow(QWidget* widget, int blur, int opacity, int dy) {
    // Every widget given a shadow here is a card or tile of radius 12.
    widget->setGraphicsEffect(
        new CardShadowEffect(blur, QColor(0, 0, 0, opacity), QPointF(0, dy), kCardRadius, widget));
}

void add_separator(QBoxLayout* layout) {
    // Created without a parent: the layout hands it to the widget it belongs to.
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(palette::CARD_BORDER)));
    layout->addWidget(line);
}

// ---- Card ---------------------------------------------------------------------------------

Card::Card(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("dashCard"));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(style::card(QStringLiteral("dashCard"), kCardRadius, false));
    shadow(this);
}

// Call it once per card: the layout is installed on the card, and a widget can hold only one.
QVBoxLayout* card_column(Card* card, int margin_v, int spacing) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, margin_v, 24, margin_v);
    column->setSpacing(spacing);
    return column;
}

// ---- ActionCard ---------------------------------------------------------------------------

ActionCard::ActionCard(const QString& title, const QString& icon, bool danger, std::function<void()> on_click,
                       QWidget* parent)
    : QFrame(parent), m_danger(danger), m_on_click(std::move(on_click)), m_title(title), m_icon(icon) {
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    m_anim = repainting_animation(this, kHoverMs, &m_progress);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    // Without an icon no label is made, so m_icon_label stays null and the title starts at the
    // left margin.
    if (!icon.isEmpty()) {
        m_icon_label = style::label(icon, danger ? palette::RED : palette::ACCENT, 18, 400, this);
        row->addWidget(m_icon_label);
    }
    m_title_label = style::label(title, danger ? palette::RED : palette::TEXT_PRIMARY, 14, 600, this);
    row->addWidget(m_title_label, 1);
    shadow(this, 12, 25, 1);
}

void ActionCard::animate_to(double target) {
    animate(m_anim, m_progress, target);
}

void ActionCard::set_waiting(bool waiting) {
    if (waiting == m_waiting) {
        return;
    }
    m_waiting = waiting;
    // Runs after m_waiting has its new value, because settle() reads it to choose the target.
    settle(); // as for a change of the enabled state
}

// Picks the target from the present state instead of waiting for an enter or leave event, as none
// comes when the state changes under a resting pointer. The explicit update() is needed for the
// dimming: when the progress is already at its target, the animation brings no new value and so no
// repaint.
void ActionCard::settle() {
    animate_to(isEnabled() && !m_waiting && underMouse() ? 1.0 : 0.0);
    update();
}

void ActionCard::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    // A tile that is waiting stays idle under the pointer; settle() gives it the hover look later
    // if the pointer is still there.
    if (isEnabled() && !m_waiting) {
        animate_to(1.0);
    }
}

void ActionCard::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    animate_to(0.0);
}

void ActionCard::mousePressEvent(QMouseEvent* event) {
    // m_waiting is deliberately not tested here, so the callback has to cope with a press during a
    // running operation. A handled press does not go on to the base class, which would pass it to
    // the parent widget.
    if (event->button() == Qt::LeftButton && m_on_click && isEnabled()) {
        m_on_click();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ActionCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Qt also sends this event when a parent is enabled or disabled, so the tile settles in that
    // case too.
    if (event->type() == QEvent::EnabledChange) {
        settle();
    }
}

void ActionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled() || m_waiting) {
        p.setOpacity(0.5);
    }
    QColor fill;
    QColor border;
    if (m_danger) {
        // The danger colours keep one red and change only its opacity (of 255): the fill goes from
        // 25 to 51, the border from 102 to 153.
        fill = blend_colors(with_alpha(palette::RED, 25), with_alpha(palette::RED, 51), m_progress);
        border = blend_colors(with_alpha(palette::RED, 102), with_alpha(palette::RED, 153), m_progress);
    } else {
        fill = blend_colors(QColor(palette::CARD), QColor(palette::CARD_LIGHTER), m_progress);
        border = blend_colors(QColor(palette::CARD_BORDER), QColor(palette::ACCENT), m_progress);
    }
    p.setPen(QPen(border, 1.2));
    p.setBrush(fill);
    // Inset by 0.6, half the pen width of 1.2, so the outline lies wholly inside the widget and is
    // not cut at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), kCardRadius, kCardRadius);
}

// ---- TileRow ------------------------------------------------------------------------------

namespace {
// Used both for the grid's gaps and for the width test in resizeEvent; the two must agree or the
// test would misjudge what fits.
constexpr int kTileSpacing = 16;
}

TileRow::TileRow(const std::vector<ActionCard*>& tiles, QWidget* parent) : QWidget(parent), m_tiles(tiles) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kTileSpacing);
    for (ActionCard* tile : m_tiles) {
        tile->setParent(this);
        // The row decides how many fit; a tile alone never makes the window wider.
        tile->setMinimumWidth(1);
    }
    // Starts with all tiles in one row; the first resize event corrects this if they don't fit.
    // Without tiles this passes 0, which equals the initial m_columns, so arrange() returns before
    // it would divide by zero.
    arrange(static_cast<int>(m_tiles.size()));
}

// Does nothing when the number of columns is unchanged, so most steps of a window resize leave the
// grid alone.
void TileRow::arrange(int columns) {
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    auto* grid = static_cast<QGridLayout*>(layout());
    for (ActionCard* tile : m_tiles) {
        grid->removeWidget(tile);
    }
    // A QGridLayout keeps its columns after their widgets are removed. The old stretches must be
    // cleared, or going from 4 columns to 2 would leave two empty ones taking half the width.
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setColumnStretch(c, 0);
    }
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int index = static_cast<int>(i);
        // Fills row by row: with 2 columns, tile 3 (counted from 0) goes to row 1, column 1. With
        // 3 tiles the last one sits alone in the second row.
        grid->addWidget(m_tiles[i], index / columns, index % columns);
    }
    for (int c = 0; c < columns; ++c) {
        grid->setColumnStretch(c, 1);
    }
}

void TileRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int widest = 0;
    for (ActionCard* tile : m_tiles) {
        // Uses the size hint, because the minimum width was set to 1 and says nothing about the
        // title. The widest tile counts for all, since the columns are equally wide.
        widest = std::max(widest, tile->sizeHint().width());
    }
    const int count = static_cast<int>(m_tiles.size());
    int columns = count;
    // Halves the columns, rounding up, until they fit or one is left. With 4 tiles, the widest
    // 200, one row needs 4 * 200 + 3 * 16 = 848; at a width of 600 it drops to 2 columns, which
    // need 416 and fit.
    while (columns > 1 && columns * widest + (columns - 1) * kTileSpacing > width()) {
        columns = columns > 2 ? (columns + 1) / 2 : 1;
    }
    arrange(columns);
}

// ---- FilterBtn ----------------------------------------------------------------------------

FilterBtn::FilterBtn(const QString& text, std::function<void(const QString&)> cb, QWidget* parent)
    : QWidget(parent), m_text(text), m_cb(std::move(cb)) {
    setFixedHeight(34);
    setCursor(Qt::PointingHandCursor);
    m_anim = repainting_animation(this, kAnimationMs, &m_progress);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 18, 0);
    // Never seen: it gives the button the width of its text; the text is painted.
    auto* sizer = make_plain_label(text, this);
    sizer->setStyleSheet(QStringLiteral("color: transparent; background: transparent; border: none;"
                                        " font-size: 13px; font-weight: 600;"));
    row->addWidget(sizer);
}

double FilterBtn::target() const {
    // Active wins over hover, so a selected tab does not change under the pointer. The 0.4 is the
    // point where paintEvent changes from one blend to the next; keep the two equal.
    return m_active ? 1.0 : m_hovered ? 0.4 : 0.0;
}

void FilterBtn::animate() {
    // Qualified, because the member of the same name hides the free function.
    settings::animate(m_anim, m_progress, target());
}

void FilterBtn::set_active(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    animate();
}

void FilterBtn::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    animate();
}

void FilterBtn::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    animate();
}

void FilterBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_cb) {
        // Only reports the press; the button's own look changes when set_active() is called.
        m_cb(m_text);
        return;
    }
    QWidget::mousePressEvent(event);
}

void FilterBtn::paintEvent(QPaintEvent*) {
    static const QColor idle_fill(0, 0, 0, 0);
    const double p = m_progress;
    // Two blends end to end: idle to hover up to 0.4, then hover to active. A progress of 0.2
    // gives 0.2 / 0.4 = 0.5, halfway to hover; 0.7 gives 0.3 / 0.6 = 0.5, halfway from hover to
    // active.
    const auto colour = [p](const QColor& idle, const QColor& hover, const QColor& active) {
        return p <= 0.4 ? blend_colors(idle, hover, p / 0.4) : blend_colors(hover, active, (p - 0.4) / 0.6);
    };
    const QColor fill = colour(idle_fill, QColor(palette::CARD_LIGHTER), QColor(palette::ACCENT));
    // Idle and hover share one border colour, so the border changes only in the second part.
    const QColor border = colour(QColor(palette::CARD_BORDER), QColor(palette::CARD_BORDER), QColor(palette::ACCENT));
    const QColor text = colour(QColor(palette::TEXT_SECONDARY), QColor(palette::TEXT_PRIMARY), QColor(palette::WHITE));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QFont font = this->font();
    font.setFamily(QStringLiteral("Inter"));
    // The button's width comes from the hidden label's 13 px style, not from this font, so change
    // both together.
    font.setPointSizeF(9.5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- KVRow --------------------------------------------------------------------------------

KVRow::KVRow(const QString& key, const QString& value, QWidget* parent) : QWidget(parent) {
    setFixedHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_key = make_plain_label(key, this);
    m_key->setFixedWidth(200);
    m_key->setStyleSheet(style::secondary_text(14, 500));
    m_value = make_plain_label(value, this);
    // Lets the label shrink below the width of its text; otherwise a long value would set a
    // minimum width for the whole window.
    m_value->setMinimumWidth(1);
    m_value->setStyleSheet(style::text(palette::TEXT_PRIMARY, 14, 600));
    row->addWidget(m_key);
    row->addWidget(m_value, 1);
}

void KVRow::set_value(const QString& value, const QString& color) {
    m_value->setText(value);
    if (!color.isEmpty()) {
        // The status poll sets its rows every second: no re-polish while nothing changes.
        style::set_if_changed(m_value, style::text(color, 14, 600));
    }
}

// ---- ControlRow ---------------------------------------------------------------------------

ControlRow::ControlRow(const QString& key, QWidget* control, const QString& desc, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* key_label = make_plain_label(key, this);
    key_label->setStyleSheet(style::text(palette::TEXT_PRIMARY, 14, 600));
    text->addWidget(key_label);
    if (!desc.isEmpty()) {
        auto* desc_label = make_plain_label(desc, this);
        desc_label->setWordWrap(true);
        desc_label->setStyleSheet(style::muted_text(12));
        text->addWidget(desc_label);
    }
    row->addLayout(text, 1);
    // The row becomes the control's parent and so its owner. The text column has all the stretch,
    // which keeps the control at the right edge.
    control->setParent(this);
    row->addWidget(control);
}

// ---- Switch -------------------------------------------------------------------------------

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_anim = repainting_animation(this, kAnimationMs, &m_thumb_position);
}

QSize Switch::sizeHint() const {
    return QSize(38, 20);
}

void Switch::checkStateSet() {
    // Set from code: no glide.
    QAbstractButton::checkStateSet();
    // A glide still running would overwrite the position set below.
    m_anim->stop();
    m_thumb_position = isChecked() ? 1.0 : 0.0;
    update();
}

// Qt calls this for a click, and does not call checkStateSet() for the change made inside it. The
// thumb is therefore still at its old place and can glide; isChecked() is read after the base call
// to get the new state.
void Switch::nextCheckState() {
    QAbstractButton::nextCheckState();
    animate(m_anim, m_thumb_position, isChecked() ? 1.0 : 0.0);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.5);
    }
    const double t = m_thumb_position;
    const double h = height();
    const QColor fill = blend_colors(QColor(palette::CARD_LIGHTER), QColor(palette::ACCENT), t);
    const QColor outline = blend_colors(QColor(palette::CARD_BORDER), QColor(palette::ACCENT), t);
    p.setPen(QPen(outline, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), h / 2, h / 2);
    const double r = (h - 5) / 2;
    // The thumb keeps 2.5 from the edges. At 38 x 20 its radius is 7.5, so its centre runs from 10
    // (off) to 28 (on), with 19 halfway.
    const double x = (2.5 + r) + ((width() - 2.5 - r) - (2.5 + r)) * t;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(palette::WHITE));
    p.drawEllipse(QPointF(x, 2.5 + r), r, r);
}

Switch* create_switch(bool checked, std::function<void(bool)> on_change, QWidget* parent) {
    auto* sw = new Switch(parent);
    sw->setChecked(checked);
    // An empty function is not connected, since calling it would throw on the first toggle.
    if (on_change) {
        QObject::connect(sw, &Switch::toggled, sw, std::move(on_change));
    }
    return sw;
}

// ---- SegmentedControl ---------------------------------------------------------------------

namespace {

// Only the unselected style has a hover rule, so the selected segment looks the same under the
// pointer.
QString segment_style(bool selected) {
    if (selected) {
        return QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 600; border: 1px solid %3;"
                              " border-radius: 6px; }")
            .arg(QLatin1String(palette::CARD), QLatin1String(palette::TEXT_PRIMARY), QLatin1String(palette::CARD_BORDER));
    }
    return QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: 500; border: none; }"
                          "QPushButton:hover { background: %2; color: %3; border: none; border-radius: 6px; }")
        .arg(QLatin1String(palette::TEXT_SECONDARY), style::rgba(palette::WHITE, 0.03),
             QLatin1String(palette::TEXT_PRIMARY));
}

} // namespace

SegmentedControl::SegmentedControl(const std::vector<Option>& options, const QVariant& current,
                                   std::function<void(const QVariant&)> on_change, QWidget* parent)
    : QWidget(parent), m_on_change(std::move(on_change)) {
    setObjectName(QStringLiteral("segmentedControl"));
    // Without this attribute a QWidget subclass does not draw the background and border of its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(36);
    setStyleSheet(QStringLiteral("QWidget#segmentedControl { background: %1; border: 1px solid %2;"
                                 " border-radius: 8px; }")
                      .arg(QLatin1String(palette::CARD_LIGHTER), QLatin1String(palette::CARD_BORDER)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const auto& [text, value] : options) {
        auto* button = new QPushButton(text, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // The button carries its option's value, so on_clicked() and select() need no separate
        // table.
        button->setProperty("val", value);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // An invalid `current` selects nothing. The values should differ: two options with the
        // same one would both start selected.
        const bool selected = current.isValid() && value == current;
        button->setChecked(selected);
        button->setStyleSheet(segment_style(selected));
        // Connected to clicked, not toggled: setChecked() emits only toggled, so selecting from
        // code never reaches on_change.
        connect(button, &QPushButton::clicked, this, [this, button] { on_clicked(button); });
        row->addWidget(button, 1);
        m_buttons.push_back(button);
    }
}

void SegmentedControl::on_clicked(QPushButton* clicked) {
    for (QPushButton* button : m_buttons) {
        const bool selected = button == clicked;
        // Needed for the clicked button too: a click on the selected option has just unchecked it,
        // and this checks it again.
        button->setChecked(selected);
        button->setStyleSheet(segment_style(selected));
    }
    // Called once every button has its look, so the handler may select another option.
    if (m_on_change) {
        m_on_change(clicked->property("val"));
    }
}

void SegmentedControl::select(const QVariant& value) {
    for (QPushButton* button : m_buttons) {
        // Compares values, not positions, and unchecks the rest, so a value that no option has
        // leaves the control with no selection.
        const bool selected = value.isValid() && button->property("val") == value;
        button->setChecked(selected);
        button->setStyleSheet(segment_style(selected));
    }
}

} // namespace lumivane::settings
