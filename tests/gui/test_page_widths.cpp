// Every page of the main window with a very long application name in use and on top: no page
// grows wider than its view, so no control is pushed past the right edge (the pages have no
// horizontal scroll bar).

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dashboard_window.h"
#include "gui/elided_label.h"
#include "gui/page_fixture.h"
#include "gui/pages/dashboard.h"
#include "gui/pages/dashboard_active_card.h"
#include "gui/pages/dashboard_activity_card.h"
#include "gui/pages/dashboard_hero_card.h"
#include "gui/pages/dashboard_top_apps.h"
#include "gui/pages/reports.h"
#include "gui/pages/reports_trend_chart.h"
#include "gui/pages/reports_widgets.h"
#include "gui/pages/settings.h"

namespace lumivane {
namespace {

// 71 characters, without a space to wrap at for the first 53 of them (a Java launcher's
// window class makes such a name).
const std::string kLongName = "install4j-com-install4j-runtime-launcher-UnixLauncher Workbench Edition";
const std::string kLongExcluded = "org.example.DesktopApplicationWithAVeryLongReverseDomainNameIdentifier";

// The nearest scroll area's viewport that `w` lies in, or `page` when there is none.
QWidget* view_of(QWidget* w, QWidget* page) {
    for (QWidget* p = w->parentWidget(); p != nullptr && p != page; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p->parentWidget()); area != nullptr && area->viewport() == p) {
            return p;
        }
    }
    return page;
}

QString describe(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// What of the page does not fit its width: a scrolled content wider (or unable to become
// narrower) than its view, or a visible widget that reaches past its view's edges.
std::vector<std::string> overflows(QWidget* page) {
    std::vector<std::string> out;
    const auto report = [&out](const QString& text) { out.push_back(text.toStdString()); };
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        QWidget* content = area->widget();
        if (!area->isVisible() || content == nullptr) {
            continue;
        }
        const int view = area->viewport()->width();
        if (content->minimumSizeHint().width() > view || content->width() > view) {
            report(QStringLiteral("%1: minimum %2, width %3, view %4")
                       .arg(describe(content))
                       .arg(content->minimumSizeHint().width())
                       .arg(content->width())
                       .arg(view));
        }
    }
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) {
            continue;
        }
        QWidget* view = view_of(w, page);
        const int left = w->mapTo(view, QPoint(0, 0)).x();
        if (left < 0 || left + w->width() > view->width()) {
            report(QStringLiteral("%1 spans %2..%3 of %4")
                       .arg(describe(w))
                       .arg(left)
                       .arg(left + w->width())
                       .arg(view->width()));
        }
    }
    // A label that cuts its text short at its edge, without the ellipsis of an elided one.
    for (QLabel* l : page->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->wordWrap() || qobject_cast<ElidedLabel*>(l) != nullptr || l->text().isEmpty()) {
            continue;
        }
        const int needed = l->fontMetrics().horizontalAdvance(l->text());
        if (needed > l->contentsRect().width()) {
            report(QStringLiteral("label \"%1\" needs %2 and has %3")
                       .arg(l->text())
                       .arg(needed)
                       .arg(l->contentsRect().width()));
        }
    }
    return out;
}

class PageWidthTest : public ::testing::Test, public test::PageFixture {
protected:
    PageWidthTest() {
        seed().closed(kLongName, "Project", "2026-03-10T07:00:00Z", "2026-03-10T10:00:00Z");
        seed().closed("GNU Image Manipulation Program", "photo.xcf", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
        seed().closed("firefox", "News", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
        seed().open(kLongName, "Project", "2026-03-10T11:30:00Z", "2026-03-10T11:59:58Z");
        m_settings->add_excluded_application(kLongExcluded);
    }

    std::unique_ptr<MainWindow> make_window() {
        auto window = std::make_unique<MainWindow>(repository(), context(), 5);
        window->setMinimumSize(0, 0); // the offscreen screen is smaller than the sizes tried here
        return window;
    }

    // Shows page `index` as the sidebar does, with its data loaded and laid out.
    static void show_page(MainWindow& window, int index) {
        window.on_nav_click(index);
        QCoreApplication::processEvents();
        if (index == kReportsPageIndex) {
            auto* reports = window.findChild<ReportsPage*>();
            ASSERT_TRUE(QTest::qWaitFor([reports] { return !reports->loading(); }, 10000));
        }
        QCoreApplication::processEvents();
    }

    static QWidget* page(MainWindow& window, int index) {
        return window.findChild<QStackedWidget*>(QStringLiteral("page_stack"))->widget(index);
    }
};

TEST_F(PageWidthTest, NoPageGrowsWiderThanItsView) {
    auto window = make_window();
    window->show();
    for (const QSize size : {QSize(1366, 768), MainWindow::kMinimumSize}) {
        window->resize(size);
        for (int index = 0; index < kPageCount; ++index) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", page " << index);
            show_page(*window, index);
            EXPECT_EQ(window->size(), size);
            for (const std::string& fault : overflows(page(*window, index))) {
                ADD_FAILURE() << fault;
            }
            if (index == kSettingsPageIndex) {
                // Every tab, the excluded applications' list among them.
                auto* settings = window->findChild<SettingsPage*>();
                for (int tab = 1; tab < settings->stack()->count(); ++tab) {
                    settings->stack()->setCurrentIndex(tab);
                    QCoreApplication::processEvents();
                    for (const std::string& fault : overflows(settings)) {
                        ADD_FAILURE() << "tab " << tab << ": " << fault;
                    }
                }
                settings->stack()->setCurrentIndex(0);
            }
            if (index == kReportsPageIndex) {
                // The custom range's two pickers as well.
                auto* reports = window->findChild<ReportsPage*>();
                QTest::mousePress(reports->filter_button(QStringLiteral("Custom Range")), Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([reports] { return !reports->loading(); }, 10000));
                QCoreApplication::processEvents();
                for (const std::string& fault : overflows(reports)) {
                    ADD_FAILURE() << "custom range: " << fault;
                }
                QTest::mousePress(reports->filter_button(QStringLiteral("Last 7 Days")), Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([reports] { return !reports->loading(); }, 10000));
            }
        }
    }
}

// The share of a row's width that its first card has.
double share(const QWidget* first, const QWidget* second) {
    return static_cast<double>(first->width()) / (first->width() + second->width());
}

TEST_F(PageWidthTest, CardsKeepTheirSplitWithALongName) {
    auto window = make_window();
    window->show();
    auto* dashboard = window->findChild<DashboardPage*>();
    auto* reports = window->findChild<ReportsPage*>();
    for (const QSize size : {QSize(1920, 1200), QSize(1366, 768)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        show_page(*window, kDashboardPageIndex);
        EXPECT_NEAR(share(dashboard->hero_card(), dashboard->active_card()), 0.6, 0.01);
        EXPECT_NEAR(share(dashboard->timeline_card(), dashboard->top_apps_card()), 0.6, 0.01);
        // The name is cut short with "…" where it does not fit, and then given whole in the tooltip.
        const ElidedLabel* live = dashboard->active_card()->app_label();
        const ElidedLabel* row = dashboard->top_apps_card()->rows()[0]->name_label();
        EXPECT_TRUE(live->full_text().startsWith("Install4J Com Install4J Runtime")) << live->full_text().toStdString();
        EXPECT_EQ(row->full_text(), live->full_text());
        EXPECT_TRUE(live->is_elided());
        EXPECT_EQ(row->is_elided(), size.width() < 1920);
        for (const ElidedLabel* name : {live, row}) {
            EXPECT_EQ(name->toolTip(), name->is_elided() ? name->full_text() : QString());
        }

        show_page(*window, kReportsPageIndex);
        ASSERT_FALSE(reports->app_rows().empty());
        ASSERT_FALSE(reports->category_rows().empty());
        EXPECT_NEAR(share(reports->trend_chart()->parentWidget(), reports->stat_cards()[2]), 0.72, 0.01);
        EXPECT_NEAR(share(reports->app_rows()[0]->parentWidget(), reports->category_rows()[0]->parentWidget()), 0.6,
                    0.01);
        const ElidedLabel* most_used = reports->stat_cards()[2]->value_label();
        EXPECT_TRUE(most_used->is_elided());
        EXPECT_EQ(most_used->toolTip(), most_used->full_text());
    }
}

} // namespace
} // namespace lumivane
