/*
 * Builds the Dashboard page and fills it from snapshots handed in from outside. The header's
 * buttons change nothing by themselves: they emit signals, and the page shows another day only
 * when refresh() is called with that day's snapshot. The last snapshot is kept so that the
 * Day/Week switch can swap the figures and the calendar can open on the shown day without a new
 * load. The live card has a second source, the repository, which tick_active_session() asks
 * between refreshes.
 */
#include "gui/pages/dashboard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "charts/daily_usage_chart.h"
#include "database/dashboard.h"
#include "gui/pages/dashboard_active_card.h"
#include "gui/pages/dashboard_activity_card.h"
#include "gui/pages/dashboard_dates.h"
#include "gui/pages/dashboard_header.h"
#include "gui/pages/dashboard_hero_card.h"
#include "gui/pages/dashboard_top_apps.h"
#include "gui/palette.h"
#include "gui/read_status_card.h"
#include "gui/ui_common.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

using namespace dashboard;

QDate to_qdate(const Date& d) {
    return QDate(d.year(), d.month(), d.day());
}

// The first arg() call fills %1 to %4 in one pass, and the later calls each take the lowest
// markers left, so the order of the calls must follow the numbering. `corners` stands after the
// border rule on purpose: a "border-left: none" inside it overrides that side of the full border,
// which it could not do if it came first.
QString header_button_style(const QString& corners, const QString& border, int font_px, int font_weight) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3; %4 font-size: %5px;"
                          " font-weight: %6; }"
                          "QPushButton:hover:enabled { background: %7; }"
                          "QPushButton:disabled { color: %8; }")
        .arg(QLatin1String(palette::CARD), QLatin1String(palette::TEXT_PRIMARY), border, corners)
        .arg(font_px)
        .arg(font_weight)
        .arg(QLatin1String(palette::CARD_LIGHTER), QLatin1String(palette::TEXT_MUTED));
}

// Built on the first call and shared by all header buttons afterwards.
const QString& border_1px() {
    static const QString border = QStringLiteral("1px solid %1").arg(QLatin1String(palette::CARD_BORDER));
    return border;
}

QPushButton* header_button(const QString& text, const QString& tooltip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

DashboardPage::DashboardPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("dashboard_page"));
    // The other methods use the widget pointers without a null check, so everything must exist
    // before the constructor returns.
    build();
}

DashboardPage::~DashboardPage() = default;

void DashboardPage::build() {
    QWidget* content = make_scrolling_page(this, QStringLiteral("dashboard_content"));
    m_content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 14, 28, 28);
    column->setSpacing(16);

    // 1. Header row.
    auto* header = new QHBoxLayout();
    m_header = header;
    header->setSpacing(8);
    // The dash is shown until the first refresh() sets the day's text.
    m_date_btn = header_button(QStringLiteral("\u2014"), QStringLiteral("Click to choose a specific date"), content);
    m_date_btn->setStyleSheet(
        header_button_style(QStringLiteral("border-radius: 8px; padding: 7px 14px;"), border_1px(), 12, 600));
    const std::filesystem::path icon = get_asset_path("calendar.svg");
    m_date_btn->setIcon(QIcon(QString::fromStdString(icon.generic_string())));
    m_date_btn->setIconSize(QSize(14, 14));

    m_prev_btn = header_button(QStringLiteral("<"), QStringLiteral("Previous day"), content);
    m_prev_btn->setFixedSize(30, 30);
    m_prev_btn->setStyleSheet(
        header_button_style(QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;"
                                           " border-top-right-radius: 0; border-bottom-right-radius: 0;"),
                            border_1px(), 12, 600));

    m_next_btn = header_button(QStringLiteral(">"), QStringLiteral("Next day"), content);
    m_next_btn->setFixedSize(30, 30);
    // The two day buttons read as one control: both are square where they meet, and this one drops
    // its left border so that the previous button's right border is the single line between them.
    m_next_btn->setStyleSheet(header_button_style(
        QStringLiteral("border-left: none; border-top-right-radius: 8px; border-bottom-right-radius: 8px;"
                       " border-top-left-radius: 0; border-bottom-left-radius: 0;"),
        border_1px(), 12, 600));

    m_view_combo = new SegmentedToggle(content);
    m_view_combo->setToolTip(QStringLiteral("Switch between Day and Week views"));

    m_reset_btn = header_button(QStringLiteral("\u27F2"), QStringLiteral("Reset to today"), content);
    m_reset_btn->setFixedSize(30, 30);
    m_reset_btn->setStyleSheet(header_button_style(QStringLiteral("border-radius: 8px;"), border_1px(), 14, 400));

    header->addWidget(m_date_btn);
    header->addWidget(m_prev_btn);
    header->addWidget(m_next_btn);
    header->addStretch(1);
    header->addWidget(m_view_combo);
    header->addWidget(m_reset_btn);
    column->addLayout(header);

    // 2. Card row and 3. activity row, split 3:2. One grid holds both, so the two rows share
    // their column edges also where the window is too narrow for the split: two rows of their
    // own would each give way to their own cards' sizes.
    m_cards = new QWidget(content);
    auto* cards = new QGridLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setHorizontalSpacing(16);
    cards->setVerticalSpacing(16);
    cards->setColumnStretch(0, 3);
    cards->setColumnStretch(1, 2);
    m_hero_card = new HeroCard(m_context.clock, m_cards);
    m_active_card = new ActiveCard(m_context.settings, m_context.icons, m_cards);
    cards->addWidget(m_hero_card, 0, 0);
    cards->addWidget(m_active_card, 0, 1);
    // Made without a parent, because TimelineCard adds it to its chart stack, which takes
    // ownership. The pointer is kept here since refresh() feeds the hourly chart directly.
    m_daily_chart = new DailyUsageChart();
    m_timeline_card = new TimelineCard(m_daily_chart, m_cards);
    m_top_apps_card = new TopAppsCard(m_context.icons, m_cards);
    cards->addWidget(m_timeline_card, 1, 0);
    cards->addWidget(m_top_apps_card, 1, 1);
    column->addWidget(m_cards);

    // In place of rows 2 and 3 while the database cannot be read: the reason, rather than
    // a day of zero use that never happened.
    m_status_card = new ReadStatusCard(content);
    column->addWidget(m_status_card);

    // 4. Stretch.
    column->addStretch(1);

    // The offsets are relative to the shown day, and the receiver of the signal works out the new
    // date. The header keeps its old text until the matching refresh() arrives.
    connect(m_prev_btn, &QPushButton::clicked, this, [this] { emit date_changed(-1); });
    connect(m_next_btn, &QPushButton::clicked, this, [this] {
        if (m_next_btn->isEnabled()) {
            emit date_changed(1);
        }
    });
    connect(m_reset_btn, &QPushButton::clicked, this, &DashboardPage::reset_date_requested);
    connect(m_date_btn, &QPushButton::clicked, this, &DashboardPage::on_date_btn_clicked);
    connect(m_view_combo, &SegmentedToggle::currentTextChanged, this, &DashboardPage::on_view_changed);
    connect(m_top_apps_card, &TopAppsCard::view_all_requested, this, &DashboardPage::view_all_requested);
}

// The page shares ownership of the repository. Until one is set, or after a null one is passed,
// tick_active_session() does nothing; refresh() does not need it.
void DashboardPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

// A layout's geometry is relative to the widget it lays out, here the scrolled content, so the
// corner is mapped up to the page. The result therefore moves with the scroll position.
QRect DashboardPage::header_geometry() const {
    const QRect row = m_header->geometry();
    return QRect(m_content->mapTo(this, row.topLeft()), row.size());
}

// Asks isHidden() rather than isVisible(), because a widget counts as not visible while its window
// is not shown. This way the answer holds for a page that is not on screen too.
bool DashboardPage::showing_status() const {
    return !m_status_card->isHidden();
}

QLabel* DashboardPage::status_label() const {
    return m_status_card->label();
}

// The cursor is changed along with the state, since the button was given the pointing hand when it
// was made and would keep it while disabled.
void DashboardPage::set_next_enabled(bool enabled) {
    m_next_btn->setEnabled(enabled);
    m_next_btn->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Replaces everything the page shows with the given snapshot. The shown day is read from
// last_refreshed, not from the clock, so a past day's snapshot labels itself correctly. The
// Day/Week choice is not touched and survives a move to another day.
void DashboardPage::refresh(const DashboardSnapshot& snapshot) {
    m_last_snapshot = snapshot;
    const Date shown = date_of(snapshot.last_refreshed);
    m_date_btn->setText(long_date_text(shown));
    // Days after today cannot be reached with this button: with today at March 3, a snapshot of
    // March 2 enables it and one of March 3 disables it.
    set_next_enabled(shown < local_today(m_context.clock));

    m_hero_card->update_data(snapshot.total_today_seconds, snapshot.total_yesterday_seconds, &snapshot);
    m_active_card->update_data(snapshot.active_app);
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(snapshot.hourly_labels.size()));
    for (const std::string& label : snapshot.hourly_labels) {
        labels.push_back(QString::fromStdString(label));
    }
    m_daily_chart->update_chart(labels, snapshot.hourly_values, snapshot.hourly_seconds);
    // Both charts are filled whichever one is in front, so switching the view later needs no new
    // data.
    m_timeline_card->weekly_chart()->set_data(snapshot.weekly_days, shown);
    // Reads m_last_snapshot, so it has to come after the assignment at the top; before it, the
    // figures would be those of the previous snapshot.
    update_metrics_view();
    m_top_apps_card->update_data(snapshot.all_apps, day_in_words(shown, local_today(m_context.clock)));

    // The cards are filled even when the read failed, but then they are hidden as a whole. A later
    // snapshot with a good status brings them back already up to date.
    const ReadStatus status = snapshot.status();
    m_status_card->set_status(status);
    m_cards->setVisible(status.ok());
}

// Picks the figures that match the switch. It is called both for a new snapshot and for a change
// of view, and the view can change before any snapshot has come, in which case the card keeps its
// dashes.
void DashboardPage::update_metrics_view() {
    if (!m_last_snapshot) {
        return;
    }
    const DashboardSnapshot& s = *m_last_snapshot;
    if (m_view_combo->currentText() == QLatin1String("Week")) {
        // The seven days' own figures: their stored rows and the leading application's time.
        m_timeline_card->update_metrics(s.total_last7days_seconds, s.total_last7days_sessions,
                                        s.top_app_last7days_seconds);
    } else {
        // A day without use has no top applications, and front() on an empty list would be
        // undefined, so the last figure is then 0.
        m_timeline_card->update_metrics(s.total_today_seconds, s.total_today_sessions,
                                        s.top_apps.empty() ? 0 : s.top_apps.front().duration_seconds);
    }
}

// Any text other than "Week" counts as the day view. The indexes follow the order in which
// TimelineCard adds its charts: 0 is the hourly chart, 1 the weekly one.
void DashboardPage::on_view_changed(const QString& mode) {
    if (mode == QLatin1String("Week")) {
        m_timeline_card->header()->setText(QStringLiteral("WEEKLY ACTIVITY"));
        m_timeline_card->chart_stack()->setCurrentIndex(1);
    } else {
        m_timeline_card->header()->setText(QStringLiteral("ACTIVITY TIMELINE"));
        m_timeline_card->chart_stack()->setCurrentIndex(0);
    }
    update_metrics_view();
}

// Updates only the live card; the totals, charts and lists stay as they were at the last
// refresh(). The card shows what is in use now, even while the page shows a past day.
void DashboardPage::tick_active_session() {
    if (!m_repository) {
        return;
    }
    m_active_card->update_data(m_repository->load_active_app().value);
}

// Opens the calendar on the shown day, so there must be a snapshot first. exec() runs its own
// event loop and returns once the popup is closed, which keeps the local `chosen` alive for as
// long as the connected lambda can write to it.
void DashboardPage::on_date_btn_clicked() {
    if (!m_last_snapshot) {
        return;
    }
    auto* popup = new CalendarPopup(to_qdate(date_of(m_last_snapshot->last_refreshed)), this);
    // A dialog is placed in screen coordinates even when it has a parent, so the button's lower
    // left corner is mapped to the screen.
    popup->move(m_date_btn->mapToGlobal(QPoint(0, m_date_btn->height())));
    // The popup deletes itself once closed, so its date is taken as it is accepted.
    std::optional<QDate> chosen;
    connect(popup, &QDialog::accepted, popup, [&chosen, popup] { chosen = popup->get_selected_date(); });
    popup->exec();
    // Closing the popup without accepting leaves this empty, and no signal is sent.
    if (chosen) {
        emit custom_date_selected(*chosen);
    }
}

} // namespace lumivane
