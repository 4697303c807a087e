#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Networking/HTTPClient.h"

#include <chrono>
#include <functional>

namespace korvane {

// Runs a request against a hard time limit measured on a clock: whichever ends first, the
// exchange or the limit, wins, and the other is cancelled (a cancelled exchange closes its
// connection). At the limit the request fails with URLError timedOut.
struct RequestTimeLimit {
    // The idle limit of the program's requests to the service, as the platform's URL sessions
    // have it by default: a request ends when nothing was sent or received for this long.
    static constexpr std::chrono::seconds idleLimit{60};

    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    static Async<HTTPData> send(const Loader& loader, HTTPRequest request, Clock& clock,
                                Clock::Duration limit);
    // The loader of the program's own requests: the shared HTTP client.
    static Async<HTTPData> sharedLoader(HTTPRequest request);
};

} // namespace korvane
