#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Networking/HTTPClient.h"

#include <functional>

namespace korvane {

// Runs a request against a hard time limit measured on a clock: whichever ends first, the
// exchange or the limit, wins, and the other is cancelled (a cancelled exchange closes its
// connection). At the limit the request fails with URLError timedOut.
struct RequestTimeLimit {
    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    static Async<HTTPData> send(const Loader& loader, HTTPRequest request, Clock& clock,
                                Clock::Duration limit);
    // The loader of the program's own requests: the shared HTTP client.
    static Async<HTTPData> sharedLoader(HTTPRequest request);
};

} // namespace korvane
