#pragma once

#include <QWidget>

#include <memory>

#include "gui/page_context.h"

namespace lumivane {

class DashboardRepository;

// Per-application statistics over 1, 7 or 30 days. Its content comes with the page's own work; this frame holds the
// calls and signals the main window uses.
class ApplicationsPage : public QWidget {
    Q_OBJECT
public:
    ApplicationsPage(const PageContext& context, QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reloads the page's data through the repository and redraws.
    void refresh_data();

private:
    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace lumivane
