#pragma once

// The layout of the Insights page's category cards: side by side while they fit, each
// centred in an equal share of the width; when they do not, they wrap onto more rows of
// balanced length (seven cards in a row for four become four and three), column under
// column. Cards keep their fixed size; hidden cards take no place. Qt has no wrapping
// layout of its own, hence this small one.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <vector>

namespace lumivane::insights {

struct GridShape {
    int columns = 0;
    int rows = 0;
};

// How `count` items of `item_width` with `spacing` between them are arranged in `width`.
GridShape grid_shape(int count, int item_width, int spacing, int width);

// The place of each of `count` items of `item` size in `area`.
std::vector<QRect> grid_rects(int count, QSize item, int spacing, const QRect& area);

class CategoryGridLayout : public QLayout {
    Q_OBJECT
public:
    explicit CategoryGridLayout(QWidget* parent = nullptr);
    ~CategoryGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The visible items and the size of the first of them (they all share one size).
    std::vector<QLayoutItem*> visible_items() const;
    QSize item_size() const;

    QList<QLayoutItem*> m_items;
};

} // namespace lumivane::insights
