#pragma once

// The common base of the older bar charts of an earlier dashboard, drawn with Qt Charts.
// Nothing shows them now; they are kept with their tests.
//
// How the plot terms of these charts map onto Qt Charts:
// - the plot widget is a QChartView holding one QChart (the plot area), with a category axis
//   at the bottom and a value axis on the left; the shown x and y ranges are those axes' ranges
//   and the plot-area margins the chart's margins (Qt Charts has no spacing between axis and
//   plot of its own, and lays the axis texts out itself, so tick lengths and text offsets are
//   its own);
// - the bar item is one QBarSeries with one QBarSet, its bar width in x units;
// - text items are QGraphicsSimpleTextItems on the chart, placed at chart coordinates and
//   placed again whenever the plot area moves;
// - the plot library's antialiasing switch is each view's antialiasing render hint;
// - a chart can be neither panned nor zoomed, so the view limits only say how far a view
//   could go: they are worked out and kept, and Qt Charts needs nothing of them.

#include <QtCharts/QChartView>

#include <QColor>
#include <QPointF>
#include <QSize>
#include <QStringList>

#include <cstddef>
#include <vector>

class QGraphicsSimpleTextItem;

QT_BEGIN_NAMESPACE
class QBarSeries;
class QCategoryAxis;
class QValueAxis;
QT_END_NAMESPACE

namespace lumivane {

struct AxisRange {
    double min = 0.0;
    double max = 0.0;

    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// What a chart of `bar_count` bars, the tallest `max_height` high, shows and how far its view
// may go.
struct UsageChartRanges {
    AxisRange x;
    AxisRange y;
    AxisRange limit_x;
    AxisRange limit_y;
};
UsageChartRanges usage_chart_ranges(std::size_t bar_count, double max_height);

class BaseUsageChart : public QChartView {
    Q_OBJECT
public:
    // Below the tallest bar, this share of its height (at least 0.04) shows under the baseline;
    // above it, this share more.
    static constexpr double kBaselinePadding = 0.06;
    static constexpr double kTopPaddingRatio = 0.22;

    BaseUsageChart(int min_height, QSize hint_size, QWidget* parent = nullptr);

    // The height of a bar for a value: negative and non-finite values give 0.
    static double bar_height(double value);

    QSize sizeHint() const override;

    // The bars drawn last; none before the first values.
    QBarSeries* bar_item() const { return m_bar_item; }
    QCategoryAxis* bottom_axis() const { return m_bottom_axis; }
    QValueAxis* left_axis() const { return m_left_axis; }
    const UsageChartRanges& ranges() const { return m_ranges; }

protected:
    // Clears the plot, then draws one bar of `width` per value at x = 0, 1, ... (negative
    // values as 0), labels the bottom axis and sets the ranges.
    void draw_bars(const QStringList& labels, const std::vector<double>& values, double width,
                   const QColor& brush_color);

    // A text on the plot whose lower edge's middle sits at `at` in chart coordinates. It belongs
    // to the chart until remove_text or the next draw_bars.
    QGraphicsSimpleTextItem* add_text(const QString& text, const QColor& color, QPointF at);
    void remove_text(QGraphicsSimpleTextItem* item);

private:
    struct PlacedText {
        QGraphicsSimpleTextItem* item;
        QPointF at;
    };

    void place_text(const PlacedText& text) const;
    void place_texts();

    QSize m_hint_size;
    QBarSeries* m_bar_item = nullptr;
    QCategoryAxis* m_bottom_axis;
    QValueAxis* m_left_axis;
    UsageChartRanges m_ranges;
    std::vector<PlacedText> m_texts;
};

} // namespace lumivane
