/*
 * Checks the navigation column, its entries and the toast popup by sending events straight to the
 * widgets and reading their state back. Time is not waited for: a test finds the animation among
 * the widget's children and sets its current time, and the widget takes the look of that moment.
 * Clicks arrive through a callback that appends the entry's index to a list, so both a missing and
 * an extra call show. Colours are checked on an image the button is rendered into, pixel by pixel.
 */
#include "gui/sidebar.h"
#include "gui/toast.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gui/palette.h"

namespace lumivane::detail {
namespace {

// sendEvent() delivers at once instead of queueing, so the handlers have run when this returns and
// the event can live on the stack.
void send_mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button) {
    const QPointF pos(5, 5);
    // The argument after `button` is the set of buttons still held once the event has happened:
    // the pressed one for a press, none for a release.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(Sidebar, HoldsTheSevenEntriesInStackOrder) {
    std::vector<int> clicks;
    Sidebar sidebar([&](int index) { clicks.push_back(index); });
    EXPECT_EQ(sidebar.width(), 185);
    const char* labels[] = {"Dashboard", "Timeline", "Applications", "Insights", "Goals", "Reports", "Settings"};
    // Stops the test on a wrong count, because the loop and the [6] further down index the list
    // unchecked.
    ASSERT_EQ(sidebar.buttons().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        NavButton* button = sidebar.buttons()[static_cast<std::size_t>(i)];
        EXPECT_EQ(button->index(), i);
        EXPECT_EQ(button->text_label()->text(), QString::fromUtf8(labels[i]));
        EXPECT_EQ(button->text_label()->textFormat(), Qt::PlainText);
        EXPECT_EQ(button->height(), 44);
        EXPECT_EQ(button->is_active(), i == 0);
    }
    EXPECT_EQ(sidebar.buttons()[6]->icon_label()->text(), QString::fromUtf8("\u2699"));

    sidebar.set_active(5);
    for (NavButton* button : sidebar.buttons()) {
        EXPECT_EQ(button->is_active(), button->index() == 5);
    }
    // Setting the active entry from code changes the marking without calling the navigation
    // callback; otherwise a page change that marks its entry would navigate a second time.
    EXPECT_TRUE(clicks.empty());
}

TEST(Sidebar, ShowsTheLogoOrItsGlyph) {
    Sidebar with_logo([](int) {});
    auto* logo = with_logo.findChild<QLabel*>(QStringLiteral("sidebar_logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
    // Measured in device-independent pixels, so the 26 holds on screens with a higher pixel ratio
    // too, where the pixmap itself has more pixels.
    EXPECT_LE(logo->pixmap().deviceIndependentSize().width(), 26.0);
    EXPECT_EQ(with_logo.findChild<QLabel*>(QStringLiteral("sidebar_name"))->text(), QStringLiteral("Lumivane"));

    // With no image at this path the label's pixmap stays null and a text glyph takes its place.
    Sidebar without([](int) {}, nullptr, "/nonexistent/lumivane_logo.png");
    logo = without.findChild<QLabel*>(QStringLiteral("sidebar_logo"));
    EXPECT_TRUE(logo->pixmap().isNull());
    EXPECT_EQ(logo->text(), QString::fromUtf8("\u25C9"));
}

TEST(NavButton, NavigatesOnThePressWithTheLeftButtonOnly) {
    std::vector<int> clicks;
    NavButton button(QStringLiteral("Reports"), QStringLiteral("x"), 5, [&](int index) { clicks.push_back(index); });
    send_mouse(&button, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(button.is_pressed());

    send_mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(clicks, std::vector<int>{5}); // before any release
    EXPECT_TRUE(button.is_pressed());
    send_mouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(clicks, std::vector<int>{5});
}

TEST(NavButton, LeavingMidwayFadesOutFromFullStrength) {
    NavButton button(QStringLiteral("Timeline"), QStringLiteral("x"), 1, [](int) {});
    EXPECT_DOUBLE_EQ(button.hover_value(), 0.0);
    const QPointF pos(5, 5);
    QEnterEvent enter(pos, pos, button.mapToGlobal(pos));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.is_hovered());
    auto* anim = button.findChild<QVariantAnimation*>();
    ASSERT_NE(anim, nullptr);
    // Jumps to the middle of the fade, where the hover value is 0.5.
    anim->setCurrentTime(75);
    EXPECT_NEAR(button.hover_value(), 0.5, 1e-9);

    send_mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.is_hovered());
    // Leaving ends the pressed state as well, although no release event was sent.
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(anim->direction(), QAbstractAnimation::Backward);
    // The fade out starts at the animation's end, not at the point the fade in had reached: the
    // value goes from 0.5 to 1.0 on leaving and then runs down to 0.
    EXPECT_DOUBLE_EQ(button.hover_value(), 1.0);
    anim->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(button.hover_value(), 0.0);
}

// The entry as it is drawn, without the window's background behind it.
QImage drawn(NavButton& button) {
    QImage image(button.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Starting from transparent also means that the alpha
    // read later is the alpha the button drew.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image, so
    // an idle entry reads as alpha 0.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Red, green and blue may be off by one, while alpha must match exactly, as the coverage of the
// fill is one of the things under test. `state` names the failing step, since many checks share
// this function.
void expect_colour(const QImage& image, QPoint at, QColor expected, const char* state) {
    const QColor got = image.pixelColor(at);
    // Drawing a translucent colour can move each channel by one.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    EXPECT_TRUE(near(got.red(), expected.red()) && near(got.green(), expected.green()) &&
                near(got.blue(), expected.blue()) && got.alpha() == expected.alpha())
        << state << ": " << got.name(QColor::HexArgb).toStdString() << " instead of "
        << expected.name(QColor::HexArgb).toStdString();
}

TEST(NavButton, ColoursFollowTheState) {
    NavButton button(QStringLiteral("Goals"), QStringLiteral("x"), 4, [](int) {});
    // The button is in no layout and is not shown, so it gets its size here; both probe points
    // must lie inside the rendered image.
    button.resize(185, NavButton::kHeight);
    const QPoint inside(170, 22); // right of the labels, clear of the outline and the corners
    const QPoint bar(4, 22);      // where the active entry's accent bar runs
    auto* anim = button.findChild<QVariantAnimation*>();
    ASSERT_NE(anim, nullptr);

    // Never hovered: no fill at all.
    expect_colour(drawn(button), inside, QColor(0, 0, 0, 0), "idle");
    expect_colour(drawn(button), bar, QColor(0, 0, 0, 0), "idle bar");

    // The fill follows the hover fade, not just whether the pointer is in: halfway through it
    // covers with the whole part of 255 x 0.5.
    const QPointF pos(5, 5);
    QEnterEvent enter(pos, pos, button.mapToGlobal(pos));
    QApplication::sendEvent(&button, &enter);
    anim->setCurrentTime(NavButton::kHoverMs / 2);
    expect_colour(drawn(button), inside, QColor(18, 27, 40, 127), "hover halfway");
    anim->setCurrentTime(NavButton::kHoverMs);
    const QImage hovered = drawn(button);
    expect_colour(hovered, inside, QColor(18, 27, 40, 255), "hovered");
    expect_colour(hovered, bar, QColor(18, 27, 40, 255), "hovered bar place");

    // Pressing darkens the fill until the button is released.
    send_mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton);
    expect_colour(drawn(button), inside, QColor(14, 21, 32, 255), "pressed");
    send_mouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton);
    expect_colour(drawn(button), inside, QColor(18, 27, 40, 255), "released");

    // The active entry has its own fill whatever the hover does, and the accent bar.
    button.set_active(true);
    // The hover value is still 1.0 from the steps above, so this also shows that the active fill
    // wins over the hover fill.
    const QImage active = drawn(button);
    expect_colour(active, inside, QColor(palette::NAV_ACTIVE_BG), "active");
    expect_colour(active, bar, QColor(palette::ACCENT), "active bar");
    send_mouse(&button, QEvent::MouseButtonPress, Qt::LeftButton);
    expect_colour(drawn(button), inside, QColor(palette::NAV_PRESSED_BG), "active pressed");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // Runs the fade out to its end. With hover left above 0, the inactive button below would still
    // draw its hover fill and not come out transparent.
    anim->setCurrentTime(0);
    expect_colour(drawn(button), inside, QColor(palette::NAV_ACTIVE_BG), "active after leaving");

    // Back to inactive once the fade has run out: nothing drawn again.
    button.set_active(false);
    expect_colour(drawn(button), inside, QColor(0, 0, 0, 0), "inactive again");
    expect_colour(drawn(button), bar, QColor(0, 0, 0, 0), "inactive bar");
}

TEST(ToastPopup, SlidesInFadesOutAndLetsClicksThrough) {
    QWidget host;
    host.resize(800, 600);
    ToastPopup toast(&host);
    EXPECT_TRUE(toast.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(toast.isHidden());
    EXPECT_EQ(toast.width(), 260);
    host.show();

    // The place set before showing is where the toast comes to rest. Here x = 800 - 260 - 18 =
    // 522, which leaves 18 pixels to the right and above.
    toast.move(522, 18);
    toast.show_message(QStringLiteral("Title <b>"), QStringLiteral("Message"), 3000);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.title_label()->text(), QStringLiteral("Title <b>"));
    EXPECT_EQ(toast.title_label()->textFormat(), Qt::PlainText);
    // The slide begins 10 pixels above the resting place, 18 - 10 = 8, with the toast still fully
    // transparent.
    EXPECT_EQ(toast.y(), 8);
    EXPECT_DOUBLE_EQ(toast.opacity_effect()->opacity(), 0.0);
    EXPECT_TRUE(toast.hide_timer()->isActive());
    EXPECT_EQ(toast.hide_timer()->interval(), 3000);

    // The toast owns animations for both directions, so those not running are skipped. Setting the
    // time to the full duration finishes the running ones without an event loop.
    for (auto* anim : toast.findChildren<QPropertyAnimation*>()) {
        if (anim->state() == QAbstractAnimation::Running) {
            EXPECT_EQ(anim->duration(), 220);
            anim->setCurrentTime(220);
        }
    }
    EXPECT_EQ(toast.y(), 18);
    EXPECT_DOUBLE_EQ(toast.opacity_effect()->opacity(), 1.0);

    toast.hide_with_animation();
    // Hiding early stops the timer, which would otherwise fire later and hide a toast that is
    // already gone or shows a newer message.
    EXPECT_FALSE(toast.hide_timer()->isActive());
    for (auto* anim : toast.findChildren<QPropertyAnimation*>()) {
        if (anim->state() == QAbstractAnimation::Running) {
            EXPECT_EQ(anim->duration(), 200);
            anim->setCurrentTime(200);
        }
    }
    EXPECT_FALSE(toast.isVisible());
    // On the way out the toast rises 8 pixels from its resting place, 18 - 8 = 10, less than the
    // 10 it came in by.
    EXPECT_EQ(toast.y(), 10);
}

} // namespace
} // namespace lumivane::detail
