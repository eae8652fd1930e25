#pragma once

#include <QWidget>

#include <memory>

#include "gui/page_context.h"

namespace lumivane {

class DashboardRepository;

// Today's insights. Its content comes with the page's own work; this frame holds the calls
// and signals the main window uses.
class InsightsPage : public QWidget {
    Q_OBJECT
public:
    InsightsPage(const PageContext& context, QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reloads the page's data through the repository and redraws.
    void refresh_data();

private:
    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace lumivane
