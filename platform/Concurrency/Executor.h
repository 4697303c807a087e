#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>

namespace korvane {

using Job = std::function<void()>;

// Somewhere to run jobs: the main executor (the GUI thread, or a test loop), an actor's strand,
// a thread pool. `post` may be called from any thread and never runs the job inline.
class Executor {
public:
    // What outlives an executor: a post through it reaches the executor while it lives and is
    // dropped once the executor has ended. Whatever can wake a task after its executor may be
    // gone (a timer firing on the I/O thread, a transfer finishing on the network thread) posts
    // through this, never through the executor itself.
    class Lifeline {
    public:
        explicit Lifeline(Executor& target)
            : target_(&target) {}
        // False when the executor has ended; the job is then dropped on the calling thread.
        bool post(Job job);
        void end() noexcept;

    private:
        std::shared_mutex mutex_;
        Executor* target_;
    };

    Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;
    virtual ~Executor();

    virtual void post(Job job) = 0;
    // True while the calling thread is running this executor's work (for a serial executor: one
    // of its jobs; for the main executor: anything on the main thread).
    virtual bool isCurrent() const = 0;

    const std::shared_ptr<Lifeline>& lifeline() const noexcept { return lifeline_; }

protected:
    // A final executor calls this first in its destructor: from then on late posts from other
    // threads are dropped instead of reaching members that are being destroyed.
    void endLifeline() noexcept { lifeline_->end(); }

private:
    std::shared_ptr<Lifeline> lifeline_;
};

} // namespace korvane
