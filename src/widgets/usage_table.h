#pragma once

// A read-only table of an earlier dashboard: one row per application with its duration in
// the long form ("1 hr 5 min").

#include <QTableWidget>

#include <vector>

#include "models/dashboard.h"

namespace lumivane::widgets {

class UsageTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit UsageTableWidget(QWidget* parent = nullptr);

    void set_rows(const std::vector<AppUsageSummary>& rows);
};

} // namespace lumivane::widgets
