/*
 * Shows the most used applications in a fixed set of rows that are filled again on each update.
 * TopAppsCard::update_data() sums the whole list, finds the longest time and gives each visible
 * row a name, a time and its share of the longest; the row passes that share to its bar. An icon
 * may come at once or later through a callback, and a dot stands in until then. Both buttons emit
 * the same signal and leave the rows as they are.
 */
#include "gui/pages/dashboard_top_apps.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/elided_label.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "utils/formatting.h"

namespace lumivane::dashboard {

std::optional<QRectF> progress_fill_rect(double width, double height, double ratio) {
    if (width <= 1 || ratio <= 0.001) {
        return std::nullopt;
    }
    // The ends are rounded with half the height, so a fill narrower than the height would lose its
    // round shape. In a bar of 200 x 5, a ratio of 0.01 gives 2 px and is raised to 5, while 0.5
    // gives 100. The min() below matters for a bar narrower than it is high.
    const double fill = std::max(height, width * ratio);
    return QRectF(0, 0, std::min(width, fill), height);
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
}

void ProgressBar::set_ratio(double ratio) {
    // Keeps the stored ratio in range, whatever share the caller worked out.
    m_ratio = std::clamp(ratio, 0.0, 1.0);
    update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
    const double w = width();
    const double h = height();
    if (w <= 1) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(palette::CARD_BORDER));
    // The empty track comes first and the fill is painted over it.
    p.drawRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    if (const auto fill = progress_fill_rect(w, h, m_ratio)) {
        // The gradient spans the fill and not the whole bar, so a short fill also runs through
        // both colours.
        QLinearGradient g(0, 0, std::max(h, w * m_ratio), 0);
        g.setColorAt(0, QColor(palette::ACCENT));
        g.setColorAt(1, QColor(palette::ACCENT_LIGHT));
        p.setBrush(g);
        p.drawRoundedRect(*fill, h / 2, h / 2);
    }
}

// ---------------------------------------------------------------------------

AppRow::AppRow(IconLookup icons, QWidget* parent) : QWidget(parent), m_icons(std::move(icons)) {
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(12);

    m_icon_label = new QLabel(this);
    m_icon_label->setTextFormat(Qt::PlainText);
    m_icon_label->setFixedSize(28, 28);
    m_icon_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon_label);

    auto* middle = new QVBoxLayout();
    middle->setContentsMargins(0, 2, 0, 2);
    middle->setSpacing(4);
    m_name = new ElidedLabel(QString(), this);
    m_name->setStyleSheet(style::text(palette::TEXT_PRIMARY, 13, 600));
    middle->addWidget(m_name);
    m_bar = new ProgressBar(this);
    middle->addWidget(m_bar);
    // The stretch gives name and bar all the width that the icon and the duration leave.
    row->addLayout(middle, 1);

    m_duration = style::label(QStringLiteral("0m"), palette::TEXT_SECONDARY, 12, 500, this);
    m_duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_duration);
    // A new row shows the dot until set_data() finds an icon.
    show_dot();
}

void AppRow::show_pixmap(const QPixmap& pixmap) {
    // Removes the dot's round background, which would otherwise show behind the icon.
    style::set_if_changed(m_icon_label, QStringLiteral("background: transparent; border: none;"));
    m_icon_label->setPixmap(pixmap);
}

void AppRow::show_dot() {
    style::set_if_changed(m_icon_label, QStringLiteral("color: %1; font-size: 14px; background: %2; border-radius: 7px;"
                                                       " border: none;")
                                            .arg(QLatin1String(palette::ACCENT), QLatin1String(palette::CARD_BORDER)));
    // A QLabel holds either a text or a pixmap, so this drops the icon of the application shown
    // before.
    m_icon_label->setText(QStringLiteral("\u25CF"));
}

void AppRow::set_data(const QString& name, std::int64_t seconds, double ratio) {
    m_name->set_full_text(name);
    m_duration->setText(QString::fromStdString(format_duration_compact(static_cast<double>(seconds))));
    m_bar->set_ratio(ratio);
    // Set before the lookup, because the callback compares its own name with this one. If the row
    // goes from A to B while A's icon is loading, the late icon of A is dropped.
    m_current_row_app = name;

    QPixmap pixmap;
    if (m_icons) {
        // The callback may come after the row was given another application, or after
        // the row is gone: it checks both before it shows anything.
        QPointer<AppRow> self(this);
        // A null result means no icon is at hand yet. The dot then stays until the callback brings
        // one, and for good if it brings a null pixmap or is not called.
        pixmap = m_icons(name, 28, [self, name](const QPixmap& late) {
            if (self && !late.isNull() && self->m_current_row_app == name) {
                self->show_pixmap(late);
            }
        });
    }
    if (!pixmap.isNull()) {
        show_pixmap(pixmap);
    } else {
        show_dot();
    }
    update();
}

void AppRow::enterEvent(QEnterEvent* event) {
    // The flag carries the hover state to paintEvent(), so each change needs an update().
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void AppRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void AppRow::paintEvent(QPaintEvent*) {
    // Without the pointer nothing is painted, and the card's own background shows through.
    if (!m_hovered) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // White at alpha 6 of 255, about 2 %, a faint tint under the child widgets, which paint after
    // the row.
    p.setBrush(QColor(255, 255, 255, 6));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ---------------------------------------------------------------------------

TopAppsCard::TopAppsCard(IconLookup icons, QWidget* parent) : Card(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(2);

    auto* header = new QHBoxLayout();
    header->addWidget(style::label(QStringLiteral("Top Applications"), palette::TEXT_PRIMARY, 14, 700, this));
    header->addStretch(1);
    m_view_all_btn = new QPushButton(QStringLiteral("View All"), this);
    m_view_all_btn->setCursor(Qt::PointingHandCursor);
    m_view_all_btn->setStyleSheet(style::link_button(palette::ACCENT, 11, 600));
    header->addWidget(m_view_all_btn);
    column->addLayout(header);

    m_summary_label =
        style::label(QStringLiteral("Most used apps by time today"), palette::TEXT_SECONDARY, 11, 500, this);
    // Wraps rather than widening the card in a narrow window.
    m_summary_label->setWordWrap(true);
    column->addWidget(m_summary_label);
    column->addSpacing(10);

    // In place of the rows for a day without applications, rather than a blank card.
    m_empty_label = style::label(QString(), palette::TEXT_MUTED, 12, 500, this);
    m_empty_label->setAlignment(Qt::AlignCenter);
    m_empty_label->setWordWrap(true);
    m_empty_label->setMinimumHeight(48);
    // Stays hidden until update_data() is given an empty list.
    m_empty_label->hide();
    column->addWidget(m_empty_label);

    // The rows are made once and reused. The reference to the pointer stores each new row in
    // m_rows, and a hidden row takes no room in the column.
    for (AppRow*& row : m_rows) {
        row = new AppRow(icons, this);
        row->hide();
        column->addWidget(row);
    }
    column->addSpacing(8);

    // Holds the button together with its centring stretches, so one setVisible() call shows or
    // hides the whole line.
    m_more_container = new QWidget(this);
    m_more_container->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto* more_row = new QHBoxLayout(m_more_container);
    more_row->setContentsMargins(0, 0, 0, 0);
    more_row->setSpacing(0);
    more_row->addStretch(1);
    m_more_btn = new QPushButton(QStringLiteral("Show More"), m_more_container);
    m_more_btn->setCursor(Qt::PointingHandCursor);
    m_more_btn->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 11px; font-weight: 600; background: %2;"
                       " border: 1px solid %3; border-radius: 12px; padding: 5px 16px; }"
                       "QPushButton:hover { color: %4; background: %5; border-color: %6; }")
            .arg(QLatin1String(palette::TEXT_SECONDARY), QLatin1String(palette::CARD_LIGHTER),
                 QLatin1String(palette::CARD_BORDER), QLatin1String(palette::WHITE), style::rgba(palette::WHITE, 0.08),
                 style::rgba(palette::ACCENT, 0.4)));
    more_row->addWidget(m_more_btn);
    more_row->addStretch(1);
    column->addWidget(m_more_container);
    column->addStretch(1);

    // Neither button adds rows here: both pass the request on through the card's signal.
    connect(m_view_all_btn, &QPushButton::clicked, this, &TopAppsCard::view_all_requested);
    connect(m_more_btn, &QPushButton::clicked, this, &TopAppsCard::view_all_requested);
}

void TopAppsCard::update_data(const std::vector<AppUsageSummary>& apps, const QString& day) {
    std::int64_t total = 0;
    std::int64_t largest = 1;
    if (!apps.empty()) {
        largest = 0;
        // Runs over the whole list and not just the visible rows, so the total covers applications
        // that get no row. Looking for the maximum keeps the ratios within 1 even if the list is
        // not sorted.
        for (const AppUsageSummary& app : apps) {
            total += app.duration_seconds;
            largest = std::max(largest, app.duration_seconds);
        }
    }
    m_summary_label->setText(QString::number(apps.size()) + QStringLiteral(" apps tracked ") + day +
                             QStringLiteral(" \u00B7 ") +
                             QString::fromStdString(format_duration_compact(static_cast<double>(total))) +
                             QStringLiteral(" total"));
    // Set on every update, though it is seen only when the list is empty.
    m_empty_label->setText(QStringLiteral("No applications tracked ") + day);
    m_empty_label->setVisible(apps.empty());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        AppRow* row = m_rows[i];
        if (i < apps.size()) {
            const AppUsageSummary& app = apps[i];
            // With 7200 s as the longest time, an application with 1800 s gets 0.25 and the
            // longest gets 1. The lower bound of 1 avoids dividing by zero when every duration is
            // 0.
            row->set_data(QString::fromStdString(app.app_name), app.duration_seconds,
                          static_cast<double>(app.duration_seconds) /
                              static_cast<double>(std::max<std::int64_t>(largest, 1)));
            row->show();
        } else {
            // A row left over from a longer list keeps its old data but is out of sight until it
            // is filled again.
            row->hide();
        }
    }
    // Five applications fit the rows and hide the button; a sixth brings it up.
    m_more_container->setVisible(apps.size() > static_cast<std::size_t>(MAX_VISIBLE));
}

} // namespace lumivane::dashboard
