#include "gui/pages/timeline_entries.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "gui/elided_label.h"
#include "gui/pages/timeline_feed.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "utils/formatting.h"

namespace lumivane::timeline {
namespace {

QColor accent(int alpha) {
    QColor c(palette::ACCENT);
    c.setAlpha(alpha);
    return c;
}

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

RailGeometry rail_geometry(int height, bool is_last) {
    const double h = height;
    const double m = height / 2;
    RailGeometry g;
    g.upper = QLineF(8, 0, 8, m - 6);
    if (!is_last) {
        g.lower = QLineF(8, m + 6, 8, h);
    }
    g.glow = QRectF(0, m - 8, 16, 16);
    g.centre = QPointF(8, m);
    g.dot = QRectF(5, m - 3, 6, 6);
    return g;
}

// ---------------------------------------------------------------------------

HourHeader::HourHeader(const QString& hour_text, QWidget* parent) : QWidget(parent) {
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    m_label = style::label(hour_text, palette::ACCENT, 11, 700, this);
    m_label->setFixedWidth(60);
    style::set_letter_spacing(m_label, 0.06, 11);
    row->addWidget(m_label);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(palette::CARD_BORDER)));
    row->addWidget(line, 1);
}

// ---------------------------------------------------------------------------

TimelineEntryCard::TimelineEntryCard(IconLookup icons, QWidget* parent) : QFrame(parent), m_icons(std::move(icons)) {
    setObjectName(QStringLiteral("tlCard"));
    setFrameShape(QFrame::NoFrame);
    // The :hover rule follows the pointer over the card and its children.
    setAttribute(Qt::WA_Hover, true);
    setStyleSheet(style::card(objectName(), 10, true));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 18, 12);
    row->setSpacing(14);

    m_icon_label = new QLabel(this);
    m_icon_label->setTextFormat(Qt::PlainText);
    m_icon_label->setFixedSize(32, 32);
    m_icon_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon_label);

    auto* info = new QVBoxLayout();
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(2);
    // A long name ends in "…" rather than pushing the duration out of the card.
    m_name = new ElidedLabel(QString(), this);
    m_name->setStyleSheet(style::text(palette::TEXT_PRIMARY, 13, 600));
    m_subtitle = style::label(QString(), palette::TEXT_MUTED, 11, 400, this);
    m_subtitle->setWordWrap(true);
    // A title with nowhere to wrap (a long word or address) is cut at the card's edge rather
    // than widening the card, and with it the page, past the view.
    QSizePolicy subtitle_policy = m_subtitle->sizePolicy();
    subtitle_policy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_subtitle->setSizePolicy(subtitle_policy);
    m_subtitle->hide();
    info->addWidget(m_name);
    info->addWidget(m_subtitle);
    row->addLayout(info, 1);

    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    m_duration = style::label(QString(), palette::ACCENT, 13, 700, this);
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time_range = style::label(QString(), palette::TEXT_MUTED, 10, 400, this);
    m_time_range->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(m_duration);
    right->addWidget(m_time_range);
    row->addLayout(right);
    show_dot();
}

void TimelineEntryCard::set_data(const TimelineSession& session) {
    const QString name = qt_text(session.app_name);
    m_name->set_full_text(name);
    update_session_time(session.duration_seconds, session.start_time, session.end_time);
    const std::string title = shorten_title(session.window_title);
    m_subtitle->setText(qt_text(title));
    m_subtitle->setVisible(!title.empty());

    m_current_app_name = name;
    QPixmap pixmap;
    if (m_icons) {
        // The icon can arrive after the card shows another application, or after a rebuild
        // of the feed has deleted the card: both are checked before anything is shown.
        QPointer<TimelineEntryCard> self(this);
        pixmap = m_icons(name, kIconSize, [self, name](const QPixmap& late) {
            if (self && !late.isNull() && self->m_current_app_name == name) {
                self->show_pixmap(late);
            }
        });
    }
    if (!pixmap.isNull()) {
        show_pixmap(pixmap);
    } else {
        show_dot();
    }
}

QLabel* TimelineEntryCard::name_label() const {
    return m_name;
}

void TimelineEntryCard::update_session_time(std::int64_t duration_seconds, const DateTime& start_time,
                                            const DateTime& end_time) {
    m_duration->setText(qt_text(format_duration_smart(duration_seconds)));
    m_time_range->setText(qt_text(time_range_text(start_time, end_time)));
}

void TimelineEntryCard::show_pixmap(const QPixmap& pixmap) {
    style::set_if_changed(m_icon_label, QStringLiteral("background: transparent; border: none;"));
    m_icon_label->setPixmap(pixmap);
}

void TimelineEntryCard::show_dot() {
    style::set_if_changed(m_icon_label, QStringLiteral("color: %1; font-size: 16px; background: %2; border-radius: 8px;"
                                                       " border: none;")
                                            .arg(QLatin1String(palette::ACCENT), QLatin1String(palette::CARD_BORDER)));
    m_icon_label->setText(QStringLiteral("\u25CF"));
}

// ---------------------------------------------------------------------------

TimelineEntryRow::TimelineEntryRow(const TimelineSession& session, bool is_last, IconLookup icons, QWidget* parent)
    : QWidget(parent), m_is_last(is_last) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Only holds the rail's place: transparent, so the rail the row paints shows through.
    m_connector = new QWidget(this);
    m_connector->setFixedWidth(16);
    m_connector->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(m_connector);
    m_card = new TimelineEntryCard(std::move(icons), this);
    row->addWidget(m_card, 1);
    m_card->set_data(session);
}

void TimelineEntryRow::set_session(const TimelineSession& session, bool is_last) {
    m_card->set_data(session);
    set_last(is_last);
}

void TimelineEntryRow::update_session_time(std::int64_t duration_seconds, const DateTime& start_time,
                                           const DateTime& end_time) {
    m_card->update_session_time(duration_seconds, start_time, end_time);
}

void TimelineEntryRow::set_last(bool is_last) {
    if (m_is_last != is_last) {
        m_is_last = is_last;
        update();
    }
}

void TimelineEntryRow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const RailGeometry g = rail_geometry(height(), m_is_last);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(accent(45), 1.5));
    p.drawLine(g.upper);
    if (g.lower) {
        p.drawLine(*g.lower);
    }
    p.setPen(Qt::NoPen);
    QRadialGradient glow(g.centre, 8);
    glow.setColorAt(0, accent(50));
    glow.setColorAt(1, accent(0));
    p.setBrush(glow);
    p.drawEllipse(g.glow);
    p.setBrush(accent(200));
    p.drawEllipse(g.dot);
}

// ---------------------------------------------------------------------------

TimelineConnector::TimelineConnector(QWidget* parent) : QWidget(parent) {
    setFixedSize(1, 2);
}

void TimelineConnector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient strip(0, 0, 0, height());
    strip.setColorAt(0, accent(40));
    strip.setColorAt(0.5, accent(70));
    strip.setColorAt(1, accent(40));
    p.fillRect(QRectF(0, 0, 1, height()), strip);
}

} // namespace lumivane::timeline
