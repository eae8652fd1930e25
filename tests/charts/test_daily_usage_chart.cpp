#include "charts/daily_usage_chart.h"
#include "charts/daily_usage_geometry.h"
#include "charts/hourly_value_animator.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivane {
namespace {

namespace geo = daily_usage_geometry;

// 770 x 250: plot width 720 (slots of 30, bars 22.5 wide), plot height 200, baseline at 228.
constexpr double W = 770;
constexpr double H = 250;

std::vector<double> hours_with(std::initializer_list<std::pair<int, double>> set) {
    std::vector<double> values(24, 0.0);
    for (const auto& [i, v] : set) {
        values[static_cast<std::size_t>(i)] = v;
    }
    return values;
}

TEST(DailyUsageGeometry, ChartValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(geo::chart_values({}), std::vector<double>(24, 0.0));
    EXPECT_EQ(geo::chart_values({-1.0, 0.5, nan}), hours_with({{1, 0.5}}));
    std::vector<double> many(30, 0.25);
    EXPECT_EQ(geo::chart_values(many), std::vector<double>(24, 0.25));
}

TEST(DailyUsageGeometry, BarRects) {
    const auto bars = geo::bar_rects(hours_with({{0, 0.5}, {1, 1.3}, {12, 0.01}, {23, 1.0}}), W, H);
    ASSERT_EQ(bars.size(), 24u);
    const struct {
        int index;
        QRectF rect;
    } cases[] = {
        {0, {38.75, 128, 22.5, 100}}, {1, {68.75, 28, 22.5, 200}}, // above the scale: full height
        {2, {98.75, 228, 22.5, 0}},   {12, {398.75, 226, 22.5, 2}}, {23, {728.75, 28, 22.5, 200}},
    };
    for (const auto& c : cases) {
        const QRectF& r = bars[static_cast<std::size_t>(c.index)];
        EXPECT_DOUBLE_EQ(r.x(), c.rect.x()) << c.index;
        EXPECT_DOUBLE_EQ(r.y(), c.rect.y()) << c.index;
        EXPECT_DOUBLE_EQ(r.width(), c.rect.width()) << c.index;
        EXPECT_NEAR(r.height(), c.rect.height(), 1e-9) << c.index;
    }
    EXPECT_TRUE(geo::bar_rects({}, W, H).empty());
    EXPECT_EQ(geo::empty_strip(bars[2], H), QRectF(98.75, 226, 22.5, 2));
}

TEST(DailyUsageGeometry, HoverColumns) {
    const auto bars = geo::bar_rects(hours_with({{2, 0.1}}), W, H);
    const struct {
        QPointF point;
        int index;
    } cases[] = {
        {{110, 40}, 2},    // far above the short bar, inside its column
        {{97.75, 228}, 2}, // left and bottom edges of the column
        {{122.25, 28}, 2}, // right and top edges
        {{125, 100}, -1},  // in the gap between bars
        {{110, 27.5}, -1}, // above the plot
        {{110, 229}, -1},  // below the baseline
        {{20, 100}, -1},   {{38.75, 100}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geo::hovered_index(bars, H, c.point), c.index) << c.point.x() << "," << c.point.y();
    }
}

TEST(DailyUsageGeometry, GridAndHourLabels) {
    EXPECT_DOUBLE_EQ(geo::grid_y(0.0, H), 228);
    EXPECT_DOUBLE_EQ(geo::grid_y(0.25, H), 178);
    EXPECT_DOUBLE_EQ(geo::grid_y(1.0, H), 28);
    EXPECT_EQ(geo::grid_label_box(178), QRectF(5, 172, 25, 12));

    const char* expected[24] = {"12 AM", "", "", "3 AM", "", "", "6 AM", "", "", "9 AM", "", "",
                                "12 PM", "", "", "3 PM", "", "", "6 PM", "", "", "9 PM", "", ""};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(geo::hour_label(i), QString::fromLatin1(expected[i])) << i;
    }
    EXPECT_EQ(geo::hour_label_box(3, 24, W, H), QRectF(115, 232, 50, 16));
}

TEST(DailyUsageGeometry, TooltipText) {
    // Whole minutes of the seconds, cut as the page's other durations are.
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{3543, "59m"}, {1858, "30m"}, {1800, "30m"}, {36, "0m"}, {59, "0m"},
                 {60, "1m"},    {3600, "60m"}, {4680, "78m"}, {-5, "0m"}};
    for (const auto& c : cases) {
        EXPECT_EQ(geo::tooltip_text(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    // Without seconds, the values stand in for them: 0.5 h is 1800 s.
    EXPECT_EQ(geo::chart_seconds({0.5, -1.0, 1.3}, {})[0], 1800);
    EXPECT_EQ(geo::chart_seconds({0.5, -1.0, 1.3}, {})[1], 0);
    EXPECT_EQ(geo::chart_seconds({0.5, -1.0, 1.3}, {})[2], 4680);
    const std::vector<std::int64_t> given = geo::chart_seconds({0.98}, {3543, -4});
    ASSERT_EQ(given.size(), 24u);
    EXPECT_EQ(given[0], 3543);
    EXPECT_EQ(given[1], 0);
}

TEST(DailyUsageGeometry, TooltipPosition) {
    const auto bars = geo::bar_rects(hours_with({{0, 0.5}, {12, 0.5}, {23, 0.5}, {5, 1.0}}), W, H);
    const struct {
        int index;
        double advance;
        QRectF box;
    } cases[] = {
        {12, 20, {395, 103, 30, 20}}, // centred over the bar, 5 above its top
        {0, 40, {35, 103, 50, 20}},   // would begin left of the plot
        {23, 40, {705, 103, 50, 20}}, // would end right of w - 15
        {5, 20, {185, 4, 30, 20}},    // a full bar: no higher than y = 4
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geo::tooltip_rect(bars[static_cast<std::size_t>(c.index)], W, c.advance, 16), c.box) << c.index;
    }
}

TEST(HourlyValueAnimator, FirstShowsAtOnceEqualDoesNothingOtherGlides) {
    std::vector<std::vector<double>> calls;
    HourlyValueAnimator animator([&](const std::vector<double>& v) { calls.push_back(v); }, 160);
    animator.animate_to({2, 4});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back(), (std::vector<double>{2, 4}));
    EXPECT_EQ(animator.findChild<QVariantAnimation*>(), nullptr);

    animator.animate_to({2, 4});
    EXPECT_EQ(calls.size(), 1u);

    animator.animate_to({0, 0});
    auto* anim = animator.findChild<QVariantAnimation*>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->duration(), 160);
    EXPECT_EQ(anim->easingCurve().type(), QEasingCurve::OutCubic);
    anim->setCurrentTime(160);
    EXPECT_EQ(calls.back(), (std::vector<double>{0, 0}));
    EXPECT_EQ(animator.history(), (std::vector<double>{0, 0}));
    const auto count = calls.size();
    animator.animate_to({0, 0});
    EXPECT_EQ(calls.size(), count);
}

TEST(HourlyValueAnimator, NewTargetMidwayStartsFromTheValuesShown) {
    std::vector<double> shown;
    HourlyValueAnimator animator([&](const std::vector<double>& v) { shown = v; }, 160);
    animator.animate_to({0.0, 0.0, 0.0});
    animator.animate_to({1.0, 1.0, 1.0});
    animator.findChild<QVariantAnimation*>()->setCurrentTime(80);
    const double halfway = shown[0];
    EXPECT_GT(halfway, 0.5); // OutCubic is past the middle at half time
    EXPECT_LT(halfway, 1.0);

    animator.animate_to({0.0, 0.0});
    const auto anims = animator.findChildren<QVariantAnimation*>();
    ASSERT_EQ(anims.size(), 1);
    anims.front()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(shown[0], halfway);
    ASSERT_EQ(shown.size(), 3u); // the longer history shrinks to zero
    anims.front()->setCurrentTime(160);
    EXPECT_EQ(shown, (std::vector<double>{0.0, 0.0, 0.0}));
}

class DailyUsageChartTest : public ::testing::Test {
protected:
    DailyUsageChartTest() { chart.resize(static_cast<int>(W), static_cast<int>(H)); }

    void move_to(QPointF point) {
        QMouseEvent event(QEvent::MouseMove, point, chart.mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &event);
    }

    DailyUsageChart chart;
};

TEST_F(DailyUsageChartTest, SettingsAndFirstValues) {
    EXPECT_EQ(chart.minimumHeight(), 190);
    EXPECT_TRUE(chart.hasMouseTracking());
    EXPECT_EQ(chart.sizeHint(), QSize(720, 280));
    EXPECT_EQ(chart.values(), std::vector<double>(24, 0.0));

    chart.update_chart({QStringLiteral("ignored")}, {0.5, -2.0, 1.3});
    EXPECT_EQ(chart.values(), hours_with({{0, 0.5}, {2, 1.3}}));
    EXPECT_EQ(chart.findChild<QVariantAnimation*>(), nullptr);

    // Other labels with the same values change nothing.
    chart.update_chart({}, {0.5, 0.0, 1.3});
    EXPECT_EQ(chart.findChild<QVariantAnimation*>(), nullptr);

    chart.update_chart({}, hours_with({{5, 0.75}}));
    auto* anim = chart.findChild<QVariantAnimation*>();
    ASSERT_NE(anim, nullptr);
    anim->setCurrentTime(160);
    EXPECT_EQ(chart.values(), hours_with({{5, 0.75}}));
}

TEST_F(DailyUsageChartTest, HoverFollowsThePointer) {
    chart.update_chart({}, hours_with({{12, 0.5}}));
    move_to({410, 40});
    EXPECT_EQ(chart.hovered_index(), 12);
    move_to({425, 40});
    EXPECT_EQ(chart.hovered_index(), -1);
    move_to({410, 200});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.hovered_index(), -1);
}

TEST_F(DailyUsageChartTest, PaintsBarsAndTooltip) {
    chart.update_chart({}, hours_with({{12, 0.5}}));
    move_to({410, 200});
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no background of its own
    const QColor bar = image.pixelColor(410, 200);
    EXPECT_GT(bar.blue(), 150);
    EXPECT_GT(bar.blue(), bar.red() + 50);
    // The tooltip box's dark fill sits above the bar, beside its text.
    const QFont font(QStringLiteral("Inter"), 8, QFont::Bold);
    const QFontMetricsF metrics(font);
    const QRectF box =
        geo::tooltip_rect(chart.bar_rects()[12], W, metrics.horizontalAdvance(QStringLiteral("30m")), metrics.height());
    const QColor tooltip_fill = image.pixelColor(QPointF(box.left() + 2.5, box.center().y()).toPoint());
    EXPECT_EQ(tooltip_fill, QColor(15, 23, 42));
    // An empty hour is a faint strip on the baseline, nothing above it.
    EXPECT_EQ(image.pixelColor(110, 150), QColor(Qt::black));
}

TEST_F(DailyUsageChartTest, EmptyHoursShowNoTooltip) {
    move_to({410, 100});
    EXPECT_EQ(chart.hovered_index(), 12);
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < 226; ++y) { // down to the baseline strips
        for (int x = 36; x < 750; ++x) {
            ASSERT_NE(image.pixelColor(x, y), QColor(15, 23, 42)) << x << "," << y;
        }
    }
}

} // namespace
} // namespace lumivane
