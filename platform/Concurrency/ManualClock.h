#pragma once

#include "Concurrency/Clock.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// A clock that moves only when a test says so. `advance` first settles (runs what is ready), then wakes the
// due sleepers one at a time in deadline order (equal deadlines in the order they went to sleep), setting
// `now` to each sleeper's deadline as it wakes, and calls `settle` after each wake so that the woken code
// runs (and may sleep again) before later deadlines are looked at. With a TestLoop:
//
//     ManualClock clock{loop.settler()};
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::function<void()> settle = {});
    ~ManualClock() override;

    Instant now() const override;
    void advance(Duration by);
    void advanceTo(Instant instant);

    // How many sleeps are pending, and the earliest deadline among them.
    std::size_t sleeperCount() const;
    std::optional<Instant> nextDeadline() const;

protected:
    void arm(const std::shared_ptr<detail::Sleeper>& sleeper) override;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::function<void()> settle_;
};

} // namespace korvane
