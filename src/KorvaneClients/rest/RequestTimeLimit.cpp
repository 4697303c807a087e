#include "KorvaneClients/rest/RequestTimeLimit.h"

#include "Concurrency/Race.h"
#include "Networking/URLError.h"

namespace korvane {

Async<HTTPData> RequestTimeLimit::send(const Loader& loader, HTTPRequest request, Clock& clock,
                                       Clock::Duration limit) {
    // The transport's own limit is only a backstop: the race ends the request on the injected
    // clock, which keeps on counting through a suspended machine.
    request.totalTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
    auto outcome = co_await race([&]() -> Async<HTTPData> { co_return co_await loader(request); },
                                 [&]() -> Async<void> {
                                     co_await clock.sleep(limit);
                                     throw URLError(URLError::Code::timedOut);
                                 });
    co_return std::move(std::get<0>(outcome));
}

Async<HTTPData> RequestTimeLimit::sharedLoader(HTTPRequest request) {
    co_return co_await HTTPClient::shared().data(std::move(request));
}

} // namespace korvane
