/*
 * Reads and writes the camera settings whose values are structured, by composing a path suffix and
 * handing it to shared request helpers. Readers name the type to decode and go through
 * readEndpoint; writers encode their value to JSON and go through put, which wraps it and sends it
 * with PUT. Settings that hold a single text or integer use the shootingSetting functions instead,
 * with a shorter suffix. Only the style reset calls the client directly, because it needs DELETE
 * and a decoded answer.
 */
#include "KorvaneCCAPI/endpoints/CCAPIStructuredSettingsEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/endpoints/CCAPIShootingSettingsEndpoints.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSetting.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <utility>

namespace korvane {
namespace {

// {"value": the object}.
OrderedJSON wrapped(OrderedJSON value) {
    return OrderedJSON(OrderedJSON::Object{{"value", std::move(value)}});
}

// Callers pass the bare encoded object: the "value" wrapper is added here, and adding it
// beforehand would nest it twice.
Async<void> put(std::shared_ptr<CCAPIClient> client, std::string suffix, OrderedJSON value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, std::move(suffix),
                           wrapped(std::move(value)));
}

// Shared by read, write and reset, so that all three address the same path: the name "standard"
// gives shooting/settings/picturestyle/standard.
std::string pictureStyleSuffix(const std::string& name) {
    return "shooting/settings/picturestyle/" + name;
}

} // namespace

Async<CCAPIStillImageQualitySetting> stillImageQuality(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIStillImageQualitySetting>(std::move(client),
                                                       "shooting/settings/stillimagequality");
}

Async<void> setStillImageQuality(std::shared_ptr<CCAPIClient> client, CCAPIStillImageQuality quality) {
    // Encoding runs in this call, not when the result is awaited, so put receives finished JSON by
    // value. The same holds for the other setters that use put.
    return put(std::move(client), "shooting/settings/stillimagequality", quality.encodeJSON());
}

Async<CCAPIWhiteBalanceShiftSetting> whiteBalanceShift(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIWhiteBalanceShiftSetting>(std::move(client), "shooting/settings/wbshift");
}

Async<void> setWhiteBalanceShift(std::shared_ptr<CCAPIClient> client, std::int64_t ba, std::int64_t mg) {
    // Both values are plain integers matched by position, so swapping them would still compile and
    // shift the wrong axis.
    return put(std::move(client), "shooting/settings/wbshift", CCAPIWhiteBalanceShift{ba, mg}.encodeJSON());
}

Async<CCAPIPictureStyleDetail> pictureStyleDetail(std::shared_ptr<CCAPIClient> client, std::string name) {
    return readEndpoint<CCAPIPictureStyleDetail>(std::move(client), pictureStyleSuffix(name));
}

Async<void> setPictureStyleDetail(std::shared_ptr<CCAPIClient> client, std::string name,
                                  CCAPIPictureStyleParameters parameters) {
    return put(std::move(client), pictureStyleSuffix(name), parameters.encodeJSON());
}

Async<CCAPIPictureStyleDefaults> resetPictureStyleDetail(std::shared_ptr<CCAPIClient> client,
                                                         std::string name) {
    // Two requests for work follow each other here, hence a coroutine. The path is resolved first,
    // and if that throws no DELETE is sent. The client is not moved, because the next statement
    // still uses it.
    const std::string path = co_await ccapiEndpointPath(client, pictureStyleSuffix(name));
    co_return co_await client->sendDecoded<CCAPIPictureStyleDefaults>(CCAPIHTTPMethod::delete_, path);
}

Async<CCAPISettingValue<std::string>> basePictureStyle(std::shared_ptr<CCAPIClient> client,
                                                       std::string name) {
    // Unlike the suffixes given to readEndpoint and put, this one leaves out shooting/settings/:
    // "standard" gives picturestyle/standard/basepicturestyle. The setter below must build the
    // same suffix.
    return shootingSetting(std::move(client), "picturestyle/" + name + "/basepicturestyle");
}

Async<void> setBasePictureStyle(std::shared_ptr<CCAPIClient> client, std::string name, std::string value) {
    return setShootingSetting(std::move(client), "picturestyle/" + name + "/basepicturestyle",
                              std::move(value));
}

Async<CCAPISettingValue<std::string>> soundRecordingItem(std::shared_ptr<CCAPIClient> client,
                                                         std::string first, std::string second) {
    // Two segments address the item, joined in the order given, so "a" and "b" make
    // soundrecording/a/b.
    return shootingSetting(std::move(client), "soundrecording/" + first + "/" + second);
}

Async<void> setSoundRecordingItem(std::shared_ptr<CCAPIClient> client, std::string first, std::string second,
                                  std::string value) {
    return setShootingSetting(std::move(client), "soundrecording/" + first + "/" + second, std::move(value));
}

Async<CCAPISettingValue<std::int64_t>> soundRecordingLevel(std::shared_ptr<CCAPIClient> client,
                                                           std::string item) {
    // Levels are integers, so they take the integer variant for reading and writing alike.
    return shootingSettingInt(std::move(client), "soundrecording/level/" + item);
}

Async<void> setSoundRecordingLevel(std::shared_ptr<CCAPIClient> client, std::string item,
                                   std::int64_t value) {
    return setShootingSettingInt(std::move(client), "soundrecording/level/" + item, value);
}

Async<CCAPIPowerZoomSettingValue> powerZoomSetting(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPIPowerZoomSettingValue>(std::move(client), "shooting/settings/powerzoom");
}

Async<void> setPowerZoomSetting(std::shared_ptr<CCAPIClient> client, std::optional<std::string> speed,
                                std::int64_t level) {
    // An absent speed stays an absent optional in the setting, while an empty string counts as a
    // present one.
    return put(std::move(client), "shooting/settings/powerzoom",
               CCAPIPowerZoomSetting{std::move(speed), level}.encodeJSON());
}

} // namespace korvane
