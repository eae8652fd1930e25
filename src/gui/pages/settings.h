#pragma once

#include <QWidget>

#include <memory>

#include "gui/page_context.h"

namespace lumivane {

class DashboardRepository;

// Tracking, data and about settings. Its content comes with the page's own work; this frame holds the calls
// and signals the main window uses.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(const PageContext& context, QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Reloads the page's data through the repository and redraws.
    void refresh_data();

signals:
    // The user has deleted today's data or all data.
    void data_reset_requested();

private:
    PageContext m_context;
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace lumivane
