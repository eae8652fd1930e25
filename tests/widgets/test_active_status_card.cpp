/*
 * Drives the card for the active app through updates, ticks and pauses, and reads the outcome back
 * from its labels by object name. The settings take the time from a clock that the test moves by
 * hand, so the remaining pause is exact. No test waits for a timer: a direct call of tick stands
 * for one second of activity. The last test covers the plain metric card, whose title must outlive
 * a change of content.
 */
#include "widgets/active_status_card.h"
#include "widgets/metric_card.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "support/temp_dir.h"
#include "utils/settings.h"

// Stands in the global namespace beside QString, because GoogleTest finds it by argument-dependent
// lookup. With it, a failed comparison prints the text itself.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lumivane::widgets {
namespace {

class ActiveStatusCardTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration: folder, clock, settings, card.
    // The lambda reads m_now through this, so later changes of the clock reach the settings. The
    // card is declared last and so is destroyed before the settings it was built on.
    ActiveStatusCardTest()
        : m_now(*parse_timestamp("2026-03-10T12:00:00Z")),
          m_settings(m_dir / "settings.json", [this] { return m_now; }), card(m_settings) {}

    QString text(const char* object_name) const {
        const auto* label = card.findChild<QLabel*>(QLatin1String(object_name));
        // A label that is not found yields a marker text, so the comparison fails with a readable
        // message and no null pointer is used.
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QString app() const { return text("metricValue"); }
    QString window() const { return text("metricSubtitle"); }
    QString duration() const { return text("activeDuration"); }

    // The time passed is fixed at 11:00, an hour before the fixture's clock, yet elapsed 59 shows
    // as 59s: the displayed duration follows elapsed, not the difference of the two times.
    static ActiveAppStatus status(const char* app, const char* title, std::int64_t elapsed) {
        return {app, title, *parse_timestamp("2026-03-10T11:00:00Z"), elapsed};
    }

    test::TempDir m_dir;
    DateTime m_now;
    SettingsManager m_settings;
    ActiveStatusCard card;
};

TEST_F(ActiveStatusCardTest, LabelsAtTheStart) {
    EXPECT_EQ(card.objectName(), "metricCard");
    const struct {
        const char* name;
        const char* text;
        bool wrap;
    } labels[] = {
        {"metricTitle", "Currently Active", false},
        {"metricValue", "No active session", true},
        {"metricSubtitle", "Start the background service to see live status", true},
        {"activeDuration", "0m", false},
    };
    for (const auto& l : labels) {
        const auto* label = card.findChild<QLabel*>(QLatin1String(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), l.text) << l.name;
        EXPECT_EQ(label->wordWrap(), l.wrap) << l.name;
        // With Qt's automatic text format, a window title that contains markup would be rendered
        // instead of shown as written.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << l.name;
    }
    // The title shows in capitals, also once the style sheet has set its size.
    auto* title = card.findChild<QLabel*>(QStringLiteral("metricTitle"));
    // Style sheet fonts are applied when a widget is polished, which normally happens when it is
    // first shown; this card never is.
    title->ensurePolished();
    EXPECT_EQ(title->font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(title->font().pixelSize(), 12);
}

TEST_F(ActiveStatusCardTest, UpdateAndTick) {
    // Nothing kept yet: a tick changes nothing.
    card.tick();
    EXPECT_EQ(app(), "No active session");
    EXPECT_EQ(duration(), "0m");

    card.update_status(status("Firefox", "Mail", 59));
    EXPECT_EQ(app(), "Firefox");
    EXPECT_EQ(window(), "Mail");
    EXPECT_EQ(duration(), "Active for 59s");
    // Each tick adds a second to the kept status: 59 becomes 60, shown as 1m 00s, with the seconds
    // padded to two digits.
    card.tick();
    EXPECT_EQ(duration(), "Active for 1m 00s");
    card.tick();
    EXPECT_EQ(duration(), "Active for 1m 01s");

    card.update_status(status("Terminal", "", 3600));
    EXPECT_EQ(window(), "No window title");
    // From one hour on, the seconds are left out.
    EXPECT_EQ(duration(), "Active for 1h 00m");

    // Idle: nothing kept, so ticks change nothing again.
    card.update_status(std::nullopt);
    EXPECT_EQ(app(), "No active session");
    EXPECT_EQ(window(), "The tracker is idle or no app has been recorded yet.");
    EXPECT_EQ(duration(), "Waiting for activity");
    card.tick();
    EXPECT_EQ(duration(), "Waiting for activity");
}

TEST_F(ActiveStatusCardTest, PauseKeepsTheStatusFromBefore) {
    card.update_status(status("Firefox", "Mail", 59));
    m_settings.pause_tracking(30.0);
    // Half a second leaves 1799.5 s of the 30 minutes, so a display that rounded to the nearest
    // second would show 30m 00s and fail below.
    m_now = m_now.plus_seconds(0.5);

    // A status given while paused is shown as the pause and not kept.
    card.update_status(status("Terminal", "shell", 500));
    EXPECT_EQ(app(), QString::fromUtf8("\u23F8\uFE0F Tracking Paused"));
    EXPECT_EQ(window(), "Tracking is temporarily suspended across all apps.");
    EXPECT_EQ(duration(), "Paused (29m 59s remaining)"); // 1799.5 s left, whole seconds shown
    // The clock stands still here, so a tick must not count the remaining time down by itself.
    card.tick();
    EXPECT_EQ(duration(), "Paused (29m 59s remaining)");

    // Without a length the pause has no end, so there is no remaining time to show.
    m_settings.pause_tracking();
    card.tick();
    EXPECT_EQ(duration(), "Paused until manually resumed");

    // After the pause, ticks go on from the status kept before it; the other labels keep the
    // paused texts until the next update.
    m_settings.resume_tracking();
    card.tick();
    // 59 + 1 = 60: the ticks during the pause added nothing, and the 500 seconds given for
    // Terminal were dropped.
    EXPECT_EQ(duration(), "Active for 1m 00s");
    EXPECT_EQ(app(), QString::fromUtf8("\u23F8\uFE0F Tracking Paused"));
}

TEST(MetricCard, SetContentKeepsTheTitle) {
    MetricCard card(QStringLiteral("Today"), QStringLiteral("2h 5m"), QStringLiteral("<b>since</b> midnight"));
    EXPECT_EQ(card.objectName(), "metricCard");
    card.set_content(QStringLiteral("3h"), QStringLiteral("more"));
    const auto text = [&card](const char* name) { return card.findChild<QLabel*>(QLatin1String(name))->text(); };
    EXPECT_EQ(text("metricTitle"), "Today");
    EXPECT_EQ(text("metricValue"), "3h");
    EXPECT_EQ(text("metricSubtitle"), "more");
    EXPECT_TRUE(card.findChild<QLabel*>(QStringLiteral("metricSubtitle"))->wordWrap());
}

} // namespace
} // namespace lumivane::widgets
