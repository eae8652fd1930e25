#include "gui/pages/settings.h"

namespace lumivane {

SettingsPage::SettingsPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("settings_page"));
}

void SettingsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void SettingsPage::refresh_data() {}

} // namespace lumivane
