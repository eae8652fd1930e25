#include "gui/pages/dashboard.h"

namespace lumivane {

DashboardPage::DashboardPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dashboard_page"));
}

void DashboardPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void DashboardPage::refresh(const DashboardSnapshot&) {}

void DashboardPage::tick_active_session() {}

} // namespace lumivane
