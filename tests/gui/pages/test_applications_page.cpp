/*
 * Tests the applications page from the inside out: first the functions that make its texts and its
 * bar, then one card fed by hand, then the whole page over a seeded database. Card tests pass
 * their figures and their "now" straight to set_data and can hold icons back. Page tests seed
 * rows, build the page, load it with refresh_data or a press on a pill, and read the widgets. The
 * page takes its time from the fixture's m_now, so a test that adds rows after a load must call
 * later() before it loads again. The widgets are read without the page being shown, so hiding is
 * checked with isHidden.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "gui/page_fixture.h"
#include "gui/elided_label.h"
#include "gui/pages/applications.h"
#include "gui/pages/applications_card.h"
#include "gui/pages/applications_texts.h"
#include "support/temp_dir.h"

namespace lumivane {
namespace {

using applications::AppCard;
using applications::RangePill;

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// ---- Texts -------------------------------------------------------------------------------

TEST(ApplicationsTexts, LastActive) {
    // The form depends on how many local days lie between the two moments: the time alone for the
    // same day, "yesterday" for the day before, month and day for anything older. The year is left
    // out even across New Year: 3 December seen from 2 January is "Dec 3".
    const struct {
        const char* tz;
        const char* now;
        const char* last_active; // nullptr: none
        const char* expected;
    } cases[] = {
        {"UTC", "2026-03-10T20:00:00Z", "2026-03-10T12:30:00Z", "12:30 pm"},
        {"UTC", "2026-03-10T20:00:00Z", "2026-03-10T00:15:00Z", "12:15 am"},
        {"UTC", "2026-03-10T20:00:00Z", "2026-03-10T09:05:00Z", "9:05 am"},
        {"UTC", "2026-03-10T20:00:00Z", "2026-03-09T21:05:00Z", "yesterday 9:05 pm"},
        {"UTC", "2026-03-10T20:00:00Z", "2026-02-18T21:05:00Z", "Feb 18, 9:05 pm"},
        {"UTC", "2026-01-02T08:00:00Z", "2025-12-03T21:05:00Z", "Dec 3, 9:05 pm"},
        {"UTC", "2026-03-10T20:00:00Z", nullptr, "\u2014"},
        // Local days: 03:30 UTC on the 10th is still the evening of the 9th in New York.
        {"America/New_York", "2026-03-10T16:00:00Z", "2026-03-10T03:30:00Z", "yesterday 11:30 pm"},
        // Before the change to summer time on 8 March, New York was 5 hours behind, not 4.
        {"America/New_York", "2026-03-10T16:00:00Z", "2026-03-07T23:05:00Z", "Mar 7, 6:05 pm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last_active != nullptr ? c.last_active : "none");
        // The C library keeps the zone it last read, so each case changes TZ and then calls tzset;
        // without that call the New York cases would still be formatted in UTC.
        test::ScopedEnv tz("TZ", c.tz);
        tzset();
        // A null pointer must not reach the parser, so the case without a time becomes an empty
        // optional here.
        const std::optional<DateTime> last =
            c.last_active != nullptr ? parse_timestamp(c.last_active) : std::optional<DateTime>();
        EXPECT_EQ(applications::format_last_active(last, *parse_timestamp(c.now)), c.expected);
    }
    // The last case's tz is already destroyed, but the C library still holds the zone it read for
    // it. Reading TZ again keeps New York out of the tests that follow.
    tzset();
}

// Zero takes the plural, like 12. The last-active part is passed in as finished text, so the dash
// goes through like any time.
TEST(ApplicationsTexts, CountsAreSingularForOne) {
    EXPECT_EQ(applications::application_count_text(1), "1 application");
    EXPECT_EQ(applications::application_count_text(12), "12 applications");
    EXPECT_EQ(applications::card_meta_text(1, "9:05 pm"), "1 session  \u00B7  Last active 9:05 pm");
    EXPECT_EQ(applications::card_meta_text(3, "\u2014"), "3 sessions  \u00B7  Last active \u2014");
    EXPECT_EQ(applications::card_meta_text(0, "\u2014"), "0 sessions  \u00B7  Last active \u2014");
}

TEST(ApplicationsCard, BarFill) {
    // The fill keeps the track's left edge, top and height and changes only the width: a ratio of
    // 0.25 on 400 gives 100. A ratio above 1 is cut to the full track, and zero or less gives no
    // rectangle at all, not one of zero width.
    const QRectF track(20, 70, 400, 3);
    const struct {
        double ratio;
        std::optional<double> width;
    } cases[] = {{1.0, 400.0}, {0.25, 100.0}, {1.7, 400.0}, {0.0, std::nullopt}, {-0.5, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const auto fill = applications::bar_fill_rect(track, c.ratio);
        // An assertion and not an expectation: if only the fill had a value, the comparison below
        // would read an empty width.
        ASSERT_EQ(fill.has_value(), c.width.has_value());
        if (fill) {
            EXPECT_EQ(*fill, QRectF(20, 70, *c.width, 3));
        }
    }
    // A track without width has nothing to fill, even at the full ratio.
    EXPECT_FALSE(applications::bar_fill_rect(QRectF(0, 0, 0, 3), 1.0));
}

// ---- The card ----------------------------------------------------------------------------

// An icon lookup that answers nothing at once and keeps the callbacks, to deliver later.
struct PendingIcons {
    // One entry for each request, with the name it was made for. Entries stay after delivery, so a
    // second delivery of the same name would call the same callbacks again.
    std::vector<std::pair<QString, IconCallback>> waiting;

    // The function returned keeps a pointer to this object, so the object must outlive every card
    // that may still ask. The tests declare it before their cards, which are therefore destroyed
    // first. The null pixmap it returns means that no icon is at hand yet.
    IconLookup lookup() {
        return [this](const QString& name, int, IconCallback on_loaded) {
            waiting.emplace_back(name, std::move(on_loaded));
            return QPixmap();
        };
    }
    // Calls back every request made for the name, in the order of asking, whatever has become of
    // the card that asked. A callback must not ask for another icon meanwhile: that would grow the
    // vector this loop runs over.
    void deliver(const QString& name, const QPixmap& pixmap) {
        for (auto& [asked, callback] : waiting) {
            if (asked == name && callback) {
                callback(pixmap);
            }
        }
    }
};

// A new pixmap's contents are undefined until it is filled. The tests look only at whether it is
// null and at its size, so the colour has no meaning.
QPixmap solid(int size) {
    QPixmap p(size, size);
    p.fill(Qt::red);
    return p;
}

// The average is a whole-number division, and at least one session is assumed for it, so zero
// sessions do not divide by zero: 3700 seconds in one session average 3700.
AppDetailedStats stat(const char* name, std::int64_t seconds, std::int64_t sessions,
                      std::optional<DateTime> last_active = std::nullopt) {
    return {name, seconds, sessions, seconds / std::max<std::int64_t>(sessions, 1), last_active};
}

// The "now" of the card tests. It is given to set_data, so their texts do not depend on the real
// clock.
const DateTime kNow = *parse_timestamp("2026-03-10T12:00:00Z");

TEST(ApplicationsCard, ALateIconLandsOnlyOnTheApplicationItWasAskedFor) {
    PendingIcons icons;
    AppCard card(icons.lookup());
    card.set_data(stat("Firefox", 600, 2), 1.0, kNow);
    // The same card moves on to another application while the first icon is still on its way, as
    // happens when a list is reloaded and its cards are reused.
    card.set_data(stat("Slack", 300, 1), 0.5, kNow);
    // The callback made for Firefox does run here, but the card now shows Slack, so the
    // placeholder dot has to stay.
    icons.deliver("Firefox", solid(32));
    EXPECT_TRUE(card.icon_label()->pixmap().isNull());
    EXPECT_EQ(card.icon_label()->text(), qs("\u25CF"));
    // The request made for the application now shown is the one that may replace the dot.
    icons.deliver("Slack", solid(32));
    EXPECT_FALSE(card.icon_label()->pixmap().isNull());
}

TEST(ApplicationsCard, ALateIconSkipsACardThatIsGone) {
    // Two cards wait for the same icon; one is closed before it arrives. The icon reaches the
    // other, and the closed one is never touched (the sanitizer build reports any touch of
    // its freed memory as a failure).
    PendingIcons icons;
    // Held by pointer so that it can be destroyed in the middle of the test, while its request is
    // still open.
    auto gone = std::make_unique<AppCard>(icons.lookup());
    gone->set_data(stat("Discord", 60, 1), 1.0, kNow);
    AppCard stays(icons.lookup());
    stays.set_data(stat("Discord", 60, 1), 1.0, kNow);
    gone.reset();
    // The destroyed card's request is still among the two, so the delivery below really calls its
    // callback. Without this check the test could pass because there was nothing left to call.
    ASSERT_EQ(icons.waiting.size(), 2u);
    icons.deliver("Discord", solid(32));
    EXPECT_EQ(stays.icon_label()->pixmap().size(), QSize(32, 32));
}

TEST(ApplicationsCard, NoLastActiveShowsADash) {
    AppCard card(IconLookup{});
    // 3700 seconds are 1 hour, 1 minute and 40 seconds; the odd seconds are dropped, not rounded
    // up to "1h 2m". With a single session the average is the same as the total. The card also has
    // to work with an empty icon lookup.
    card.set_data(stat("Firefox", 3700, 1), 1.0, kNow);
    EXPECT_EQ(card.meta_label()->full_text(), qs("1 session  \u00B7  Last active \u2014"));
    EXPECT_EQ(card.last_active_value()->text(), qs("\u2014"));
    EXPECT_EQ(card.duration_label()->text(), "1h 1m");
    EXPECT_EQ(card.average_value()->text(), "1h 1m");
    EXPECT_EQ(card.sessions_value()->text(), "1");
}

TEST(ApplicationsCard, ALongNameIsElidedWithTheWholeNameAsTooltip) {
    AppCard card(IconLookup{});
    // Whether the name is cut depends on the width the label really gets. The size is fixed here,
    // and showing the card and running the pending events lets the layout hand out the widths
    // before they are read.
    card.resize(420, 80);
    const QString long_name = QStringLiteral("Extremely Long Application Name That Goes On And On Forever");
    // The temporary byte array lives to the end of this statement, so the pointer stays valid
    // through both calls.
    card.set_data(stat(long_name.toUtf8().constData(), 60, 1), 1.0, kNow);
    card.show();
    QApplication::processEvents();
    const ElidedLabel* name = card.name_label();
    EXPECT_TRUE(name->is_elided());
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    // Measured with the label's own font: the cut text, with its ellipsis, must fit into the space
    // it has.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
    EXPECT_EQ(name->toolTip(), long_name);

    // A reused card must not keep the long name's tooltip once a short name fits.
    card.set_data(stat("Slack", 60, 1), 1.0, kNow);
    QApplication::processEvents();
    EXPECT_EQ(name->text(), "Slack");
    EXPECT_TRUE(name->toolTip().isEmpty());
}

// What a tooltip shows: the toolkit reads a text that looks like markup as rich text.
QString shown_tooltip(const QString& tip) {
    // The same test that Qt applies when it chooses between plain and rich text for a tooltip; a
    // plain tip is shown as it stands.
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    // Parsing the tip and taking its plain text gives what a user would read: unescaped tags
    // vanish, escaped ones come back as characters.
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(ApplicationsCard, AnElidedNameThatLooksLikeMarkupShowsAsItIsInItsTooltip) {
    AppCard card(IconLookup{});
    card.resize(420, 80);
    const QString name = QStringLiteral("<b>Bold</b> Tool With A Name Long Enough To Be Cut Short On The Card");
    card.set_data(stat(name.toUtf8().constData(), 60, 1), 1.0, kNow);
    card.show();
    QApplication::processEvents();
    // The tooltip is set only for a name that is cut, so without this the comparison below could
    // fail for the wrong reason.
    ASSERT_TRUE(card.name_label()->is_elided());
    // Had the name gone into the tooltip as it is, it would read "Bold Tool With..." here, without
    // its tags.
    EXPECT_EQ(shown_tooltip(card.name_label()->toolTip()), name);
}

// ---- The page ----------------------------------------------------------------------------

class ApplicationsPageTest : public ::testing::Test, public test::PageFixture {
protected:
    // Without a lookup of the test's own the page gets the fixture's icon table. As in make_page,
    // the repository is set after construction, and nothing is loaded until a refresh or a press
    // on a pill.
    std::unique_ptr<ApplicationsPage> make_apps_page(IconLookup lookup = {}) {
        auto page = std::make_unique<ApplicationsPage>(
            PageContext{*m_settings, m_clock, lookup ? std::move(lookup) : icons()});
        page->set_repository(repository());
        return page;
    }
    // Past the repository's three-second cache.
    void later() { m_now = m_now.plus_seconds(10); }

    // Asks isHidden, which tells whether a card itself was hidden. isVisible would be false for
    // every card, because the page around them is never shown.
    static std::vector<AppCard*> visible_cards(const ApplicationsPage& page) {
        std::vector<AppCard*> shown;
        for (AppCard* card : page.cards()) {
            if (!card->isHidden()) {
                shown.push_back(card);
            }
        }
        return shown;
    }
    // Sends a real press and release to the middle of the widget, so pills and cards are reached
    // through their own mouse handling.
    static void press(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

TEST_F(ApplicationsPageTest, StartsOnTodayWithNothingShown) {
    auto page = make_apps_page();
    EXPECT_EQ(page->current_days(), 1);
    ASSERT_EQ(page->pills().size(), 3u);
    EXPECT_TRUE(page->pills()[0]->is_active());
    EXPECT_FALSE(page->pills()[1]->is_active());
    EXPECT_EQ(page->pills()[2]->label()->text(), "Last 30 Days");
    // Setting the repository has loaded nothing yet, so the page claims neither a count nor that
    // the range is empty.
    EXPECT_TRUE(page->count_label()->text().isEmpty());
    EXPECT_TRUE(page->empty_state()->isHidden());
    EXPECT_TRUE(page->cards().empty());
}

TEST_F(ApplicationsPageTest, NoApplicationInTheRangeShowsTheEmptyState) {
    seed().closed("firefox", "News", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z"); // yesterday only
    auto page = make_apps_page();
    page->refresh_data();
    // The database can be read and simply has no row for today, so the empty state appears and the
    // status card does not. The count is left blank instead of saying "0 applications".
    EXPECT_FALSE(page->empty_state()->isHidden());
    EXPECT_TRUE(page->status_card()->isHidden());
    EXPECT_TRUE(page->count_label()->text().isEmpty());
    EXPECT_TRUE(visible_cards(*page).empty());
}

TEST_F(ApplicationsPageTest, AnUnreadableDatabaseShowsItsStatusNotTheEmptyState) {
    const struct {
        const char* name;
        const char* contents; // nullptr: no file
        const char* message_start;
    } cases[] = {
        {"missing", nullptr, "Database not found: "},
        {"not a database", "this is not an SQLite file, only some text that is long enough", "Could not read database"},
    };
    // The order of the cases matters: the first needs the folder as the fixture leaves it, with no
    // database file, and the second then puts a text file in its place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contents != nullptr) {
            test::write_file(m_db_path, c.contents);
        }
        // Makes the page below get a new repository, so nothing the first case left in the old one
        // can answer for the second.
        m_repository.reset();
        auto page = make_apps_page();
        page->refresh_data();
        EXPECT_FALSE(page->status_card()->isHidden());
        // Only the start is compared; what follows it, such as the rest of the "not found" line,
        // is left open.
        EXPECT_TRUE(page->status_label()->text().startsWith(c.message_start)) << page->status_label()->text().toStdString();
        EXPECT_TRUE(page->empty_state()->isHidden());
        EXPECT_TRUE(page->count_label()->text().isEmpty());
    }
}

TEST_F(ApplicationsPageTest, OneApplicationWithOneSession) {
    seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    auto page = make_apps_page();
    page->refresh_data();
    EXPECT_EQ(page->count_label()->text(), "1 application");
    ASSERT_EQ(visible_cards(*page).size(), 1u);
    const AppCard* card = page->cards()[0];
    EXPECT_EQ(card->name_label()->full_text(), "Firefox");
    // The bar is relative to the longest application, so the only one fills it.
    EXPECT_DOUBLE_EQ(card->bar_ratio(), 1.0);
    // The last activity is the end of the session, 11:00 UTC. It is shown in local time, so this
    // text expects the tests to run in a zone level with UTC.
    EXPECT_EQ(card->meta_label()->full_text(), qs("1 session  \u00B7  Last active 11:00 am"));
    EXPECT_EQ(card->duration_label()->text(), "1h");
    EXPECT_TRUE(card->detail_widget()->isHidden());
}

TEST_F(ApplicationsPageTest, CardsAreReusedWhenTheListShrinksAndGrows) {
    // Twelve applications over the month, five of them also today.
    const char* apps[] = {"firefox", "code",  "slack", "spotify", "discord", "gimp",
                          "zoom",    "kitty", "vlc",   "teams",   "signal",  "blender"};
    // Application number i runs for 10 + i minutes, from 10 for firefox to 21 for blender, so no
    // two are equal and the order is certain. The start hours differ within each day, so no
    // sessions overlap.
    for (int i = 0; i < 12; ++i) {
        const std::string day = i < 5 ? "2026-03-10" : "2026-03-02";
        const std::string start = day + "T0" + std::to_string(i % 10) + ":00:00Z";
        const std::string end = day + "T0" + std::to_string(i % 10) + ":" + std::to_string(10 + i) + ":00Z";
        seed().closed(apps[i], "", start, end);
    }
    auto page = make_apps_page();
    // The press loads the 30 days by itself; refresh_data is not called in this test.
    press(page->pills()[2]);
    EXPECT_EQ(page->current_days(), 30);
    EXPECT_TRUE(page->pills()[2]->is_active());
    EXPECT_FALSE(page->pills()[0]->is_active());
    EXPECT_EQ(page->count_label()->text(), "12 applications");
    ASSERT_EQ(visible_cards(*page).size(), 12u);
    // A copy of the card pointers, kept to compare with the page's cards after the list has shrunk
    // and grown.
    const std::vector<AppCard*> made = page->cards();
    // Longest first, each bar against the first card.
    EXPECT_EQ(made[0]->name_label()->full_text(), "Blender");
    // The last card is firefox with 10 minutes, against blender's 21.
    EXPECT_DOUBLE_EQ(made[11]->bar_ratio(), 10.0 / 21.0);

    press(page->pills()[0]);
    EXPECT_EQ(page->count_label()->text(), "5 applications");
    EXPECT_EQ(visible_cards(*page).size(), 5u);
    // The seven cards that are not needed are hidden, not deleted.
    EXPECT_EQ(page->cards().size(), 12u);

    press(page->pills()[2]);
    EXPECT_EQ(visible_cards(*page).size(), 12u);
    EXPECT_EQ(page->cards(), made); // the same widgets: none made, none lost
}

TEST_F(ApplicationsPageTest, PressingTheActivePillReloads) {
    seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    auto page = make_apps_page();
    page->refresh_data();
    EXPECT_EQ(page->count_label()->text(), "1 application");
    seed().closed("slack", "general", "2026-03-10T11:00:00Z", "2026-03-10T11:30:00Z");
    // Without this step the reload could be answered from the cache, which knows only Firefox.
    later();
    // Today's pill is already the active one, so the range does not change and yet the data must
    // be read again.
    press(page->pills()[0]);
    EXPECT_EQ(page->count_label()->text(), "2 applications");
}

TEST_F(ApplicationsPageTest, AnOpenDetailRowStaysWithItsCard) {
    seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    auto page = make_apps_page();
    page->refresh_data();
    // This pointer is used across the refresh below, which works only because the page reuses its
    // cards.
    AppCard* card = page->cards()[0];
    press(card);
    EXPECT_TRUE(card->is_expanded());
    EXPECT_FALSE(card->detail_widget()->isHidden());
    EXPECT_EQ(card->sessions_value()->text(), "1");

    // Slack becomes the longest: the first card shows it, still open.
    seed().closed("slack", "a", "2026-03-10T08:00:00Z", "2026-03-10T09:00:00Z");
    // Slack now has 60 + 30 = 90 minutes in two sessions, more than Firefox's 60: an average of 45
    // minutes and a last activity at 9:30.
    seed().closed("slack", "b", "2026-03-10T09:00:00Z", "2026-03-10T09:30:00Z");
    later();
    page->refresh_data();
    EXPECT_EQ(card->name_label()->full_text(), "Slack");
    // Being open belongs to the card at its place in the list, not to the application. Firefox,
    // open before, is now on the second card, which is closed.
    EXPECT_TRUE(card->is_expanded());
    EXPECT_EQ(card->sessions_value()->text(), "2");
    EXPECT_EQ(card->average_value()->text(), "45m");
    EXPECT_EQ(card->last_active_value()->text(), "9:30 am");
    EXPECT_TRUE(page->cards()[1]->detail_widget()->isHidden());

    press(card);
    EXPECT_FALSE(card->is_expanded());
    EXPECT_TRUE(card->detail_widget()->isHidden());
}

TEST_F(ApplicationsPageTest, IconsComeFromTheLookupOrThePlaceholder) {
    seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    seed().closed("slack", "general", "2026-03-10T11:00:00Z", "2026-03-10T11:30:00Z");
    // The table is searched by the name the card displays, "Firefox", not by the "firefox" stored
    // in the database.
    m_icons[QStringLiteral("Firefox")] = solid(32);
    auto page = make_apps_page();
    page->refresh_data();
    EXPECT_FALSE(page->cards()[0]->icon_label()->pixmap().isNull());
    // Slack is not in the table. The fixture's lookup returns a null pixmap and drops the
    // callback, so no later icon can replace the dot.
    EXPECT_TRUE(page->cards()[1]->icon_label()->pixmap().isNull());
    EXPECT_EQ(page->cards()[1]->icon_label()->text(), qs("\u25CF"));
}

} // namespace
} // namespace lumivane
