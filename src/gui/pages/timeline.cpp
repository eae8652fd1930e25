#include "gui/pages/timeline.h"

namespace lumivane {

TimelinePage::TimelinePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("timeline_page"));
}

void TimelinePage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void TimelinePage::refresh_data() {}

void TimelinePage::reset_pagination() {}

} // namespace lumivane
