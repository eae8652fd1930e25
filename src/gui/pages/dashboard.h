#pragma once

#include <QDate>
#include <QWidget>

#include <memory>

namespace lumivane {

class DashboardRepository;
struct DashboardSnapshot;

// The day's usage page. Its content comes with the page's own work; this frame holds the
// calls and signals the main window uses.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget* parent = nullptr);

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Shows one day's snapshot, loaded by the main window for its selected day.
    void refresh(const DashboardSnapshot& snapshot);
    // Reloads the live active application.
    void tick_active_session();

signals:
    // Move the shown day by this many days (-1 or +1).
    void date_changed(int offset);
    void reset_date_requested();
    void custom_date_selected(const QDate& date);
    void view_all_requested();

private:
    std::shared_ptr<DashboardRepository> m_repository;
};

} // namespace lumivane
