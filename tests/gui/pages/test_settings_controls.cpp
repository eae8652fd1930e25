// The Settings page's controls, offscreen.

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

#include "gui/pages/settings_controls.h"
#include "gui/palette.h"

namespace lumivane::settings {
namespace {

// Sends the event directly, without moving a real pointer. sendEvent returns only after the widget
// has handled it, so the event can live on the stack.
void enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(SettingsControlsTest, SwitchJumpsWhenSetAndGlidesWhenClicked) {
    std::vector<bool> changes;
    Switch* sw = create_switch(true, [&](bool on) { changes.push_back(on); });
    // The switch has no parent here, so the test owns it. It is declared after changes and thus
    // destroyed first, which keeps the reference held by the callback valid.
    std::unique_ptr<Switch> owner(sw);
    EXPECT_EQ(sw->sizeHint(), QSize(38, 20));
    EXPECT_TRUE(sw->isChecked());
    EXPECT_DOUBLE_EQ(sw->thumb_position(), 1.0);
    EXPECT_TRUE(changes.empty()) << "the initial state calls nothing";

    // The click lands in the middle of the widget, so the switch needs its real size first.
    sw->resize(sw->sizeHint());
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_EQ(sw->animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(sw->animation()->endValue().toDouble(), 0.0);

    sw->setChecked(true); // from code: the glide stops and the thumb jumps
    EXPECT_EQ(sw->animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(sw->thumb_position(), 1.0);
    // setChecked from code reports the change too; only the initial state is silent.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST(SettingsControlsTest, SegmentedControlCallsOnEveryClick) {
    std::vector<QVariant> chosen;
    const std::vector<SegmentedControl::Option> options = {{"1s", 1}, {"3s", 3}, {"5s", 5}, {"10s", 10}};
    SegmentedControl control(options, 3, [&](const QVariant& v) { chosen.push_back(v); });
    const auto& buttons = control.buttons();
    ASSERT_EQ(buttons.size(), 4u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->isChecked(), i == 1);
    }
    buttons[1]->click();
    // A click on the segment already chosen reports its value again, which is why 3 appears twice
    // below.
    buttons[1]->click();
    buttons[2]->click();
    EXPECT_EQ(chosen, (std::vector<QVariant>{3, 3, 5}));
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());

    // 2 is not among the values, so no segment starts out checked.
    SegmentedControl none(options, 2, {});
    for (QPushButton* button : none.buttons()) {
        EXPECT_FALSE(button->isChecked());
    }
}

TEST(SettingsControlsTest, ValueKeepsItsLastColour) {
    KVRow row(QStringLiteral("Tracking Status"));
    // Until a value is set the row shows an em dash.
    EXPECT_EQ(row.value_label()->text(), QStringLiteral("\u2014"));
    row.set_value(QStringLiteral("\u25CF Active"), QLatin1String(palette::GREEN));
    // Without a colour argument the previous one stays, so "Paused" is still green.
    row.set_value(QStringLiteral("\u25CF Paused"));
    EXPECT_EQ(row.value_label()->text(), QStringLiteral("\u25CF Paused"));
    EXPECT_TRUE(row.value_label()->styleSheet().contains(QLatin1String(palette::GREEN)));
}

TEST(SettingsControlsTest, TabButtonAndTileAnswerTheLeftButtonOnly) {
    std::vector<QString> clicks;
    FilterBtn tab(QStringLiteral("Data"), [&](const QString& text) { clicks.push_back(text); });
    QTest::mousePress(&tab, Qt::RightButton);
    QTest::mousePress(&tab, Qt::LeftButton);
    // The press alone counts, no release is needed, and the right button adds nothing.
    EXPECT_EQ(clicks, std::vector<QString>{"Data"});
    EXPECT_FALSE(tab.is_active()) << "the page's tab switch sets it";

    // Hover aims at 0.4; active at 1 whatever the pointer; no longer active under the
    // pointer, back to the hover look.
    enter(&tab);
    EXPECT_EQ(tab.animation()->endValue().toDouble(), 0.4);
    tab.set_active(true);
    EXPECT_EQ(tab.animation()->endValue().toDouble(), 1.0);
    // Stopped by hand so that the next check can tell whether a repeated set_active(true) starts
    // the animation again.
    tab.animation()->stop();
    tab.set_active(true); // unchanged: nothing moves
    EXPECT_EQ(tab.animation()->state(), QAbstractAnimation::Stopped);
    // The pointer is still over the tab, as no leave event was sent, so the target is 0.4 and not
    // 0.
    tab.set_active(false);
    EXPECT_EQ(tab.animation()->endValue().toDouble(), 0.4);

    int presses = 0;
    ActionCard tile(QStringLiteral("Backup Database"), QStringLiteral("x"), false, [&] { ++presses; });
    QTest::mousePress(&tile, Qt::RightButton);
    QTest::mousePress(&tile, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // A disabled tile ignores the left button too, so the count stays at 1.
    tile.setEnabled(false);
    QTest::mousePress(&tile, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // A tile without an action still turns lighter under the pointer.
    ActionCard idle(QStringLiteral("Import JSON"));
    EXPECT_EQ(idle.cursor().shape(), Qt::PointingHandCursor);
    // Without a callback the press must simply do nothing; calling an empty std::function would
    // throw.
    QTest::mousePress(&idle, Qt::LeftButton);
    enter(&idle);
    EXPECT_EQ(idle.animation()->endValue().toDouble(), 1.0);
    leave(&idle);
    EXPECT_EQ(idle.animation()->endValue().toDouble(), 0.0);
}

TEST(SettingsControlsTest, TilesWrapWhereTheRowIsNarrow) {
    std::vector<ActionCard*> tiles;
    for (const char* title : {"Backup Database", "Export JSON", "Import JSON", "Open Data Folder"}) {
        tiles.push_back(new ActionCard(QString::fromLatin1(title), QStringLiteral("x")));
    }
    TileRow row(tiles);
    row.show(); // a hidden widget is told of its size only when shown
    int widest = 0;
    for (ActionCard* tile : tiles) {
        widest = std::max(widest, tile->sizeHint().width());
    }
    // Four tiles need three gaps of 16, hence 4 * widest + 48. One pixel less drops straight to
    // two columns, although three would fit, and two columns hold until their single gap of 16 is
    // gone.
    const struct {
        int width;
        int columns;
    } cases[] = {{4 * widest + 48, 4}, {4 * widest + 47, 2}, {2 * widest + 16, 2}, {2 * widest, 1}};
    for (const auto& c : cases) {
        row.resize(c.width, 200);
        // Lets pending layout events be delivered before the column count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(row.columns(), c.columns) << c.width;
    }
    // The minimum must stay below two tiles, or the row could not be made narrow enough to reach
    // one column.
    EXPECT_LT(row.minimumSizeHint().width(), 2 * widest) << "the row never makes the window wider";
}

} // namespace
} // namespace lumivane::settings
