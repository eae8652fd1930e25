// The elided label drawn in a pill's box: a border and padding of its own style.

#include <QImage>

#include <gtest/gtest.h>

#include <utility>

#include "gui/elided_label.h"

namespace lumivane {
namespace {

// White text on black, in a black border and padding, so only the text's pixels are light.
const QString kPill = QStringLiteral("color: #ffffff; background: #000000; border: 1px solid #000000;"
                                     " border-radius: 10px; padding: 6px 12px; font-size: 11px; font-weight: 600;");

// The first and last columns of `label`, as drawn at `width`, that hold any of its text.
std::pair<int, int> text_columns(ElidedLabel& label, int width) {
    label.resize(width, label.sizeHint().height());
    const QImage image = label.grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qRed(image.pixel(x, y)) > 96) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST(ElidedLabel, InABorderedBoxItsSizeHintHoldsTheWholeText) {
    ElidedLabel label(QStringLiteral("Top app: VS Code"));
    label.setStyleSheet(kPill);
    label.ensurePolished();
    const int hint = label.sizeHint().width();
    const auto roomy = text_columns(label, hint + 200);
    const auto fitted = text_columns(label, hint);
    EXPECT_FALSE(label.is_elided());
    // Drawn at its size hint, none of the text is cut off at the padding.
    EXPECT_EQ(fitted, roomy);
    EXPECT_LT(fitted.second, hint - 12);
}

} // namespace
} // namespace lumivane
