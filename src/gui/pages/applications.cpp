#include "gui/pages/applications.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "database/dashboard.h"
#include "gui/pages/applications_card.h"
#include "gui/pages/applications_texts.h"
#include "gui/pages/dashboard_card.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "gui/empty_state.h"
#include "gui/read_status_card.h"
#include "gui/ui_common.h"

namespace lumivane {

using applications::AppCard;
using applications::RangePill;

namespace {

const EmptyStateText kEmptyText{QStringLiteral("\u229E"), 32, QStringLiteral("No application usage tracked yet"), 14,
                                QStringLiteral("Start using apps and Lumivane will show your usage here")};

} // namespace

ApplicationsPage::ApplicationsPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("applications_page"));
    build();
}

ApplicationsPage::~ApplicationsPage() = default;

void ApplicationsPage::build() {
    m_container = make_scrolling_page(this, QStringLiteral("applications_content"));
    auto* column = new QVBoxLayout(m_container);
    column->setContentsMargins(32, 20, 32, 32);
    column->setSpacing(20);

    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    header->addWidget(
        style::label(QStringLiteral("Applications"), palette::TEXT_PRIMARY, 22, 700, m_container));
    header->addWidget(style::label(QStringLiteral("See where your time goes"), palette::TEXT_SECONDARY,
                                   13, 400, m_container));
    column->addLayout(header);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    for (const RangeOption& option : RANGE_OPTIONS) {
        auto* pill = new RangePill(QString::fromUtf8(option.label), option.days,
                                   [this](int days) { on_range_change(days); }, m_container);
        pill->set_active(option.days == m_current_days);
        m_pills.push_back(pill);
        filters->addWidget(pill);
    }
    filters->addStretch(1);
    m_count_label = style::label(QString(), palette::TEXT_MUTED, 12, 400, m_container);
    filters->addWidget(m_count_label);
    column->addLayout(filters);

    m_cards_layout = new QVBoxLayout();
    m_cards_layout->setSpacing(10);
    column->addLayout(m_cards_layout);

    m_empty_state = make_empty_state(kEmptyText, QMargins(9, 9, 9, 9), 8, m_container);
    m_empty_state->hide();
    column->addWidget(m_empty_state);

    // In place of the cards while the database cannot be read: the reason, rather than
    // "nothing tracked yet".
    m_status_card = new ReadStatusCard(m_container);
    column->addWidget(m_status_card);

    column->addStretch(1);
}

void ApplicationsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

QWidget* ApplicationsPage::status_card() const {
    return m_status_card;
}

QLabel* ApplicationsPage::status_label() const {
    return m_status_card->label();
}

void ApplicationsPage::refresh_data() {
    if (!m_repository) {
        return;
    }
    const ReadResult<std::vector<AppDetailedStats>> result = m_repository->load_app_details(m_current_days);
    const std::vector<AppDetailedStats>& stats = result.value;
    m_status_card->set_status(result.status);
    if (stats.empty()) {
        for (AppCard* card : m_app_cards) {
            card->hide();
        }
        m_count_label->clear();
        m_empty_state->setVisible(result.ok());
        return;
    }
    m_empty_state->hide();
    m_count_label->setText(QString::fromStdString(applications::application_count_text(stats.size())));

    const double top = static_cast<double>(std::max<std::int64_t>(stats.front().duration_seconds, 1));
    const DateTime now = m_context.clock();
    recycle_widgets_in_place(
        m_cards_layout, m_app_cards, stats, [this] { return new AppCard(m_context.icons, m_container); },
        [&](AppCard* card, const AppDetailedStats& stat, int) {
            card->set_data(stat, static_cast<double>(stat.duration_seconds) / top, now);
        });
}

void ApplicationsPage::on_range_change(int days) {
    m_current_days = days;
    for (RangePill* pill : m_pills) {
        pill->set_active(pill->days() == days);
    }
    refresh_data();
}

} // namespace lumivane
