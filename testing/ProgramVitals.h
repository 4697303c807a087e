#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane::testing {

// A launched program's vital signs while a test drives it, on a thread of its own: every half
// second (or `period`) its resident size is read from /proc/<pid>/status and its window is pinged
// through the X server (_NET_WM_PING, which Qt answers from the main thread's event loop, so an
// answer late by a second means the window was frozen for that long). `restart` begins a new case: the peak
// (the kernel's, reset, beside the samples) and the longest wait are measured from there, against the
// resident size at that moment (the program's idle figure).
class ProgramVitals {
public:
    // `display` ":N", `window` the window's id as the display lists it ("0x600005"), `pid` the
    // program's.
    ProgramVitals(std::string display, const std::string& window, int pid,
                  std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~ProgramVitals();
    ProgramVitals(const ProgramVitals&) = delete;
    ProgramVitals& operator=(const ProgramVitals&) = delete;

    // Why the window cannot be pinged (no X connection, no such window), or empty.
    const std::string& failure() const;

    void restart();
    // The resident size at the last `restart`.
    std::uint64_t idleBytes() const;
    // The highest resident size since then: the kernel's peak where it could be reset, else the
    // highest sample.
    std::uint64_t peakBytes() const;
    std::uint64_t grownBytes() const { return peakBytes() > idleBytes() ? peakBytes() - idleBytes() : 0; }
    // The longest a ping went unanswered since then (one still waiting counts up to now).
    std::chrono::milliseconds longestWait() const;
    // Pings answered since then.
    std::uint64_t answeredPings() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace korvane::testing
