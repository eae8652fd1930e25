// The Timeline page on a seeded database, offscreen, in a time zone other than UTC and
// with a settable clock.

#include <QApplication>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/page_fixture.h"
#include "gui/pages/timeline.h"
#include "gui/pages/timeline_entries.h"
#include "gui/ui_common.h"

namespace lumivane {
namespace {

using timeline::HourHeader;
using timeline::TimelineEntryCard;
using timeline::TimelineEntryRow;

// Central European time (UTC+1 in March), written out so no time-zone database is needed.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

std::string utc(const DateTime& t) {
    return to_storage_timestamp(t);
}

// Any non-null pixmap will do: the checks only ask whether a label's pixmap is null.
QPixmap solid_pixmap() {
    QPixmap p(timeline::kIconSize, timeline::kIconSize);
    p.fill(Qt::red);
    return p;
}

// Answers every icon later: the callbacks wait here until a test delivers them.
struct PendingIcons {
    std::vector<std::pair<QString, IconCallback>> waiting;

    IconLookup lookup() {
        // The null pixmap returned here means that no icon is at hand yet, so a card has to start
        // with its placeholder. The lambda keeps a pointer to this struct, which therefore has to
        // outlive every page or card that was given the lookup.
        return [this](const QString& name, int, IconCallback on_loaded) {
            waiting.emplace_back(name, std::move(on_loaded));
            return QPixmap();
        };
    }
    void deliver_all(const QPixmap& pixmap) {
        // The list is moved out before the loop because a callback may ask for another icon, and
        // that would append to `waiting` while it is being walked. The clear() after it gives the
        // moved-from vector a known empty state.
        auto calls = std::move(waiting);
        waiting.clear();
        for (auto& [name, callback] : calls) {
            callback(pixmap);
        }
    }
};

// Tests seed rows first, then call page().refresh_data() and read the result back through rows()
// and feed(). Nothing is loaded until that refresh, so a test can also look at the page as it is
// before its first read.
class TimelinePageTest : public ::testing::Test, public test::PageFixture {
protected:
    void SetUp() override {
        // The m_tz member has already put TZ into the environment when the fixture was
        // constructed; tzset() makes the C library take it up before any local hour is computed.
        tzset();
        set_now("2026-03-10T17:00:00Z"); // 18:00 local
    }
    void TearDown() override {
        // The page goes first, while its time zone still holds. Then the old TZ value comes back,
        // and only after that can tzset() pick it up for the tests that follow.
        m_page.reset();
        m_tz.reset();
        tzset();
    }

    // A closed row of `seconds` starting at `start`.
    void add(const char* app, const std::string& title, const DateTime& start, int seconds) {
        seed().closed(app, title, utc(start), utc(start.plus_seconds(seconds)));
    }

    // Builds the page on first use and returns the same one afterwards. The 1000 x 700 size
    // matters: the back-to-top test expects exact button coordinates in it. The page is shown so
    // that its layouts get real sizes and the scroll bar a range.
    TimelinePage& page() {
        if (!m_page) {
            m_page = std::make_unique<TimelinePage>(PageContext{*m_settings, m_clock, m_pending.lookup()});
            m_page->set_repository(repository());
            m_page->resize(1000, 700);
            m_page->show();
        }
        return *m_page;
    }

    // Keeps the feed's order, newest first, and leaves out the hour headers, so rows()[0] is the
    // newest session even though entry_widgets()[0] is a header.
    std::vector<TimelineEntryRow*> rows() {
        std::vector<TimelineEntryRow*> found;
        for (QWidget* w : page().entry_widgets()) {
            if (auto* row = qobject_cast<TimelineEntryRow*>(w)) {
                found.push_back(row);
            }
        }
        return found;
    }
    // Headers as their text and rows as "name|title|duration|range".
    std::vector<QString> feed() {
        std::vector<QString> lines;
        for (QWidget* w : page().entry_widgets()) {
            if (auto* header = qobject_cast<HourHeader*>(w)) {
                lines.push_back(header->label()->text());
            } else if (auto* row = qobject_cast<TimelineEntryRow*>(w)) {
                const TimelineEntryCard* c = row->card();
                lines.push_back(c->name_label()->text() + "|" + c->subtitle_label()->text() + "|" +
                                c->duration_label()->text() + "|" + c->time_range_label()->text());
            }
        }
        return lines;
    }
    QScrollBar* bar() { return page().scroll_area()->verticalScrollBar(); }
    // Lets the layouts run, so the scroll bar knows the feed's length.
    void settle() { QCoreApplication::processEvents(); }

    // `count` one-minute sessions of two alternating applications, 110 seconds apart, so
    // that joining joins none of them.
    void seed_alternating(int count, const DateTime& from) {
        for (int i = 0; i < count; ++i) {
            add(i % 2 == 0 ? "firefox" : "code", "item " + std::to_string(i), from.plus_seconds(110.0 * i), 60);
        }
    }

    // Held by pointer so that TearDown can restore the variable at a chosen moment instead of at
    // the fixture's destruction.
    std::unique_ptr<test::ScopedEnv> m_tz = std::make_unique<test::ScopedEnv>("TZ", kBerlin);
    PendingIcons m_pending;
    // Declared after m_pending, whose address the page's icon lookup holds, so that the page is
    // also the first of the two to be destroyed.
    std::unique_ptr<TimelinePage> m_page;
};

// The text has to be a valid timestamp, because the parse result is dereferenced without a check.
DateTime at(const char* instant) {
    return *parse_timestamp(instant);
}

TEST_F(TimelinePageTest, EmptyDayShowsTheEmptyStateAndStaysStill) {
    // A row from the day before makes the database exist and be readable, so the page has to
    // report an empty day and not a missing file.
    add("firefox", "yesterday", at("2026-03-09T12:00:00Z"), 600);
    // A dash means that nothing is known yet. After the read the session count becomes a real 0,
    // while the longest session and the most used application keep the dash, having nothing to
    // name.
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), QString::fromUtf8("\u2014"));
    page().refresh_data();
    EXPECT_FALSE(page().empty_state()->isHidden());
    EXPECT_TRUE(page().show_more_container()->isHidden());
    EXPECT_TRUE(page().entry_widgets().empty());
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), "0");
    EXPECT_EQ(page().longest_chip()->value_label()->text(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(page().most_used_chip()->value_label()->text(), QString::fromUtf8("\u2014"));
    // Reading the same empty day again must not count as a change; otherwise each periodic refresh
    // would rebuild the page.
    const int rebuilds = page().rebuild_count();
    page().refresh_data();
    EXPECT_EQ(page().rebuild_count(), rebuilds);
}

TEST_F(TimelinePageTest, AnUnreachableDatabaseIsSaidSoInsteadOfAnEmptyDay) {
    page().refresh_data(); // no file yet
    EXPECT_TRUE(page().showing_status());
    EXPECT_TRUE(page().status_label()->text().startsWith("Database not found: "));
    EXPECT_TRUE(page().empty_state()->isHidden());
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), QString::fromUtf8("\u2014"));

    test::write_file(m_db_path, "not a database, just text that is long enough to be read as a header.........");
    page().refresh_data();
    EXPECT_TRUE(page().showing_status());
    EXPECT_TRUE(page().status_label()->text().startsWith("Could not read database: "));

    // Readable again, and still no session today: the empty state, not the old reason.
    std::filesystem::remove(m_db_path);
    // This is the first seeding in the test. It has to wait until here, because the steps above
    // need the path first without a file and then with one that is no database.
    add("firefox", "yesterday", at("2026-03-09T12:00:00Z"), 600);
    page().refresh_data();
    EXPECT_FALSE(page().showing_status());
    EXPECT_FALSE(page().empty_state()->isHidden());
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), "0");
}

TEST_F(TimelinePageTest, FeedGroupsByLocalHourAndSumsUp) {
    // Local 14:05, 14:50 (running into the next hour) and 09:10.
    add("firefox", "News", at("2026-03-10T13:05:00Z"), 15 * 60);
    add("code", "", at("2026-03-10T13:50:00Z"), 30 * 60);
    // The 61-character title is one over the limit and is cut to 57 characters plus an ellipsis.
    // The 5 extra seconds check that the duration drops them: 20m05s shows as 20m.
    add("slack", std::string(61, 't'), at("2026-03-10T08:10:00Z"), 20 * 60 + 5);
    page().refresh_data();
    const std::vector<QString> expected = {
        "2 PM",
        "VS Code||30m|2:50 PM \u2192 3:20 PM",
        "Firefox|News|15m|2:05 PM \u2192 2:20 PM",
        "9 AM",
        QString::fromStdString("Slack|" + std::string(57, 't') + "\u2026|20m|9:10 AM \u2192 9:30 AM"),
    };
    EXPECT_EQ(feed(), expected);
    const std::vector<TimelineEntryRow*> r = rows();
    EXPECT_EQ(page().first_session_row(), r[0]);
    EXPECT_FALSE(r[0]->is_last());
    // This row is the last of its hour but not of the feed. The flag belongs to the bottom row of
    // the whole feed, not to one row per header.
    EXPECT_FALSE(r[1]->is_last());
    EXPECT_TRUE(r[2]->is_last());
    EXPECT_TRUE(r[0]->card()->subtitle_label()->isHidden()); // an empty title shows no subtitle
    EXPECT_FALSE(r[1]->card()->subtitle_label()->isHidden());
    EXPECT_TRUE(page().empty_state()->isHidden());

    EXPECT_EQ(page().sessions_chip()->value_label()->text(), "3");
    EXPECT_EQ(page().longest_chip()->value_label()->text(), "30m");
    EXPECT_EQ(page().most_used_chip()->value_label()->text(), "VS Code");
}

TEST_F(TimelinePageTest, LongNamesAndTitlesKeepThePageWithinItsWidth) {
    const std::string name = "Document Processor Professional Edition With A Name Far Too Long To Fit";
    // Three hours make this the most used application, which brings the long name into the chip as
    // well as onto a card. Its early start also puts its row at the bottom, where rows().back()
    // finds it.
    add(name.c_str(), "report.odt", at("2026-03-10T08:00:00Z"), 3 * 3600);
    add("code", "b", at("2026-03-10T12:00:00Z"), 300);
    // Sixty characters is the longest title shown uncut, so this is the widest single word a card
    // can be given.
    add("firefox", std::string(60, 'W'), at("2026-03-10T13:00:00Z"), 300); // no place to wrap
    page().resize(760, 600);
    page().refresh_data();
    settle();
    // Nothing wider than the view: the switch, the chips and every card's duration stay in sight.
    const QWidget* content = page().scroll_area()->widget();
    EXPECT_LE(content->width(), page().scroll_area()->viewport()->width());
    const QLabel* value = page().most_used_chip()->value_label();
    EXPECT_TRUE(value->text().endsWith(QString::fromUtf8("\u2026")));
    EXPECT_TRUE(page().most_used_chip()->value_label()->toolTip().startsWith("Document Processor"));
    for (TimelineEntryRow* row : rows()) {
        const QLabel* duration = row->card()->duration_label();
        // The label's right edge is mapped into the page's coordinates, since its own x() is
        // relative only to its parent.
        EXPECT_LE(duration->mapTo(&page(), QPoint(duration->width(), 0)).x(), page().width());
    }
    EXPECT_TRUE(rows().back()->card()->name_label()->text().endsWith(QString::fromUtf8("\u2026")));
}

// Both applications total 900 seconds: Firefox 600 + 300, Code 300 + 600. Code's last session
// starts at 11:00 UTC and Firefox's at 10:00, so Code wins the tie.
TEST_F(TimelinePageTest, MostUsedTieNamesTheOneUsedLast) {
    add("firefox", "a", at("2026-03-10T08:00:00Z"), 600);
    add("code", "b", at("2026-03-10T09:00:00Z"), 300);
    add("firefox", "c", at("2026-03-10T10:00:00Z"), 300);
    add("code", "d", at("2026-03-10T11:00:00Z"), 600);
    page().refresh_data();
    EXPECT_EQ(page().most_used_chip()->value_label()->text(), "VS Code");
}

TEST_F(TimelinePageTest, ShowMoreGrowsByFiftyAndAPageSwitchResets) {
    seed_alternating(120, at("2026-03-10T08:00:00Z"));
    page().refresh_data();
    EXPECT_EQ(rows().size(), 50u);
    EXPECT_FALSE(page().show_more_container()->isHidden());
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), "120"); // all of today, not only those shown

    page().show_more_button()->click();
    EXPECT_EQ(page().limit(), 100);
    EXPECT_EQ(rows().size(), 100u);
    EXPECT_FALSE(page().show_more_container()->isHidden());

    // The limit grows past the 120 sessions there are, so all of them are shown and the button has
    // nothing left to offer.
    page().show_more_button()->click();
    EXPECT_EQ(rows().size(), 120u);
    EXPECT_TRUE(page().show_more_container()->isHidden());
    const std::vector<TimelineEntryRow*> all = rows();
    EXPECT_TRUE(all.back()->is_last());
    // Rows 50 and 100 were each the bottom row at an earlier limit, so growing the feed has to
    // take the flag away from them again.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto* r) { return r->is_last(); }), 1);

    // The main window resets before every page switch; the next reload rebuilds.
    page().reset_pagination();
    // Counted after the reset, so that the one rebuild expected below is the reload's own.
    const int rebuilds = page().rebuild_count();
    page().refresh_data();
    EXPECT_EQ(page().rebuild_count(), rebuilds + 1);
    EXPECT_EQ(rows().size(), 50u);
    EXPECT_EQ(page().limit(), 50);

    // At the first page size a reset is no change.
    page().reset_pagination();
    page().refresh_data();
    EXPECT_EQ(page().rebuild_count(), rebuilds + 1);
}

TEST_F(TimelinePageTest, LiveUpdateTouchesOnlyTheNewestRowAndKeepsTheScroll) {
    seed_alternating(60, at("2026-03-10T08:00:00Z"));
    seed().open("slack", "general", "2026-03-10T16:50:00Z", "2026-03-10T16:59:59Z");
    page().refresh_data();
    settle();
    // A scroll bar clamps its value to its maximum. With a shorter feed setValue(400) would land
    // lower, and the later checks for 400 could not hold.
    ASSERT_GT(bar()->maximum(), 400);
    bar()->setValue(400);
    const std::vector<QWidget*> widgets = page().entry_widgets();
    std::vector<QString> before = feed();
    // The open session runs to the clock, not to its heartbeat: 16:50:00 to 17:00:00 is 10m, while
    // the heartbeat at 16:59:59 would give only 9m.
    EXPECT_EQ(before[1], "Slack|general|10m|5:50 PM \u2192 6:00 PM");

    // 95 seconds take the clock to 17:01:35, the same instant the heartbeat is moved to. The
    // session is then 11m35s long and shows 11m.
    m_now = m_now.plus_seconds(95);
    seed().connection().exec("UPDATE app_sessions SET last_heartbeat_time = '2026-03-10T17:01:35Z'"
                             " WHERE end_time IS NULL");
    const int rebuilds = page().rebuild_count();
    page().refresh_data();
    EXPECT_EQ(page().rebuild_count(), rebuilds);
    // Compares widget pointers, not texts, so a feed recreated with equal contents would fail
    // here.
    EXPECT_EQ(page().entry_widgets(), widgets);
    std::vector<QString> after = feed();
    EXPECT_EQ(after[1], "Slack|general|11m|5:50 PM \u2192 6:01 PM");
    after[1] = before[1];
    EXPECT_EQ(after, before); // nothing else changed
    EXPECT_EQ(bar()->value(), 400);

    // A new session rebuilds the feed, and the scroll position stays.
    seed().connection().exec("UPDATE app_sessions SET end_time = '2026-03-10T17:01:35Z' WHERE end_time IS NULL");
    seed().open("code", "new.cpp", "2026-03-10T17:01:35Z", "2026-03-10T17:01:35Z");
    m_now = m_now.plus_seconds(10);
    page().refresh_data();
    EXPECT_EQ(page().rebuild_count(), rebuilds + 1);
    EXPECT_EQ(feed()[0], "6 PM");
    // Start and heartbeat are the same instant, so the 10s can only come from the clock.
    EXPECT_EQ(feed()[1], "VS Code|new.cpp|10s|6:01 PM \u2192 6:01 PM");
    EXPECT_EQ(feed()[3], "Slack|general|11m|5:50 PM \u2192 6:01 PM");
    EXPECT_EQ(bar()->value(), 400);
    // The rows that did not change are the same widgets, below the new ones; the oldest
    // row has left the first page.
    const std::vector<QWidget*> rebuilt = page().entry_widgets();
    // The new feed begins with two extra widgets, the "6 PM" header and its row. At the other end
    // only one widget is gone, because the "9 AM" header still has other rows below it.
    EXPECT_EQ(std::vector<QWidget*>(rebuilt.begin() + 2, rebuilt.end()),
              std::vector<QWidget*>(widgets.begin(), widgets.end() - 1));
    // This row was second to last before the rebuild, so a reused row has to have its flag updated
    // too.
    EXPECT_TRUE(rows().back()->is_last());
}

TEST_F(TimelinePageTest, TheSwitchRebuildsOnlyWhenJoiningChangesTheFeed) {
    add("firefox", "a", at("2026-03-10T08:00:00Z"), 600);
    add("code", "b", at("2026-03-10T08:10:30Z"), 600);
    page().refresh_data();
    const int rebuilds = page().rebuild_count();
    // The switch reloads the page by itself; no refresh_data() is needed between flipping it and
    // reading the feed. Here the neighbours are different applications, so both modes give the
    // same two rows.
    page().detailed_toggle()->set_checked(true, false);
    EXPECT_EQ(page().rebuild_count(), rebuilds); // joining joined nothing
    page().detailed_toggle()->set_checked(false, false);
    EXPECT_EQ(page().rebuild_count(), rebuilds);

    // Another Code row 30 seconds after the last one: joined by default, apart in detail.
    add("code", "c", at("2026-03-10T08:21:00Z"), 300);
    page().refresh_data();
    EXPECT_EQ(page().rebuild_count(), rebuilds + 1);
    // The joined row spans 08:10:30 to 08:26:00 UTC. Its two titles, "b" and "c", differ, and it
    // shows neither.
    EXPECT_EQ(feed(), (std::vector<QString>{"9 AM", "VS Code||15m|9:10 AM \u2192 9:26 AM",
                                            "Firefox|a|10m|9:00 AM \u2192 9:10 AM"}));
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), "2");
    page().detailed_toggle()->set_checked(true, false);
    EXPECT_EQ(page().rebuild_count(), rebuilds + 2);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(page().sessions_chip()->value_label()->text(), "3");
}

TEST_F(TimelinePageTest, BackToTopShowsBeyond250AndScrollsUp) {
    seed_alternating(30, at("2026-03-10T08:00:00Z"));
    page().refresh_data();
    settle();
    QPushButton* top = page().back_to_top_button();
    EXPECT_TRUE(top->isHidden());
    // As a child of the page and not of the scrolled content, the button stays in place while the
    // feed moves.
    EXPECT_EQ(top->parentWidget(), &page());
    // The button keeps 24 pixels from the right and bottom edges: 1000 - 76 - 24 = 900 and 700 -
    // 32 - 24 = 644. After the resize to 800 x 500 the same margins give 700 and 444.
    EXPECT_EQ(top->geometry(), QRect(900, 644, 76, 32));

    // The limit itself still counts as near the top: 251 shows the button, 250 hides it.
    bar()->setValue(251);
    EXPECT_FALSE(top->isHidden());
    bar()->setValue(250);
    EXPECT_TRUE(top->isHidden());

    bar()->setValue(0);
    top->click();
    EXPECT_EQ(page().findChild<QPropertyAnimation*>(), nullptr); // nothing to do at the top

    bar()->setValue(900);
    top->click();
    auto* anim = page().findChild<QPropertyAnimation*>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->state(), QAbstractAnimation::Running);
    EXPECT_EQ(anim->startValue().toInt(), 900);
    EXPECT_EQ(anim->endValue().toInt(), 0);
    // Jumps to the end of the animation, so the test need not wait for it in real time.
    anim->setCurrentTime(anim->duration());
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(top->isHidden());

    page().resize(800, 500);
    EXPECT_EQ(top->geometry(), QRect(700, 444, 76, 32));
}

TEST_F(TimelinePageTest, LateIconsNeverReachADeletedCard) {
    // Two Firefox rows a few seconds apart: two rows in detail, one joined row.
    add("firefox", "a", at("2026-03-10T08:00:00Z"), 600);
    add("firefox", "b", at("2026-03-10T08:10:05Z"), 600);
    add("code", "c", at("2026-03-10T09:00:00Z"), 600);
    page().detailed_toggle()->set_checked(true, false);
    page().refresh_data();
    // One request per card, and none answered, so the cards show the placeholder dot.
    ASSERT_EQ(m_pending.waiting.size(), 3u);
    EXPECT_EQ(rows()[1]->card()->icon_label()->text(), QString::fromUtf8("\u25CF"));

    // Joining leaves one Firefox row: the other is deleted while its icon is on its way.
    auto old_calls = std::move(m_pending.waiting);
    m_pending.waiting.clear();
    page().detailed_toggle()->set_checked(false, false);
    // Widgets given to deleteLater() die only when this event is delivered. Without it the dropped
    // card would still be alive below, and its late callback would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(rows().size(), 2u);
    for (auto& [name, callback] : old_calls) {
        callback(solid_pixmap());
    }
    // Both remaining cards still show the application they asked for.
    for (TimelineEntryRow* row : rows()) {
        // Requests made since the switch wait in m_pending and are never answered here, so these
        // icons can only have come through the old callbacks.
        EXPECT_FALSE(row->card()->icon_label()->pixmap().isNull());
    }
}

TEST_F(TimelinePageTest, ARowReusedForAnotherApplicationIgnoresTheFirstOnesIcon) {
    // Exactly one full page, so a single further session is enough to push one out.
    seed_alternating(50, at("2026-03-10T08:00:00Z"));
    page().refresh_data();
    auto old_calls = std::move(m_pending.waiting);
    m_pending.waiting.clear();

    // A new session pushes the oldest row off the first page; its row shows the newcomer.
    add("slack", "general", at("2026-03-10T16:00:00Z"), 60);
    page().refresh_data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(rows().size(), 50u);
    TimelineEntryCard* newest = rows()[0]->card();
    EXPECT_EQ(newest->name_label()->text(), "Slack");
    // One of these callbacks was made for Firefox by the row that now shows Slack. It has to see
    // that the application has changed and drop the icon.
    for (auto& [name, callback] : old_calls) {
        callback(solid_pixmap());
    }
    EXPECT_TRUE(newest->icon_label()->pixmap().isNull());
    EXPECT_EQ(newest->icon_label()->text(), QString::fromUtf8("\u25CF"));
    // Only the reused row asks again; the 49 unchanged ones keep their first request. The lookup
    // gets the display name "Slack", not the stored "slack".
    ASSERT_EQ(m_pending.waiting.size(), 1u);
    EXPECT_EQ(m_pending.waiting[0].first, "Slack");
    m_pending.deliver_all(solid_pixmap());
    EXPECT_FALSE(newest->icon_label()->pixmap().isNull());
}

TEST(TimelineEntryCard, LateIconMustMatchTheShownApplication) {
    PendingIcons icons;
    const DateTime now = *parse_timestamp("2026-03-10T17:00:00Z");
    // Declared after `icons`, which its lookup points to, so the card is destroyed first.
    TimelineEntryCard card(icons.lookup());
    card.set_data(TimelineSession{"Firefox", "", now, now, 0});
    auto firefox = std::move(icons.waiting.back().second);
    card.set_data(TimelineSession{"Code", "", now, now, 0});
    firefox(solid_pixmap());
    EXPECT_TRUE(card.icon_label()->pixmap().isNull());
    // This answer does match the application shown, but it brings no icon, so the placeholder dot
    // has to stay.
    icons.waiting.back().second(QPixmap());
    EXPECT_TRUE(card.icon_label()->pixmap().isNull());
    EXPECT_EQ(card.icon_label()->text(), QString::fromUtf8("\u25CF"));
}

TEST_F(TimelinePageTest, CardsShowTitlesUpToSixtyCharactersWhole) {
    TimelineEntryCard card(m_pending.lookup());
    const struct {
        std::string title;
        std::string shown;
    } cases[] = {
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::string(57, 'x') + "\u2026"},
        {"<b>bold</b>", "<b>bold</b>"},
    };
    for (const auto& c : cases) {
        // The end lies 5 seconds before the start, as after a clock set back; the duration has to
        // show 0s and not a negative number.
        card.set_data(TimelineSession{"Code", c.title, m_now, m_now.plus_seconds(-5), -5});
        EXPECT_EQ(card.subtitle_label()->text(), QString::fromStdString(c.shown));
        // text() returns the raw string in either format, so the comparison above would pass even
        // if the label rendered <b> as markup. Only the format shows that the tags stay visible.
        EXPECT_EQ(card.subtitle_label()->textFormat(), Qt::PlainText);
        EXPECT_EQ(card.duration_label()->text(), "0s");
    }
}

} // namespace
} // namespace lumivane
