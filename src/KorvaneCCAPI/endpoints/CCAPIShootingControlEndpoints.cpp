#include "KorvaneCCAPI/endpoints/CCAPIShootingControlEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/models/CCAPIActionRequest.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionRequest.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/models/CCAPIShutterButton.h"
#include "KorvaneCCAPI/models/CCAPIShutterButtonManual.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <utility>

namespace korvane {
namespace {

Async<void> post(std::shared_ptr<CCAPIClient> client, std::string suffix, OrderedJSON body) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::post, std::move(suffix), std::move(body));
}

Async<void> action(std::shared_ptr<CCAPIClient> client, std::string suffix, std::string action) {
    return post(std::move(client), std::move(suffix), CCAPIActionRequest{std::move(action)}.encodeJSON());
}

template <class T>
Async<T> postDecoded(std::shared_ptr<CCAPIClient> client, std::string suffix, OrderedJSON body) {
    const std::string path = co_await ccapiEndpointPath(client, std::move(suffix));
    co_return co_await client->sendDecoded<T>(CCAPIHTTPMethod::post, path, {}, std::move(body));
}

} // namespace

Async<void> shutterButton(std::shared_ptr<CCAPIClient> client, bool af) {
    return post(std::move(client), "shooting/control/shutterbutton", CCAPIShutterButton{af}.encodeJSON());
}

Async<void> shutterButtonManual(std::shared_ptr<CCAPIClient> client, std::string action, bool af) {
    return post(std::move(client), "shooting/control/shutterbutton/manual",
                CCAPIShutterButtonManual{std::move(action), af}.encodeJSON());
}

Async<void> recButton(std::shared_ptr<CCAPIClient> client, std::string value) {
    return action(std::move(client), "shooting/control/recbutton", std::move(value));
}

Async<void> autoFocus(std::shared_ptr<CCAPIClient> client, std::string value) {
    return action(std::move(client), "shooting/control/af", std::move(value));
}

Async<void> driveFocus(std::shared_ptr<CCAPIClient> client, std::string value) {
    return post(std::move(client), "shooting/control/drivefocus",
                CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPIControlStatus> movieModeStatus(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIControlStatus>(std::move(client), "shooting/control/moviemode");
}

Async<void> setMovieMode(std::shared_ptr<CCAPIClient> client, std::string value) {
    return action(std::move(client), "shooting/control/moviemode", std::move(value));
}

Async<CCAPIControlStatus> ignoreShootingModeDialModeStatus(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIControlStatus>(std::move(client), "shooting/control/ignoreshootingmodedialmode");
}

Async<void> setIgnoreShootingModeDialMode(std::shared_ptr<CCAPIClient> client, std::string value) {
    return action(std::move(client), "shooting/control/ignoreshootingmodedialmode", std::move(value));
}

Async<CCAPIPowerZoomControl> powerZoomControl(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIPowerZoomControl>(std::move(client), "shooting/control/powerzoom");
}

Async<std::optional<std::string>> powerZoom(std::shared_ptr<CCAPIClient> client, std::string value) {
    const auto answer = co_await postDecoded<CCAPIPowerZoomControl>(
        std::move(client), "shooting/control/powerzoom",
        CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
    co_return answer.value;
}

Async<CCAPIZoomControl> zoomControl(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIZoomControl>(std::move(client), "shooting/control/zoom");
}

Async<std::optional<std::int64_t>> zoom(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    const auto answer = co_await postDecoded<CCAPIZoomControl>(
        std::move(client), "shooting/control/zoom", CCAPISettingPut<std::int64_t>{value}.encodeJSON());
    co_return answer.value;
}

Async<CCAPIFlickerDetectionResult> flickerDetection(std::shared_ptr<CCAPIClient> client, std::string value) {
    return postDecoded<CCAPIFlickerDetectionResult>(std::move(client), "shooting/control/flickerdetection",
                                                    CCAPIActionRequest{std::move(value)}.encodeJSON());
}

Async<CCAPIHFFlickerDetectionResult> hfFlickerDetection(std::shared_ptr<CCAPIClient> client,
                                                        std::string value, std::optional<bool> applyResult) {
    if (!applyResult && value == "start") {
        applyResult = false;
    }
    return postDecoded<CCAPIHFFlickerDetectionResult>(
        std::move(client), "shooting/control/hfflickerdetection",
        CCAPIHFFlickerDetectionRequest{std::move(value), applyResult}.encodeJSON());
}

Async<void> controlHFFlickerTv(std::shared_ptr<CCAPIClient> client, std::string value) {
    return post(std::move(client), "shooting/control/hfflickertv",
                CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPIRecordable> recordable(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIRecordable>(std::move(client), "shooting/information/recordable");
}

} // namespace korvane
