#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"

#include <gtest/gtest.h>

// A test's GUI thread: a TestLoop installed as the main executor, with a ManualClock that lets
// every woken sleeper run before the next deadline.
struct GuiThreadFixture : ::testing::Test {
    korvane::TestLoop loop;
    korvane::ScopedMainExecutor main{loop};
    korvane::ManualClock clock{loop.settler()};

    // Time since the clock's origin, for readable expectations.
    korvane::Clock::Duration elapsed() const { return clock.now().time_since_epoch(); }
};
