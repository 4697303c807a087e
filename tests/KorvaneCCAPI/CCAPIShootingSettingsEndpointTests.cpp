#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIShootingSettingsEndpoints.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

using namespace testing_ccapi;

const std::vector<std::string> keySuffixes = {"shooting/settings/exposure",
                                              "shooting/settings/wb",
                                              "shooting/settings/colortemperature",
                                              "shooting/settings/colortemperature2",
                                              "shooting/settings/colortemperature3",
                                              "shooting/settings/colortemperature4",
                                              "shooting/settings/drive",
                                              "shooting/settings/metering",
                                              "shooting/settings/aeb",
                                              "shooting/settings/flash",
                                              "shooting/settings/colorspace",
                                              "shooting/settings/picturestyle",
                                              "shooting/settings/afoperation",
                                              "shooting/settings/afmethod",
                                              "shooting/settings/stillimageaspectratio",
                                              "shooting/settings/shootingmode",
                                              "shooting/settings/shootingmodedial/movie",
                                              "shooting/settings/stillimagequality",
                                              "shooting/settings/movieformat",
                                              "shooting/settings/wbshift",
                                              "shooting/settings/wbbracket",
                                              "shooting/settings/trackingsetting",
                                              "shooting/settings/shuttermode",
                                              "shooting/settings/hdr",
                                              "shooting/settings/moviecropping",
                                              "shooting/settings/moviequality",
                                              "shooting/settings/moviequality/framerate",
                                              "shooting/settings/antiflickershoot",
                                              "shooting/settings/hfantiflickershoot",
                                              "shooting/settings/hfflickertv",
                                              "shooting/settings/focusbracketing",
                                              "shooting/settings/focusbracketing/numberofshots",
                                              "shooting/settings/focusbracketing/focusincrement",
                                              "shooting/settings/focusbracketing/exposuresmoothing",
                                              "shooting/settings/focusbracketing/depthcomposite",
                                              "shooting/settings/focusbracketing/cropdepthcomp",
                                              "shooting/settings/focusbracketing/flashinterval",
                                              "shooting/settings/soundrecording",
                                              "shooting/settings/av",
                                              "shooting/settings/tv",
                                              "shooting/settings/iso"};

// A camera listing the all-settings endpoint under ver100 and ver110 and every key under ver100.
class CCAPIShootingSettingsEndpointTest : public CCAPIEndpointTest {
protected:
    CCAPIShootingSettingsEndpointTest() {
        std::vector<CameraEmulator::Endpoint> endpoints = {{"ver100", "deviceinformation"},
                                                           {"ver100", "shooting/settings"},
                                                           {"ver110", "shooting/settings"},
                                                           {"ver100", "shooting/settings/custom/key"}};
        for (const auto& suffix : keySuffixes) {
            endpoints.push_back({"ver100", suffix, true, false, true, true});
        }
        camera.setEndpoints(endpoints);
    }
};

std::string shown(const CCAPIShootingSettings& s) {
    return (s.av ? s.av->value : "-") + " " + (s.iso ? s.iso->value : "-");
}

const Call allSettings = [](Client c) -> Async<std::string> {
    co_return shown(co_await shootingSettings(c));
};

using Row = SuffixRow;

constexpr std::size_t shootingSettingsOperations = 89;

TEST_F(CCAPIShootingSettingsEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    std::vector<Row> rows = {
        {"shootingSetting",
         [](Client c) -> Async<std::string> { co_return (co_await shootingSetting(c, "custom/key")).value; }, "GET",
         "custom/key", "", R"({"value":"x"})", "x"},
        {"setShootingSetting", [](Client c) { return done(setShootingSetting(c, "custom/key", "y")); }, "PUT",
         "custom/key", R"({"value":"y"})", "{}", "done"},
        {"shootingSettingInt",
         [](Client c) -> Async<std::string> {
             co_return std::to_string((co_await shootingSettingInt(c, "custom/key")).value);
         },
         "GET", "custom/key", "", R"({"value":-3,"ability":[-3,0,3]})", "-3"},
        {"shootingSettingRange",
         [](Client c) -> Async<std::string> {
             co_return std::to_string((co_await shootingSettingRange(c, "custom/key")).value.value_or(0));
         },
         "GET", "custom/key", "", R"({"value":4})", "4"},
        {"setShootingSettingInt", [](Client c) { return done(setShootingSettingInt(c, "custom/key", -7)); }, "PUT",
         "custom/key", R"({"value":-7})", "{}", "done"},
        {"deleteShootingSetting", [](Client c) { return done(deleteShootingSetting(c, "exposure")); }, "DELETE",
         "exposure", "", "{}", "done"},
{"exposure", [](Client c) -> Async<std::string> { co_return (co_await exposure(c)).value; }, "GET", "exposure", "", R"({"value":"exposure-now","ability":["a"]})", "exposure-now"},
{"setExposure", [](Client c) { return done(setExposure(c, "+1_1/3")); }, "PUT", "exposure", R"({"value":"+1_1/3"})", "{}", "done"},
{"wb", [](Client c) -> Async<std::string> { co_return (co_await wb(c)).value; }, "GET", "wb", "", R"({"value":"wb-now","ability":["a"]})", "wb-now"},
{"setWB", [](Client c) { return done(setWB(c, "+1_1/3")); }, "PUT", "wb", R"({"value":"+1_1/3"})", "{}", "done"},
{"colorTemperature", [](Client c) -> Async<std::string> { co_return std::to_string((co_await colorTemperature(c)).value); }, "GET", "colortemperature", "", R"({"value":5200})", "5200"},
{"setColorTemperature", [](Client c) { return done(setColorTemperature(c, 5600)); }, "PUT", "colortemperature", R"({"value":5600})", "{}", "done"},
{"colorTemperature2", [](Client c) -> Async<std::string> { co_return std::to_string((co_await colorTemperature2(c)).value); }, "GET", "colortemperature2", "", R"({"value":5200})", "5200"},
{"setColorTemperature2", [](Client c) { return done(setColorTemperature2(c, 5600)); }, "PUT", "colortemperature2", R"({"value":5600})", "{}", "done"},
{"colorTemperature3", [](Client c) -> Async<std::string> { co_return std::to_string((co_await colorTemperature3(c)).value); }, "GET", "colortemperature3", "", R"({"value":5200})", "5200"},
{"setColorTemperature3", [](Client c) { return done(setColorTemperature3(c, 5600)); }, "PUT", "colortemperature3", R"({"value":5600})", "{}", "done"},
{"colorTemperature4", [](Client c) -> Async<std::string> { co_return std::to_string((co_await colorTemperature4(c)).value); }, "GET", "colortemperature4", "", R"({"value":5200})", "5200"},
{"setColorTemperature4", [](Client c) { return done(setColorTemperature4(c, 5600)); }, "PUT", "colortemperature4", R"({"value":5600})", "{}", "done"},
{"drive", [](Client c) -> Async<std::string> { co_return (co_await drive(c)).value; }, "GET", "drive", "", R"({"value":"drive-now","ability":["a"]})", "drive-now"},
{"setDrive", [](Client c) { return done(setDrive(c, "+1_1/3")); }, "PUT", "drive", R"({"value":"+1_1/3"})", "{}", "done"},
{"metering", [](Client c) -> Async<std::string> { co_return (co_await metering(c)).value; }, "GET", "metering", "", R"({"value":"metering-now","ability":["a"]})", "metering-now"},
{"setMetering", [](Client c) { return done(setMetering(c, "+1_1/3")); }, "PUT", "metering", R"({"value":"+1_1/3"})", "{}", "done"},
{"aeb", [](Client c) -> Async<std::string> { co_return (co_await aeb(c)).value; }, "GET", "aeb", "", R"({"value":"aeb-now","ability":["a"]})", "aeb-now"},
{"setAEB", [](Client c) { return done(setAEB(c, "+1_1/3")); }, "PUT", "aeb", R"({"value":"+1_1/3"})", "{}", "done"},
{"flash", [](Client c) -> Async<std::string> { co_return (co_await flash(c)).value; }, "GET", "flash", "", R"({"value":"flash-now","ability":["a"]})", "flash-now"},
{"setFlash", [](Client c) { return done(setFlash(c, "+1_1/3")); }, "PUT", "flash", R"({"value":"+1_1/3"})", "{}", "done"},
{"colorSpace", [](Client c) -> Async<std::string> { co_return (co_await colorSpace(c)).value; }, "GET", "colorspace", "", R"({"value":"colorspace-now","ability":["a"]})", "colorspace-now"},
{"setColorSpace", [](Client c) { return done(setColorSpace(c, "+1_1/3")); }, "PUT", "colorspace", R"({"value":"+1_1/3"})", "{}", "done"},
{"pictureStyle", [](Client c) -> Async<std::string> { co_return (co_await pictureStyle(c)).value; }, "GET", "picturestyle", "", R"({"value":"picturestyle-now","ability":["a"]})", "picturestyle-now"},
{"setPictureStyle", [](Client c) { return done(setPictureStyle(c, "+1_1/3")); }, "PUT", "picturestyle", R"({"value":"+1_1/3"})", "{}", "done"},
{"afOperation", [](Client c) -> Async<std::string> { co_return (co_await afOperation(c)).value; }, "GET", "afoperation", "", R"({"value":"afoperation-now","ability":["a"]})", "afoperation-now"},
{"setAFOperation", [](Client c) { return done(setAFOperation(c, "+1_1/3")); }, "PUT", "afoperation", R"({"value":"+1_1/3"})", "{}", "done"},
{"afMethod", [](Client c) -> Async<std::string> { co_return (co_await afMethod(c)).value; }, "GET", "afmethod", "", R"({"value":"afmethod-now","ability":["a"]})", "afmethod-now"},
{"setAFMethod", [](Client c) { return done(setAFMethod(c, "+1_1/3")); }, "PUT", "afmethod", R"({"value":"+1_1/3"})", "{}", "done"},
{"stillImageAspectRatio", [](Client c) -> Async<std::string> { co_return (co_await stillImageAspectRatio(c)).value; }, "GET", "stillimageaspectratio", "", R"({"value":"stillimageaspectratio-now","ability":["a"]})", "stillimageaspectratio-now"},
{"setStillImageAspectRatio", [](Client c) { return done(setStillImageAspectRatio(c, "+1_1/3")); }, "PUT", "stillimageaspectratio", R"({"value":"+1_1/3"})", "{}", "done"},
{"shootingMode", [](Client c) -> Async<std::string> { co_return (co_await shootingMode(c)).value; }, "GET", "shootingmode", "", R"({"value":"shootingmode-now","ability":["a"]})", "shootingmode-now"},
{"setShootingMode", [](Client c) { return done(setShootingMode(c, "+1_1/3")); }, "PUT", "shootingmode", R"({"value":"+1_1/3"})", "{}", "done"},
{"shootingModeDialMovie", [](Client c) -> Async<std::string> { co_return (co_await shootingModeDialMovie(c)).value; }, "GET", "shootingmodedial/movie", "", R"({"value":"shootingmodedial/movie-now","ability":["a"]})", "shootingmodedial/movie-now"},
{"setShootingModeDialMovie", [](Client c) { return done(setShootingModeDialMovie(c, "+1_1/3")); }, "PUT", "shootingmodedial/movie", R"({"value":"+1_1/3"})", "{}", "done"},
{"legacyStillImageQuality", [](Client c) -> Async<std::string> { co_return (co_await legacyStillImageQuality(c)).value; }, "GET", "stillimagequality", "", R"({"value":"stillimagequality-now","ability":["a"]})", "stillimagequality-now"},
{"setLegacyStillImageQuality", [](Client c) { return done(setLegacyStillImageQuality(c, "+1_1/3")); }, "PUT", "stillimagequality", R"({"value":"+1_1/3"})", "{}", "done"},
{"movieFormat", [](Client c) -> Async<std::string> { co_return (co_await movieFormat(c)).value; }, "GET", "movieformat", "", R"({"value":"movieformat-now","ability":["a"]})", "movieformat-now"},
{"setMovieFormat", [](Client c) { return done(setMovieFormat(c, "+1_1/3")); }, "PUT", "movieformat", R"({"value":"+1_1/3"})", "{}", "done"},
{"wbShift", [](Client c) -> Async<std::string> { co_return (co_await wbShift(c)).value; }, "GET", "wbshift", "", R"({"value":"wbshift-now","ability":["a"]})", "wbshift-now"},
{"setWBShift", [](Client c) { return done(setWBShift(c, "+1_1/3")); }, "PUT", "wbshift", R"({"value":"+1_1/3"})", "{}", "done"},
{"wbBracket", [](Client c) -> Async<std::string> { co_return (co_await wbBracket(c)).value; }, "GET", "wbbracket", "", R"({"value":"wbbracket-now","ability":["a"]})", "wbbracket-now"},
{"setWBBracket", [](Client c) { return done(setWBBracket(c, "+1_1/3")); }, "PUT", "wbbracket", R"({"value":"+1_1/3"})", "{}", "done"},
{"trackingSetting", [](Client c) -> Async<std::string> { co_return (co_await trackingSetting(c)).value; }, "GET", "trackingsetting", "", R"({"value":"trackingsetting-now","ability":["a"]})", "trackingsetting-now"},
{"setTrackingSetting", [](Client c) { return done(setTrackingSetting(c, "+1_1/3")); }, "PUT", "trackingsetting", R"({"value":"+1_1/3"})", "{}", "done"},
{"shutterMode", [](Client c) -> Async<std::string> { co_return (co_await shutterMode(c)).value; }, "GET", "shuttermode", "", R"({"value":"shuttermode-now","ability":["a"]})", "shuttermode-now"},
{"setShutterMode", [](Client c) { return done(setShutterMode(c, "+1_1/3")); }, "PUT", "shuttermode", R"({"value":"+1_1/3"})", "{}", "done"},
{"hdr", [](Client c) -> Async<std::string> { co_return (co_await hdr(c)).value; }, "GET", "hdr", "", R"({"value":"hdr-now","ability":["a"]})", "hdr-now"},
{"setHDR", [](Client c) { return done(setHDR(c, "+1_1/3")); }, "PUT", "hdr", R"({"value":"+1_1/3"})", "{}", "done"},
{"movieCropping", [](Client c) -> Async<std::string> { co_return (co_await movieCropping(c)).value; }, "GET", "moviecropping", "", R"({"value":"moviecropping-now","ability":["a"]})", "moviecropping-now"},
{"setMovieCropping", [](Client c) { return done(setMovieCropping(c, "+1_1/3")); }, "PUT", "moviecropping", R"({"value":"+1_1/3"})", "{}", "done"},
{"movieQuality", [](Client c) -> Async<std::string> { co_return (co_await movieQuality(c)).value; }, "GET", "moviequality", "", R"({"value":"moviequality-now","ability":["a"]})", "moviequality-now"},
{"setMovieQuality", [](Client c) { return done(setMovieQuality(c, "+1_1/3")); }, "PUT", "moviequality", R"({"value":"+1_1/3"})", "{}", "done"},
{"movieQualityFrameRate", [](Client c) -> Async<std::string> { co_return (co_await movieQualityFrameRate(c)).value; }, "GET", "moviequality/framerate", "", R"({"value":"moviequality/framerate-now","ability":["a"]})", "moviequality/framerate-now"},
{"setMovieQualityFrameRate", [](Client c) { return done(setMovieQualityFrameRate(c, "+1_1/3")); }, "PUT", "moviequality/framerate", R"({"value":"+1_1/3"})", "{}", "done"},
{"antiFlickerShoot", [](Client c) -> Async<std::string> { co_return (co_await antiFlickerShoot(c)).value; }, "GET", "antiflickershoot", "", R"({"value":"antiflickershoot-now","ability":["a"]})", "antiflickershoot-now"},
{"setAntiFlickerShoot", [](Client c) { return done(setAntiFlickerShoot(c, "+1_1/3")); }, "PUT", "antiflickershoot", R"({"value":"+1_1/3"})", "{}", "done"},
{"hfAntiFlickerShoot", [](Client c) -> Async<std::string> { co_return (co_await hfAntiFlickerShoot(c)).value; }, "GET", "hfantiflickershoot", "", R"({"value":"hfantiflickershoot-now","ability":["a"]})", "hfantiflickershoot-now"},
{"setHFAntiFlickerShoot", [](Client c) { return done(setHFAntiFlickerShoot(c, "+1_1/3")); }, "PUT", "hfantiflickershoot", R"({"value":"+1_1/3"})", "{}", "done"},
{"hfFlickerTv", [](Client c) -> Async<std::string> { co_return (co_await hfFlickerTv(c)).value; }, "GET", "hfflickertv", "", R"({"value":"hfflickertv-now","ability":["a"]})", "hfflickertv-now"},
{"setHFFlickerTv", [](Client c) { return done(setHFFlickerTv(c, "+1_1/3")); }, "PUT", "hfflickertv", R"({"value":"+1_1/3"})", "{}", "done"},
{"focusBracketing", [](Client c) -> Async<std::string> { co_return (co_await focusBracketing(c)).value; }, "GET", "focusbracketing", "", R"({"value":"focusbracketing-now","ability":["a"]})", "focusbracketing-now"},
{"setFocusBracketing", [](Client c) { return done(setFocusBracketing(c, "+1_1/3")); }, "PUT", "focusbracketing", R"({"value":"+1_1/3"})", "{}", "done"},
{"focusBracketingNumberOfShots", [](Client c) -> Async<std::string> { co_return std::to_string((co_await focusBracketingNumberOfShots(c)).value); }, "GET", "focusbracketing/numberofshots", "", R"({"value":5200})", "5200"},
{"setFocusBracketingNumberOfShots", [](Client c) { return done(setFocusBracketingNumberOfShots(c, 5600)); }, "PUT", "focusbracketing/numberofshots", R"({"value":5600})", "{}", "done"},
{"focusBracketingFocusIncrement", [](Client c) -> Async<std::string> { co_return std::to_string((co_await focusBracketingFocusIncrement(c)).value); }, "GET", "focusbracketing/focusincrement", "", R"({"value":5200})", "5200"},
{"setFocusBracketingFocusIncrement", [](Client c) { return done(setFocusBracketingFocusIncrement(c, 5600)); }, "PUT", "focusbracketing/focusincrement", R"({"value":5600})", "{}", "done"},
{"focusBracketingExposureSmoothing", [](Client c) -> Async<std::string> { co_return (co_await focusBracketingExposureSmoothing(c)).value; }, "GET", "focusbracketing/exposuresmoothing", "", R"({"value":"focusbracketing/exposuresmoothing-now","ability":["a"]})", "focusbracketing/exposuresmoothing-now"},
{"setFocusBracketingExposureSmoothing", [](Client c) { return done(setFocusBracketingExposureSmoothing(c, "+1_1/3")); }, "PUT", "focusbracketing/exposuresmoothing", R"({"value":"+1_1/3"})", "{}", "done"},
{"focusBracketingDepthComposite", [](Client c) -> Async<std::string> { co_return (co_await focusBracketingDepthComposite(c)).value; }, "GET", "focusbracketing/depthcomposite", "", R"({"value":"focusbracketing/depthcomposite-now","ability":["a"]})", "focusbracketing/depthcomposite-now"},
{"setFocusBracketingDepthComposite", [](Client c) { return done(setFocusBracketingDepthComposite(c, "+1_1/3")); }, "PUT", "focusbracketing/depthcomposite", R"({"value":"+1_1/3"})", "{}", "done"},
{"focusBracketingCropDepthComp", [](Client c) -> Async<std::string> { co_return (co_await focusBracketingCropDepthComp(c)).value; }, "GET", "focusbracketing/cropdepthcomp", "", R"({"value":"focusbracketing/cropdepthcomp-now","ability":["a"]})", "focusbracketing/cropdepthcomp-now"},
{"setFocusBracketingCropDepthComp", [](Client c) { return done(setFocusBracketingCropDepthComp(c, "+1_1/3")); }, "PUT", "focusbracketing/cropdepthcomp", R"({"value":"+1_1/3"})", "{}", "done"},
{"focusBracketingFlashInterval", [](Client c) -> Async<std::string> { auto r = co_await focusBracketingFlashInterval(c); co_return std::to_string(r.value.value_or(-1)) + "/" + std::to_string(r.ability && r.ability->max ? *r.ability->max : -1); }, "GET", "focusbracketing/flashinterval", "", R"({"value":2,"ability":{"min":0,"max":9,"step":1}})", "2/9"},
{"setFocusBracketingFlashInterval", [](Client c) { return done(setFocusBracketingFlashInterval(c, 5600)); }, "PUT", "focusbracketing/flashinterval", R"({"value":5600})", "{}", "done"},
{"soundRecording", [](Client c) -> Async<std::string> { co_return (co_await soundRecording(c)).value; }, "GET", "soundrecording", "", R"({"value":"soundrecording-now","ability":["a"]})", "soundrecording-now"},
{"setSoundRecording", [](Client c) { return done(setSoundRecording(c, "+1_1/3")); }, "PUT", "soundrecording", R"({"value":"+1_1/3"})", "{}", "done"},
{"av", [](Client c) -> Async<std::string> { co_return (co_await av(c)).value; }, "GET", "av", "", R"({"value":"av-now","ability":["a"]})", "av-now"},
{"setAv", [](Client c) { return done(setAv(c, "+1_1/3")); }, "PUT", "av", R"({"value":"+1_1/3"})", "{}", "done"},
{"tv", [](Client c) -> Async<std::string> { co_return (co_await tv(c)).value; }, "GET", "tv", "", R"({"value":"tv-now","ability":["a"]})", "tv-now"},
{"setTv", [](Client c) { return done(setTv(c, "+1_1/3")); }, "PUT", "tv", R"({"value":"+1_1/3"})", "{}", "done"},
{"iso", [](Client c) -> Async<std::string> { co_return (co_await iso(c)).value; }, "GET", "iso", "", R"({"value":"iso-now","ability":["a"]})", "iso-now"},
{"setISO", [](Client c) { return done(setISO(c, "+1_1/3")); }, "PUT", "iso", R"({"value":"+1_1/3"})", "{}", "done"},
    };
    ASSERT_EQ(rows.size() + 1, shootingSettingsOperations); // and the all-settings read, below

    auto cam = listed();
    runTable(cam, "/ccapi/ver100/shooting/settings/", rows);
}

TEST_F(CCAPIShootingSettingsEndpointTest, AllSettingsJoinEveryListedVersionTheLaterWinning) {
    auto cam = listed();
    camera.override("/ccapi/ver100/shooting/settings",
                    {.status = 200, .body = R"({"av":{"value":"f/4"},"iso":{"value":"100"}})"});
    camera.override("/ccapi/ver110/shooting/settings",
                    {.status = 200, .body = R"({"av":{"value":"f/5.6"}})"});
    EXPECT_EQ(std::get<std::string>(outcome(cam, allSettings)), "f/5.6 100");
    std::vector<std::string> asked;
    for (const auto& request : camera.requests()) {
        // A Digest retry repeats the same request.
        if (request.method == "GET" && request.path().ends_with("/shooting/settings") &&
            (asked.empty() || asked.back() != request.target)) {
            asked.push_back(request.target);
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"/ccapi/ver100/shooting/settings",
                                               "/ccapi/ver110/shooting/settings"}));
}

TEST_F(CCAPIShootingSettingsEndpointTest, AnyFailingAnswerFailsTheWholeRead) {
    auto cam = listed();
    const auto notObject = CCAPIError::decoding("shooting/settings: response is not a JSON object");
    camera.override("/ccapi/ver100/shooting/settings", {.status = 200, .body = R"({"av":{"value":"f/4"}})"});
    for (const std::string body : {"[1,2]", "not json at all", "\"text\""}) {
        SCOPED_TRACE(body);
        camera.override("/ccapi/ver110/shooting/settings", {.status = 200, .body = body});
        EXPECT_EQ(std::get<CCAPIError>(outcome(cam, allSettings)), notObject);
    }
    // A failing second request drops the first answer.
    camera.override("/ccapi/ver110/shooting/settings", {.status = 503, .body = R"({"message":"Busy"})"});
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, allSettings)), CCAPIError::pairingRequired("Busy"));
}

} // namespace
} // namespace korvane
