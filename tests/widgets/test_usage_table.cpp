/*
 * Checks the table of apps and their durations: first the fixed set-up of an empty table, then
 * that set_rows replaces the whole content each time.
 */
#include "widgets/usage_table.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace lumivane::widgets {
namespace {

TEST(UsageTableWidget, RowsAndAlignment) {
    UsageTableWidget table;
    EXPECT_EQ(table.rowCount(), 0);
    ASSERT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), "App");
    EXPECT_EQ(table.horizontalHeaderItem(1)->text(), "Duration");
    EXPECT_FALSE(table.verticalHeader()->isVisible());
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table.selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::ResizeToContents);

    // Durations are given in seconds and shown in whole minutes, the rest cut: 3661 is 1 hr 1 min
    // with one second dropped, and 59 is 0 min.
    table.set_rows({{"Firefox", 3661}, {"Terminal", 300}, {"Clock", 59}});
    // Ends the test on a wrong count, since item returns null for a cell that does not exist.
    ASSERT_EQ(table.rowCount(), 3);
    const struct {
        const char* app;
        const char* duration;
    } rows[] = {{"Firefox", "1 hr 1 min"}, {"Terminal", "5 min"}, {"Clock", "0 min"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table.item(row, 0)->text(), rows[row].app) << row;
        EXPECT_EQ(table.item(row, 1)->text(), rows[row].duration) << row;
        // qvariant_cast yields a default value with no flags if the stored data cannot be
        // converted, so that would fail here too.
        EXPECT_EQ(qvariant_cast<Qt::Alignment>(table.item(row, 1)->data(Qt::TextAlignmentRole)),
                  Qt::AlignRight | Qt::AlignVCenter)
            << row;
    }

    // A shorter list leaves no stale rows behind.
    table.set_rows({{"Terminal", 7200}});
    ASSERT_EQ(table.rowCount(), 1);
    // Zero minutes are still written after the hours.
    EXPECT_EQ(table.item(0, 1)->text(), "2 hr 0 min");
    table.set_rows({});
    EXPECT_EQ(table.rowCount(), 0);
}

} // namespace
} // namespace lumivane::widgets
