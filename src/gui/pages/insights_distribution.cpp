/*
 * Draws one usage row: a name, a progress line and a text with time and share. AppRow passes its
 * figures on to the three child widgets, and HorizontalProgress keeps a clamped percent that it
 * turns into a filled width at paint time.
 */
#include "gui/pages/insights_distribution.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "gui/elided_label.h"
#include "gui/pages/dashboard_card.h"
#include "gui/pages/insights_texts.h"
#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane::insights {


namespace {
// Half of the line's 8 px height, which makes its ends round.
constexpr double kRadius = 4;
constexpr int kLabelWidth = 90;
} // namespace

// At 38 percent of 155 px the product is 58.9, so 58 px are filled. A negative width counts as 0.
int progress_fill_width(int percent, double width) {
    return static_cast<int>(std::floor(std::clamp(percent, 0, 100) / 100.0 * std::max(width, 0.0)));
}

HorizontalProgress::HorizontalProgress(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
}

void HorizontalProgress::set_pct(std::int64_t pct) {
    // Clamped while still 64 bits wide, so the narrowing to int cannot change the value.
    const int clamped = static_cast<int>(std::clamp<std::int64_t>(pct, 0, 100));
    if (clamped != m_pct) {
        m_pct = clamped;
        update();
    }
}

void HorizontalProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(palette::CARD_BORDER));
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    const int fill = progress_fill_width(m_pct, width());
    if (fill > 0) {
        // The gradient ends where the fill ends, so a short fill also runs through both colours.
        QLinearGradient gradient(0, 0, fill, 0);
        gradient.setColorAt(0, QColor(palette::ACCENT));
        gradient.setColorAt(1, QColor(palette::ACCENT_LIGHT));
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(0, 0, fill, height()), kRadius, kRadius);
    }
}

AppRow::AppRow(QWidget* parent) : QWidget(parent) {
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_name = new ElidedLabel(QString(), this);
    // The fixed width makes the progress lines of stacked rows start at the same x.
    m_name->setFixedWidth(kLabelWidth);
    m_name->setStyleSheet(style::text(palette::TEXT_PRIMARY, 12, 500));
    row->addWidget(m_name);
    m_progress = new HorizontalProgress(this);
    // The only stretch in the row, so the line takes the width the two labels leave.
    row->addWidget(m_progress, 1);
    // At least the 90 px of the layout, wider for a long day's time rather than cut.
    m_duration = style::label(QString(), palette::TEXT_SECONDARY, 12, 600, this);
    m_duration->setMinimumWidth(kLabelWidth);
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_duration);
}

void AppRow::set_data(const QString& name, std::int64_t seconds, std::int64_t pct) {
    m_name->set_full_text(name);
    m_progress->set_pct(pct);
    m_duration->setText(distribution_text(seconds, pct));
}

} // namespace lumivane::insights
