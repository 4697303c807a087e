#pragma once

#include "Concurrency/Async.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvane {

// Asks the API host which server version it runs, with a request of its own (no sign-in, no
// client stack, no user agent, authorisation or trace header) and a hard time limit, and turns
// the answer or the way it failed into the diagnostics' server line. Several may run at once.
struct ServerVersionProbe {
    struct Row {
        std::string value;                 // "1.4.0 (a1b2c3d)", or "Unreachable"
        std::optional<std::string> detail; // build time and toolchain, or the failure
        bool operator==(const Row&) const = default;
    };

    static constexpr std::chrono::milliseconds defaultLimit{5000};

    // Never throws: every failure, cancellation included, becomes a row.
    static Async<Row> fetch(std::string host, std::chrono::milliseconds limit = defaultLimit);

    // The row for a 2xx body: what the wire format says, or the unexpected-answer row.
    static Row rowForBody(const std::string& host, const std::string& body);
};

} // namespace korvane
