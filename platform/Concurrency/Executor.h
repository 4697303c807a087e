#pragma once

#include <functional>

namespace korvane {

using Job = std::function<void()>;

// Somewhere to run jobs: the main executor (the GUI thread, or a test loop), an actor's strand,
// a thread pool. `post` may be called from any thread and never runs the job inline.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(Job job) = 0;
    // True while the calling thread is running this executor's work (for a serial executor: one
    // of its jobs; for the main executor: anything on the main thread).
    virtual bool isCurrent() const = 0;
};

} // namespace korvane
