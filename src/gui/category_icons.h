#pragma once

// The outline icon of each application category (get_app_category), drawn in one colour
// on a transparent square. Shared by the pages that list categories.

#include <QPixmap>
#include <QString>

#include <string_view>

namespace lumivane {

// The icon of `category` at `size` x `size` pixels with its strokes in `color_hex`
// ("#rrggbb"); a category without an icon of its own takes the box of "Other". Rendered
// anew on every call, so callers draw it only when their category changes.
QPixmap get_category_icon(std::string_view category, int size, const QString& color_hex);

} // namespace lumivane
