#include "KorvaneCCAPI/endpoints/CCAPILiveViewEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/endpoints/CCAPIStreamRelay.h"
#include "KorvaneCCAPI/models/CCAPIActionRequest.h"
#include "KorvaneCCAPI/models/CCAPIFramePosition.h"
#include "KorvaneCCAPI/models/CCAPILiveViewStart.h"
#include "KorvaneCCAPI/models/CCAPIRTPRequest.h"
#include "KorvaneCCAPI/streams/CCAPIStreamReaders.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <utility>

namespace korvane {
namespace {

Async<CCAPIBinaryResponse> bytes(std::shared_ptr<CCAPIClient> client, std::string suffix,
                                 std::optional<std::string> kind = std::nullopt) {
    const std::string path = co_await ccapiEndpointPath(client, std::move(suffix));
    std::vector<CCAPIQueryItem> query;
    if (kind) {
        query.push_back({"kind", std::move(*kind)});
    }
    co_return co_await client->getBytes(path, std::move(query));
}

// A live view's picture, or its report, is worth nothing once a newer one has come: only the
// newest of each kind waits for a consumer that lags.
template <class Unit> bool ofTheSameType(const Unit& sent, const Unit& unread) {
    return sent.type == unread.type;
}

std::optional<CCAPILiveViewUnit> liveViewUnitOf(CCAPIBinaryUnitParser::Unit unit) {
    return CCAPILiveViewUnit::fromStreamUnit(unit.type, std::move(unit.payload));
}

} // namespace

Async<void> startLiveView(std::shared_ptr<CCAPIClient> client, std::string liveViewSize,
                          std::string cameraDisplay) {
    const CCAPILiveViewStart body{std::move(liveViewSize), std::move(cameraDisplay)};
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, "shooting/liveview", body.encodeJSON());
}

Async<CCAPIBinaryResponse> liveViewFlip(std::shared_ptr<CCAPIClient> client) {
    return bytes(std::move(client), "shooting/liveview/flip");
}

Async<CCAPIBinaryResponse> liveViewFlipDetail(std::shared_ptr<CCAPIClient> client,
                                              std::optional<std::string> kind) {
    return bytes(std::move(client), "shooting/liveview/flipdetail", std::move(kind));
}

Async<ThrowingStream<CCAPIMultipartParser::Body>>
liveViewMultipartStream(std::shared_ptr<CCAPIClient> client) {
    std::string path = co_await ccapiEndpointPath(client, "shooting/liveview/multipart");
    co_return streamMultipart(
        std::move(client), std::move(path), {},
        [](const CCAPIMultipartParser::Body&, const CCAPIMultipartParser::Body&) { return true; });
}

Async<void> stopLiveViewMultipart(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "shooting/liveview/multipart");
}

Async<ThrowingStream<CCAPIJPEGFrameParser::Image>> liveViewScrollStream(std::shared_ptr<CCAPIClient> client) {
    std::string path = co_await ccapiEndpointPath(client, "shooting/liveview/scroll");
    co_return streamJPEGFrames(
        std::move(client), std::move(path), {},
        [](const CCAPIJPEGFrameParser::Image&, const CCAPIJPEGFrameParser::Image&) { return true; });
}

Async<CCAPILiveViewInfo> liveViewScrollInfo(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPILiveViewInfo>(std::move(client), "shooting/liveview/scroll");
}

Async<void> stopLiveViewScroll(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "shooting/liveview/scroll");
}

Async<ThrowingStream<CCAPILiveViewUnit>> liveViewScrollDetailStream(std::shared_ptr<CCAPIClient> client,
                                                                    std::optional<std::string> kind) {
    std::vector<CCAPIQueryItem> query;
    if (kind) {
        query.push_back({"kind", std::move(*kind)});
    }
    std::string path = co_await ccapiEndpointPath(client, "shooting/liveview/scrolldetail");
    Executor& strand = client->executor();
    auto units = streamBinaryUnits(std::move(client), std::move(path), std::move(query), std::nullopt,
                                   ofTheSameType<CCAPIBinaryUnitParser::Unit>);
    co_return relayStream<CCAPILiveViewUnit>(strand, std::move(units), liveViewUnitOf,
                                             ofTheSameType<CCAPILiveViewUnit>);
}

Async<CCAPILiveViewInfo> liveViewScrollDetailInfo(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPILiveViewInfo>(std::move(client), "shooting/liveview/scrolldetail");
}

Async<void> stopLiveViewScrollDetail(std::shared_ptr<CCAPIClient> client) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, "shooting/liveview/scrolldetail");
}

Async<CCAPISettingValue<std::string>> rtpSetting(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "shooting/liveview/rtp");
}

Async<CCAPIRTPStatus> rtpStatus(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIRTPStatus>(std::move(client), "shooting/liveview/rtp");
}

Async<void> controlRTP(std::shared_ptr<CCAPIClient> client, std::string action,
                       std::optional<std::string> ipAddress) {
    if (!ipAddress && action == "stop") {
        ipAddress = std::string();
    }
    const CCAPIRTPRequest body{std::move(action), std::move(ipAddress)};
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, "shooting/liveview/rtp",
                           body.encodeJSON());
}

Async<CCAPIBinaryResponse> rtpSessionDescription(std::shared_ptr<CCAPIClient> client) {
    return bytes(std::move(client), "shooting/liveview/rtpsessiondesc");
}

Async<void> setAFFramePosition(std::shared_ptr<CCAPIClient> client, std::int64_t x, std::int64_t y) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, "shooting/liveview/afframeposition",
                           CCAPIFramePosition{x, y}.encodeJSON());
}

Async<void> clickWhiteBalance(std::shared_ptr<CCAPIClient> client, std::int64_t x, std::int64_t y) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, "shooting/liveview/clickwb",
                           CCAPIFramePosition{x, y}.encodeJSON());
}

Async<void> angleInformation(std::shared_ptr<CCAPIClient> client, std::string action) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, "shooting/liveview/angleinformation",
                           CCAPIActionRequest{std::move(action)}.encodeJSON());
}

} // namespace korvane
