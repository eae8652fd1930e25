/*
 * Builds the whole page once in the constructor and afterwards only refills it. A refresh makes
 * one load from the repository and ends in one of three states: a read failure, an empty day, or
 * the figures. The figure sections are shown and hidden together, and the empty state and status
 * card sit below them in the same column. Widgets are owned by their Qt parents, so the stored
 * pointers are plain references for refilling. A repository has to be set before a refresh has any
 * effect.
 */
#include "gui/pages/insights.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "database/dashboard.h"
#include "gui/pages/dashboard_card.h"
#include "gui/pages/insights_cards.h"
#include "gui/pages/insights_category_grid.h"
#include "gui/pages/insights_distribution.h"
#include "gui/pages/insights_hourly_chart.h"
#include "gui/pages/insights_texts.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "gui/empty_state.h"
#include "gui/read_status_card.h"
#include "gui/ui_common.h"

namespace lumivane {

using namespace insights;

namespace {

QLabel* section_caption(const QString& text, QWidget* parent) {
    return style::caption(text, palette::TEXT_MUTED, 10, 700, 0.12, parent);
}

QLabel* card_subtitle(const QString& text, QWidget* parent) {
    return style::label(text, palette::TEXT_MUTED, 11, 400, parent);
}

// A card's column: margins 24, 20, 24, 20, its caption and subtitle, then a gap.
QVBoxLayout* card_column(Card* card, const QString& caption, const QString& subtitle, int spacing, int gap) {
    // Constructing the layout on the card installs it there, so the caller gets a column owned by
    // the card and just appends its own content.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(spacing);
    column->addWidget(section_caption(caption, card));
    column->addWidget(card_subtitle(subtitle, card));
    column->addSpacing(gap);
    return column;
}

QFrame* make_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    // The background colour draws the line across the fixed width of 1, and the style's border is
    // switched off so that it takes none of that width.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(palette::CARD_BORDER)));
    return line;
}

const EmptyStateText kEmptyText{
    QStringLiteral("\u25C8"), 40, QStringLiteral("Use Lumivane a little longer to unlock insights"), 15,
    QStringLiteral("Analytics will appear here once active application usage is tracked today.")};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The context is copied into the member before build runs, because the stat cards take their icon
// lookup from it.
InsightsPage::InsightsPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("insights_page"));
    build();
}

InsightsPage::~InsightsPage() = default;

void InsightsPage::build() {
    m_container = make_scrolling_page(this, QStringLiteral("insights_content"));
    auto* column = new QVBoxLayout(m_container);
    column->setContentsMargins(28, 14, 28, 28);
    column->setSpacing(16);

    // 1. Header.
    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    header->addWidget(
        style::label(QStringLiteral("Insights"), palette::TEXT_PRIMARY, 22, 700, m_container));
    header->addWidget(style::label(QStringLiteral("Understand your productivity patterns"),
                                   palette::TEXT_SECONDARY, 13, 400, m_container));
    column->addLayout(header);

    // 2. Stat row.
    m_stat_row = new QWidget(m_container);
    auto* stat_row = new QHBoxLayout(m_stat_row);
    stat_row->setContentsMargins(0, 0, 0, 0);
    stat_row->setSpacing(16);
    m_stat_most_used = new StatCard(QStringLiteral("Most Used App Today"), m_context.icons, m_stat_row);
    m_stat_peak_hour = new StatCard(QStringLiteral("Peak Activity Hour"), m_context.icons, m_stat_row);
    m_stat_longest_session = new StatCard(QStringLiteral("Longest Session"), m_context.icons, m_stat_row);
    m_stat_switches = new StatCard(QStringLiteral("App Switches"), m_context.icons, m_stat_row);
    // Equal stretch factors give the four cards the same share of the row, whatever their texts.
    for (StatCard* card : {m_stat_most_used, m_stat_peak_hour, m_stat_longest_session, m_stat_switches}) {
        stat_row->addWidget(card, 1);
    }
    column->addWidget(m_stat_row);

    // 3. Middle row: distribution and activity by hour.
    m_middle_row = new QWidget(m_container);
    auto* middle_row = new QHBoxLayout(m_middle_row);
    middle_row->setContentsMargins(0, 0, 0, 0);
    middle_row->setSpacing(16);
    m_dist_card = new Card(m_middle_row);
    QVBoxLayout* dist = card_column(m_dist_card, QStringLiteral("USAGE DISTRIBUTION"),
                                    QStringLiteral("Top applications by usage time"), 10, 4);
    // The rows get a layout of their own so they can be refilled without touching the caption
    // above or the stretch below. That stretch keeps a short list at the top of the card.
    m_app_rows_container = new QVBoxLayout();
    m_app_rows_container->setSpacing(10);
    dist->addLayout(m_app_rows_container);
    dist->addStretch(1);
    // Stretch 3 here against 2 for the hourly card divides the row's width at about 60 to 40.
    middle_row->addWidget(m_dist_card, 3);

    m_hourly_card = new Card(m_middle_row);
    QVBoxLayout* hourly = card_column(m_hourly_card, QStringLiteral("ACTIVITY BY HOUR"),
                                      QStringLiteral("Screen time breakdown across 24 hours"), 4, 6);
    m_hourly_chart = new HourlyChart(m_hourly_card);
    hourly->addWidget(m_hourly_chart);
    // Beside a taller distribution card the chart stays under its caption.
    hourly->addStretch(1);
    middle_row->addWidget(m_hourly_card, 2);
    column->addWidget(m_middle_row);

    // 4. Productivity summary.
    m_summary_card = new Card(m_container);
    QVBoxLayout* summary = card_column(m_summary_card, QStringLiteral("PRODUCTIVITY SUMMARY"),
                                       QStringLiteral("Key productivity indicators and focus periods"), 4, 10);
    auto* blocks = new QHBoxLayout();
    blocks->setSpacing(10);
    m_block_sessions = new MetricBlock(m_summary_card);
    m_block_avg_len = new MetricBlock(m_summary_card);
    m_block_active_app = new MetricBlock(m_summary_card);
    m_block_active_hours = new MetricBlock(m_summary_card);
    m_block_longest_focus = new MetricBlock(m_summary_card);
    // A separator goes before each block except the first, so five blocks get four lines. The
    // lines have stretch 0 and a fixed width, which leaves the remaining width to the blocks in
    // equal parts.
    bool first = true;
    for (MetricBlock* block :
         {m_block_sessions, m_block_avg_len, m_block_active_app, m_block_active_hours, m_block_longest_focus}) {
        if (!first) {
            blocks->addWidget(make_separator(m_summary_card), 0);
        }
        first = false;
        blocks->addWidget(block, 1);
    }
    summary->addLayout(blocks);
    column->addWidget(m_summary_card);

    // 5 and 6. Categories.
    m_category_section_title = section_caption(QStringLiteral("APP CATEGORY BREAKDOWN"), m_container);
    column->addWidget(m_category_section_title);
    // The grid has its own widget, so hiding that widget hides all the cards at once, including
    // those added by later refreshes.
    m_category_grid_widget = new QWidget(m_container);
    m_category_grid = new CategoryGridLayout(m_category_grid_widget);
    m_category_grid->setSpacing(16);
    column->addWidget(m_category_grid_widget);

    // 7. Empty state, and in its place the read status when the database cannot be read.
    m_empty_state = make_empty_state(kEmptyText, QMargins(0, 60, 0, 60), 10, m_container);
    m_empty_state->hide();
    column->addWidget(m_empty_state);

    // The page never shows or hides this card itself; a refresh only hands it the read status.
    m_status_card = new ReadStatusCard(m_container);
    column->addWidget(m_status_card);

    // 8. Stretch.
    column->addStretch(1);
}

void InsightsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

QWidget* InsightsPage::status_card() const {
    return m_status_card;
}

QLabel* InsightsPage::status_label() const {
    return m_status_card->label();
}

bool InsightsPage::showing_figures() const {
    // The stat row can answer for all the sections because they are switched together. isHidden
    // looks at the widget's own flag, so the answer holds even while the page itself is not on
    // screen.
    return !m_stat_row->isHidden();
}

void InsightsPage::set_ui_visible(bool visible) {
    // The casts give the list a single element type, which the loop needs to deduce it from these
    // different widget classes.
    for (QWidget* widget : {static_cast<QWidget*>(m_stat_row), static_cast<QWidget*>(m_middle_row),
                            static_cast<QWidget*>(m_summary_card), static_cast<QWidget*>(m_category_section_title),
                            m_category_grid_widget}) {
        widget->setVisible(visible);
    }
}

void InsightsPage::refresh_data() {
    // Without a repository the page keeps what it currently shows.
    if (!m_repository) {
        return;
    }
    const ReadResult<std::optional<InsightsData>> result = m_repository->load_insights_data();
    // The status is passed on before the result is checked, so a successful load also replaces the
    // status of an earlier failure.
    m_status_card->set_status(result.status);
    if (!result.ok()) {
        set_ui_visible(false);
        // A failed read says nothing about usage, so the invitation to use the program longer must
        // not stay up from an earlier refresh.
        m_empty_state->hide();
        return;
    }
    // A load can succeed without a value, so that is tested before the session count is read. Both
    // cases lead to the empty state; the figure widgets keep their old contents but are hidden.
    if (!result.value || result.value->total_sessions_today == 0) {
        set_ui_visible(false);
        m_empty_state->show();
        return;
    }
    // Refers into the local result, which lives until the end of this method; the widgets are all
    // filled within that time.
    const InsightsData& data = *result.value;
    m_empty_state->hide();
    set_ui_visible(true);

    const QString most_used = qs(data.most_used_app_name);
    // The name is passed twice, as the text to show and as the key for its icon. The peak hour and
    // switches cards pass only a text.
    m_stat_most_used->set_val(most_used, most_used);
    m_stat_most_used->set_sub(most_used_sub_text(data.most_used_app_duration, data.most_used_app_percentage));
    m_stat_peak_hour->set_val(format_hour_range(data.peak_hour_start));
    m_stat_peak_hour->set_sub(smart_duration(data.peak_hour_duration) + QStringLiteral(" active"));
    const QString longest = qs(data.longest_session_app);
    m_stat_longest_session->set_val(longest, longest);
    m_stat_longest_session->set_sub(QStringLiteral("Duration: ") + smart_duration(data.longest_session_duration));
    m_stat_switches->set_val(switches_text(data.switches_today));
    const SwitchComparison comparison =
        compare_switches(data.switches_today, data.switches_yesterday, data.tracked_before_today);
    m_stat_switches->set_sub(comparison.text, comparison.green);

    // Shares of all of today's applications, so the five rows can add up to less than 100.
    std::int64_t total = 0;
    for (const AppUsageSummary& app : data.usage_distribution) {
        total += app.duration_seconds;
    }
    // Limits the copy to the entries that exist: three applications give three rows, eight give
    // five. The entries are taken in the order the repository delivers them, as nothing is sorted
    // here.
    const std::size_t shown = std::min<std::size_t>(data.usage_distribution.size(), DISTRIBUTION_ROWS);
    const std::vector<AppUsageSummary> top(data.usage_distribution.begin(),
                                           data.usage_distribution.begin() + static_cast<std::ptrdiff_t>(shown));
    recycle_widgets_in_place(
        m_app_rows_container, m_app_rows, top, [this] { return new AppRow(m_dist_card); },
        [total](AppRow* row, const AppUsageSummary& app, int) {
            // Multiplying before dividing keeps the integer share from collapsing to 0; the
            // fraction is cut off. A total of zero gives 0 percent instead of a division by zero.
            const std::int64_t pct = total > 0 ? app.duration_seconds * 100 / total : 0;
            row->set_data(qs(app.app_name), app.duration_seconds, pct);
        });

    m_hourly_chart->set_data(data.hourly_activity);

    m_block_sessions->set_data(QString::number(data.total_sessions_today), QStringLiteral("TOTAL SESSIONS"));
    m_block_avg_len->set_data(smart_duration(data.avg_session_length_seconds), QStringLiteral("AVG SESSION LENGTH"));
    m_block_active_app->set_data(qs(data.most_active_app), QStringLiteral("MOST ACTIVE APP"));
    m_block_active_hours->set_data(active_hours_text(data.total_active_hours), QStringLiteral("ACTIVE HOURS"));
    m_block_longest_focus->set_data(smart_duration(data.longest_focus_period_seconds),
                                    QStringLiteral("LONGEST FOCUS"));

    // New cards start with an empty name and so draw no icon yet; set_category supplies it, and on
    // later refreshes draws a new one only if the card's category has changed.
    recycle_widgets_in_place(
        m_category_grid, m_category_cards, data.category_breakdown,
        [this] { return new CategoryCard(QString(), m_category_grid_widget); },
        [](CategoryCard* card, const CategoryShare& share, int) {
            card->set_category(qs(share.category), share.seconds, share.percent);
        });
}

} // namespace lumivane
