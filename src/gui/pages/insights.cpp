#include "gui/pages/insights.h"

namespace lumivane {

InsightsPage::InsightsPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("insights_page"));
}

void InsightsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void InsightsPage::refresh_data() {}

} // namespace lumivane
