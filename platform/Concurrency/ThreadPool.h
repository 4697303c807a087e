#pragma once

#include "Concurrency/Executor.h"

#include <cstddef>
#include <memory>

namespace korvane {

// A fixed set of threads running posted jobs in parallel. `shared()` is the pool that actor
// strands run on by default; blocking work belongs on WorkerPool instead.
class ThreadPool final : public Executor {
public:
    explicit ThreadPool(std::size_t threads);
    // Finishes the jobs already posted, then joins the threads.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(Job job) override;
    bool isCurrent() const override;
    // No job waiting and none running at this moment.
    bool isIdle() const;

    static ThreadPool& shared();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvane
