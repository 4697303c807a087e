#include "KorvaneCCAPI/endpoints/CCAPIShootingSettingsEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <utility>

namespace korvane {
namespace {

constexpr const char* settingsSuffix = "shooting/settings";

std::string keySuffix(const std::string& key) {
    return std::string(settingsSuffix) + "/" + key;
}

// One answer of the all-settings read as a JSON object; a body that is no JSON at all fails the
// same way as one that is no object, so that the camera's failure stays a camera error.
OrderedJSON::Object settingsObject(const std::string& body) {
    std::optional<OrderedJSON> parsed;
    try {
        parsed = OrderedJSON::parse(body);
    } catch (const OrderedJSON::ParseError&) {
    }
    const OrderedJSON::Object* object = parsed ? parsed->objectValue() : nullptr;
    if (!object) {
        throw CCAPIError::decoding("shooting/settings: response is not a JSON object");
    }
    return *object;
}

} // namespace

Async<CCAPIShootingSettings> shootingSettings(std::shared_ptr<CCAPIClient> client) {
    const std::vector<std::string> paths = co_await client->paths(settingsSuffix);
    OrderedJSON::Object joined;
    for (const auto& path : paths) {
        const std::string body = co_await client->getData(path);
        for (auto& entry : settingsObject(body).entries) {
            joined.setValue(entry.key, std::move(entry.value));
        }
    }
    co_return decodeCCAPIAnswer<CCAPIShootingSettings>(OrderedJSON::text(OrderedJSON(std::move(joined)), 0));
}

Async<CCAPISettingValue<std::string>> shootingSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), keySuffix(key));
}

Async<void> setShootingSetting(std::shared_ptr<CCAPIClient> client, std::string key, std::string value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, keySuffix(key),
                           CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<CCAPISettingValue<std::int64_t>> shootingSettingInt(std::shared_ptr<CCAPIClient> client,
                                                          std::string key) {
    return readEndpoint<CCAPISettingValue<std::int64_t>>(std::move(client), keySuffix(key));
}

Async<CCAPIRangeSetting> shootingSettingRange(std::shared_ptr<CCAPIClient> client, std::string key) {
    return readEndpoint<CCAPIRangeSetting>(std::move(client), keySuffix(key));
}

Async<void> setShootingSettingInt(std::shared_ptr<CCAPIClient> client, std::string key, std::int64_t value) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::put, keySuffix(key),
                           CCAPISettingPut<std::int64_t>{value}.encodeJSON());
}

Async<void> deleteShootingSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return commandEndpoint(std::move(client), CCAPIHTTPMethod::delete_, keySuffix(key));
}

Async<CCAPISettingValue<std::string>> exposure(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "exposure");
}

Async<void> setExposure(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "exposure", std::move(value));
}

Async<CCAPISettingValue<std::string>> wb(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "wb");
}

Async<void> setWB(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "wb", std::move(value));
}

Async<CCAPISettingValue<std::int64_t>> colorTemperature(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingInt(std::move(client), "colortemperature");
}

Async<void> setColorTemperature(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "colortemperature", value);
}

Async<CCAPISettingValue<std::int64_t>> colorTemperature2(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingInt(std::move(client), "colortemperature2");
}

Async<void> setColorTemperature2(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "colortemperature2", value);
}

Async<CCAPISettingValue<std::int64_t>> colorTemperature3(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingInt(std::move(client), "colortemperature3");
}

Async<void> setColorTemperature3(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "colortemperature3", value);
}

Async<CCAPISettingValue<std::int64_t>> colorTemperature4(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingInt(std::move(client), "colortemperature4");
}

Async<void> setColorTemperature4(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "colortemperature4", value);
}

Async<CCAPISettingValue<std::string>> drive(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "drive");
}

Async<void> setDrive(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "drive", std::move(value));
}

Async<CCAPISettingValue<std::string>> metering(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "metering");
}

Async<void> setMetering(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "metering", std::move(value));
}

Async<CCAPISettingValue<std::string>> aeb(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "aeb");
}

Async<void> setAEB(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "aeb", std::move(value));
}

Async<CCAPISettingValue<std::string>> flash(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "flash");
}

Async<void> setFlash(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "flash", std::move(value));
}

Async<CCAPISettingValue<std::string>> colorSpace(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "colorspace");
}

Async<void> setColorSpace(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "colorspace", std::move(value));
}

Async<CCAPISettingValue<std::string>> pictureStyle(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "picturestyle");
}

Async<void> setPictureStyle(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "picturestyle", std::move(value));
}

Async<CCAPISettingValue<std::string>> afOperation(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "afoperation");
}

Async<void> setAFOperation(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "afoperation", std::move(value));
}

Async<CCAPISettingValue<std::string>> afMethod(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "afmethod");
}

Async<void> setAFMethod(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "afmethod", std::move(value));
}

Async<CCAPISettingValue<std::string>> stillImageAspectRatio(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "stillimageaspectratio");
}

Async<void> setStillImageAspectRatio(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "stillimageaspectratio", std::move(value));
}

Async<CCAPISettingValue<std::string>> shootingMode(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "shootingmode");
}

Async<void> setShootingMode(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "shootingmode", std::move(value));
}

Async<CCAPISettingValue<std::string>> shootingModeDialMovie(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "shootingmodedial/movie");
}

Async<void> setShootingModeDialMovie(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "shootingmodedial/movie", std::move(value));
}

Async<CCAPISettingValue<std::string>> legacyStillImageQuality(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "stillimagequality");
}

Async<void> setLegacyStillImageQuality(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "stillimagequality", std::move(value));
}

Async<CCAPISettingValue<std::string>> movieFormat(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "movieformat");
}

Async<void> setMovieFormat(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "movieformat", std::move(value));
}

Async<CCAPISettingValue<std::string>> wbShift(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "wbshift");
}

Async<void> setWBShift(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "wbshift", std::move(value));
}

Async<CCAPISettingValue<std::string>> wbBracket(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "wbbracket");
}

Async<void> setWBBracket(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "wbbracket", std::move(value));
}

Async<CCAPISettingValue<std::string>> trackingSetting(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "trackingsetting");
}

Async<void> setTrackingSetting(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "trackingsetting", std::move(value));
}

Async<CCAPISettingValue<std::string>> shutterMode(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "shuttermode");
}

Async<void> setShutterMode(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "shuttermode", std::move(value));
}

Async<CCAPISettingValue<std::string>> hdr(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "hdr");
}

Async<void> setHDR(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "hdr", std::move(value));
}

Async<CCAPISettingValue<std::string>> movieCropping(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "moviecropping");
}

Async<void> setMovieCropping(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "moviecropping", std::move(value));
}

Async<CCAPISettingValue<std::string>> movieQuality(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "moviequality");
}

Async<void> setMovieQuality(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "moviequality", std::move(value));
}

Async<CCAPISettingValue<std::string>> movieQualityFrameRate(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "moviequality/framerate");
}

Async<void> setMovieQualityFrameRate(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "moviequality/framerate", std::move(value));
}

Async<CCAPISettingValue<std::string>> antiFlickerShoot(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "antiflickershoot");
}

Async<void> setAntiFlickerShoot(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "antiflickershoot", std::move(value));
}

Async<CCAPISettingValue<std::string>> hfAntiFlickerShoot(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "hfantiflickershoot");
}

Async<void> setHFAntiFlickerShoot(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "hfantiflickershoot", std::move(value));
}

Async<CCAPISettingValue<std::string>> hfFlickerTv(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "hfflickertv");
}

Async<void> setHFFlickerTv(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "hfflickertv", std::move(value));
}

Async<CCAPISettingValue<std::string>> focusBracketing(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "focusbracketing");
}

Async<void> setFocusBracketing(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "focusbracketing", std::move(value));
}

Async<CCAPISettingValue<std::int64_t>> focusBracketingNumberOfShots(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingInt(std::move(client), "focusbracketing/numberofshots");
}

Async<void> setFocusBracketingNumberOfShots(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "focusbracketing/numberofshots", value);
}

Async<CCAPISettingValue<std::int64_t>> focusBracketingFocusIncrement(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingInt(std::move(client), "focusbracketing/focusincrement");
}

Async<void> setFocusBracketingFocusIncrement(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "focusbracketing/focusincrement", value);
}

Async<CCAPISettingValue<std::string>> focusBracketingExposureSmoothing(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "focusbracketing/exposuresmoothing");
}

Async<void> setFocusBracketingExposureSmoothing(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "focusbracketing/exposuresmoothing", std::move(value));
}

Async<CCAPISettingValue<std::string>> focusBracketingDepthComposite(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "focusbracketing/depthcomposite");
}

Async<void> setFocusBracketingDepthComposite(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "focusbracketing/depthcomposite", std::move(value));
}

Async<CCAPISettingValue<std::string>> focusBracketingCropDepthComp(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "focusbracketing/cropdepthcomp");
}

Async<void> setFocusBracketingCropDepthComp(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "focusbracketing/cropdepthcomp", std::move(value));
}

Async<CCAPIRangeSetting> focusBracketingFlashInterval(std::shared_ptr<CCAPIClient> client) {
    return shootingSettingRange(std::move(client), "focusbracketing/flashinterval");
}

Async<void> setFocusBracketingFlashInterval(std::shared_ptr<CCAPIClient> client, std::int64_t value) {
    return setShootingSettingInt(std::move(client), "focusbracketing/flashinterval", value);
}

Async<CCAPISettingValue<std::string>> soundRecording(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "soundrecording");
}

Async<void> setSoundRecording(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "soundrecording", std::move(value));
}

Async<CCAPISettingValue<std::string>> av(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "av");
}

Async<void> setAv(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "av", std::move(value));
}

Async<CCAPISettingValue<std::string>> tv(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "tv");
}

Async<void> setTv(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "tv", std::move(value));
}

Async<CCAPISettingValue<std::string>> iso(std::shared_ptr<CCAPIClient> client) {
    return shootingSetting(std::move(client), "iso");
}

Async<void> setISO(std::shared_ptr<CCAPIClient> client, std::string value) {
    return setShootingSetting(std::move(client), "iso", std::move(value));
}

} // namespace korvane
