/*
 * Works out the day card's texts from plain values and shows them beside a painted clock emblem.
 * update_data() takes in new figures: it sets the duration, refits its font, names the shown day
 * against the clock and fills the pill. The free functions choose wording, colours and position
 * without touching a widget. Font fitting and painting both take the emblem's place from
 * hero_emblem_centre(), so the text keeps clear of the emblem as the card is resized, down to the
 * smallest font size.
 */
#include "gui/pages/dashboard_hero_card.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "gui/elided_label.h"
#include "gui/pages/dashboard_dates.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "models/dashboard.h"
#include "utils/formatting.h"

namespace lumivane::dashboard {
namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// %.0f rounds half to even on the stored value, as the pill's percentage does.
QString whole_percent(double value) {
    char buffer[64];
    // So 12.5 gives "12" and 13.5 gives "14". A percentage made from 64-bit seconds has at most 21
    // digits, which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return QString::fromLatin1(buffer);
}

constexpr int kTimePx = 52;
constexpr int kTimeMinPx = 36;
constexpr double kTimeLetterSpacingEm = -0.04;
constexpr double kGlowRadius = 70; // the emblem's outer disc
constexpr double kGlowGap = 8;

// Used for measuring. Weight and spacing have to match what fit_time_label() applies to the label,
// or the measured width would be off.
QFont time_font(QFont font, int px) {
    font.setPixelSize(px);
    font.setWeight(QFont::ExtraBold);
    // The spacing scales with the size: at 52 px it is -0.04 * 52 = -2.08 px a letter.
    font.setLetterSpacing(QFont::AbsoluteSpacing, kTimeLetterSpacingEm * px);
    return font;
}

QColor accent(int alpha) {
    QColor c(palette::ACCENT);
    c.setAlpha(alpha);
    return c;
}

} // namespace

HeroDayTexts hero_day_texts(const Date& shown, const Date& today) {
    const std::int64_t d = today.days_since_epoch() - shown.days_since_epoch();
    if (d == 0) {
        return {QStringLiteral("TODAY"), QStringLiteral("Today's Screen Time")};
    }
    if (d == 1) {
        return {QStringLiteral("YESTERDAY"), QStringLiteral("Yesterday's Screen Time")};
    }
    // Three days back on a Saturday gives "SATURDAY" and "Saturday's Screen Time". Seven or more
    // days back, or a day after today, gives the long date instead.
    const QString name = (d >= 2 && d <= 6) ? qs(weekday_name(shown.weekday())) : long_date_text(shown);
    return {name.toUpper(), name + QStringLiteral("'s Screen Time")};
}

ComparisonPill comparison_pill(std::int64_t today_secs, std::int64_t yesterday_secs,
                               const DashboardSnapshot* snapshot) {
    // Takes the first entry as it stands, without sorting. The comparison below is reached only
    // without a snapshot or with an empty list.
    if (snapshot != nullptr && !snapshot->top_apps.empty()) {
        return {PillKind::TopApp,
                QStringLiteral("Top app: ") + QString::fromStdString(snapshot->top_apps.front().app_name)};
    }
    // Also keeps the division below from a zero divisor.
    if (yesterday_secs > 0) {
        // With 7200 s yesterday, 5400 s gives -25 and reads "25% less"; 9000 s gives 25 and reads
        // "+25% more".
        const double p = static_cast<double>(today_secs - yesterday_secs) / static_cast<double>(yesterday_secs) * 100.0;
        // Equal totals give 0 and take this branch; fabs() drops the sign, since the word "less"
        // carries it.
        if (p <= 0) {
            return {PillKind::Less,
                    QStringLiteral("\u2295  ") + whole_percent(std::fabs(p)) + QStringLiteral("% less than yesterday")};
        }
        return {PillKind::More,
                QStringLiteral("\u2295  +") + whole_percent(p) + QStringLiteral("% more than yesterday")};
    }
    return {PillKind::FirstDay, QStringLiteral("First day of tracking")};
}

QString pill_style(PillKind kind) {
    QString color, background, border;
    int pad_v = 4, pad_h = 10;
    switch (kind) {
    case PillKind::Initial:
    case PillKind::FirstDay:
        color = QLatin1String(palette::TEXT_MUTED);
        background = style::rgba(palette::WHITE, 0.02);
        border = QLatin1String(palette::CARD_BORDER);
        break;
    case PillKind::TopApp:
    case PillKind::More:
        color = QLatin1String(palette::ACCENT);
        background = style::rgba(palette::ACCENT, 0.08);
        border = style::rgba(palette::ACCENT, 0.15);
        break;
    case PillKind::Less:
        color = QLatin1String(palette::GREEN);
        background = style::rgba(palette::GREEN, 0.08);
        border = style::rgba(palette::GREEN, 0.15);
        break;
    }
    // Padding is grouped differently from colour: Initial has the muted colours of FirstDay but
    // the wider padding of TopApp.
    if (kind == PillKind::Initial || kind == PillKind::TopApp) {
        pad_v = 6;
        pad_h = 12;
    }
    return style::pill(style::Pill{color, background, border, 10, 11, 600, pad_v, pad_h});
}

QPointF hero_emblem_centre(const QSize& size) {
    // The height is halved as an integer, so 191 gives 95 and the centre stays on a whole pixel.
    return QPointF(size.width() - 90, size.height() / 2);
}

HeroCard::HeroCard(Clock clock, QWidget* parent) : Card(parent), m_clock(std::move(clock)) {
    setMinimumHeight(190);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    m_section_label = style::label(QStringLiteral("TODAY"), palette::ACCENT, 10, 700, this);
    style::set_caption_spacing(m_section_label, 0.12, 10);
    header->addWidget(m_section_label);
    header->addStretch(1);
    column->addLayout(header);

    m_time_label = new QLabel(this);
    m_time_label->setTextFormat(Qt::PlainText);
    m_time_label->setText(QStringLiteral("0m"));
    column->addWidget(m_time_label);
    // Needs the layout margins and the text set above. m_time_px starts at 0, so this first call
    // always applies a style; resizeEvent() fits again once the card has its real width.
    fit_time_label();

    m_subtitle_label = style::label(QStringLiteral("Today's Screen Time"), palette::TEXT_SECONDARY, 12, 500, this);
    column->addWidget(m_subtitle_label);
    column->addSpacing(8);

    auto* pill_row = new QHBoxLayout();
    m_comparison_label = new ElidedLabel(QString(), this);
    // Has to agree with the initial m_pill_kind, because update_data() restyles the pill only when
    // the kind changes.
    m_comparison_label->setStyleSheet(pill_style(PillKind::Initial));
    pill_row->addWidget(m_comparison_label);
    pill_row->addStretch(1);
    column->addLayout(pill_row);
    column->addStretch(1);
}

void HeroCard::update_data(std::int64_t today_secs, std::int64_t yesterday_secs, const DashboardSnapshot* snapshot) {
    m_time_label->setText(QString::fromStdString(format_duration_compact(static_cast<double>(today_secs))));
    // Follows setText(), since the fit measures the label's current text.
    fit_time_label();
    const Date today = local_today(m_clock);
    const Date shown = snapshot != nullptr ? date_of(snapshot->last_refreshed) : today;
    const HeroDayTexts texts = hero_day_texts(shown, today);
    m_section_label->setText(texts.section);
    m_subtitle_label->setText(texts.subtitle);

    const ComparisonPill pill = comparison_pill(today_secs, yesterday_secs, snapshot);
    m_comparison_label->set_full_text(pill.text);
    if (pill.kind != m_pill_kind) {
        m_comparison_label->setStyleSheet(pill_style(pill.kind));
        m_pill_kind = pill.kind;
    }
    update();
}

void HeroCard::fit_time_label() {
    int px = kTimePx;
    if (width() > 0) {
        const double left = layout() != nullptr ? layout()->contentsMargins().left() : 0;
        // The room from the left margin to 8 px before the outer disc. In a card 400 px wide: 310
        // - 70 - 8 - 28 = 204 px.
        const double room = hero_emblem_centre(size()).x() - kGlowRadius - kGlowGap - left;
        // Applies the style sheet to the label's font first, so the right font is measured.
        m_time_label->ensurePolished();
        const QString text = m_time_label->text();
        // Steps down one pixel at a time and stops at 36 px, even if the text is still too wide
        // there.
        while (px > kTimeMinPx && QFontMetricsF(time_font(m_time_label->font(), px)).horizontalAdvance(text) > room) {
            --px;
        }
    }
    // An unchanged size skips the restyling, which would otherwise run on every resize and update.
    if (px != m_time_px) {
        m_time_px = px;
        style::set_if_changed(m_time_label, style::text(palette::TEXT_PRIMARY, px, 800));
        style::set_letter_spacing(m_time_label, kTimeLetterSpacingEm, px);
    }
}

void HeroCard::resizeEvent(QResizeEvent* event) {
    Card::resizeEvent(event);
    fit_time_label();
}

void HeroCard::paintEvent(QPaintEvent* event) {
    // The frame is painted first, so the emblem lies on the card's background.
    Card::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = hero_emblem_centre(size());

    const struct {
        double radius;
        int alpha;
    } discs[] = {{70, 16}, {50, 24}, {35, 32}};
    p.setPen(Qt::NoPen);
    // Each disc fades to nothing at its rim. The three overlap, so the glow grows stronger toward
    // the centre.
    for (const auto& disc : discs) {
        QRadialGradient g(c, disc.radius);
        g.setColorAt(0, accent(disc.alpha));
        g.setColorAt(1, accent(0));
        p.setBrush(g);
        p.drawEllipse(c, disc.radius, disc.radius);
    }
    const struct {
        double radius;
        int alpha;
    } rings[] = {{56, 12}, {44, 24}, {32, 45}};
    p.setBrush(Qt::NoBrush);
    for (const auto& ring : rings) {
        p.setPen(QPen(accent(ring.alpha), 1.5));
        p.drawEllipse(c, ring.radius, ring.radius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(palette::ACCENT));
    p.drawEllipse(c, 18, 18);

    QPen hands(QColor(255, 255, 255), 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(hands);
    // y grows downward, so the short hand points up and left and the long one straight up.
    p.drawLine(c, QPointF(c.x() - 5, c.y() - 5));
    p.drawLine(c, QPointF(c.x(), c.y() - 9));
}

} // namespace lumivane::dashboard
