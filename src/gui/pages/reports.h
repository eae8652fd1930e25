#pragma once

// The Reports page: the tracked usage of a chosen range of days (Today, Yesterday, the last
// 7 or 30 days, or a custom range between two date pickers) as four figure cards, a trend
// chart, the ten longest applications with their share and the categories, exported as CSV
// or JSON. Reports are computed on a worker thread: the page keeps showing the last one
// until the next arrives, and drops a result for a range that is no longer selected.

#include <QDateEdit>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "gui/page_context.h"
#include "gui/pages/reports_worker.h"
#include "models/dashboard.h"
#include "models/read_status.h"
#include "utils/time.h"

class QVBoxLayout;

namespace lumivane {

class DashboardRepository;
class ReadStatusCard;
namespace reports {
class AppTableRow;
class Card;
class CategoryRow;
class ExportBtn;
class FilterBtn;
class StatCard;
class TrendChart;
} // namespace reports

// What the page reaches outside the window for, besides the context; each empty member
// means the program's own: a repository of the worker's own on the shared repository's
// file, Qt's save dialog and a warning box.
struct ReportsPageParts {
    reports::ReportWorker::Compute compute;
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested_path, const QString& filter)>
        save_file_name;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_error;
};

class ReportsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopApps = 10;

    ReportsPage(const PageContext& context, QWidget* parent = nullptr);
    ReportsPage(const PageContext& context, ReportsPageParts parts, QWidget* parent = nullptr);
    ~ReportsPage() override;

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Asks for the active range's report; it is shown when it arrives.
    void refresh_data();

    // Export buttons.
    void export_csv();
    void export_json();

    // The parts of the page, for its tests.
    const QString& active_range() const { return m_active_range; }
    // The name the exports write: the pill's text, or "Custom Range (start to end)".
    QString range_name() const;
    // The last report asked for has not come back yet.
    bool loading() const { return m_answered != m_asked; }
    const std::optional<ReportsData>& last_data() const { return m_last_data; }
    const ReadStatus& last_status() const { return m_last_status; }
    reports::FilterBtn* filter_button(const QString& name) const;
    QWidget* custom_range_widget() const { return m_custom_range_widget; }
    QDateEdit* start_date_edit() const { return m_start_date_edit; }
    QDateEdit* end_date_edit() const { return m_end_date_edit; }
    reports::TrendChart* trend_chart() const { return m_trend_chart; }
    QLabel* trend_subtitle() const { return m_trend_subtitle; }
    const std::array<reports::StatCard*, 4>& stat_cards() const { return m_stat_cards; }
    const std::vector<reports::AppTableRow*>& app_rows() const { return m_app_table_rows; }
    const std::vector<reports::CategoryRow*>& category_rows() const { return m_cat_table_rows; }
    const std::vector<QWidget*>& content_widgets() const { return m_content_widgets; }
    QWidget* empty_widget() const { return m_empty; }
    // Shown in place of everything below the pickers while the database cannot be read.
    ReadStatusCard* status_card() const { return m_status_card; }

private:
    void build();
    QWidget* build_header(QWidget* parent);
    QWidget* build_custom_range(QWidget* parent);
    reports::Card* build_trend_card(QWidget* parent);
    reports::Card* build_export_card(QWidget* parent);
    reports::Card* build_apps_card(QWidget* parent);
    reports::Card* build_categories_card(QWidget* parent);
    QWidget* build_empty_state(QWidget* parent);

    void on_filter(const QString& name);
    void on_custom_date_changed();
    void on_report(const reports::ReportRequest& request, const reports::ReportOutcome& outcome);
    void show_report(const ReadResult<std::optional<ReportsData>>& result);
    void update_picker_bounds(std::optional<Date> first_day);
    reports::ReportRange wanted_range(const Date& today) const;
    void export_report(const QString& title, const QString& file_name, const QString& filter, bool json);

    PageContext m_context;
    ReportsPageParts m_parts;
    std::shared_ptr<DashboardRepository> m_repository;
    std::unique_ptr<reports::ReportWorker> m_worker;

    QString m_active_range = QStringLiteral("Last 7 Days");
    std::optional<reports::ReportRange> m_wanted; // the range last asked for
    QString m_wanted_name;
    std::uint64_t m_asked = 0;    // serial of the last request
    std::uint64_t m_answered = 0; // serial of the last result that came back
    std::optional<ReportsData> m_last_data;
    ReadStatus m_last_status;
    QString m_shown_name; // the range name of m_last_data
    bool m_shown_once = false;
    bool m_need_first_day = true;
    std::optional<Date> m_first_day;
    QString m_export_folder; // the folder of the last export of this run

    std::map<QString, reports::FilterBtn*> m_filter_btns;
    std::vector<reports::FilterBtn*> m_filter_order;
    QWidget* m_custom_range_widget = nullptr;
    QDateEdit* m_start_date_edit = nullptr;
    QDateEdit* m_end_date_edit = nullptr;
    reports::Card* m_trend_card = nullptr;
    reports::TrendChart* m_trend_chart = nullptr;
    QLabel* m_trend_subtitle = nullptr;
    std::array<reports::StatCard*, 4> m_stat_cards{};
    reports::Card* m_export_card = nullptr;
    reports::Card* m_apps_card = nullptr;
    reports::Card* m_cat_card = nullptr;
    QVBoxLayout* m_app_rows_lo = nullptr;
    QVBoxLayout* m_cat_rows_lo = nullptr;
    std::vector<reports::AppTableRow*> m_app_table_rows;
    std::vector<reports::CategoryRow*> m_cat_table_rows;
    std::vector<QWidget*> m_content_widgets;
    QWidget* m_empty = nullptr;
    ReadStatusCard* m_status_card = nullptr;
};

} // namespace lumivane
