#pragma once

#include "Concurrency/Locked.h"

#include <exception>
#include <functional>
#include <string>

namespace korvane {

// Carries the upload engine's background failures, reported from any executor, to the main
// actor. Each report runs the handler in a job of its own on the GUI thread, so it arrives later than the
// call and in no fixed order against state changes; with no handler a report is dropped.
class FailureRelay {
public:
    using Handler = std::function<void(std::exception_ptr, std::string)>;

    void setHandler(Handler handler);
    // Any thread.
    void relay(std::exception_ptr error, const std::string& text) const;

private:
    mutable Locked<Handler> handler_;
};

} // namespace korvane
