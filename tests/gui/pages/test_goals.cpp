/*
 * Shows the goals page at two window sizes and checks that its plain-text line stays in the
 * middle.
 */
#include "gui/pages/goals.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(GoalsPage, ShowsItsLineInTheMiddleAtAnySize) {
    GoalsPage page;
    auto* label = page.findChild<QLabel*>(QStringLiteral("goals_placeholder"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8("Goals \u2014 coming soon"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    page.show();
    for (const QSize size : {QSize(400, 300), QSize(1200, 900)}) {
        page.resize(size);
        // The layout moves the label only when pending events are handled, so its geometry would
        // be outdated without this call.
        QApplication::processEvents();
        const QPoint centre = label->geometry().center();
        EXPECT_NEAR(centre.x(), size.width() / 2, 2) << size.width();
        EXPECT_NEAR(centre.y(), size.height() / 2, 2) << size.width();
    }
}

} // namespace
} // namespace lumivane
