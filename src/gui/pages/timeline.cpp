#include "gui/pages/timeline.h"

namespace lumivane {

TimelinePage::TimelinePage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("timeline_page"));
}

void TimelinePage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void TimelinePage::refresh_data() {}

void TimelinePage::reset_pagination() {}

} // namespace lumivane
