#pragma once

// A picture load a view gave up still runs until its download and decoding hand back; a case
// waits for none to be left before it ends, or the leak checker finds them at exit. The pipeline
// is the application's remote picture pipeline (anything with `runningLoads()`); Qt's events are
// handled meanwhile, since the loads hand back through them.
#include <QCoreApplication>
#include <chrono>

namespace korvane::testing {

// `Loop` is the case's test loop (anything with `runUntil(condition, limit)`).
template <class Loop, class Pipeline>
bool waitForNoRunningLoads(Loop& loop, const Pipeline& pipeline,
                           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return loop.runUntil(
        [&] {
            QCoreApplication::processEvents();
            return pipeline.runningLoads() == 0;
        },
        limit);
}

} // namespace korvane::testing
