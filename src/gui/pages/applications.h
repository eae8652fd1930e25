#pragma once

// The Applications page: every application used today, in the last 7 or in the last 30
// days, longest first, one card per application with its icon, name, sessions, last
// active time, total and a bar against the first; a press on a card opens its details.
// Cards are reused from one reload to the next and icons arrive from worker threads.

#include <QLabel>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "gui/page_context.h"

class QVBoxLayout;

namespace lumivane {

class DashboardRepository;
class ReadStatusCard;

namespace applications {
class AppCard;
class RangePill;
} // namespace applications

class ApplicationsPage : public QWidget {
    Q_OBJECT
public:
    struct RangeOption {
        const char* label;
        int days;
    };
    static constexpr std::array<RangeOption, 3> RANGE_OPTIONS = {
        {{"Today", 1}, {"Last 7 Days", 7}, {"Last 30 Days", 30}}};

    explicit ApplicationsPage(const PageContext& context, QWidget* parent = nullptr);
    ~ApplicationsPage() override;

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Loads the chosen range and shows it.
    void refresh_data();

    // The parts of the page, for its tests.
    int current_days() const { return m_current_days; }
    const std::vector<applications::RangePill*>& pills() const { return m_pills; }
    const std::vector<applications::AppCard*>& cards() const { return m_app_cards; }
    QLabel* count_label() const { return m_count_label; }
    QWidget* empty_state() const { return m_empty_state; }
    QWidget* status_card() const;
    QLabel* status_label() const;

private:
    void build();
    void on_range_change(int days);

    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
    int m_current_days = 1;
    std::vector<applications::AppCard*> m_app_cards;
    std::vector<applications::RangePill*> m_pills;
    QWidget* m_container = nullptr;
    QLabel* m_count_label = nullptr;
    QVBoxLayout* m_cards_layout = nullptr;
    QWidget* m_empty_state = nullptr;
    ReadStatusCard* m_status_card = nullptr;
};

} // namespace lumivane
