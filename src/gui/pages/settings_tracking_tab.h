#pragma once

// The Settings page's Tracking tab: the live tracking status, the polling interval, the
// pause and the excluded applications.

#include <QWidget>

#include <memory>

#include "gui/page_context.h"

namespace lumivane {

class DashboardRepository;

namespace settings {

class TrackingTab : public QWidget {
    Q_OBJECT
public:
    explicit TrackingTab(const PageContext& context, QWidget* parent = nullptr);

    // The names offered for exclusion come from the repository.
    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // The status poll: run every second by the page's status timer and at every reload.
    void update_status();

private:
    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace settings
} // namespace lumivane
