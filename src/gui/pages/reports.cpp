/*
 * Builds the reports page, asks a worker for the selected range and shows or exports what comes
 * back. A pill or a date picker leads to refresh_data, which notes the wanted range and its name
 * and sends a numbered request; on_report drops answers for other ranges and show_report fills the
 * widgets. The last shown result stays in m_last_data, and exports are written from it, not from a
 * new read. Until set_repository has supplied a repository, refresh_data does nothing.
 */
#include "gui/pages/reports.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "database/dashboard.h"
#include "gui/pages/reports_export.h"
#include "gui/pages/reports_trend_chart.h"
#include "gui/pages/reports_widgets.h"
#include "gui/palette.h"
#include "gui/read_status_card.h"
#include "gui/ui_common.h"
#include "utils/formatting.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace lumivane {

using namespace reports;

namespace {

// These names are the pills' captions, the keys of m_filter_btns and the values of m_active_range,
// and they also reach the exported report through range_name. wanted_range compares against them,
// so a new name needs its own case there or it is read as the last seven days.
const QString kToday = QStringLiteral("Today");
const QString kYesterday = QStringLiteral("Yesterday");
const QString kLast7 = QStringLiteral("Last 7 Days");
const QString kLast30 = QStringLiteral("Last 30 Days");
const QString kCustom = QStringLiteral("Custom Range");
// The start picker's first date lies this many days before today, and the pickers' lower bound is
// never later than that day.
constexpr int kCustomDefaultDaysBack = 7;
// The pickers' earliest date while the first stored day is not known (or there is none).
constexpr int kFallbackFirstYear = 2000;

QDate to_qdate(const Date& d) {
    return QDate(d.year(), d.month(), d.day());
}

Date from_qdate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}

QString fmt(std::int64_t seconds) {
    return QString::fromStdString(format_duration_smart(static_cast<double>(seconds)));
}

// The arrow's path uses forward slashes, because a backslash is an escape character in a style
// sheet, and it is quoted because it may contain spaces.
QString date_picker_qss() {
    // Found once: the path does not change while the program runs.
    static const QString arrow = QString::fromStdString(get_asset_path("calendar.svg").generic_string());
    // Each arg call fills the lowest markers still open, so the calls must stay in the order of
    // the numbers. The last call fills %9 and %10 together.
    return QStringLiteral(
               "QDateEdit { background: %1; border: 1px solid %2; border-radius: %3px; color: %4;"
               " font-size: %5; font-weight: 600; padding: %6px %7px; min-width: %8px; }"
               "QDateEdit::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 28px;"
               " border-left: 1px solid %2; background: %9; border-top-right-radius: 7px;"
               " border-bottom-right-radius: 7px; }"
               "QDateEdit::drop-down:hover { background: %2; }"
               "QDateEdit::down-arrow { image: url(\"%10\"); width: 14px; height: 14px; }")
        .arg(QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER))
        .arg(s(8))
        .arg(QLatin1String(palette::TEXT_PRIMARY), sf(12))
        .arg(s(6))
        .arg(s(12))
        .arg(s(110))
        .arg(QLatin1String(palette::CARD_LIGHTER), arrow);
}

// Days leaves the switch and shares the final return, which also gives a text for a value outside
// the enumerators. Without a default label, compilers can warn when a new grouping is not handled.
QString grouping_subtitle(trend_geometry::Grouping grouping) {
    switch (grouping) {
    case trend_geometry::Grouping::Weeks:
        return QStringLiteral("Weekly activity across selected range");
    case trend_geometry::Grouping::Months:
        return QStringLiteral("Monthly activity across selected range");
    case trend_geometry::Grouping::Years:
        return QStringLiteral("Yearly activity across selected range");
    case trend_geometry::Grouping::Days:
        break;
    }
    return QStringLiteral("Daily activity across selected range");
}

QString default_save_file_name(QWidget* parent, const QString& title, const QString& suggested, const QString& filter) {
    // The dialog returns an empty string when it is cancelled, which export_report takes as the
    // end of the export.
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void default_show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

// A card whose column starts with a caption and a subtitle; `column` continues it.
struct CaptionedCard {
    Card* card;
    QVBoxLayout* column;
    QLabel* subtitle;
};

// The subtitle is returned along with the layout because the trend card changes its text later;
// the other cards leave it as it is.
CaptionedCard captioned_card(QWidget* parent, const QString& title, const QString& subtitle, const QMargins& margins,
                             int spacing) {
    auto* card = new Card(parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->addWidget(caption(title, 10, 0.12, card));
    QLabel* sub = label(subtitle, palette::TEXT_MUTED, 11, 400, card);
    column->addWidget(sub);
    return {card, column, sub};
}

} // namespace

ReportsPage::ReportsPage(const PageContext& context, QWidget* parent)
    : ReportsPage(context, ReportsPageParts{}, parent) {}

ReportsPage::ReportsPage(const PageContext& context, ReportsPageParts parts, QWidget* parent)
    : QWidget(parent), m_context(context), m_parts(std::move(parts)) {
    setObjectName(QStringLiteral("reports_page"));
    // Dialogs that the caller did not supply are filled in here, so export_report can call both
    // functions without checking them.
    if (!m_parts.save_file_name) {
        m_parts.save_file_name = default_save_file_name;
    }
    if (!m_parts.show_error) {
        m_parts.show_error = default_show_error;
    }
    build();
}

ReportsPage::~ReportsPage() = default;

// Creates the widgets once, from top to bottom. Later reports show, hide or refill them, and only
// the table rows are made as data arrive.
void ReportsPage::build() {
    QWidget* content = make_scrolling_page(this, QStringLiteral("reports_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(s(28), s(14), s(28), s(28));
    column->setSpacing(s(16));

    column->addWidget(build_header(content));

    auto* pills = new QHBoxLayout();
    pills->setSpacing(s(8));
    for (const QString& name : {kToday, kYesterday, kLast7, kLast30, kCustom}) {
        auto* pill = new FilterBtn(
            name, [this](const QString& n) { on_filter(n); }, content);
        m_filter_btns[name] = pill;
        m_filter_order.push_back(pill);
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    // This sets the pill's look only. No report is requested, as there is no repository yet during
    // construction.
    m_filter_btns[kLast7]->set_active(true);
    column->addLayout(pills);

    column->addWidget(build_custom_range(content));

    auto* top = new QHBoxLayout();
    top->setSpacing(s(16));
    m_trend_card = build_trend_card(content);
    top->addWidget(m_trend_card, 72);
    auto* side = new QVBoxLayout();
    side->setSpacing(s(12));
    // The order matters: show_report fills the cards by index, so moving a title here means moving
    // its figures there.
    const QString titles[] = {QStringLiteral("Total Screen Time"), QStringLiteral("Total Sessions"),
                              QStringLiteral("Most Used App"), QStringLiteral("Most Active Day")};
    for (std::size_t i = 0; i < m_stat_cards.size(); ++i) {
        m_stat_cards[i] = new StatCard(titles[i], content);
        side->addWidget(m_stat_cards[i]);
    }
    m_export_card = build_export_card(content);
    side->addWidget(m_export_card);
    top->addLayout(side, 28);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(s(16));
    m_apps_card = build_apps_card(content);
    m_cat_card = build_categories_card(content);
    bottom->addWidget(m_apps_card, 3);
    bottom->addWidget(m_cat_card, 2);
    column->addLayout(bottom);

    m_status_card = new ReadStatusCard(content);
    column->addWidget(m_status_card);
    m_empty = build_empty_state(content);
    m_empty->hide();
    column->addWidget(m_empty);
    column->addStretch(1);

    // show_report hides and shows these widgets together when a period has no use. The status card
    // and the empty state stay out of the list because they are wanted exactly then.
    m_content_widgets = {m_stat_cards[0], m_stat_cards[1], m_stat_cards[2], m_stat_cards[3],
                         m_trend_card,    m_apps_card,     m_cat_card,      m_export_card};
}

QWidget* ReportsPage::build_header(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s(4));
    column->addWidget(label(QStringLiteral("Reports"), palette::TEXT_PRIMARY, 22, 700, header));
    column->addWidget(
        label(QStringLiteral("Analyze and export your activity history"), palette::TEXT_SECONDARY, 13, 400, header));
    return header;
}

QWidget* ReportsPage::build_custom_range(QWidget* parent) {
    m_custom_range_widget = new QWidget(parent);
    m_custom_range_widget->setObjectName(QStringLiteral("custom_range"));
    m_custom_range_widget->setStyleSheet(
        QStringLiteral("QWidget#custom_range { background: transparent; border: none; }"));
    auto* row = new QHBoxLayout(m_custom_range_widget);
    row->setContentsMargins(0, s(4), 0, s(8));
    row->setSpacing(s(12));

    const QString qss = date_picker_qss();
    // The page's own clock decides what today is, here as in refresh_data, so the pickers and the
    // requested ranges agree.
    const Date today = local_date_of(m_context.clock());
    // Makes one picker. The lower bound is the earlier of the fallback year and seven days ago, so
    // the start date set below fits the range even when the clock stands before that year.
    const auto picker = [&](const Date& day) {
        auto* edit = new QDateEdit(m_custom_range_widget);
        edit->setCalendarPopup(true);
        // Qt takes a calendar widget only once the calendar popup is enabled, so the line above
        // has to come first.
        edit->setCalendarWidget(new BoundedCalendar(edit));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setStyleSheet(qss);
        style_calendar(edit->calendarWidget());
        // Qt's own range runs from 1752 to 9999; a range as long as that would only ever
        // show empty days. The bounds follow the stored data once it is known.
        edit->setDateRange(
            std::min(QDate(kFallbackFirstYear, 1, 1), to_qdate(today.plus_days(-kCustomDefaultDaysBack))),
            to_qdate(today));
        edit->setDate(to_qdate(day));
        return edit;
    };
    m_start_date_edit = picker(today.plus_days(-kCustomDefaultDaysBack));
    m_end_date_edit = picker(today);
    row->addWidget(label(QStringLiteral("Start Date:"), palette::TEXT_SECONDARY, 12, 600, m_custom_range_widget));
    row->addWidget(m_start_date_edit);
    row->addWidget(label(QStringLiteral("End Date:"), palette::TEXT_SECONDARY, 12, 600, m_custom_range_widget));
    row->addWidget(m_end_date_edit);
    row->addStretch(1);
    // Connected after both dates are set, so building the pickers does not trigger a refresh.
    connect(m_start_date_edit, &QDateEdit::dateChanged, this, [this] { on_custom_date_changed(); });
    connect(m_end_date_edit, &QDateEdit::dateChanged, this, [this] { on_custom_date_changed(); });
    m_custom_range_widget->hide();
    return m_custom_range_widget;
}

Card* ReportsPage::build_trend_card(QWidget* parent) {
    const auto [card, column, subtitle] =
        captioned_card(parent, QStringLiteral("Usage Trend"), grouping_subtitle(trend_geometry::Grouping::Days),
                       QMargins(s(24), s(16), s(24), s(14)), s(4));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Kept because the connection below rewrites it when the chart changes its grouping.
    m_trend_subtitle = subtitle;
    column->addSpacing(6);
    m_trend_chart = new TrendChart(card);
    m_trend_chart->setMinimumHeight(s(320));
    m_trend_chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch gives the chart the height left over in the card, which itself expands beside
    // the column of figures.
    column->addWidget(m_trend_chart, 1);
    connect(m_trend_chart, &TrendChart::grouping_changed, this,
            [this](trend_geometry::Grouping grouping) { m_trend_subtitle->setText(grouping_subtitle(grouping)); });
    return card;
}

Card* ReportsPage::build_export_card(QWidget* parent) {
    const auto [card, column, subtitle] =
        captioned_card(parent, QStringLiteral("Export Report"), QStringLiteral("Download activity data"),
                       QMargins(s(18), s(16), s(18), s(16)), s(8));
    column->addSpacing(s(4));
    // The button's action runs export_report, which does nothing while there is no report.
    column->addWidget(new ExportBtn(
        QStringLiteral("\u2B07  Export CSV"), [this] { export_csv(); }, card));
    column->addWidget(new ExportBtn(
        QStringLiteral("\u2B07  Export JSON"), [this] { export_json(); }, card));
    return card;
}

Card* ReportsPage::build_apps_card(QWidget* parent) {
    const auto [card, column, subtitle] =
        captioned_card(parent, QStringLiteral("Top Applications"), QStringLiteral("Sorted by usage time"),
                       QMargins(s(24), s(20), s(24), s(16)), s(4));
    column->addSpacing(s(6));

    // The header follows the rows' margins, spacing and widths, so "App" starts where the
    // names start and "Duration" ends where the durations end.
    auto* header = new QWidget(card);
    header->setObjectName(QStringLiteral("rptTableHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(
        QStringLiteral("QWidget#rptTableHeader { background: %1; border: none; }").arg(QLatin1String(palette::BG)));
    header->setFixedHeight(s(28));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(s(16), 0, s(16), 0);
    row->setSpacing(s(12));
    auto* spacer = new QWidget(header);
    spacer->setFixedWidth(s(24));
    spacer->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(spacer);
    QLabel* app = caption(QStringLiteral("App"), 10, 0.1, header);
    row->addWidget(app, 1);
    row->addWidget(caption(QStringLiteral("Duration"), 10, 0.1, header));
    // The percentages get no caption, but the empty label keeps their 55 px so that "Duration"
    // stays above its own column.
    QLabel* percent = caption(QString(), 10, 0.1, header);
    percent->setFixedWidth(s(55));
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(percent);
    column->addWidget(header);

    auto* separator = new QFrame(card);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(palette::CARD_BORDER)));
    column->addWidget(separator);

    // Empty for now; show_report puts the rows in. The stretch after it keeps a short list at the
    // top of the card.
    m_app_rows_lo = new QVBoxLayout();
    m_app_rows_lo->setSpacing(2);
    column->addLayout(m_app_rows_lo);
    column->addStretch(1);
    return card;
}

Card* ReportsPage::build_categories_card(QWidget* parent) {
    const auto [card, column, subtitle] =
        captioned_card(parent, QStringLiteral("Category Breakdown"), QStringLiteral("Usage by application category"),
                       QMargins(s(24), s(20), s(24), s(16)), s(4));
    column->addSpacing(6);
    // Filled by show_report in the same way as the application rows.
    m_cat_rows_lo = new QVBoxLayout();
    m_cat_rows_lo->setSpacing(2);
    column->addLayout(m_cat_rows_lo);
    column->addStretch(1);
    return card;
}

QWidget* ReportsPage::build_empty_state(QWidget* parent) {
    auto* empty = new QWidget(parent);
    empty->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, s(60), 0, s(60));
    column->setSpacing(s(10));
    QLabel* icon = label(QStringLiteral("\u25F7"), palette::TEXT_MUTED, 40, 400, empty);
    QLabel* title = label(QStringLiteral("No activity data for this period"), palette::TEXT_SECONDARY, 15, 500, empty);
    QLabel* hint = label(QStringLiteral("Try selecting a different date range"), palette::TEXT_MUTED, 12, 400, empty);
    for (QLabel* l : {icon, title, hint}) {
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l); // as wide as the page, the text centred in it
    }
    return empty;
}

// Switches the page to another database, or to none. The old worker is dropped before a new one is
// made, so its results can no longer reach the page. Nothing is requested here: the page keeps
// what it shows until refresh_data is called.
void ReportsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
    m_worker.reset();
    m_answered = m_asked; // what the old worker had not delivered will not come
    if (!m_repository) {
        return;
    }
    // A compute function given in the parts takes precedence. Otherwise the worker's function is
    // built from the database path and the clock, not from the repository object.
    ReportWorker::Compute compute =
        m_parts.compute ? m_parts.compute : repository_compute(m_repository->database_path(), m_context.clock);
    m_worker = std::make_unique<ReportWorker>(
        std::move(compute),
        [this](const ReportRequest& request, const ReportOutcome& outcome) { on_report(request, outcome); });
}

FilterBtn* ReportsPage::filter_button(const QString& name) const {
    // A lookup with find leaves the map alone, so an unknown name gives null rather than a new
    // empty entry.
    const auto it = m_filter_btns.find(name);
    return it != m_filter_btns.end() ? it->second : nullptr;
}

// The name written into exports. A custom range includes both dates, since its pill's name alone
// would not tell which days were meant.
QString ReportsPage::range_name() const {
    if (m_active_range != kCustom) {
        return m_active_range;
    }
    return kCustom + QStringLiteral(" (") + m_start_date_edit->date().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" to ") + m_end_date_edit->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')');
}

// Yesterday is a range that starts and ends on the same day: on the 10th both ends are the 9th.
// The ranges without dates leave both ends empty and give a number of days.
ReportRange ReportsPage::wanted_range(const Date& today) const {
    if (m_active_range == kToday) {
        return {1, std::nullopt, std::nullopt};
    }
    if (m_active_range == kYesterday) {
        return {7, today.plus_days(-1), today.plus_days(-1)};
    }
    if (m_active_range == kLast30) {
        return {30, std::nullopt, std::nullopt};
    }
    if (m_active_range == kCustom) {
        return {7, from_qdate(m_start_date_edit->date()), from_qdate(m_end_date_edit->date())};
    }
    // The last seven days, and also the answer for any name not matched above.
    return {7, std::nullopt, std::nullopt};
}

void ReportsPage::update_picker_bounds(std::optional<Date> first_day) {
    // Without a new value the day learned earlier stays in force, so refresh_data can pass nothing
    // and still keep the bounds.
    if (first_day) {
        m_first_day = first_day;
    }
    const Date today = local_date_of(m_context.clock());
    // The first stored day is a UTC date; the local day of its session may be the one before.
    QDate earliest = m_first_day ? to_qdate(m_first_day->plus_days(-1)) : QDate(kFallbackFirstYear, 1, 1);
    // Seven days back can always be chosen. If the first stored day is the 20th and today the
    // 21st, the data alone would give the 19th, but the bound becomes the 14th.
    earliest = std::min(earliest, to_qdate(today.plus_days(-kCustomDefaultDaysBack)));
    const QDate latest = to_qdate(today);
    // Setting a range puts the picker's calendar back on its date's month, even a range that is
    // the same: it is set only when it changed, and never while the calendar is open, where it
    // would undo the user's moving to another month. A reload after it closes sets it.
    const auto calendar_open = [](const QDateEdit* edit) { return edit->calendarWidget()->isVisible(); };
    // A new range can move a picker's date and emit dateChanged, which would lead through
    // on_custom_date_changed back into refresh_data. on_report compares the dates itself instead.
    const QSignalBlocker start_blocker(m_start_date_edit);
    const QSignalBlocker end_blocker(m_end_date_edit);
    for (QDateEdit* edit : {m_start_date_edit, m_end_date_edit}) {
        if ((edit->minimumDate() != earliest || edit->maximumDate() != latest) && !calendar_open(edit)) {
            edit->setDateRange(earliest, latest);
        }
    }
    // The bounds may have moved the two dates separately, so the end is brought back to the start
    // if it now lies before it.
    if (m_end_date_edit->date() < m_start_date_edit->date() && !calendar_open(m_end_date_edit)) {
        m_end_date_edit->setDate(m_start_date_edit->date());
    }
}

// Sends a request and returns at once; the result arrives later in on_report. Every request raises
// m_asked and carries it as its serial, which on_report copies to m_answered, so the two are equal
// when nothing is outstanding.
void ReportsPage::refresh_data() {
    if (!m_repository || !m_worker) {
        return;
    }
    // Must run before wanted_range, because it can change the picker dates that a custom range is
    // made of.
    update_picker_bounds(std::nullopt); // today may have moved on
    const ReportRange range = wanted_range(local_date_of(m_context.clock()));
    // The range and its name are stored together at the time of asking. on_report compares with
    // the range and uses the name, so both must describe the same selection.
    m_wanted = range;
    m_wanted_name = range_name();
    // The worker reads with the exclusions as they stand now.
    m_worker->request(
        ReportRequest{range, m_need_first_day, std::make_shared<const SettingsManager>(m_context.settings), ++m_asked});
}

void ReportsPage::on_filter(const QString& name) {
    // Set first, since refresh_data at the end derives both the range and its name from it.
    m_active_range = name;
    for (FilterBtn* pill : m_filter_order) {
        pill->set_active(pill->text() == name);
    }
    m_custom_range_widget->setVisible(name == kCustom);
    if (name == kCustom) {
        // Stays set until a report arrives that has read the first day, so a request that fails to
        // read it is followed by others that ask again.
        m_need_first_day = true; // the pickers' bounds follow the data
    }
    refresh_data();
}

void ReportsPage::on_custom_date_changed() {
    // The dates count only while the custom range is selected.
    if (m_active_range != kCustom) {
        return;
    }
    // The end follows the start, whichever picker was changed: with the start on the 12th,
    // choosing the 9th as the end puts the end back on the 12th. The blocker keeps this correction
    // from starting a second refresh.
    if (m_start_date_edit->date() > m_end_date_edit->date()) {
        const QSignalBlocker blocker(m_end_date_edit);
        m_end_date_edit->setDate(m_start_date_edit->date());
    }
    refresh_data();
}

// Takes the worker's results. The serial and the first day are used even when the report itself is
// for a range that is no longer selected.
void ReportsPage::on_report(const ReportRequest& request, const ReportOutcome& outcome) {
    m_answered = request.serial; // results come in the order asked
    if (outcome.first_day_read) {
        m_need_first_day = false;
        // Noted before the bounds change, because update_picker_bounds blocks the signals that
        // would otherwise report a moved date.
        const QDate start = m_start_date_edit->date();
        const QDate end = m_end_date_edit->date();
        update_picker_bounds(outcome.first_day);
        if (m_active_range == kCustom && (start != m_start_date_edit->date() || end != m_end_date_edit->date())) {
            // The report in hand covers the dates before the move, so it is not shown.
            // m_need_first_day is already cleared, so the new request does not ask for the first
            // day again.
            refresh_data(); // the new bounds moved a picker
            return;
        }
    }
    if (!m_wanted || request.range != *m_wanted) {
        return; // a report of a range no longer selected
    }
    // An earlier result of this range is shown too: it is newer than what the page shows,
    // and reloads that come faster than reports would otherwise never show one.
    m_shown_name = m_wanted_name;
    show_report(outcome.report);
}

// Puts a result on the page. The data and the status are remembered first, because the comparison
// at the next refresh and the export both rely on them.
void ReportsPage::show_report(const ReadResult<std::optional<ReportsData>>& result) {
    // Repeated refreshes often bring equal data, and leaving early spares the chart and rows a
    // refill. m_shown_once lets the first result through even if it equals the members' initial
    // values.
    if (m_shown_once && result.value == m_last_data && result.status == m_last_status) {
        return; // the page shows this already
    }
    m_shown_once = true;
    m_last_data = result.value;
    m_last_status = result.status;
    m_status_card->set_status(m_last_status);

    // No data and a period of zero seconds look alike, except that the message about an empty
    // period needs a status that is ok.
    if (!m_last_data || m_last_data->total_screen_time_seconds == 0) {
        // The chart and the rows keep their contents, hidden.
        for (QWidget* w : m_content_widgets) {
            w->hide();
        }
        // Unreachable data says why instead of claiming a period without use.
        m_empty->setVisible(m_last_status.ok());
        return;
    }
    m_empty->hide();
    for (QWidget* w : m_content_widgets) {
        w->show();
    }

    const ReportsData& data = *m_last_data;
    // Counts the entries of the daily list, whatever the name of the range says.
    const auto days = static_cast<std::int64_t>(data.daily_usage.size());
    m_stat_cards[0]->set_val(fmt(data.total_screen_time_seconds));
    m_stat_cards[0]->set_sub(QStringLiteral("across %1 day%2").arg(days).arg(days == 1 ? "" : "s"));
    m_stat_cards[1]->set_val(QString::number(data.total_sessions));
    // 7200 seconds in 5 sessions give an average of 1440 seconds. With no sessions the divisor is
    // 1, so the whole time is shown instead of a division by zero.
    m_stat_cards[1]->set_sub(
        QStringLiteral("avg %1 per session")
            .arg(fmt(data.total_screen_time_seconds / std::max<std::int64_t>(data.total_sessions, 1))));
    m_stat_cards[2]->set_val(QString::fromStdString(data.most_used_app_name));
    m_stat_cards[2]->set_sub(fmt(data.most_used_app_duration));
    m_stat_cards[3]->set_val(QString::fromStdString(data.most_active_day_label));
    m_stat_cards[3]->set_sub(fmt(data.most_active_day_seconds));

    m_trend_chart->set_data(data.daily_usage);

    // The sum runs over every application, not just the rows shown, so the percentages in the
    // table can add up to less than 100.
    std::int64_t total = 0;
    for (const AppUsageSummary& app : data.app_usage) {
        total += app.duration_seconds;
    }
    // Keeps the division below valid when all durations are 0.
    total = std::max<std::int64_t>(total, 1);
    // Takes the first kTopApps entries in the order they arrive, as nothing is sorted here. The
    // min keeps the end iterator inside a shorter list.
    const std::vector<AppUsageSummary> top(data.app_usage.begin(),
                                           data.app_usage.begin() +
                                               std::min<std::ptrdiff_t>(kTopApps, std::ssize(data.app_usage)));
    // The first function makes a row when one is needed and the second fills it. With durations of
    // 3600, 1800 and 600 the total is 6000 and the rows show 60, 30 and 10 percent; fractions are
    // cut off.
    recycle_widgets_in_place(
        m_app_rows_lo, m_app_table_rows, top, [this] { return new AppTableRow(m_context.icons, m_apps_card); },
        [total](AppTableRow* row, const AppUsageSummary& app, int) {
            row->set_data(QString::fromStdString(app.app_name), app.duration_seconds,
                          app.duration_seconds * 100 / total);
        });
    // The categories come with their percentages, so no total is worked out for them here.
    recycle_widgets_in_place(
        m_cat_rows_lo, m_cat_table_rows, data.category_breakdown, [this] { return new CategoryRow(m_cat_card); },
        [](CategoryRow* row, const CategoryShare& share, int) {
            row->set_data(QString::fromStdString(share.category), share.seconds, share.percent);
        });
}

void ReportsPage::export_csv() {
    export_report(QStringLiteral("Export CSV"), QStringLiteral("lumivane_report.csv"), QStringLiteral("CSV (*.csv)"),
                  false);
}

void ReportsPage::export_json() {
    export_report(QStringLiteral("Export JSON"), QStringLiteral("lumivane_report.json"),
                  QStringLiteral("JSON (*.json)"), true);
}

// Asks for a path, builds the whole file in memory and writes it. Both formats share these steps
// and differ only in the function that makes the bytes.
void ReportsPage::export_report(const QString& title, const QString& file_name, const QString& filter, bool json) {
    // Without a report there is nothing to write, so the dialog does not open at all.
    if (!m_last_data) {
        return;
    }
    const QString folder = file_dialog_folder(m_export_folder); // the last one, while it is there
    const QString path = m_parts.save_file_name(this, title, QDir(folder).filePath(file_name), filter);
    if (path.isEmpty()) {
        return;
    }
    // Remembered before writing, so the next dialog starts in this folder even if the write fails.
    m_export_folder = QFileInfo(path).absolutePath();
    // The refresh timer runs while the dialog is open: take the report as it is now.
    if (!m_last_data) {
        return;
    }
    // The name that belongs to the report on the page. range_name() would give the current
    // selection, whose report may not have arrived yet.
    const std::string name = m_shown_name.toStdString();
    const std::string bytes = json ? report_json(*m_last_data, name) : report_csv(*m_last_data, name);
    const QString error = write_report_file(path, bytes);
    // An empty string means the file was written; otherwise it holds the reason shown to the user.
    if (!error.isEmpty()) {
        m_parts.show_error(this, QStringLiteral("Export Failed"),
                           QStringLiteral("The report could not be saved to %1:\n%2\n\nAny file already there "
                                          "was left as it was.")
                               .arg(QDir::toNativeSeparators(path), error));
    }
}

} // namespace lumivane
