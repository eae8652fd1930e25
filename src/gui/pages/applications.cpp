#include "gui/pages/applications.h"

namespace lumivane {

ApplicationsPage::ApplicationsPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("applications_page"));
}

void ApplicationsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void ApplicationsPage::refresh_data() {}

} // namespace lumivane
