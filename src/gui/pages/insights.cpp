#include "gui/pages/insights.h"

namespace lumivane {

InsightsPage::InsightsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("insights_page"));
}

void InsightsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void InsightsPage::refresh_data() {}

} // namespace lumivane
