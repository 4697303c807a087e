#pragma once

#include "Concurrency/Clock.h"

namespace korvane {

class IoThread;

// The production clock: CLOCK_BOOTTIME, which keeps counting while the computer is suspended,
// with sleeps on absolute-deadline timers of the same clock so that a wait spanning a suspend
// ends when it is due and not later.
class ContinuousClock final : public Clock {
public:
    explicit ContinuousClock(IoThread& io);
    Instant now() const override;

    static ContinuousClock& shared();

protected:
    void arm(const std::shared_ptr<detail::Sleeper>& sleeper) override;

private:
    IoThread& io_;
};

} // namespace korvane
