/*
 * Drives the dialog that picks an application to exclude, through its search box, list and
 * buttons. The recorded names minus the excluded ones are the candidates; the search text filters
 * them and may add a custom entry for the typed name itself. A row selected and then confirmed
 * with the add button, or a double click on a row, accepts the dialog, and selected_app then holds
 * the plain name. Changing the search text rebuilds the list and drops the selection.
 */
#include "gui/pages/settings_exclusion_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace lumivane::settings {

// Lets GoogleTest print entries readably when a comparison fails. It has to stand in the namespace
// of ExclusionEntry, outside the unnamed one, because it is found by argument-dependent lookup.
void PrintTo(const ExclusionEntry& entry, std::ostream* os) {
    *os << '{' << entry.text.toStdString() << " -> " << entry.name.toStdString() << '}';
}

namespace {

// The text a custom entry shows. The bare name is kept apart from it in the item's data, so this
// decoration must not end up in selected_app.
QString custom(const QString& name) {
    return QStringLiteral("\u2795 Add custom application \"%1\"").arg(name);
}

// Reads the list back as pairs of visible text and the name stored under Qt::UserRole, in display
// order.
std::vector<ExclusionEntry> shown(const AddExcludedAppDialog& dialog) {
    std::vector<ExclusionEntry> entries;
    for (int i = 0; i < dialog.list_widget()->count(); ++i) {
        const QListWidgetItem* item = dialog.list_widget()->item(i);
        entries.push_back({item->text(), item->data(Qt::UserRole).toString()});
    }
    return entries;
}

const std::vector<QString> kDetected = {QStringLiteral("Firefox"), QStringLiteral("GNOME Terminal"),
                                        QStringLiteral("slack"), QStringLiteral("Visual Studio Code")};

TEST(ExclusionDialog, OffersTheRecordedNamesThatAreNotExcluded) {
    // Already excluded in another case: not offered.
    AddExcludedAppDialog dialog(kDetected, {QStringLiteral("Slack"), QStringLiteral("Zoom")});
    EXPECT_EQ(dialog.windowTitle(), "Add Excluded Application");
    EXPECT_EQ(dialog.size(), QSize(460, 420));
    // "Slack" removes the recorded "slack", as case does not count, while "Zoom" was never
    // recorded and removes nothing.
    EXPECT_EQ(dialog.candidates(), (std::vector<QString>{"Firefox", "GNOME Terminal", "Visual Studio Code"}));
    EXPECT_EQ(shown(dialog).size(), 3u);
    EXPECT_FALSE(dialog.add_button()->isEnabled());
    EXPECT_FALSE(dialog.selected_app());
}

TEST(ExclusionDialog, SearchTextFiltersAndOffersItselfAsAName) {
    AddExcludedAppDialog dialog(kDetected, {QStringLiteral("Zoom")});
    // The cases run in order on one dialog, so each also shows that the rows of the one before are
    // gone; the empty text at the end brings back all four names.
    const struct {
        const char* typed;
        std::vector<ExclusionEntry> expected;
    } cases[] = {
        // A part of a name: the custom entry first, then what contains it.
        {"ter", {{custom("ter"), "ter"}, {"GNOME Terminal", "GNOME Terminal"}}},
        // The exact name in another case: only the candidate.
        {"FIREFOX", {{"Firefox", "Firefox"}}},
        // Blanks around a name are not part of it.
        {"  Obsidian ", {{custom("Obsidian"), "Obsidian"}}},
        {"  slack  ", {{"slack", "slack"}}},
        // Already excluded, and nothing contains it: nothing at all, not even "no match".
        {"zoom", {}},
        {"",
         {{"Firefox", "Firefox"},
          {"GNOME Terminal", "GNOME Terminal"},
          {"slack", "slack"},
          {"Visual Studio Code", "Visual Studio Code"}}},
    };
    for (const auto& c : cases) {
        dialog.search_box()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(dialog), c.expected) << c.typed;
    }
}

TEST(ExclusionDialog, NothingRecordedShowsAnEntryThatCannotBeChosen) {
    AddExcludedAppDialog dialog({}, {});
    ASSERT_EQ(dialog.list_widget()->count(), 1);
    QListWidgetItem* item = dialog.list_widget()->item(0);
    EXPECT_EQ(item->text(), "No matching applications found");
    EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
    // Goes around the mouse: even a selection from code and a double-click signal must not get the
    // placeholder chosen.
    item->setSelected(true);
    emit dialog.list_widget()->itemDoubleClicked(item);
    EXPECT_FALSE(dialog.add_button()->isEnabled());
    // Rejected is also the value a new dialog starts with, so this says that the double click did
    // not accept.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.selected_app());
}

TEST(ExclusionDialog, ChoosingATypedName) {
    AddExcludedAppDialog dialog(kDetected, {});
    dialog.show();
    QTest::keyClicks(dialog.search_box(), QStringLiteral(" Obsidian  "));
    ASSERT_EQ(dialog.list_widget()->count(), 1);
    dialog.list_widget()->setCurrentRow(0);
    EXPECT_TRUE(dialog.add_button()->isEnabled());
    // A change of the search text forgets the choice.
    QTest::keyClick(dialog.search_box(), Qt::Key_Backspace);
    // Backspace removed only one of the two trailing blanks, so the trimmed name is still
    // "Obsidian"; the choice is dropped all the same, because any edit refills the list.
    EXPECT_FALSE(dialog.add_button()->isEnabled());
    EXPECT_FALSE(dialog.selected_app());

    // The row has to be chosen again, as the button is disabled after the edit and would ignore
    // the click.
    dialog.list_widget()->setCurrentRow(0);
    QTest::mouseClick(dialog.add_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selected_app(), QStringLiteral("Obsidian"));
}

TEST(ExclusionDialog, DoubleClickAcceptsAtOnceAndCancelRejects) {
    AddExcludedAppDialog dialog(kDetected, {});
    // Nothing was selected before, so the name has to come from the double-clicked row, here the
    // second one.
    emit dialog.list_widget()->itemDoubleClicked(dialog.list_widget()->item(1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selected_app(), QStringLiteral("GNOME Terminal"));

    AddExcludedAppDialog other(kDetected, {});
    other.list_widget()->setCurrentRow(0);
    QTest::mouseClick(other.cancel_button(), Qt::LeftButton);
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST(ExclusionDialog, LongNamesEndInAnEllipsisAndShowWholeAsTooltip) {
    const QString long_name =
        QStringLiteral("Extraordinarily Verbose Application Name For Testing Purpose, With A Subtitle Of Its Own");
    AddExcludedAppDialog dialog({long_name, QStringLiteral("Firefox")}, {});
    dialog.show();
    // Item rectangles and the scroll range depend on the final layout, so the window must be on
    // screen before they are measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* list = dialog.list_widget();
    // The list never grows wider than its view: no horizontal scrolling, and an entry too wide
    // for the view is drawn ending in "…".
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    ASSERT_EQ(list->count(), 2);
    const QListWidgetItem* item = list->item(0);
    // QRect::right() is left + width - 1, so the last pixel inside the viewport is width() - 1.
    EXPECT_LE(list->visualItemRect(item).right(), list->viewport()->width() - 1);
    // Makes sure the name really is wider than its row; otherwise the checks on eliding would
    // prove nothing.
    EXPECT_GT(list->fontMetrics().horizontalAdvance(long_name), list->visualItemRect(item).width());
    // Only the drawing is shortened: the item keeps the full text, and the tooltip repeats it.
    EXPECT_EQ(item->text(), long_name);
    EXPECT_EQ(item->toolTip(), long_name);
    EXPECT_EQ(list->item(1)->toolTip(), QStringLiteral("Firefox"));

    // What is chosen is the whole name.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(dialog.selected_app(), long_name);

    // The custom entry for a long typed name too.
    AddExcludedAppDialog typed({}, {});
    typed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&typed));
    // With nothing recorded, the single row is the custom entry. Its tooltip carries the whole
    // decorated text, while selected_app gives back just the typed name.
    typed.search_box()->setText(long_name + QStringLiteral(" 2"));
    EXPECT_EQ(typed.list_widget()->horizontalScrollBar()->maximum(), 0);
    ASSERT_EQ(typed.list_widget()->count(), 1);
    EXPECT_EQ(typed.list_widget()->item(0)->toolTip(), custom(long_name + QStringLiteral(" 2")));
    typed.list_widget()->setCurrentRow(0);
    EXPECT_EQ(typed.selected_app(), long_name + QStringLiteral(" 2"));
}

} // namespace
} // namespace lumivane::settings
