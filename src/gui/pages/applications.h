#pragma once

#include <QWidget>

#include <memory>

namespace lumivane {

class DashboardRepository;

// Per-application statistics over 1, 7 or 30 days. Its content comes with the page's own work; this frame holds the
// calls and signals the main window uses.
class ApplicationsPage : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationsPage(QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reloads the page's data through the repository and redraws.
    void refresh_data();

private:
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace lumivane
