#include "Concurrency/Strand.h"

#include <deque>
#include <mutex>

namespace korvane {

namespace {
thread_local const void* runningStrand = nullptr;
}

struct Strand::Queue : std::enable_shared_from_this<Strand::Queue> {
    explicit Queue(Executor& base)
        : base(base.lifeline()) {}

    void post(Job job) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            schedule = !scheduled;
            scheduled = true;
        }
        if (schedule) {
            base->post([self = shared_from_this()] { self->drain(); });
        }
    }

    // Runs a bounded batch so that a busy strand does not starve others sharing the base.
    void drain() {
        const void* previous = runningStrand;
        runningStrand = this;
        for (int i = 0; i < 64; ++i) {
            Job job;
            {
                std::lock_guard lock(mutex);
                if (jobs.empty()) {
                    scheduled = false;
                    runningStrand = previous;
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        runningStrand = previous;
        base->post([self = shared_from_this()] { self->drain(); });
    }

    // The executor beneath, reached through its lifeline: a job posted from another thread (a
    // finished request on the pool) may come while that executor is being taken down, and is then
    // dropped instead of reaching it half destroyed. A strand may outlive what it runs on.
    std::shared_ptr<Executor::Lifeline> base;
    std::mutex mutex;
    std::deque<Job> jobs;
    bool scheduled = false;
};

Strand::Strand(Executor& base)
    : queue_(std::make_shared<Queue>(base)) {}
Strand::~Strand() {
    endLifeline();
}

void Strand::post(Job job) {
    queue_->post(std::move(job));
}

bool Strand::isCurrent() const {
    return runningStrand == queue_.get();
}

} // namespace korvane
