// The Settings page's task runner on its own: the progress an operation reports, and an
// operation that is still running when the runner goes.

#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "gui/pages/settings_tasks.h"

namespace lumivane {
namespace {

using settings::TaskControl;
using settings::TaskOutcome;
using settings::TaskRunner;

TEST(TaskRunnerTest, ShowsTheLatestProgressWhileItRuns) {
    TaskRunner runner;
    QSignalSpy progress(&runner, &TaskRunner::progress_changed);
    std::atomic<bool> reported = false;
    std::atomic<bool> go_on = false;
    ASSERT_TRUE(runner.start(QStringLiteral("Starting"), [&](TaskControl& control) {
        for (int i = 1; i <= 1000; ++i) {
            control.report(QStringLiteral("Step %1").arg(i));
        }
        reported = true;
        while (!go_on) {
            std::this_thread::yield();
        }
        return TaskOutcome{true, false, QStringLiteral("Done"), {}};
    }));
    EXPECT_EQ(runner.progress_text(), QStringLiteral("Starting"));
    EXPECT_FALSE(runner.start(QStringLiteral("Another"), [](TaskControl&) { return TaskOutcome{}; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported && runner.progress_text() == QStringLiteral("Step 1000"); }));
    // A burst of reports reaches the interface as a few changes, the last one among them.
    EXPECT_LT(progress.count(), 100);
    go_on = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }));
    EXPECT_TRUE(runner.progress_text().isEmpty());
    EXPECT_EQ(progress.last().at(0).toString(), QString());
}

TEST(TaskRunnerTest, GoingAwayStopsTheRunningOperationAndWaitsForIt) {
    std::atomic<bool> started = false;
    std::atomic<bool> saw_stop = false;
    std::atomic<bool> ended = false;
    auto runner = std::make_unique<TaskRunner>();
    runner->start(QStringLiteral("Working"), [&](TaskControl& control) {
        started = true;
        // Stands for an operation of hours, checking between its steps; it gives up after a
        // while so that a runner that never asks does not hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!control.stop_requested() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        saw_stop = control.stop_requested();
        ended = true;
        return TaskOutcome{};
    });
    while (!started) {
        std::this_thread::yield();
    }
    runner.reset();
    EXPECT_TRUE(ended) << "waited for";
    EXPECT_TRUE(saw_stop) << "asked to stop";
}

} // namespace
} // namespace lumivane
