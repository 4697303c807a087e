#pragma once

#include "Concurrency/Executor.h"

#include <memory>

class QObject;

namespace korvane {

// The application's main executor: jobs posted from any thread run on the Qt GUI thread, in
// posting order, from the Qt event loop. Make it on the GUI thread after the QCoreApplication,
// and install it with GuiThread::install or ScopedMainExecutor. Jobs still queued when it is
// destroyed are dropped.
class QtMainExecutor final : public Executor {
public:
    QtMainExecutor();
    ~QtMainExecutor() override;
    QtMainExecutor(const QtMainExecutor&) = delete;
    QtMainExecutor& operator=(const QtMainExecutor&) = delete;

    void post(Job job) override;
    // True on the GUI thread, also outside of posted jobs (signal handlers, event handlers).
    bool isCurrent() const override;

private:
    std::unique_ptr<QObject> context_;
};

} // namespace korvane
