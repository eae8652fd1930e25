#include "gui/pages/settings_tracking_tab.h"

#include <QVBoxLayout>

namespace lumivane::settings {

TrackingTab::TrackingTab(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addStretch(1);
}

void TrackingTab::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void TrackingTab::update_status() {}

} // namespace lumivane::settings
