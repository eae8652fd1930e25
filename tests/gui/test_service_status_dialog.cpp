// The service dialog with actions of the test's own: nothing is started, nothing waits.
#include "gui/service_status_dialog.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace lumivane {
namespace {

// The button's fill, left of its text, as the dialog draws it.
QColor fill_of(ServiceStatusDialog& dialog, QPushButton* button) {
    const QImage image = dialog.grab(button->geometry()).toImage();
    return image.pixelColor(6, image.height() / 2);
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

std::string text(const QColor& c) {
    return c.name().toStdString();
}

// While a start runs, both buttons take the half-opacity look of a disabled Settings tile.
TEST(ServiceStatusDialogTest, ButtonsLookDisabledWhileAStartRuns) {
    ServiceStatusDialog* shown = nullptr;
    std::map<QPushButton*, QColor> during;
    ServiceDialogActions actions;
    actions.start = [&] {
        for (QPushButton* button : {shown->exit_btn, shown->start_btn}) {
            during[button] = fill_of(*shown, button);
        }
        return false;
    };
    actions.is_active = [] { return false; };
    actions.logs = [] { return std::string("log"); };
    actions.wait = [](std::chrono::milliseconds) {};
    ServiceStatusDialog dialog(nullptr, actions);
    shown = &dialog;
    dialog.show();

    const QImage whole = dialog.grab().toImage();
    const QColor background = whole.pixelColor(2, whole.height() - 2);
    std::map<QPushButton*, QColor> before;
    for (QPushButton* button : {dialog.exit_btn, dialog.start_btn}) {
        before[button] = fill_of(dialog, button);
    }
    dialog.start_btn->click();

    for (QPushButton* button : {dialog.exit_btn, dialog.start_btn}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QColor half((before[button].red() + background.red()) / 2,
                          (before[button].green() + background.green()) / 2,
                          (before[button].blue() + background.blue()) / 2);
        EXPECT_TRUE(near(during[button], half)) << text(during[button]) << " for " << text(half);
        // Enabled again after the failed attempt, with its own look.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(near(fill_of(dialog, button), before[button])) << text(fill_of(dialog, button));
    }
}

} // namespace
} // namespace lumivane
