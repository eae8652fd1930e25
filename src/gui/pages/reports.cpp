#include "gui/pages/reports.h"

namespace lumivane {

ReportsPage::ReportsPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("reports_page"));
}

void ReportsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void ReportsPage::refresh_data() {}

} // namespace lumivane
