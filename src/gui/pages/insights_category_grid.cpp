/*
 * Arranges equally sized items in a wrapping grid with rows of balanced length. grid_shape chooses
 * the columns and rows from the item count and the width, grid_rects turns that shape into
 * rectangles, and the layout class feeds both with its non-empty items. heightForWidth and
 * setGeometry go through the same grid_shape, so the height asked for matches the rows placed
 * later; a change to one calculation must reach the other.
 */
#include "gui/pages/insights_category_grid.h"

#include <QWidget>

#include <algorithm>

namespace lumivane::insights {

// Five 145 px items with 12 px spacing in 640 px: 652 / 157 gives a fit of 4, rounding 5 / 4 up
// gives 2 rows, and 5 / 2 rounded up gives 3 columns.
GridShape grid_shape(int count, int item_width, int spacing, int width) {
    if (count <= 0) {
        return {};
    }
    // The last item needs no spacing after it, so one spacing is added to the width. The inner max
    // avoids dividing by zero, and the outer one keeps one column in a width too narrow for an
    // item.
    const int fit = std::max(1, (width + spacing) / std::max(item_width + spacing, 1));
    const int rows = (count + fit - 1) / fit;
    const int columns = (count + rows - 1) / rows;
    return {columns, rows};
}

std::vector<QRect> grid_rects(int count, QSize item, int spacing, const QRect& area) {
    std::vector<QRect> rects;
    const GridShape shape = grid_shape(count, item.width(), spacing, area.width());
    if (shape.columns == 0) {
        return rects;
    }
    const double share = static_cast<double>(area.width()) / shape.columns;
    rects.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int row = k / shape.columns;
        const int column = k % shape.columns;
        // With a share of 160 px and items of 145 px, 7.5 px remain on either side, so columns 0
        // and 1 start at 7 and 167.
        const int x = area.x() + static_cast<int>(column * share + (share - item.width()) / 2);
        const int y = area.y() + row * (item.height() + spacing);
        // An item wider than its share would start left of the area; it starts at the edge
        // instead.
        rects.emplace_back(QPoint(std::max(x, area.x()), y), item);
    }
    return rects;
}

CategoryGridLayout::CategoryGridLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

CategoryGridLayout::~CategoryGridLayout() {
    // takeAt returns null once the list is empty, which ends the loop. The layout owns the items,
    // while the widgets belong to their parent.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void CategoryGridLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int CategoryGridLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* CategoryGridLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// The caller takes over the item and has to delete it.
QLayoutItem* CategoryGridLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations CategoryGridLayout::expandingDirections() const {
    return {};
}

bool CategoryGridLayout::hasHeightForWidth() const {
    return true;
}

std::vector<QLayoutItem*> CategoryGridLayout::visible_items() const {
    std::vector<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        // A widget's item reports itself empty while the widget is hidden.
        if (!item->isEmpty()) {
            items.push_back(item);
        }
    }
    return items;
}

QSize CategoryGridLayout::item_size() const {
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            return item->sizeHint();
        }
    }
    return {};
}

int CategoryGridLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const QSize item = item_size();
    const GridShape shape =
        grid_shape(static_cast<int>(visible_items().size()), item.width(), spacing(), width - m.left() - m.right());
    if (shape.rows == 0) {
        return m.top() + m.bottom();
    }
    return m.top() + m.bottom() + shape.rows * item.height() + (shape.rows - 1) * spacing();
}

QSize CategoryGridLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSize item = item_size();
    const int n = static_cast<int>(visible_items().size());
    if (n == 0) {
        return {m.left() + m.right(), m.top() + m.bottom()};
    }
    return {m.left() + m.right() + n * item.width() + (n - 1) * spacing(), m.top() + m.bottom() + item.height()};
}

QSize CategoryGridLayout::minimumSize() const {
    // One column: the row never forces the page to scroll sideways.
    const QMargins m = contentsMargins();
    const QSize item = item_size();
    return {m.left() + m.right() + item.width(), m.top() + m.bottom() + item.height()};
}

void CategoryGridLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const std::vector<QLayoutItem*> items = visible_items();
    const std::vector<QRect> rects =
        grid_rects(static_cast<int>(items.size()), item_size(), spacing(), rect.marginsRemoved(contentsMargins()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // grid_rects gives one rectangle for each item counted, so the index fits both vectors.
        items[i]->setGeometry(rects[i]);
    }
}

} // namespace lumivane::insights
