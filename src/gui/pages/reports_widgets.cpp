/*
 * Builds the page's widgets from layouts, palette colours and style sheets, with geometry scaled
 * by s(). Pills and table rows keep their state in flags and derive their look from them in
 * restyle(), which the enter and leave handlers call; cards and the export button leave hovering
 * to the :hover rule of their sheet. Pills and the export button report a press through a callback
 * and change nothing themselves. Child widgets, effects and animations belong to their Qt parents,
 * so nothing is deleted by hand.
 */
#include "gui/pages/reports_widgets.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/card_shadow.h"
#include "gui/category_icons.h"
#include "gui/elided_label.h"
#include "gui/palette.h"
#include "utils/formatting.h"

namespace lumivane::reports {

namespace {

constexpr double kScale = 0.8;
constexpr double kFontScale = 1.0;

// "{selector} { background: …; border: 1px solid …; border-radius: …px; }"
QString box_style(const char* selector, const char* fill, const char* border, int radius) {
    // The three strings are filled in by one call, so a percent sign inside one of them is not
    // taken for a marker; the radius then fills the marker left over.
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(QLatin1String(selector), QLatin1String(fill), QLatin1String(border))
        .arg(radius);
}

} // namespace

int s(int base) {
    // Cuts off the fraction: 14 becomes 11 and 55 becomes 44. A base of 0 becomes 1, so margins
    // that are to vanish are passed as a plain 0.
    return std::max(1, static_cast<int>(base * kScale));
}

QString sf(int size) {
    return QString::number(std::max(1, static_cast<int>(size * kFontScale))) + QStringLiteral("px");
}

QString label_style(const char* color, int pixel_size, int weight) {
    return QStringLiteral("color: %1; font-size: %2; font-weight: %3; background: transparent; border: none;")
        .arg(QLatin1String(color), sf(pixel_size))
        .arg(weight);
}

void set_style(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style) {
        widget->setStyleSheet(style);
    }
}

// The widget takes ownership of the effect. A widget holds one graphics effect, so a second call
// replaces the first, and a shadowed widget cannot also have an opacity effect.
void shadow(QWidget* widget, int blur, int opacity, int dy) {
    // Every widget given a shadow here is an opaque card of radius 14.
    widget->setGraphicsEffect(new CardShadowEffect(blur, QColor(0, 0, 0, opacity), QPointF(0, dy), 14, widget));
}

QLabel* label(const QString& text, const char* color, int pixel_size, int weight, QWidget* parent) {
    auto* l = new QLabel(parent);
    // Keeps Qt from reading a text with angle brackets as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(label_style(color, pixel_size, weight));
    return l;
}

QLabel* caption(const QString& text, int pixel_size, double letter_spacing_em, QWidget* parent) {
    QLabel* l = label(text.toUpper(), palette::TEXT_MUTED, pixel_size, 700, parent);
    // Style sheets have no letter spacing; the font keeps it under the sheet's size.
    QFont font = l->font();
    // AbsoluteSpacing takes pixels, so the em value is multiplied by the size: 0.12 em at 9 px is
    // 1.08 px.
    font.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing_em * pixel_size);
    l->setFont(font);
    return l;
}

// ---------------------------------------------------------------------------

Card::Card(QWidget* parent) : QFrame(parent) {
    // The sheet's selector names this object. Labels are QFrames too, so a bare QFrame rule would
    // draw the card's box around each label inside it. Derived cards still match, as a type
    // selector includes subclasses.
    setObjectName(QStringLiteral("rptCard"));
    setFrameShape(QFrame::NoFrame);
    // :hover also holds while the pointer is over a child, so the card stays light over its rows.
    setStyleSheet(box_style("QFrame#rptCard", palette::CARD, palette::CARD_BORDER, 14) +
                  QStringLiteral("QFrame#rptCard:hover { background: %1; }").arg(QLatin1String(palette::CARD_LIGHTER)));
    // Has Qt repaint the frame when the pointer enters or leaves, which the :hover rule relies on.
    setAttribute(Qt::WA_Hover, true);
    shadow(this);
}

QSize Card::sizeHint() const {
    // Only the width drops to the minimum; the height stays the one the layout asks for.
    return {minimumSizeHint().width(), QFrame::sizeHint().height()};
}

StatCard::StatCard(const QString& title, QWidget* parent) : Card(parent) {
    // 88 px in all. The top and bottom margins of 12 px leave 64 px for the three lines and the
    // two gaps between them.
    setFixedHeight(s(110));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(s(20), s(16), s(20), s(16));
    column->setSpacing(s(4));
    m_title = caption(title, 9, 0.12, this);
    m_value = new ElidedLabel(QStringLiteral("\u2014"), this);
    m_value->setStyleSheet(label_style(palette::TEXT_PRIMARY, 20, 700));
    m_sub = label(QString(), palette::TEXT_SECONDARY, 11, 400, this);
    column->addWidget(m_title);
    column->addWidget(m_value);
    column->addWidget(m_sub);
}

void StatCard::set_val(const QString& text) {
    m_value->set_full_text(text);
}

void StatCard::set_sub(const QString& text) {
    m_sub->setText(text);
}

// ---------------------------------------------------------------------------

FilterBtn::FilterBtn(const QString& text, std::function<void(const QString&)> callback, QWidget* parent)
    : QWidget(parent), m_text(text), m_callback(std::move(callback)) {
    setFixedHeight(s(32));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);

    // The border and the highlight are left out of the layout, which holds the label alone;
    // resizeEvent stretches them over the whole pill.
    m_border = new QFrame(this);
    m_border->setObjectName(QStringLiteral("pillBorder"));
    m_border->setStyleSheet(box_style("QFrame#pillBorder", "transparent", palette::CARD_BORDER, s(8)));
    m_highlight = new QFrame(this);
    m_highlight->setObjectName(QStringLiteral("hoverBg"));
    // The highlight is shown and hidden through this effect's opacity, not through its colour, so
    // one animation serves both the hover and the active look.
    m_opacity = new QGraphicsOpacityEffect(m_highlight);
    m_opacity->setOpacity(0.0);
    m_highlight->setGraphicsEffect(m_opacity);
    m_anim = new QPropertyAnimation(m_opacity, "opacity", this);
    m_anim->setDuration(kAnimationMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s(14), 0, s(14), 0);
    row->setSpacing(0);
    m_label = label(text, palette::TEXT_SECONDARY, 12, 600, this);
    row->addWidget(m_label);
    // The layers cover the pill, so they let mouse events through to the pill's own handlers.
    for (QWidget* layer :
         {static_cast<QWidget*>(m_border), static_cast<QWidget*>(m_highlight), static_cast<QWidget*>(m_label)}) {
        layer->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    // Puts the text above the two frames, which would otherwise depend on the order of creation.
    m_label->raise();
    // Sets the first look at once, without a fade when the pill appears.
    restyle(false);
}

double FilterBtn::highlight_opacity() const {
    return m_opacity->opacity();
}

// This and not the press changes m_active, so a pill looks chosen once its owner has called here.
void FilterBtn::set_active(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    restyle(true);
}

void FilterBtn::restyle(bool animated) {
    double target = 0.0;
    // Active is tested before hovered, so a chosen pill keeps its look under the pointer. Going
    // from hovered to active swaps the fill at once, as both have the target 1.
    if (m_active) {
        set_style(m_highlight, box_style("QFrame#hoverBg", palette::ACCENT, palette::ACCENT, s(8)));
        set_style(m_label, label_style(palette::WHITE, 12, 600));
        target = 1.0;
    } else if (m_hovered) {
        set_style(m_highlight, box_style("QFrame#hoverBg", palette::CARD_LIGHTER, palette::ACCENT, s(8)));
        set_style(m_label, label_style(palette::TEXT_PRIMARY, 12, 600));
        target = 1.0;
    } else {
        // The fill keeps its last look while it fades out.
        set_style(m_label, label_style(palette::TEXT_SECONDARY, 12, 600));
    }
    m_anim->stop();
    if (animated) {
        // Starts from the opacity reached so far, so an interrupted fade turns round without a
        // jump: leaving at 0.4 fades from 0.4 to 0.
        m_anim->setStartValue(m_opacity->opacity());
        m_anim->setEndValue(target);
        m_anim->start();
    } else {
        // The animation was stopped above, so it cannot overwrite this value.
        m_opacity->setOpacity(target);
    }
}

void FilterBtn::mousePressEvent(QMouseEvent* event) {
    // An accepted press is not passed on to the parent widget. The callback runs on the press, not
    // on the release.
    event->accept();
    if (m_callback) {
        m_callback(m_text);
    }
}

void FilterBtn::enterEvent(QEnterEvent* event) {
    // The flag is set before restyle(), which reads it to choose the look.
    m_hovered = true;
    restyle(true);
    QWidget::enterEvent(event);
}

void FilterBtn::leaveEvent(QEvent* event) {
    m_hovered = false;
    restyle(true);
    QWidget::leaveEvent(event);
}

void FilterBtn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_border->setGeometry(rect());
    m_highlight->setGeometry(rect());
}

// ---------------------------------------------------------------------------

TableRow::TableRow(int height, int spacing, int icon_size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rptRow"));
    // A subclass of plain QWidget does not paint the background and border of its style sheet
    // without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(s(height));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s(16), 0, s(16), 0);
    row->setSpacing(s(spacing));
    m_icon = new QLabel(this);
    m_icon->setFixedSize(s(icon_size), s(icon_size));
    // Stretches a pixmap to the label. The label's scaled sizes, 19 px for application rows and 16
    // px for category rows, equal their kIconSize, so an icon of that size is drawn unstretched;
    // change them together.
    m_icon->setScaledContents(true);
    m_icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_name = new ElidedLabel(QString(), this);
    m_duration = new QLabel(this);
    m_duration->setTextFormat(Qt::PlainText);
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percent = new QLabel(this);
    m_percent->setTextFormat(Qt::PlainText);
    // One width for all rows keeps the percent column aligned, whether it reads 5% or 100%.
    m_percent->setFixedWidth(s(55));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_icon);
    // The name alone has a stretch factor, so it takes up the spare width and pushes the duration
    // and percent to the right edge.
    row->addWidget(m_name, 1);
    row->addWidget(m_duration);
    row->addWidget(m_percent);
    restyle();
}

void TableRow::set_texts(const QString& name, std::int64_t seconds, std::int64_t percent) {
    m_name->set_full_text(name);
    m_duration->setText(QString::fromStdString(format_duration_smart(static_cast<double>(seconds))));
    // The percent is shown as given; the row does not derive it from the seconds.
    m_percent->setText(QString::number(percent) + QLatin1Char('%'));
}

// Both branches set the same four sheets, so nothing of the other look remains. A part styled in
// one branch needs a counterpart in the other.
void TableRow::restyle() {
    if (m_hovered) {
        set_style(this, box_style("QWidget#rptRow", palette::CARD_LIGHTER, palette::CARD_BORDER, s(10)));
        set_style(m_name, label_style(palette::WHITE, 14, 600));
        set_style(m_duration, label_style(palette::TEXT_PRIMARY, 13, 600));
        set_style(m_percent, label_style(palette::ACCENT_LIGHT, 13, 800));
    } else {
        set_style(this, QStringLiteral("QWidget#rptRow { background: transparent; border: none; }"));
        set_style(m_name, label_style(palette::TEXT_PRIMARY, 14, 500));
        set_style(m_duration, label_style(palette::TEXT_SECONDARY, 13, 600));
        set_style(m_percent, label_style(palette::ACCENT, 13, 700));
    }
}

void TableRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    restyle();
    QWidget::enterEvent(event);
}

void TableRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    restyle();
    QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------

AppTableRow::AppTableRow(IconLookup icons, QWidget* parent) : TableRow(48, 12, 24, parent), m_icons(std::move(icons)) {}

void AppTableRow::set_data(const QString& name, std::int64_t seconds, std::int64_t percent) {
    set_texts(name, seconds, percent);
    // Set before the lookup, since the callback compares its own name with this one to tell
    // whether the row still shows that application.
    m_current_app = name;
    QPixmap pixmap;
    if (m_icons) {
        // A reused row may show another application by the time a late icon comes.
        QPointer<AppTableRow> self(this);
        // The QPointer becomes null when the row is destroyed, so an icon that comes after that is
        // dropped. The name is captured by value because the caller's string may be gone by then.
        pixmap = m_icons(name, kIconSize, [self, name](const QPixmap& late) {
            if (self && !late.isNull() && self->m_current_app == name) {
                self->icon_label()->setPixmap(late);
            }
        });
    }
    if (pixmap.isNull()) {
        // Removes the icon of the application shown before, so a reused row does not carry it next
        // to the new name while waiting.
        icon_label()->clear();
    } else {
        icon_label()->setPixmap(pixmap);
    }
}

CategoryRow::CategoryRow(QWidget* parent) : TableRow(44, 10, 20, parent) {}

void CategoryRow::set_data(const QString& category, std::int64_t seconds, std::int64_t percent) {
    // The pixmap test covers the first call with an empty category, which equals the initial
    // m_icon_category and would otherwise leave the row without an icon.
    if (category != m_icon_category || icon_label()->pixmap().isNull()) {
        icon_label()->setPixmap(
            get_category_icon(category.toStdString(), kIconSize, QString::fromLatin1(palette::ACCENT)));
        m_icon_category = category;
    }
    set_texts(category, seconds, percent);
}

// ---------------------------------------------------------------------------

ExportBtn::ExportBtn(const QString& text, std::function<void()> callback, QWidget* parent)
    : QWidget(parent), m_callback(std::move(callback)) {
    setObjectName(QStringLiteral("rptExportBtn"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(s(36));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each arg() fills the lowest marker left, so the calls must keep the order fill, radius,
    // hover fill.
    setStyleSheet(QStringLiteral("QWidget#rptExportBtn { background: %1; border-radius: %2px; }"
                                 "QWidget#rptExportBtn:hover { background: %3; }")
                      .arg(QLatin1String(palette::ACCENT))
                      .arg(s(8))
                      .arg(QLatin1String(palette::ACCENT_SOFT)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = label(text, palette::WHITE, 12, 600, this);
    m_label->setAlignment(Qt::AlignCenter);
    // Lets a press on the text reach the button, as the label fills its whole area.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    row->addWidget(m_label);
}

void ExportBtn::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // An empty callback is allowed; the press is then accepted without effect.
    if (m_callback) {
        m_callback();
    }
}

} // namespace lumivane::reports
