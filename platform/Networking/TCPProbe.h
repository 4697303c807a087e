#pragma once

#include "Concurrency/Async.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace korvane {

class IoThread;

// How one TCP connect attempt ended.
struct TCPProbeResult {
    enum class Outcome {
        connected,       // the port answered; the connection was closed again at once
        failed,          // the connect failed: `error` holds its errno (0 when it carried none)
        nameNotResolved, // the host name did not resolve to any address
        timedOut,        // nothing answered within the limit
    };

    Outcome outcome = Outcome::connected;
    int error = 0;
    // The platform's description of a failure (empty for `connected` and `timedOut`).
    std::string description;

    bool operator==(const TCPProbeResult&) const = default;
};

// Tries one TCP connection to the host (a name or an address literal) and port, and reports the
// first outcome: the connect's own result, or `timedOut` once `limit` has passed. The outcome that
// comes second (a refusal after the limit, the limit after a refusal) changes nothing; the socket
// is closed as soon as the outcome is known. Never throws, except CancellationError when the
// awaiting task is cancelled.
Async<TCPProbeResult> probeTCPConnect(std::string host, std::uint16_t port,
                                      std::chrono::milliseconds limit = std::chrono::seconds(3));
// The same on a given I/O thread (whose network namespace the socket is opened in).
Async<TCPProbeResult> probeTCPConnect(std::string host, std::uint16_t port, std::chrono::milliseconds limit,
                                      IoThread& io);

} // namespace korvane
