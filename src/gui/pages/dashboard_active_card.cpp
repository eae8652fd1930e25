/*
 * Shows the application in use now, or that tracking is paused or nothing is active. update_data()
 * is the single entry for new data: it tests the three cases in a fixed order and sets the texts,
 * icon holder, badge and state for the one that applies. The badge is rewritten only when its
 * category changes, so m_last_category must stay in step with what the badge really shows; the
 * paused and idle branches change it for that reason.
 */
#include "gui/pages/dashboard_active_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "database/dashboard.h"
#include "gui/elided_label.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "utils/formatting.h"
#include "utils/settings.h"

namespace lumivane::dashboard {
namespace {

// Stands in _last_category for the paused look; no category has this name.
const std::string kPausedMarker = std::string("\x01paused");

// A category badge: text in the category's colour on a tint of it.
QString badge_style(const char* hex, double background_opacity, double border_opacity) {
    return style::tinted_pill(hex, background_opacity, border_opacity, 8, 10, 700, 2, 8);
}

QString palette_badge(const char* hex) {
    return badge_style(hex, 0.1, 0.2);
}

// The look of the holder when it is empty or carries an icon. The paused mark and the fallback dot
// bring their own styles.
const QString& holder_default_style() {
    static const QString style = QStringLiteral("border: 1px solid %1; border-radius: 8px; background: %2;")
                                     .arg(QLatin1String(palette::CARD_BORDER), QLatin1String(palette::CARD_LIGHTER));
    return style;
}

QString app_label_style(const char* color) {
    return style::text(color, 18, 800);
}

} // namespace

// Names are matched exactly, case included, so "browsers" would get the OTHER badge just as an
// unknown name does.
BadgeLook category_badge(const std::string& category) {
    if (category == "Browsers") {
        return {QStringLiteral("\U0001F310 BROWSERS"), palette_badge(palette::GREEN)};
    }
    if (category == "Development") {
        return {QStringLiteral("</> DEVELOPMENT"), palette_badge(palette::ACCENT)};
    }
    if (category == "Music") {
        return {QStringLiteral("\U0001F3B5 MUSIC"), palette_badge(palette::PURPLE)};
    }
    if (category == "Communication") {
        return {QStringLiteral("\U0001F4AC COMMUNICATION"), palette_badge(palette::PINK)};
    }
    if (category == "System") {
        return {QStringLiteral("\u2699\uFE0F SYSTEM"), palette_badge(palette::TEXT_SECONDARY)};
    }
    if (category == "Utilities") {
        return {QStringLiteral("\U0001F527 UTILITIES"), palette_badge(palette::YELLOW)};
    }
    return {QStringLiteral("OTHER"), palette_badge(palette::TEXT_MUTED)};
}

BadgeLook paused_badge() {
    return {QStringLiteral("PAUSED"), badge_style(palette::ORANGE, 0.12, 0.3)};
}

// The settings are held by reference and read on every update, so they must outlive the card. The
// state stays Initial until the first update_data().
ActiveCard::ActiveCard(SettingsManager& settings, IconLookup icons, QWidget* parent)
    : Card(parent), m_settings(settings), m_icons(std::move(icons)) {
    setMinimumHeight(190);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    QLabel* caption = style::label(QStringLiteral("CURRENTLY ACTIVE"), palette::ACCENT, 10, 700, this);
    style::set_caption_spacing(caption, 0.12, 10);
    header->addWidget(caption);
    header->addStretch(1);
    column->addLayout(header);

    auto* body = new QHBoxLayout();
    body->setSpacing(12);
    body->setAlignment(Qt::AlignTop);
    m_app_icon_label = new QLabel(this);
    m_app_icon_label->setTextFormat(Qt::PlainText);
    m_app_icon_label->setFixedSize(40, 40);
    m_app_icon_label->setAlignment(Qt::AlignCenter);
    set_icon_holder(QString(), holder_default_style());
    body->addWidget(m_app_icon_label, 0, Qt::AlignTop);

    auto* info = new QVBoxLayout();
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(2);
    info->setAlignment(Qt::AlignTop);
    auto* name_row = new QHBoxLayout();
    name_row->setSpacing(8);
    m_app_label = new ElidedLabel(QStringLiteral("No active session"), this);
    m_app_label->setStyleSheet(app_label_style(palette::TEXT_PRIMARY));
    name_row->addWidget(m_app_label);
    name_row->addStretch(1);
    m_category_badge = new QLabel(this);
    m_category_badge->setTextFormat(Qt::PlainText);
    style::set_if_changed(m_category_badge, palette_badge(palette::ACCENT));
    name_row->addWidget(m_category_badge);
    info->addLayout(name_row);
    m_elapsed_label = style::label(QString(), palette::ACCENT, 15, 700, this);
    info->addWidget(m_elapsed_label);
    body->addLayout(info, 1);
    column->addLayout(body);
    column->addStretch(1);
}

// Empties the label before setting text and style, so a pixmap from an earlier application does
// not stay behind. The parameter `style` does not hide the namespace of that name: a name before
// "::" is looked up among namespaces and types only.
void ActiveCard::set_icon_holder(const QString& text, const QString& style) {
    m_app_icon_label->clear();
    m_app_icon_label->setText(text);
    style::set_if_changed(m_app_icon_label, style);
}

void ActiveCard::update_data(const std::optional<ActiveAppStatus>& active) {
    // Tested before `active` is looked at, so an application that is still reported does not show
    // through the pause.
    if (m_settings.is_tracking_paused()) {
        m_app_label->set_full_text(QStringLiteral("Tracking Paused"));
        style::set_if_changed(m_app_label, app_label_style(palette::ORANGE));
        m_elapsed_label->clear();
        set_icon_holder(QStringLiteral("\u23F8"),
                        QStringLiteral("color: %1; font-size: 18px; background: %2; border: 1px solid %3;"
                                       " border-radius: 8px;")
                            .arg(QLatin1String(palette::ORANGE), style::rgba(palette::ORANGE, 0.1),
                                 style::rgba(palette::ORANGE, 0.3)));
        const BadgeLook badge = paused_badge();
        m_category_badge->setText(badge.text);
        style::set_if_changed(m_category_badge, badge.style);
        m_category_badge->show();
        // Makes the next active update redraw the badge. With Music, then a pause, then Music
        // again, the stored value would otherwise equal the category and the badge would go on
        // saying PAUSED.
        m_last_category = kPausedMarker;
        m_state = State::Paused;
        return;
    }
    // Undoes the orange that a pause gives the name; both the idle and the active branch need
    // this.
    style::set_if_changed(m_app_label, app_label_style(palette::TEXT_PRIMARY));
    style::set_if_changed(m_elapsed_label, style::text(palette::ACCENT, 15, 700));

    if (!active) {
        m_app_label->set_full_text(QStringLiteral("No active session"));
        m_elapsed_label->clear();
        set_icon_holder(QString(), holder_default_style());
        m_category_badge->hide();
        // The badge has just been hidden, and only a change of category shows it again. Without
        // the reset, Browsers, then idle, then Browsers would compare equal and leave the badge
        // hidden.
        m_last_category.reset();
        m_state = State::Idle;
        return;
    }
    const QString name = QString::fromStdString(active->app_name);
    m_app_label->set_full_text(name);
    m_elapsed_label->setText(
        QString::fromStdString(format_duration_live(static_cast<double>(active->elapsed_seconds))));
    set_icon(name);
    m_state = State::Active;

    const std::string category = get_app_category(active->app_name);
    // An empty optional differs from every string, so the first application after the start or
    // after an idle spell always passes this test.
    if (m_last_category != category) {
        m_last_category = category;
        const BadgeLook badge = category_badge(category);
        m_category_badge->setText(badge.text);
        style::set_if_changed(m_category_badge, badge.style);
        m_category_badge->show();
    }
}

// Falls back to an accent-coloured dot when there is no lookup or it gives a null pixmap. The size
// asked for fits the holder: 40 pixels less a border of 1 on each side leaves 38.
void ActiveCard::set_icon(const QString& app_name) {
    // No callback: the lookup answers at once, from its cache after the first time.
    const QPixmap pixmap = m_icons ? m_icons(app_name, 38, IconCallback()) : QPixmap();
    if (!pixmap.isNull()) {
        set_icon_holder(QString(), holder_default_style());
        // Has to follow set_icon_holder(), which clears the label and would remove a pixmap set
        // before it.
        m_app_icon_label->setPixmap(pixmap);
        return;
    }
    set_icon_holder(QStringLiteral("\u25CF"), QStringLiteral("color: %1; font-size: 20px; background: transparent;"
                                                             " border: none;")
                                                  .arg(QLatin1String(palette::ACCENT)));
}

} // namespace lumivane::dashboard
