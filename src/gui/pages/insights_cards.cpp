/*
 * Provides the shadowed card and the figure blocks built on it or beside it. Constructors lay out
 * the labels with dashes or empty texts, and the setters later replace only texts, colours and
 * icons, so the widgets can be refilled any number of times. Long values go into eliding labels.
 * Icons follow two paths: a stat card asks a lookup that may deliver later, while a category card
 * draws its own at once and keeps it until the category changes.
 */
#include "gui/pages/insights_cards.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "gui/card_shadow.h"
#include "gui/category_icons.h"
#include "gui/elided_label.h"
#include "gui/pages/insights_texts.h"
#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane::insights {


namespace {

QLabel* spaced_caption(const QString& text, int pixel_size, double spacing_em, QWidget* parent) {
    return style::caption(text, palette::TEXT_MUTED, pixel_size, 700, spacing_em, parent);
}

} // namespace

// Inside this namespace the plain name Card means this class, so the base has to be written with
// its qualifier.
Card::Card(QWidget* parent) : dashboard::Card(parent) {
    // Blurred once per size: the hourly chart inside animates.
    setGraphicsEffect(new CardShadowEffect(20, QColor(0, 0, 0, 35), QPointF(0, 3), 14, this));
}

// ---- Stat card ---------------------------------------------------------------------------

StatCard::StatCard(const QString& title, IconLookup icons, QWidget* parent) : Card(parent), m_icons(std::move(icons)) {
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);

    m_title = spaced_caption(title.toUpper(), 9, 0.12, this);
    column->addWidget(m_title);

    auto* middle = new QHBoxLayout();
    middle->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(ICON_SIZE, ICON_SIZE);
    m_icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // Hidden until a pixmap is there, which lets the value start at the left edge without an empty
    // square before it.
    m_icon->hide();
    middle->addWidget(m_icon);
    m_value = new ElidedLabel(QStringLiteral("\u2014"), this);
    m_value->setStyleSheet(style::text(palette::TEXT_PRIMARY, 18, 700));
    // The stretch gives the value all the width left beside the icon.
    middle->addWidget(m_value, 1);
    column->addLayout(middle);

    m_sub = style::label(QString(), palette::TEXT_SECONDARY, 11, 400, this);
    column->addWidget(m_sub);
}

void StatCard::set_val(const QString& text, const QString& app_name) {
    m_value->set_full_text(text);
    // Recorded before the early return and before the lookup, so an icon still on its way for the
    // previous application no longer matches.
    m_current_app = app_name;
    if (app_name.isEmpty() || !m_icons) {
        m_icon->hide();
        return;
    }
    // The lookup may call back after the card is gone or shows something else. The QPointer turns
    // null when the card is destroyed, and the name check drops outdated icons: if the card goes
    // from "Editor" to "Browser" before the first icon arrives, the late call carries "Editor" and
    // is ignored.
    QPointer<StatCard> self(this);
    const QPixmap pixmap = m_icons(app_name, ICON_SIZE, [self, app_name](const QPixmap& late) {
        if (self && !late.isNull() && self->m_current_app == app_name) {
            self->m_icon->setPixmap(late);
            self->m_icon->show();
        }
    });
    if (!pixmap.isNull()) {
        m_icon->setPixmap(pixmap);
        m_icon->show();
    } else {
        // Nothing to show yet, so the previous application's icon must not stay beside the new
        // name; a late pixmap shows the label again.
        m_icon->hide();
    }
}

void StatCard::set_sub(const QString& text, bool is_green) {
    m_sub->setText(text);
    // The colour is chosen on each call, so a card that was green returns to the secondary colour
    // when the flag is no longer set.
    style::set_if_changed(m_sub, style::text(is_green ? palette::GREEN : palette::TEXT_SECONDARY, 11, 400));
}

// ---- Summary figure ----------------------------------------------------------------------

MetricBlock::MetricBlock(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignCenter);
    m_value = new ElidedLabel(QStringLiteral("\u2014"), this);
    m_value->setStyleSheet(style::text(palette::TEXT_PRIMARY, 20, 700));
    m_value->setAlignment(Qt::AlignCenter);
    column->addWidget(m_value);
    m_caption = spaced_caption(QString(), 9, 0.08, this);
    m_caption->setAlignment(Qt::AlignCenter);
    column->addWidget(m_caption);
}

void MetricBlock::set_data(const QString& value, const QString& caption) {
    m_value->set_full_text(value);
    m_caption->setText(caption.toUpper());
}

// ---- Category card -----------------------------------------------------------------------

CategoryCard::CategoryCard(const QString& name, QWidget* parent) : Card(parent) {
    setFixedSize(WIDTH, HEIGHT);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(ICON_SIZE, ICON_SIZE);
    m_icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    header->addWidget(m_icon);
    m_name = spaced_caption(QString(), 9, 0.06, this);
    header->addWidget(m_name);
    header->addStretch(1);
    column->addLayout(header);

    m_duration = style::label(QStringLiteral("\u2014"), palette::TEXT_PRIMARY, 15, 700, this);
    column->addWidget(m_duration);
    m_share = style::label(screen_share_text(0), palette::TEXT_SECONDARY, 11, 400, this);
    column->addWidget(m_share);

    // An empty name leaves the icon blank and the stored category empty, so the first set_category
    // with a real name counts as a change.
    if (!name.isEmpty()) {
        take_category(name);
    }
}

void CategoryCard::take_category(const QString& name) {
    // The name is stored as given and only the label is in capitals, because set_category compares
    // against the original spelling.
    m_category = name;
    m_icon->setPixmap(get_category_icon(name.toStdString(), ICON_SIZE, QLatin1String(palette::ACCENT)));
    ++m_icon_renders;
    m_name->setText(name.toUpper());
}

void CategoryCard::set_category(const QString& name, std::int64_t seconds, std::int64_t pct) {
    // Drawing the icon is skipped when a reused card keeps its category; the counter in
    // take_category therefore rises only with a real change.
    if (name != m_category) {
        take_category(name);
    }
    set_data(seconds, pct);
}

// Changes the figures alone and leaves the icon and name as they are.
void CategoryCard::set_data(std::int64_t seconds, std::int64_t pct) {
    m_duration->setText(smart_duration(seconds));
    m_share->setText(screen_share_text(pct));
}

} // namespace lumivane::insights
