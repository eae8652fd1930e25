#pragma once

#include <QWidget>

#include <memory>

#include "gui/page_context.h"

namespace lumivane {

class DashboardRepository;

// Today's sessions in time order. Its content comes with the page's own work; this frame holds the calls
// and signals the main window uses.
class TimelinePage : public QWidget {
    Q_OBJECT
public:
    TimelinePage(const PageContext& context, QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reloads the page's data through the repository and redraws.
    void refresh_data();
    // Returns to the first page size.
    void reset_pagination();

private:
    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace lumivane
