/*
 * Shows application names and their durations in a read-only table of two columns, which set_rows
 * refills as a whole in the order given.
 */
#include "widgets/usage_table.h"

#include <QHeaderView>

#include "utils/formatting.h"

namespace lumivane::widgets {

UsageTableWidget::UsageTableWidget(QWidget* parent) : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({QStringLiteral("App"), QStringLiteral("Duration")});
    verticalHeader()->setVisible(false);
    setAlternatingRowColors(false);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The name column takes the width that the duration column, sized to its contents, leaves
    // over.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setMinimumHeight(320);
}

void UsageTableWidget::set_rows(const std::vector<AppUsageSummary>& rows) {
    // The rows must exist before setItem can fill them. A shorter list drops the surplus rows, and
    // an empty one clears the table.
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const AppUsageSummary& entry = rows[static_cast<std::size_t>(row)];
        // The table owns the new item and deletes the one it replaces.
        setItem(row, 0, new QTableWidgetItem(QString::fromStdString(entry.app_name)));
        auto* duration = new QTableWidgetItem(
            QString::fromStdString(format_duration_long(static_cast<double>(entry.duration_seconds))));
        duration->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, 1, duration);
    }
}

} // namespace lumivane::widgets
