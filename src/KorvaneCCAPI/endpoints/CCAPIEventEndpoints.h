#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "KorvaneCCAPI/models/CCAPIEvent.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// How long a poll may be held by the camera before the request gives up.
inline constexpr std::chrono::seconds eventPollHold{45};

// The query and request time-out of one poll under an API version. From ver110 on: "timeout" with
// the caller's value, else "timeout" "long" when continuing, else nothing; before ver110 (or for a
// version without a number): "continue" "on" when continuing, then "timeout" with the caller's
// value. The time-out is `eventPollHold` when the query holds "continue", or "timeout" with a value
// other than "immediately"; otherwise none (the client's default).
struct CCAPIEventPollRequest {
    std::vector<CCAPIQueryItem> query;
    std::optional<std::chrono::milliseconds> timeout;
};
CCAPIEventPollRequest eventPollRequest(std::string_view version, bool continuing,
                                       const std::optional<std::string>& timeout);

// One event of "event/polling", under the version the camera lists for it.
Async<CCAPIEvent> pollEvent(std::shared_ptr<CCAPIClient> client, bool continuing,
                            std::optional<std::string> timeout = std::nullopt);
Async<void> stopEventPolling(std::shared_ptr<CCAPIClient> client);

// The events of "event/monitoring" as they come, a day's silence at most. Units of another type
// and event units that do not decode are logged and skipped; the stream ends with the camera's
// answer and fails with its error. Waits for the version lookup only (and throws its error).
Async<ThrowingStream<CCAPIEvent>> eventMonitoringStream(std::shared_ptr<CCAPIClient> client);
// The first event of a new monitoring stream, which is then let go of (ending its request);
// serverError when the stream ends before one.
Async<CCAPIEvent> nextMonitoredEvent(std::shared_ptr<CCAPIClient> client);
Async<void> stopEventMonitoring(std::shared_ptr<CCAPIClient> client);

} // namespace korvane
