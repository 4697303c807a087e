#include "KorvaneCCAPI/endpoints/CCAPIEventEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/endpoints/CCAPIStreamRelay.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/streams/CCAPIStreamReaders.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"

#include <utility>

namespace korvane {
namespace {

constexpr const char* pollingSuffix = "event/polling";
constexpr const char* monitoringSuffix = "event/monitoring";
constexpr std::uint8_t eventUnitType = 2;

// The event of a unit, or none (logged) for a unit of another type or one that does not decode.
std::optional<CCAPIEvent> eventOf(const CCAPIBinaryUnitParser::Unit& unit) {
    if (unit.type != eventUnitType) {
        CCAPILog::info(CCAPILogCategory::transport,
                       [&] { return CCAPILogText::nonEventUnitSkipped(unit.type); });
        return std::nullopt;
    }
    try {
        return CCAPICoding::decodeBytes<CCAPIEvent>(std::string_view(unit.payload));
    } catch (const CCAPIError&) {
        CCAPILog::info(CCAPILogCategory::transport,
                       [&] { return CCAPILogText::undecodableEventUnit(unit.payload.size()); });
        return std::nullopt;
    }
}

} // namespace

CCAPIEventPollRequest eventPollRequest(std::string_view version, bool continuing,
                                       const std::optional<std::string>& timeout) {
    CCAPIEventPollRequest request;
    const std::optional<std::int64_t> number = versionNumber(version);
    if (number && *number >= 110) {
        if (timeout) {
            request.query.push_back({"timeout", *timeout});
        } else if (continuing) {
            request.query.push_back({"timeout", "long"});
        }
    } else {
        if (continuing) {
            request.query.push_back({"continue", "on"});
        }
        if (timeout) {
            request.query.push_back({"timeout", *timeout});
        }
    }
    for (const auto& item : request.query) {
        if (item.name == "continue" || (item.name == "timeout" && item.value != "immediately")) {
            request.timeout = eventPollHold;
        }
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
    co_return relayStream<CCAPIEvent>(strand, std::move(units), eventOf);
}

Async<CCAPIEvent> nextMonitoredEvent(std::shared_ptr<CCAPIClient> client) {
    std::optional<CCAPIEvent> first;
    {
        ThrowingStream<CCAPIEvent> events = co_await eventMonitoringStream(std::move(client));
        first = co_await events.next();
    }
    if (!first) {
        throw CCAPIError::serverError("event/monitoring stream ended before an event unit arrived");
    }
    co_return std::move(*first);
}

Async<void> stopEventMonitoring(std::shared_ptr<CCAPIClient> client) {
    const std::string path = co_await ccapiEndpointPath(client, monitoringSuffix);
    co_await client->sendCommand(CCAPIHTTPMethod::delete_, path);
}

} // namespace korvane
