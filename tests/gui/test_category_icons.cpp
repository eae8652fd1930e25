/*
 * Renders category icons to images and checks their pixels: the colour and coverage of the
 * strokes, and which categories share a picture. Both tests go through image_of(), which gives all
 * images one format so that they can be compared.
 */
#include "gui/category_icons.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace lumivane {
namespace {

QImage image_of(std::string_view category, int size, const char* color) {
    // Images in different formats compare as unequal, and pixel colours are read here without
    // alpha multiplied in.
    return get_category_icon(category, size, QString::fromLatin1(color))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

TEST(CategoryIcons, StrokesInTheGivenColourOnATransparentSquare) {
    const QImage music = image_of("Music", 18, "#3b82f6");
    ASSERT_EQ(music.size(), QSize(18, 18));
    int opaque = 0;
    int transparent = 0;
    for (int y = 0; y < music.height(); ++y) {
        for (int x = 0; x < music.width(); ++x) {
            const QColor c = music.pixelColor(x, y);
            if (c.alpha() == 0) {
                ++transparent;
                continue;
            }
            // Edge pixels are partly transparent, but every pixel is the stroke's colour.
            if (c.alpha() > 128) {
                ++opaque;
                EXPECT_LE(std::abs(c.red() - 0x3b), 2) << x << "," << y;
                EXPECT_LE(std::abs(c.green() - 0x82), 2) << x << "," << y;
                EXPECT_LE(std::abs(c.blue() - 0xf6), 2) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(transparent, 18 * 18 / 2);
    EXPECT_EQ(music.pixelColor(0, 0).alpha(), 0);
}

TEST(CategoryIcons, EachCategoryHasItsOwnIconAndUnknownOnesTheBox) {
    const char* categories[] = {"Browsers", "Development", "Music", "Communication", "System", "Utilities", "Other"};
    std::vector<QImage> seen;
    for (const char* category : categories) {
        const QImage icon = image_of(category, 16, "#34d399");
        EXPECT_EQ(icon.size(), QSize(16, 16)) << category;
        // Comparing with every earlier icon covers each pair once.
        for (const QImage& other : seen) {
            EXPECT_NE(icon, other) << category;
        }
        seen.push_back(icon);
    }
    // "Other" is last in the list, so seen.back() is its box icon.
    EXPECT_EQ(image_of("Games", 16, "#34d399"), seen.back());
    EXPECT_EQ(image_of("", 16, "#34d399"), seen.back());
}

} // namespace
} // namespace lumivane
