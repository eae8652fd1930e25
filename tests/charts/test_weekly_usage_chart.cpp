#include "charts/weekly_usage_chart.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace lumivane {
namespace {

struct ExpectedText {
    const char* text;
    double x;
    double y;
};

// The chart shown at its preferred size with its layout done, so texts sit at their places.
void lay_out(WeeklyUsageChart& chart) {
    chart.resize(chart.sizeHint());
    chart.show();
    chart.chart()->layout()->activate();
    QCoreApplication::processEvents();
}

TEST(WeeklyUsageChart, RangesBarsAndTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<double> values;
        AxisRange x;
        AxisRange y;
        std::vector<double> bars; // empty: no bar item
        std::vector<ExpectedText> texts;
    } cases[] = {
        {"no values", {}, {-0.65, 0.65}, {-0.04, 1.0}, {}, {}},
        {"half and two hours",
         {0.5, 2.0},
         {-0.65, 1.65},
         {-0.12, 2.44},
         {0.5, 2.0},
         {{"0.5h", 0, 0.62}, {"2.0h", 1, 2.12}}},
        // 0.25 to one decimal is 0.2, the even neighbour.
        {"negative", {-1.0, 0.25}, {-0.65, 1.65}, {-0.04, 1.0}, {0.0, 0.25}, {{"0h", 0, 0.12}, {"0.2h", 1, 0.37}}},
        {"not a number", {nan}, {-0.65, 0.65}, {-0.04, 1.0}, {0.0}, {{"0h", 0, 0.12}}},
        {"three hours", {3.0}, {-0.65, 0.65}, {-0.18, 3.66}, {3.0}, {{"3.0h", 0, 3.12}}},
    };
    WeeklyUsageChart chart;
    lay_out(chart);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart.update_chart({QStringLiteral("Mon\n09"), QStringLiteral("Tue\n10")}, c.values);
        QCoreApplication::processEvents();

        EXPECT_DOUBLE_EQ(chart.bottom_axis()->min(), c.x.min);
        EXPECT_DOUBLE_EQ(chart.bottom_axis()->max(), c.x.max);
        EXPECT_NEAR(chart.left_axis()->min(), c.y.min, 1e-12);
        EXPECT_NEAR(chart.left_axis()->max(), c.y.max, 1e-12);

        if (c.bars.empty()) {
            EXPECT_EQ(chart.bar_item(), nullptr);
            EXPECT_TRUE(chart.chart()->series().isEmpty());
        } else {
            ASSERT_NE(chart.bar_item(), nullptr);
            EXPECT_EQ(chart.chart()->series().size(), 1);
            EXPECT_DOUBLE_EQ(chart.bar_item()->barWidth(), 0.56);
            ASSERT_EQ(chart.bar_item()->count(), 1);
            const QBarSet* set = chart.bar_item()->barSets().front();
            ASSERT_EQ(set->count(), static_cast<qsizetype>(c.bars.size()));
            for (qsizetype i = 0; i < set->count(); ++i) {
                EXPECT_DOUBLE_EQ(set->at(i), c.bars[static_cast<std::size_t>(i)]) << i;
            }
        }

        // Bottom labels at the bar positions, as many as there are bars, line breaks as spaces.
        const QStringList labels = chart.bottom_axis()->categoriesLabels();
        ASSERT_EQ(labels.size(), static_cast<qsizetype>(std::min<std::size_t>(c.values.size(), 2)));
        for (qsizetype i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].toStdString(), i == 0 ? "Mon 09" : "Tue 10");
            EXPECT_DOUBLE_EQ(chart.bottom_axis()->endValue(labels[i]), static_cast<double>(i));
        }

        // Each text's lower edge's middle sits on its point of the chart.
        ASSERT_EQ(chart.value_items().size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const QGraphicsSimpleTextItem* item = chart.value_items()[i];
            EXPECT_EQ(item->text().toStdString(), c.texts[i].text) << i;
            const QRectF box = item->boundingRect();
            const QPointF anchor = item->pos() + QPointF(box.width() / 2.0, box.height());
            const QPointF expected =
                chart.chart()->mapToPosition(QPointF(c.texts[i].x, c.texts[i].y), chart.bar_item());
            EXPECT_NEAR(anchor.x(), expected.x(), 1e-6) << i;
            EXPECT_NEAR(anchor.y(), expected.y(), 1e-6) << i;
        }
    }
}

TEST(WeeklyUsageChart, TextsFollowTheChartAndGoWithTheirBars) {
    WeeklyUsageChart chart;
    lay_out(chart);
    chart.update_chart({QStringLiteral("Mon"), QStringLiteral("Mon")}, {1.0, 1.5});
    // A repeated label keeps a tick of its own.
    EXPECT_EQ(chart.bottom_axis()->categoriesLabels().size(), 2);
    ASSERT_EQ(chart.value_items().size(), 2u);
    EXPECT_EQ(chart.chart()->childItems().count(chart.value_items()[0]), 1);

    // After a resize the second text sits over its bar again, on the chart's new scale.
    chart.resize(800, 500);
    chart.chart()->layout()->activate();
    QCoreApplication::processEvents();
    const QGraphicsSimpleTextItem* item = chart.value_items()[1];
    const QRectF box = item->boundingRect();
    const QPointF value =
        chart.chart()->mapToValue(item->pos() + QPointF(box.width() / 2.0, box.height()), chart.bar_item());
    EXPECT_NEAR(value.x(), 1.0, 1e-6);
    EXPECT_NEAR(value.y(), 1.62, 1e-6);

    // New data replace every text and bar.
    chart.update_chart({}, {});
    EXPECT_TRUE(chart.value_items().empty());
    EXPECT_TRUE(chart.bottom_axis()->categoriesLabels().isEmpty());
    for (const QGraphicsItem* child : chart.chart()->childItems()) {
        EXPECT_EQ(dynamic_cast<const QGraphicsSimpleTextItem*>(child), nullptr);
    }
}

TEST(UsageChartRanges, ViewLimits) {
    const UsageChartRanges none = usage_chart_ranges(0, 0.0);
    EXPECT_EQ(none.limit_x, (AxisRange{-1.0, 1.0}));
    EXPECT_EQ(none.limit_y, (AxisRange{-0.04, 1.0}));
    const UsageChartRanges week = usage_chart_ranges(7, 10.0);
    EXPECT_EQ(week.limit_x, (AxisRange{-1.0, 7.0}));
    EXPECT_NEAR(week.limit_y.min, -0.6, 1e-12);
    EXPECT_NEAR(week.limit_y.max, 12.2, 1e-12);
}

} // namespace
} // namespace lumivane
