/*
 * Checks that work handed to the Qt main executor runs on the GUI thread, whether posted from a
 * plain thread or resumed after a worker's job. The test thread is the GUI thread and must pump
 * events itself, since nothing posted runs until it does.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "ConcurrencyQt/QtMainExecutor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;

namespace {

// Pumps the Qt event loop (not a nested exec()) until `done` or a second of real time.
template <class Done> bool pumpUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000) {
        // Each pass is limited to 5 ms so that the condition and the time limit are looked at
        // often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

TEST(QtMainExecutorTest, WorkPostedFromAnotherThreadRunsOnTheGuiThreadInOrder) {
    QtMainExecutor main;
    std::vector<int> order;
    std::atomic<int> offGui{0};
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            main.post([&, i] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
                    ++offGui;
                }
                order.push_back(i);
            });
        }
    });
    // All three posts are queued before events are pumped, so a post that waited for its job would
    // hang here.
    poster.join();
    EXPECT_TRUE(pumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(offGui.load(), 0);
    EXPECT_TRUE(main.isCurrent());
}

TEST(QtMainExecutorTest, AGuiThreadTaskResumesOnTheGuiThreadAfterBlockingWork) {
    QtMainExecutor main;
    // Declared after main, so it is undone before the executor it refers to is destroyed.
    ScopedMainExecutor installed(main);
    WorkerPool workers(1);
    bool workerOffGui = false, resumedOnGui = false;
    auto task = spawn(GuiThread::executor(), [&]() -> Async<void> {
        workerOffGui = co_await workers.run([] { return !GuiThread::isCurrent(); });
        resumedOnGui = GuiThread::isCurrent();
    });
    EXPECT_TRUE(pumpUntil([&] { return task.isFinished(); }));
    EXPECT_TRUE(workerOffGui);
    EXPECT_TRUE(resumedOnGui);
}

} // namespace
