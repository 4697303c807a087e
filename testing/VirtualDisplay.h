#pragma once

#include "testing/ChildProcess.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace korvane::testing {

// An X server of a test's own (Xvfb), on the first display number nothing holds, reachable only
// through its local sockets. It never resets: a stock X server starts over each time its last
// client leaves, and a client connecting during that restart is turned away, so a program
// launched right after a probe or after an earlier launch quit would now and then find no
// display. Destroying it stops the server.
class VirtualDisplay {
public:
    // Starts one with a screen of `screen` ("1600x1000x24"), its output in `logPath`, and waits
    // until it lets a client in; the reason when it did not.
    static std::variant<std::unique_ptr<VirtualDisplay>, std::string> start(const std::string& logPath,
                                                                            const std::string& screen);

    const std::string& name() const { return name_; } // ":N"
    bool running() { return !server_->exited(); }

    // Gives each character of `text` that no key of the display's keyboard makes a spare key of
    // its own, for the rest of the display's life; the reason when it could not. xdotool otherwise
    // lends such a character a spare key only while it types it and takes the key back a few
    // milliseconds later, and a program slow to read the changed keyboard (one built with
    // sanitizers) reads it after that and never sees the character.
    std::optional<std::string> bindCharacters(const std::string& text) const;

private:
    VirtualDisplay() = default;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

} // namespace korvane::testing
