/*
 * Checks the shared widgets and helpers of the interface: the toggle switch, the animator for
 * chart values, row recycling, the calendar, the page fade, plain labels and the start folder of
 * file dialogs. Animations are moved by setting their current time, so results between start and
 * end can be compared with the easing curve. What the code reports on the way, signals or value
 * lists, is collected by callbacks and compared afterwards. The folder tests redirect HOME and the
 * configuration folder into a temporary one.
 */
#include "gui/ui_common.h"

#include "gui/palette.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

// Sends the press alone, without a release, to the middle of the widget; the switch is expected to
// react to that already.
void press(QWidget* widget, Qt::MouseButton button) {
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// ---- switch -------------------------------------------------------------------

TEST(ToggleGeometry, ThumbRunsBetweenItsTwoEnds) {
    // The thumb of 17 in a height of 22 leaves (22 - 17) / 2 = 2.5 on each side. Its centre
    // therefore runs from 2.5 + 8.5 = 11 to 40 - 11 = 29, with 20 halfway.
    const QSizeF size(40, 22);
    struct Case {
        double position;
        double centre_x;
    } cases[] = {{0.0, 11.0}, {0.5, 20.0}, {1.0, 29.0}};
    for (const auto& c : cases) {
        const QRectF thumb = toggle_thumb_rect(size, c.position);
        EXPECT_DOUBLE_EQ(thumb.center().x(), c.centre_x) << c.position;
        EXPECT_DOUBLE_EQ(thumb.top(), 2.5);
        EXPECT_DOUBLE_EQ(thumb.width(), 17.0);
        EXPECT_DOUBLE_EQ(thumb.height(), 17.0);
    }
    // The track is inset by 0.6 on all sides: 40 - 1.2 = 38.8 and 22 - 1.2 = 20.8.
    EXPECT_EQ(toggle_track_rect(size), QRectF(0.6, 0.6, 38.8, 20.8));
}

TEST(ToggleGeometry, ColoursBlendChannelByChannelRoundedDown) {
    EXPECT_EQ(toggle_track_fill(0.0), QColor("#1c2735"));
    EXPECT_EQ(toggle_track_fill(1.0), QColor("#3b82f6"));
    // Halfway from (28, 39, 53) to (59, 130, 246) lies (43.5, 84.5, 149.5), and the fractions are
    // dropped.
    EXPECT_EQ(toggle_track_fill(0.5), QColor(43, 84, 149));
    EXPECT_EQ(toggle_track_outline(0.0), QColor("#28394e"));
    // The same midpoint for the outline, from (40, 57, 78) to (59, 130, 246): 49.5, 93.5 and 162.
    EXPECT_EQ(toggle_track_outline(0.5), QColor(49, 93, 162));
    // The factor is clamped, alpha blends too.
    EXPECT_EQ(blend_colors(QColor(0, 0, 0, 0), QColor(255, 255, 255, 255), 7.0), QColor(255, 255, 255, 255));
    EXPECT_EQ(blend_colors(QColor(10, 10, 10, 100), QColor(0, 0, 0, 0), -1.0), QColor(10, 10, 10, 100));
    // 1.5 becomes 1 in all four channels, alpha included.
    EXPECT_EQ(blend_colors(QColor(0, 0, 0, 0), QColor(3, 3, 3, 3), 0.5), QColor(1, 1, 1, 1));
}

TEST(AnimatedToggleSwitch, SettingTheSameStateDoesNothing) {
    int signals_seen = 0;
    // The initial state is set without a call to the callback and without movement: the thumb is
    // at its end from the beginning.
    AnimatedToggleSwitch sw(true, [&](bool) { ++signals_seen; });
    EXPECT_EQ(sw.size(), QSize(40, 22));
    EXPECT_DOUBLE_EQ(sw.thumb_position(), 1.0);
    // The switch's own setter and the one inherited from Qt must both ignore a state that is
    // already set; otherwise loading settings into a page could write them back.
    sw.set_checked(true);
    sw.setChecked(true);
    EXPECT_EQ(signals_seen, 0);
    EXPECT_EQ(sw.animation()->state(), QAbstractAnimation::Stopped);
}

TEST(AnimatedToggleSwitch, SignalComesBeforeTheThumbMoves) {
    AnimatedToggleSwitch sw;
    std::vector<std::pair<bool, double>> seen;
    // Records where the thumb is at the moment of the signal, which shows the order of the two.
    QObject::connect(&sw, &AnimatedToggleSwitch::toggled, [&](bool on) { seen.emplace_back(on, sw.thumb_position()); });
    sw.setChecked(true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].first);
    // Still at the old end: listeners hear of the new state before the first step of the movement.
    EXPECT_DOUBLE_EQ(seen[0].second, 0.0);
    EXPECT_TRUE(sw.is_checked());

    QVariantAnimation* anim = sw.animation();
    ASSERT_EQ(anim->state(), QAbstractAnimation::Running);
    EXPECT_EQ(anim->duration(), 140);
    anim->setCurrentTime(70);
    // OutCubic gives 1 - 0.5^3 = 0.875 at half time, so the thumb has covered most of its way by
    // then.
    EXPECT_NEAR(sw.thumb_position(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5), 1e-9);
    anim->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(sw.thumb_position(), 1.0);
    // The movement itself emits nothing further; one change means one signal.
    EXPECT_EQ(seen.size(), 1u);
}

TEST(AnimatedToggleSwitch, PressReversesFromWhereTheThumbIs) {
    AnimatedToggleSwitch sw;
    std::vector<bool> seen;
    QObject::connect(&sw, &AnimatedToggleSwitch::toggled, [&](bool on) { seen.push_back(on); });
    press(&sw, Qt::LeftButton);
    sw.animation()->setCurrentTime(70);
    const double midway = sw.thumb_position();
    // Makes sure the thumb is really between its ends, here at 0.875. Otherwise the check of the
    // start value below could not tell this position from an end.
    ASSERT_GT(midway, 0.1);
    ASSERT_LT(midway, 0.99);

    press(&sw, Qt::RightButton); // other buttons do nothing
    EXPECT_EQ(seen, std::vector<bool>{true});

    press(&sw, Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sw.is_checked());
    // The way back starts at 0.875, where the thumb is seen, and not at 1.0, which would make it
    // jump.
    EXPECT_DOUBLE_EQ(sw.animation()->startValue().toDouble(), midway);
    EXPECT_DOUBLE_EQ(sw.animation()->endValue().toDouble(), 0.0);
    sw.animation()->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(sw.thumb_position(), 0.0);
}

TEST(AnimatedToggleSwitch, UnanimatedChangeDuringMovementLandsAtTheEnd) {
    AnimatedToggleSwitch sw;
    sw.set_checked(true);
    sw.animation()->setCurrentTime(50);
    // The second argument turns the animation off. The movement already under way has to be
    // stopped as well, or its next tick would pull the thumb away from 0.
    sw.set_checked(false, false);
    EXPECT_DOUBLE_EQ(sw.thumb_position(), 0.0);
    EXPECT_EQ(sw.animation()->state(), QAbstractAnimation::Stopped);
    // Gives a tick left over from the stopped animation the chance to do harm before the position
    // is read again.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(sw.thumb_position(), 0.0);
}

TEST(AnimatedToggleSwitch, PaintsTheThumbOnItsSide) {
    AnimatedToggleSwitch sw(true);
    QImage image(sw.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    sw.render(&image);
    // The thumb's centre when switched on. It covers x from 20.5 to 37.5, so the point at x = 8 in
    // the next check lies on the bare track.
    EXPECT_EQ(image.pixelColor(29, 11), QColor("#ffffff"));
    EXPECT_EQ(image.pixelColor(8, 11), QColor("#3b82f6"));
}

// ---- animator -----------------------------------------------------------------

struct Recorder {
    std::vector<std::vector<double>> calls;
    // The callback keeps `this`, so the recorder must stay where it is and outlive the animator;
    // the tests declare it first. Each call stores a copy of the values.
    ChartValueAnimator::UpdateCallback callback() {
        return [this](const std::vector<double>& v) { calls.push_back(v); };
    }
};

TEST(ChartValueAnimator, FirstDataAppearAtOnceAndUnchangedDataDoNothing) {
    Recorder rec;
    ChartValueAnimator animator(rec.callback());
    // With nothing shown yet there is nothing to glide from: the data are passed on in a single
    // call, and no animation object is made until one is needed.
    animator.animate_to({2, 4});
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], (std::vector<double>{2, 4}));
    EXPECT_EQ(animator.animation(), nullptr);

    animator.animate_to({2, 4});
    animator.animate_to({2, 4, 0}); // padding with zeros gives the same values
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_FALSE(animator.is_running());
}

TEST(ChartValueAnimator, GlidesAndEndsExactlyOnTheTarget) {
    Recorder rec;
    ChartValueAnimator animator(rec.callback());
    animator.animate_to({2, 4});
    // In floating point 2 + (0.1 - 2) is not exactly 0.1. The last step must therefore hand over
    // the target itself, which the exact comparisons at the end of the test check.
    animator.animate_to({0.1, 0.3});
    ASSERT_TRUE(animator.is_running());
    EXPECT_EQ(animator.animation()->duration(), 160);

    animator.animation()->setCurrentTime(80);
    const double p = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5);
    // At least two, because starting the animation may already report the values at time 0.
    ASSERT_GE(rec.calls.size(), 2u);
    // With p = 0.875 the two values are 0.3375 and 0.7625.
    EXPECT_NEAR(rec.calls.back()[0], 2 + (0.1 - 2) * p, 1e-12);
    EXPECT_NEAR(rec.calls.back()[1], 4 + (0.3 - 4) * p, 1e-12);
    EXPECT_EQ(animator.values(), rec.calls.back());

    animator.animation()->setCurrentTime(160);
    EXPECT_FALSE(animator.is_running());
    EXPECT_EQ(rec.calls.back(), (std::vector<double>{0.1, 0.3}));
    EXPECT_EQ(animator.values(), (std::vector<double>{0.1, 0.3}));
}

TEST(ChartValueAnimator, ShorterDataShrinkTheExtraPositionsToZero) {
    Recorder rec;
    ChartValueAnimator animator(rec.callback());
    animator.animate_to(std::vector<double>(30, 1.0));
    const std::vector<double> seven{7, 6, 5, 4, 3, 2, 1};
    // The seven values are filled up with zeros to the 30 shown, so the surplus ones shrink to
    // zero instead of vanishing at once.
    animator.animate_to(seven);
    animator.animation()->setCurrentTime(40);
    animator.animation()->setCurrentTime(160);
    for (const auto& call : rec.calls) {
        EXPECT_EQ(call.size(), 30u);
    }
    std::vector<double> expected = seven;
    // The length stays 30 after the end too, so a chart has to cope with trailing zeros.
    expected.resize(30, 0.0);
    EXPECT_EQ(rec.calls.back(), expected);
    EXPECT_EQ(animator.values(), expected);
}

TEST(ChartValueAnimator, NewTargetMidwayStartsFromTheValuesShown) {
    Recorder rec;
    ChartValueAnimator animator(rec.callback());
    // Used up as the first data, which appear without a glide, so that the next call is an
    // animated one starting from zero.
    animator.animate_to({0, 0});
    animator.animate_to({10, 20});
    animator.animation()->setCurrentTime(80);
    const std::vector<double> midway = animator.values();
    ASSERT_GT(midway[0], 0.0);
    ASSERT_LT(midway[0], 10.0);

    QVariantAnimation* first = animator.animation();
    // Sent while the first glide is under way at 8.75 and 17.5. These become the new start, so at
    // half time 8.75 * 0.125, about 1.09, is left of the first value.
    animator.animate_to({0, 0});
    EXPECT_EQ(animator.animation(), first); // one animation object, reused
    animator.animation()->setCurrentTime(80);
    const double p = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5);
    EXPECT_NEAR(animator.values()[0], midway[0] * (1 - p), 1e-9);
    EXPECT_NEAR(animator.values()[1], midway[1] * (1 - p), 1e-9);
    animator.animation()->setCurrentTime(160);
    EXPECT_EQ(rec.calls.back(), (std::vector<double>{0, 0}));
}

TEST(ChartValueAnimator, EmptyDataKeepTheNextCallAFirstCall) {
    Recorder rec;
    ChartValueAnimator animator(rec.callback());
    // An empty list is passed on to the callback but does not count as data shown. The 3 that
    // follows therefore appears at once instead of growing from zero.
    animator.animate_to({});
    animator.animate_to({3});
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_TRUE(rec.calls[0].empty());
    EXPECT_EQ(rec.calls[1], std::vector<double>{3});
    EXPECT_EQ(animator.animation(), nullptr);
}

// ---- recycling ----------------------------------------------------------------

struct RowList {
    QWidget container;
    // The layout belongs to the container, and a row added to the layout becomes the container's
    // child. The container thus deletes both, and `rows` holds plain pointers without owning them.
    QVBoxLayout* layout = new QVBoxLayout(&container);
    std::vector<QLabel*> rows;
    int created = 0;

    // Hands the real function a factory that counts and a filler that writes item and index into
    // the label. The result is the caller's own vector, not a copy.
    std::vector<QLabel*>& recycle(const std::vector<std::string>& items) {
        return recycle_widgets_in_place(
            layout, rows, items,
            [this] {
                ++created;
                return new QLabel();
            },
            [this](QLabel* row, const std::string& item, int index) {
                // A new row is filled before it joins the layout.
                if (index >= static_cast<int>(rows.size())) {
                    EXPECT_EQ(layout->indexOf(row), -1);
                }
                row->setText(QString::fromStdString(item) + QString::number(index));
            });
    }
};

TEST(RecycleWidgetsInPlace, CreatesOnlyTheMissingRowsAndHidesTheSurplus) {
    RowList list;
    std::vector<QLabel*>& result = list.recycle({"a", "b", "c"});
    EXPECT_EQ(&result, &list.rows);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.created, 3);
    EXPECT_EQ(list.layout->count(), 3);
    EXPECT_EQ(list.rows[2]->text(), "c2");

    list.recycle({"v", "w", "x", "y", "z"});
    EXPECT_EQ(list.created, 5);
    // A copy on purpose: a reference would follow the changes, and the comparison below would
    // prove nothing.
    const std::vector<QLabel*> five = list.rows;

    list.recycle({"p", "q", "r"});
    EXPECT_EQ(list.rows, five); // nothing removed or re-ordered
    EXPECT_EQ(list.created, 5);
    for (int i = 0; i < 5; ++i) {
        // isHidden() tells whether a row was hidden explicitly. isVisible() would be false for all
        // rows here, as the container is not on screen.
        EXPECT_EQ(list.rows[i]->isHidden(), i >= 3) << i;
        EXPECT_EQ(list.layout->indexOf(list.rows[i]), i);
    }
    EXPECT_EQ(list.rows[0]->text(), "p0");
    EXPECT_EQ(list.rows[4]->text(), "z4"); // hidden rows keep their content

    list.recycle({"1", "2", "3", "4", "5"});
    EXPECT_EQ(list.created, 5);
    EXPECT_FALSE(list.rows[4]->isHidden());
    // Item "5" at index 4: the row that was hidden is shown again with new content, and no sixth
    // label was made.
    EXPECT_EQ(list.rows[4]->text(), "54");

    // An empty list hides the rows and deletes none, so they remain for the next use.
    list.recycle({});
    for (QLabel* row : list.rows) {
        EXPECT_TRUE(row->isHidden());
    }
}

// ---- calendars -------------------------------------------------------------------

// A calendar that tells the brightest pixel of one day's cell as it draws it.
struct CellProbe : BoundedCalendar {
    // paintCell() is protected, hence the derived type. One day is drawn on black and the lightest
    // pixel stands for the colour of its number, because the smoothed edges of the digits are
    // darker than their core.
    int brightest_in_cell(QDate date) const {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintCell(&painter, image.rect(), date);
        // Ends the drawing before the pixels are read.
        painter.end();
        int brightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                brightest = std::max(brightest, QColor(image.pixel(x, y)).lightness());
            }
        }
        return brightest;
    }
};

TEST(BoundedCalendar, DaysOutsideItsRangeAreDrawnFaint) {
    CellProbe calendar;
    style_calendar(&calendar);
    calendar.setDateRange(QDate(2026, 12, 3), QDate(2026, 12, 26));
    calendar.setCurrentPage(2026, 12);
    // The selected day is painted in its own way, so it is kept away from the days examined below.
    calendar.setSelectedDate(QDate(2026, 12, 10));
    calendar.resize(400, 300);
    // The muted text colour is the dividing line: days inside the range must come out lighter and
    // those outside darker. Both ends, the 3rd and the 26th, belong to the range.
    const int muted = QColor(palette::TEXT_MUTED).lightness();
    EXPECT_GT(calendar.brightest_in_cell(QDate(2026, 12, 20)), muted); // a day to pick
    EXPECT_GT(calendar.brightest_in_cell(QDate(2026, 12, 26)), muted); // the last one
    EXPECT_LT(calendar.brightest_in_cell(QDate(2026, 12, 27)), muted); // after the range
    EXPECT_LT(calendar.brightest_in_cell(QDate(2026, 12, 2)), muted);  // before it
}

// ---- page fade and labels ------------------------------------------------------

TEST(PageTransitionHelper, FadesInThePageAndCleansUp) {
    QStackedWidget stack;
    auto* a = new QWidget;
    auto* b = new QWidget;
    stack.addWidget(a);
    stack.addWidget(b);
    PageTransitionHelper helper(&stack);
    EXPECT_EQ(helper.parent(), &stack);
    EXPECT_EQ(helper.duration_ms(), 120);

    // A switch to the current page or to an index that does not exist must not start a fade, as
    // the missing effect on `b` shows.
    helper.switch_to(0); // current: nothing
    helper.switch_to(5); // outside: nothing
    EXPECT_EQ(b->graphicsEffect(), nullptr);
    EXPECT_EQ(stack.currentIndex(), 0);

    helper.switch_to(1);
    // The page changes at once; what takes time is its opacity, which starts at 0.
    EXPECT_EQ(stack.currentIndex(), 1);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    auto* anim = helper.findChild<QVariantAnimation*>();
    ASSERT_NE(anim, nullptr);
    // The end of the fade takes the effect off the page. Left in place, it would make Qt draw the
    // page through an off-screen image on every repaint.
    anim->setCurrentTime(120);
    // Asks the widget instead of using `effect`, since Qt deletes an effect when it is removed
    // from its widget.
    EXPECT_EQ(b->graphicsEffect(), nullptr);
}

TEST(PlainLabel, ShowsMarkupAsText) {
    // With QLabel's default format the text would be recognised as markup, and the picture it
    // names would be loaded. Names and titles from outside must show up as they are written.
    QLabel* label = make_plain_label(QStringLiteral("<img src=\"/etc/passwd\"><b>x</b>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<img src=\"/etc/passwd\"><b>x</b>"));
    // The label was made without a parent, so no other object deletes it.
    delete label;
}

// A dialog starts in the Documents folder only where that folder is there to open.
TEST(FileDialogFolder, DocumentsWhenItExistsElseHome) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path config = dir / "config";
    // Both variables decide where Qt looks for the documents folder. Pointing them into the
    // temporary folder keeps the real user's folders out of the result.
    test::ScopedEnv home_env("HOME", home.c_str());
    test::ScopedEnv config_env("XDG_CONFIG_HOME", config.c_str());
    // Writes the file in which a Linux desktop records where the user's folders are.
    const auto user_dirs = [&](const char* line) { test::write_file(config / "user-dirs.dirs", line); };
    // Where the documents folder is missing or is not a folder, the home folder is expected. The
    // last two cases use the same configuration line and differ only in whether Papers exists.
    const struct {
        const char* name;
        std::function<void()> arrange;
        fs::path expected;
    } cases[] = {
        {"no Documents", [] {}, home},
        {"Documents", [&] { fs::create_directories(home / "Documents"); }, home / "Documents"},
        {"a file named Documents", [&] { test::write_file(home / "Documents", ""); }, home},
        {"the desktop's documents folder, missing",
         [&] { user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"); }, home},
        {"the desktop's documents folder",
         [&] {
             user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
             fs::create_directories(home / "Papers");
         },
         home / "Papers"},
    };
    for (const auto& c : cases) {
        // Both folders start empty in every round; a Documents folder or a configuration left by
        // an earlier case would otherwise decide the next one.
        fs::remove_all(home);
        fs::remove_all(config);
        fs::create_directories(home);
        fs::create_directories(config);
        c.arrange();
        EXPECT_EQ(file_dialog_folder().toStdString(), c.expected.string()) << c.name;
    }
}

// The folder picked last wins while it is there.
TEST(FileDialogFolder, TheLastFolderWhileItExists) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path home = dir / "home";
    // Documents exists here, so falling back to it can be told apart from falling back to the home
    // folder.
    fs::create_directories(home / "Documents");
    test::ScopedEnv home_env("HOME", home.c_str());
    test::ScopedEnv config_env("XDG_CONFIG_HOME", (dir / "config").c_str());
    const fs::path last = dir / "exports";
    const QString last_text = QString::fromStdString(last.string());
    // The last folder has not been created yet, so it is passed over although it was given.
    EXPECT_EQ(file_dialog_folder(last_text).toStdString(), (home / "Documents").string());
    fs::create_directories(last);
    EXPECT_EQ(file_dialog_folder(last_text).toStdString(), last.string());
    // Without the argument the answer is Documents again: the function does not remember the
    // folder from the call before.
    EXPECT_EQ(file_dialog_folder().toStdString(), (home / "Documents").string());
}

} // namespace
} // namespace lumivane
