#pragma once

#include "Concurrency/Executor.h"

#include <memory>

namespace korvane {

// A serial executor on top of another one: its jobs run one at a time, in posting order, never
// two at once, on whichever thread the base executor picks. An actor's state lives on one.
class Strand final : public Executor {
public:
    explicit Strand(Executor& base);
    ~Strand() override;
    Strand(const Strand&) = delete;
    Strand& operator=(const Strand&) = delete;

    void post(Job job) override;
    // True only while one of this strand's jobs runs on the calling thread.
    bool isCurrent() const override;

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

} // namespace korvane
