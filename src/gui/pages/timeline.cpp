#include "gui/pages/timeline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "database/dashboard.h"
#include "gui/elided_label.h"
#include "gui/pages/timeline_entries.h"
#include "gui/palette.h"
#include "gui/read_status_card.h"
#include "gui/style.h"
#include "gui/ui_common.h"
#include "utils/formatting.h"
#include "utils/grouping.h"

namespace lumivane {
namespace timeline {
namespace {

constexpr int kScrollToTopMs = 250;
const QString kNoValue = QStringLiteral("\u2014");

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

SummaryChip::SummaryChip(const QString& icon_char, const QString& caption, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("summaryChip"));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(style::card(objectName(), 12, false));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(4);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    top->addWidget(style::label(icon_char, palette::ACCENT, 14, 400, this));
    QLabel* caption_label = style::label(caption, palette::TEXT_MUTED, 10, 600, this);
    style::set_letter_spacing(caption_label, 0.06, 10);
    top->addWidget(caption_label);
    top->addStretch(1);
    column->addLayout(top);

    // A long application name ends in "…" rather than widening the page past its view.
    m_value = new ElidedLabel(kNoValue, this);
    m_value->setStyleSheet(style::text(palette::TEXT_PRIMARY, 18, 700));
    column->addWidget(m_value);
}

QLabel* SummaryChip::value_label() const {
    return m_value;
}

void SummaryChip::set_value(const QString& text) {
    m_value->set_full_text(text);
}

} // namespace timeline

using namespace timeline;

TimelinePage::TimelinePage(const PageContext& context, QWidget* parent) : QWidget(parent), m_icons(context.icons) {
    setObjectName(QStringLiteral("timeline_page"));
    build();
}

TimelinePage::~TimelinePage() = default;

void TimelinePage::build() {
    QWidget* content = make_scrolling_page(this, QStringLiteral("timeline_content"));
    m_scroll = findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 20, 32, 32);
    column->setSpacing(18);

    // 1. Header: title on the left, the switch on the right.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(style::label(QStringLiteral("Timeline"), palette::TEXT_PRIMARY, 22, 700, content));
    titles->addWidget(style::label(QStringLiteral("Today's activity feed"), palette::TEXT_SECONDARY, 13, 400, content));
    header->addLayout(titles, 1);
    auto* switch_group = new QHBoxLayout();
    switch_group->setContentsMargins(0, 0, 0, 0);
    switch_group->setSpacing(8);
    switch_group->addWidget(
        style::label(QStringLiteral("Detailed Sessions"), palette::TEXT_SECONDARY, 12, 500, content));
    m_detailed_toggle = new AnimatedToggleSwitch(
        false, [this](bool checked) { on_toggle_detailed(checked); }, content);
    switch_group->addWidget(m_detailed_toggle);
    header->addLayout(switch_group);
    header->setAlignment(switch_group, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(header);

    // 2. Chips.
    auto* chips = new QHBoxLayout();
    chips->setSpacing(12);
    m_chip_sessions = new SummaryChip(QStringLiteral("\u229E"), QStringLiteral("SESSIONS TODAY"), content);
    m_chip_longest = new SummaryChip(QStringLiteral("\u25F7"), QStringLiteral("LONGEST SESSION"), content);
    m_chip_most_used = new SummaryChip(QStringLiteral("\u25CE"), QStringLiteral("MOST USED APP"), content);
    for (SummaryChip* chip : {m_chip_sessions, m_chip_longest, m_chip_most_used}) {
        chips->addWidget(chip, 1);
    }
    column->addLayout(chips);

    // In place of the feed while the database cannot be read: the reason.
    m_status_card = new ReadStatusCard(content);
    column->addWidget(m_status_card);

    // 3. The feed.
    m_feed_layout = new QVBoxLayout();
    m_feed_layout->setContentsMargins(0, 0, 0, 0);
    m_feed_layout->setSpacing(0);
    column->addLayout(m_feed_layout);

    // 4. Empty state.
    m_empty_state = new QWidget(content);
    auto* empty = new QVBoxLayout(m_empty_state);
    empty->setContentsMargins(0, 60, 0, 60);
    empty->setSpacing(10);
    empty->addWidget(centred(style::label(QStringLiteral("\u25D4"), palette::TEXT_MUTED, 36, 400, content)));
    empty->addWidget(
        centred(style::label(QStringLiteral("No activity recorded yet"), palette::TEXT_SECONDARY, 15, 500, content)));
    empty->addWidget(centred(style::label(QStringLiteral("Start using apps and your timeline will appear here"),
                                          palette::TEXT_MUTED, 12, 400, content)));
    m_empty_state->hide();
    column->addWidget(m_empty_state);

    // 5. "Show More".
    m_show_more_container = new QWidget(content);
    auto* more = new QHBoxLayout(m_show_more_container);
    more->setContentsMargins(0, 12, 0, 12);
    m_show_more_btn = new QPushButton(QStringLiteral("Show More"), m_show_more_container);
    m_show_more_btn->setFixedSize(130, 34);
    m_show_more_btn->setCursor(Qt::PointingHandCursor);
    m_show_more_btn->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 6px; color: %3;"
                       " font-size: 12px; font-weight: 600; }"
                       "QPushButton:hover { background: %4; border-color: %3; color: %5; }")
            .arg(QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER), QLatin1String(palette::ACCENT),
                 QLatin1String(palette::CARD_LIGHTER), QLatin1String(palette::WHITE)));
    more->addWidget(m_show_more_btn, 0, Qt::AlignCenter);
    m_show_more_container->hide();
    column->addWidget(m_show_more_container);

    // 6. Stretch.
    column->addStretch(1);

    // Floats over the feed: a child of the page, placed on every resize.
    m_back_to_top_btn = new QPushButton(QStringLiteral("\u25B2 TOP"), this);
    m_back_to_top_btn->setCursor(Qt::PointingHandCursor);
    m_back_to_top_btn->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                       " padding: 6px 12px; color: %3; font-size: 11px; font-weight: 700; }"
                       "QPushButton:hover { background: %2; color: %4; }")
            .arg(QLatin1String(palette::CARD_LIGHTER), QLatin1String(palette::ACCENT),
                 QLatin1String(palette::TEXT_PRIMARY), QLatin1String(palette::WHITE)));
    QFont button_font = m_back_to_top_btn->font();
    button_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05 * 11);
    m_back_to_top_btn->setFont(button_font);
    m_back_to_top_btn->hide();
    place_back_to_top();

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &TimelinePage::on_scroll);
    connect(m_show_more_btn, &QPushButton::clicked, this, &TimelinePage::on_show_more_clicked);
    connect(m_back_to_top_btn, &QPushButton::clicked, this, &TimelinePage::scroll_to_top);
}

void TimelinePage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void TimelinePage::refresh_data(bool force) {
    if (!m_repository) {
        return;
    }
    ReadResult<std::vector<TimelineSession>> read = m_repository->load_timeline_sessions();
    std::vector<TimelineSession> sessions = std::move(read.value);
    if (!m_detailed_toggle->is_checked()) {
        sessions = merge_consecutive_sessions(sessions, true);
    }
    const std::span<const TimelineSession> shown(sessions.data(), shown_count(sessions.size(), m_limit));
    StructureSignature signature = structure_signature(shown, m_limit);

    if (!force && m_last_structure_sig && signature == *m_last_structure_sig && read.status == m_last_status) {
        // Same feed: the chips and the newest row move on, nothing else changes.
        update_summary(sessions);
        if (!shown.empty() && m_first_session_row != nullptr) {
            const TimelineSession& newest = shown.front();
            m_first_session_row->update_session_time(newest.duration_seconds, newest.start_time, newest.end_time);
        }
        return;
    }
    m_last_structure_sig = std::move(signature);
    m_last_status = std::move(read.status);
    rebuild(sessions, shown);
}

void TimelinePage::rebuild(const std::vector<TimelineSession>& sessions, std::span<const TimelineSession> shown) {
    ++m_rebuilds;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int scroll_value = bar->value();
    setUpdatesEnabled(false);
    update_summary(sessions);
    // A database that cannot be reached is said so, rather than shown as a day without use.
    m_status_card->set_status(m_last_status);
    m_empty_state->setVisible(sessions.empty() && m_last_status.ok());

    m_feed = build_feed(shown);
    m_first_session_row = nullptr;
    for (const FeedEntry& entry : m_feed) {
        if (!entry.is_header) {
            m_first_session_row = static_cast<TimelineEntryRow*>(entry.widget);
            break;
        }
    }

    // Put the layout in the new order; kept and reused widgets mostly are already. Widgets
    // joining it are shown at once rather than from the event loop, as a layout would: the
    // scroll position is restored against the new feed's length before control returns.
    for (std::size_t i = 0; i < m_feed.size(); ++i) {
        QWidget* widget = m_feed[i].widget;
        const QLayoutItem* at = m_feed_layout->itemAt(static_cast<int>(i));
        if (at != nullptr && at->widget() == widget) {
            continue;
        }
        m_feed_layout->removeWidget(widget); // when it stands further down
        m_feed_layout->insertWidget(static_cast<int>(i), widget);
        widget->show();
    }
    m_show_more_container->setVisible(has_more(sessions.size(), m_limit));
    setUpdatesEnabled(true);

    if (scroll_value > 0) {
        m_scroll->widget()->layout()->activate();
        QCoreApplication::sendPostedEvents(m_scroll->viewport(), QEvent::LayoutRequest);
        bar->setValue(std::min(scroll_value, bar->maximum()));
    }
}

// The widgets of the new feed. Headers and rows that stay in it are kept as they are,
// apart from a row's duration, end and rail; rows that leave it show the sessions that
// join it; only what is still missing is built. A feed grown by many pages so costs what
// changed, not a new widget per row. What is left over goes (clear_feed).
std::vector<TimelinePage::FeedEntry> TimelinePage::build_feed(std::span<const TimelineSession> shown) {
    std::unordered_map<std::int64_t, std::size_t> old_headers;
    std::unordered_multimap<SessionKey, std::size_t, SessionKeyHash> old_rows;
    for (std::size_t i = 0; i < m_feed.size(); ++i) {
        if (m_feed[i].is_header) {
            old_headers.emplace(m_feed[i].hour_start.utc_micros(), i);
        } else {
            old_rows.emplace(m_feed[i].key, i);
        }
    }
    std::vector<bool> taken(m_feed.size(), false);
    const auto claim = [&taken](auto range) -> std::optional<std::size_t> {
        for (auto it = range.first; it != range.second; ++it) {
            if (!taken[it->second]) {
                taken[it->second] = true;
                return it->second;
            }
        }
        return std::nullopt;
    };

    const std::vector<FeedItem> items = feed_items(shown);
    std::vector<FeedEntry> next(items.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
        const FeedItem& item = items[n];
        FeedEntry& entry = next[n];
        entry.is_header = item.kind == FeedItem::Kind::Header;
        entry.hour_start = item.hour_start;
        std::optional<std::size_t> old;
        if (entry.is_header) {
            old = claim(old_headers.equal_range(item.hour_start.utc_micros()));
        } else {
            entry.key = session_key(shown[item.session]);
            old = claim(old_rows.equal_range(entry.key));
        }
        if (!old) {
            continue;
        }
        entry.widget = m_feed[*old].widget;
        if (!entry.is_header) {
            const TimelineSession& session = shown[item.session];
            auto* row = static_cast<TimelineEntryRow*>(entry.widget);
            row->update_session_time(session.duration_seconds, session.start_time, session.end_time);
            row->set_last(item.is_last);
        }
    }

    std::vector<TimelineEntryRow*> spare;
    for (std::size_t i = 0; i < m_feed.size(); ++i) {
        if (!taken[i] && !m_feed[i].is_header) {
            spare.push_back(static_cast<TimelineEntryRow*>(m_feed[i].widget));
        }
    }
    std::reverse(spare.begin(), spare.end()); // reused from the top of the old feed down
    QWidget* content = m_scroll->widget();
    for (std::size_t n = 0; n < items.size(); ++n) {
        FeedEntry& entry = next[n];
        if (entry.widget != nullptr) {
            continue;
        }
        const FeedItem& item = items[n];
        if (entry.is_header) {
            entry.widget = new HourHeader(qt_text(hour_label(item.hour)), content);
        } else if (!spare.empty()) {
            spare.back()->set_session(shown[item.session], item.is_last);
            entry.widget = spare.back();
            spare.pop_back();
        } else {
            entry.widget = new TimelineEntryRow(shown[item.session], item.is_last, m_icons, content);
        }
    }
    clear_feed(next);
    return next;
}

// Takes every widget of the feed on screen that `next` no longer holds out of the layout;
// each is deleted once control returns to the event loop.
void TimelinePage::clear_feed(const std::vector<FeedEntry>& next) {
    std::unordered_set<QWidget*> staying;
    for (const FeedEntry& entry : next) {
        staying.insert(entry.widget);
    }
    for (const FeedEntry& entry : m_feed) {
        if (staying.count(entry.widget) == 0) {
            m_feed_layout->removeWidget(entry.widget);
            entry.widget->hide();
            entry.widget->deleteLater();
        }
    }
}

QLabel* TimelinePage::status_label() const {
    return m_status_card->label();
}

bool TimelinePage::showing_status() const {
    return !m_status_card->isHidden();
}

std::vector<QWidget*> TimelinePage::entry_widgets() const {
    std::vector<QWidget*> widgets;
    widgets.reserve(m_feed.size());
    for (const FeedEntry& entry : m_feed) {
        widgets.push_back(entry.widget);
    }
    return widgets;
}

void TimelinePage::update_summary(const std::vector<TimelineSession>& sessions) {
    if (!m_last_status.ok()) {
        for (SummaryChip* chip : {m_chip_sessions, m_chip_longest, m_chip_most_used}) {
            chip->set_value(kNoValue);
        }
        return;
    }
    const Summary summary = summarize(sessions);
    m_chip_sessions->set_value(QString::number(summary.sessions));
    m_chip_longest->set_value(summary.longest_seconds
                                  ? qt_text(format_duration_smart(static_cast<double>(*summary.longest_seconds)))
                                  : kNoValue);
    m_chip_most_used->set_value(summary.most_used_app ? qt_text(*summary.most_used_app) : kNoValue);
}

void TimelinePage::reset_pagination() {
    if (m_limit != kPageSize) {
        m_limit = kPageSize;
        m_last_structure_sig.reset();
    }
}

void TimelinePage::on_show_more_clicked() {
    m_limit += kPageSize;
    refresh_data(true);
}

void TimelinePage::on_toggle_detailed(bool) {
    // Rebuilds only when joining or not joining changes what the feed shows.
    refresh_data();
}

void TimelinePage::on_scroll(int value) {
    if (back_to_top_visible(value)) {
        m_back_to_top_btn->show();
        m_back_to_top_btn->raise();
    } else {
        m_back_to_top_btn->hide();
    }
}

void TimelinePage::scroll_to_top() {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->value() == 0) {
        return;
    }
    if (m_scroll_anim == nullptr) {
        m_scroll_anim = new QPropertyAnimation(bar, "value", this);
        m_scroll_anim->setDuration(kScrollToTopMs);
        m_scroll_anim->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_scroll_anim->stop();
    m_scroll_anim->setStartValue(bar->value());
    m_scroll_anim->setEndValue(0);
    m_scroll_anim->start();
}

void TimelinePage::place_back_to_top() {
    m_back_to_top_btn->setGeometry(back_to_top_geometry(size()));
    m_back_to_top_btn->raise();
}

void TimelinePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_back_to_top();
}

} // namespace lumivane
