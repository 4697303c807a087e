#include "KorvaneCCAPI/endpoints/CCAPIEventEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/streams/CCAPIStreamReaders.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"

#include <exception>
#include <utility>

namespace korvane {
namespace {

constexpr const char* pollingSuffix = "event/polling";
constexpr const char* monitoringSuffix = "event/monitoring";
constexpr std::uint8_t eventUnitType = 2;

using EventItem = ThrowingStream<CCAPIEvent>::Item;

// Carries the decodable event units of the unit stream over to the event stream.
Async<void> relayEvents(ThrowingStream<CCAPIBinaryUnitParser::Unit> units, Channel<EventItem> events) {
    try {
        while (std::optional<CCAPIBinaryUnitParser::Unit> unit = co_await units.next()) {
            if (unit->type != eventUnitType) {
                CCAPILog::info(CCAPILogCategory::transport,
                               [&] { return CCAPILogText::nonEventUnitSkipped(unit->type); });
                continue;
            }
            std::optional<CCAPIEvent> event;
            try {
                event = CCAPICoding::decodeBytes<CCAPIEvent>(std::string_view(
                    reinterpret_cast<const char*>(unit->payload.data()), unit->payload.size()));
            } catch (const CCAPIError&) {
                CCAPILog::info(CCAPILogCategory::transport,
                               [&] { return CCAPILogText::undecodableEventUnit(unit->payload.size()); });
                continue;
            }
            events.send(EventItem(std::move(*event)));
        }
    } catch (...) {
        events.send(EventItem(std::current_exception()));
    }
    events.finish();
}

} // namespace

CCAPIEventPollRequest eventPollRequest(std::string_view version, bool continuing,
                                       const std::optional<std::string>& timeout) {
    CCAPIEventPollRequest request;
    const std::optional<std::int64_t> number = versionNumber(version);
    if (number && *number >= 110) {
        if (timeout)
            request.query.push_back({"timeout", *timeout});
        else if (continuing)
            request.query.push_back({"timeout", "long"});
    } else {
        if (continuing)
            request.query.push_back({"continue", "on"});
        if (timeout)
            request.query.push_back({"timeout", *timeout});
    }
    for (const auto& item : request.query) {
        if (item.name == "continue" || (item.name == "timeout" && item.value != "immediately"))
            request.timeout = eventPollHold;
    }
    return request;
}

Async<CCAPIEvent> pollEvent(std::shared_ptr<CCAPIClient> client, bool continuing,
                            std::optional<std::string> timeout) {
    const CCAPIVersionResolver versions = co_await client->versions();
    const std::string path = versions.path(pollingSuffix);
    CCAPIEventPollRequest request = eventPollRequest(versions.version(pollingSuffix), continuing, timeout);
    co_return co_await client->getDecoded<CCAPIEvent>(path, std::move(request.query), request.timeout);
}

Async<void> stopEventPolling(std::shared_ptr<CCAPIClient> client) {
    const std::string path = co_await ccapiEndpointPath(client, pollingSuffix);
    co_await client->sendCommand(CCAPIHTTPMethod::delete_, path);
}

Async<ThrowingStream<CCAPIEvent>> eventMonitoringStream(std::shared_ptr<CCAPIClient> client) {
    std::string path = co_await ccapiEndpointPath(client, monitoringSuffix);
    Executor& strand = client->executor();
    auto units = streamBinaryUnits(
        std::move(client), std::move(path), {},
        std::chrono::duration_cast<std::chrono::milliseconds>(CCAPIClient::longestExchange));
    Channel<EventItem> events(ChannelBuffering::unbounded);
    auto relay = spawn(strand, [units = std::move(units), events]() mutable {
        return relayEvents(std::move(units), events);
    });
    // A consumer that leaves stops the relay, which lets go of the units and so of the request.
    events.onTermination([relay] { relay.cancel(); });
    co_return ThrowingStream<CCAPIEvent>(std::move(events));
}

Async<CCAPIEvent> nextMonitoredEvent(std::shared_ptr<CCAPIClient> client) {
    std::optional<CCAPIEvent> first;
    {
        ThrowingStream<CCAPIEvent> events = co_await eventMonitoringStream(std::move(client));
        first = co_await events.next();
    }
    if (!first)
        throw CCAPIError::serverError("event/monitoring stream ended before an event unit arrived");
    co_return std::move(*first);
}

Async<void> stopEventMonitoring(std::shared_ptr<CCAPIClient> client) {
    const std::string path = co_await ccapiEndpointPath(client, monitoringSuffix);
    co_await client->sendCommand(CCAPIHTTPMethod::delete_, path);
}

} // namespace korvane
