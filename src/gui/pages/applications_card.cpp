#include "gui/pages/applications_card.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/elided_label.h"
#include "gui/pages/applications_texts.h"
#include "gui/pages/dashboard_card.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "utils/formatting.h"

namespace lumivane::applications {


namespace {

constexpr int BAR_HEIGHT = 3;
constexpr double BAR_RADIUS = 1.5;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The card's whole look in one style sheet, its parts picked by object name: a page of 100+
// cards then parses one sheet per card rather than one per label.
const QString& card_style() {
    static const QString sheet =
        style::card(QStringLiteral("appCard"), 12, true) +
        QStringLiteral("QLabel, QWidget#appBar, QWidget#appDetail { background: transparent; border: none; }"
                       "QLabel#appName { %1 } QLabel#appMeta { %2 } QLabel#appDuration { %3 }"
                       "QLabel#statValue { %4 } QLabel#statCaption { %5 }"
                       "QLabel#appIcon[placeholder=\"true\"] { color: %6; font-size: 18px; background: %7;"
                       " border-radius: 8px; }")
            .arg(style::text(palette::TEXT_PRIMARY, 14, 600), style::muted_text(11),
                 style::text(palette::TEXT_PRIMARY, 15, 700), style::text(palette::TEXT_PRIMARY, 13, 600),
                 style::muted_text(10), QLatin1String(palette::ACCENT), QLatin1String(palette::CARD_BORDER));
    return sheet;
}

QLabel* named_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

std::optional<QRectF> bar_fill_rect(const QRectF& track, double ratio) {
    const double width = track.width() * std::clamp(ratio, 0.0, 1.0);
    if (!(width > 0)) {
        return std::nullopt;
    }
    return QRectF(track.x(), track.y(), width, track.height());
}

// ---- Range pill --------------------------------------------------------------------------

RangePill::RangePill(const QString& label, int days, std::function<void(int)> callback, QWidget* parent)
    : QWidget(parent), m_days(days), m_callback(std::move(callback)) {
    setObjectName(QStringLiteral("rangePill"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
}

void RangePill::set_active(bool active) {
    m_active = active;
    restyle();
}

void RangePill::restyle() {
    const char* background = palette::CARD;
    const char* text = palette::TEXT_SECONDARY;
    if (m_active) {
        background = palette::ACCENT_SOFT;
        text = palette::TEXT_PRIMARY;
    } else if (m_hovered) {
        background = palette::CARD_LIGHTER;
        text = palette::TEXT_PRIMARY;
    }
    style::set_if_changed(this, QStringLiteral("QWidget#rangePill { background: %1; border: 1px solid %2; border-radius: 8px; }")
                        .arg(QLatin1String(background), QLatin1String(palette::CARD_BORDER)));
    style::set_if_changed(m_label, style::text(text, 12, 500));
}

void RangePill::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    restyle();
    QWidget::enterEvent(event);
}

void RangePill::leaveEvent(QEvent* event) {
    m_hovered = false;
    restyle();
    QWidget::leaveEvent(event);
}

void RangePill::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_callback) {
        m_callback(m_days);
    }
}

// ---- Application card --------------------------------------------------------------------

AppCard::AppCard(IconLookup icons, QWidget* parent) : QFrame(parent), m_icons(std::move(icons)) {
    setObjectName(QStringLiteral("appCard"));
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setStyleSheet(card_style());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(0);

    auto* main_row = new QHBoxLayout();
    main_row->setContentsMargins(0, 0, 0, 0);
    main_row->setSpacing(14);
    m_icon_label = named_label(QString(), "appIcon", this);
    m_icon_label->setFixedSize(36, 36);
    m_icon_label->setAlignment(Qt::AlignCenter);
    main_row->addWidget(m_icon_label);

    auto* names = new QVBoxLayout();
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(3);
    m_name = new ElidedLabel(QString(), this);
    m_name->setObjectName(QStringLiteral("appName"));
    m_meta = new ElidedLabel(QString(), this);
    m_meta->setObjectName(QStringLiteral("appMeta"));
    names->addWidget(m_name);
    names->addWidget(m_meta);
    main_row->addLayout(names, 1);

    m_duration = named_label(QString(), "appDuration", this);
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    main_row->addWidget(m_duration, 0, Qt::AlignVCenter);
    column->addLayout(main_row);

    column->addSpacing(10);
    m_bar_widget = new QWidget(this);
    m_bar_widget->setFixedHeight(BAR_HEIGHT);
    m_bar_widget->setObjectName(QStringLiteral("appBar")); // painted by the card; see-through itself
    m_bar_widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    column->addWidget(m_bar_widget);

    m_detail_widget = new QWidget(this);
    m_detail_widget->setObjectName(QStringLiteral("appDetail"));
    auto* detail_row = new QHBoxLayout(m_detail_widget);
    detail_row->setContentsMargins(50, 12, 0, 4);
    detail_row->setSpacing(32);
    m_stat_sessions = make_stat(detail_row, QStringLiteral("Sessions"));
    m_stat_avg = make_stat(detail_row, QStringLiteral("Avg Session"));
    m_stat_last = make_stat(detail_row, QStringLiteral("Last Active"));
    detail_row->addStretch(1);
    m_detail_widget->hide();
    column->addWidget(m_detail_widget);

    show_placeholder();
}

QLabel* AppCard::make_stat(QLayout* row, const QString& caption) {
    auto* stat = new QVBoxLayout();
    stat->setSpacing(2);
    QLabel* value = named_label(QStringLiteral("\u2014"), "statValue", this);
    stat->addWidget(value);
    stat->addWidget(named_label(caption, "statCaption", this));
    static_cast<QBoxLayout*>(row)->addLayout(stat);
    return value;
}

void AppCard::set_placeholder_look(bool placeholder) {
    if (m_icon_label->property("placeholder").toBool() != placeholder) {
        m_icon_label->setProperty("placeholder", placeholder);
        m_icon_label->style()->unpolish(m_icon_label);
        m_icon_label->style()->polish(m_icon_label);
    }
}

void AppCard::show_pixmap(const QPixmap& pixmap) {
    set_placeholder_look(false);
    m_icon_label->setPixmap(pixmap);
}

void AppCard::show_placeholder() {
    set_placeholder_look(true);
    m_icon_label->setText(QStringLiteral("\u25CF"));
}

void AppCard::set_data(const AppDetailedStats& stat, double ratio, const DateTime& now) {
    m_bar_ratio = std::clamp(ratio, 0.0, 1.0);
    const QString name = qs(stat.app_name);
    m_name->set_full_text(name);
    m_duration->setText(qs(format_duration_compact(static_cast<double>(stat.duration_seconds))));
    const std::string last_active = format_last_active(stat.last_active, now);
    m_meta->set_full_text(qs(card_meta_text(stat.session_count, last_active)));
    m_stat_sessions->setText(QString::number(stat.session_count));
    m_stat_avg->setText(qs(format_duration_compact(static_cast<double>(stat.avg_session_seconds))));
    m_stat_last->setText(qs(last_active));

    m_current_app_name = name;
    QPixmap pixmap;
    if (m_icons) {
        // A late icon lands only while the card still shows the application it was asked
        // for, and not at all once the card is gone.
        QPointer<AppCard> self(this);
        pixmap = m_icons(name, ICON_SIZE, [self, name](const QPixmap& late) {
            if (self && !late.isNull() && self->m_current_app_name == name) {
                self->show_pixmap(late);
            }
        });
    }
    if (!pixmap.isNull()) {
        show_pixmap(pixmap);
    } else {
        show_placeholder();
    }
    update();
}

void AppCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_expanded = !m_expanded;
    m_detail_widget->setVisible(m_expanded);
}

void AppCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect place = m_bar_widget->geometry();
    if (place.width() < 2) {
        return;
    }
    const QRectF track(place.x(), place.y(), place.width(), BAR_HEIGHT);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(palette::CARD_BORDER));
    p.drawRoundedRect(track, BAR_RADIUS, BAR_RADIUS);
    if (const auto fill = bar_fill_rect(track, m_bar_ratio)) {
        QLinearGradient gradient(fill->left(), 0, fill->right(), 0);
        gradient.setColorAt(0, QColor(palette::ACCENT_SOFT));
        gradient.setColorAt(1, QColor(palette::ACCENT_LIGHT));
        p.setBrush(gradient);
        p.drawRoundedRect(*fill, BAR_RADIUS, BAR_RADIUS);
    }
}

} // namespace lumivane::applications
