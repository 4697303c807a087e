/*
 * Checks each structured settings operation against an emulated camera: the method, path and body
 * it sends, and what it makes of the answer. A table of rows, run by the shared endpoint fixture,
 * covers the successful calls. A second test covers a path the camera does not list and answers
 * that lack their value. The constructor decides which endpoints are listed, and both tests depend
 * on that list.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIStructuredSettingsEndpoints.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

using namespace testing_ccapi;

// A camera listing the structured settings under ver100 and the still image quality under ver110.
class CCAPIStructuredSettingsEndpointTest : public CCAPIEndpointTest {
protected:
    // stillimagequality ends up listed twice, under ver110 here and under ver100 from the loop, so
    // the table can show that the ver110 entry is the one used.
    CCAPIStructuredSettingsEndpointTest() {
        std::vector<CameraEmulator::Endpoint> endpoints = {
            {"ver100", "deviceinformation"},
            {"ver110", "shooting/settings/stillimagequality", true, false, true, false}};
        // Paths with several parts are listed in full, one by one. picturestyle/userdef2 is left
        // out, and the refusal test below relies on that.
        for (const char* key : {"stillimagequality", "wbshift", "picturestyle/userdef1",
                                "picturestyle/userdef1/basepicturestyle", "soundrecording/input/attenuator",
                                "soundrecording/level/manual", "powerzoom"}) {
            endpoints.push_back({"ver100", std::string("shooting/settings/") + key, true, false, true, true});
        }
        camera.setEndpoints(endpoints);
    }
};

using Row = EndpointRow;

// The number of rows the table must have; adding an operation means raising it together with the
// table.
constexpr std::size_t structuredSettingsOperations = 15;

TEST_F(CCAPIStructuredSettingsEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    // The prefix for all rows except the two for still image quality, which spell out their ver110
    // path.
    const std::string v = "/ccapi/ver100/shooting/settings/";
    // Answer for the picture style row; its "filtereffect" is read back through the field named
    // `filter`.
    const std::string style = R"({"value":{"contrast":2,"filtereffect":"yellow"},"ability":{}})";
    // Each row holds a name, the call, the expected method, path and request body, then the
    // camera's answer and the text the call must produce from it.
    const std::vector<Row> rows = {
        {"stillImageQuality",
         [](Client c) -> Async<std::string> {
             auto q = co_await stillImageQuality(c);
             // Joins the two fields so that one string checks both. The row after this one sets
             // only raw, and its body must leave jpeg out rather than send it empty.
             co_return q.value ? orNone(q.value->raw) + " " + orNone(q.value->jpeg) : "none";
         },
         "GET", "/ccapi/ver110/shooting/settings/stillimagequality", "",
         R"({"value":{"raw":"raw","jpeg":"large_fine"}})", "raw large_fine"},
        {"setStillImageQuality", [](Client c) { return done(setStillImageQuality(c, {.raw = "craw"})); },
         "PUT", "/ccapi/ver110/shooting/settings/stillimagequality", R"({"value":{"raw":"craw"}})", "{}",
         "done"},
        {"whiteBalanceShift",
         [](Client c) -> Async<std::string> {
             // Negative shifts must survive decoding, as -2 does here. The setter row that follows
             // sends 0 and 0, and both zeros must appear in the body instead of counting as unset.
             auto w = co_await whiteBalanceShift(c);
             co_return w.value ? orNone(w.value->ba) + "," + orNone(w.value->mg) : "none";
         },
         "GET", v + "wbshift", "", R"({"value":{"ba":-2,"mg":3}})", "-2,3"},
        {"setWhiteBalanceShift", [](Client c) { return done(setWhiteBalanceShift(c, 0, 0)); }, "PUT",
         v + "wbshift", R"({"value":{"ba":0,"mg":0}})", "{}", "done"},
        {"pictureStyleDetail",
         [](Client c) -> Async<std::string> {
             auto d = co_await pictureStyleDetail(c, "userdef1");
             // `value` is read directly here because a detail without one does not decode; the
             // reset below has an optional value instead.
             co_return orNone(d.value.contrast) + " " + orNone(d.value.filter);
         },
         "GET", v + "picturestyle/userdef1", "", style, "2 yellow"},
        {"setPictureStyleDetail",
         [](Client c) {
             // A contrast of 0 is sent like any other number. With both a filter and a legacy
             // effect given, only the filter goes into the body, as "red"; the 2 does not appear.
             return done(setPictureStyleDetail(c, "userdef1",
                                               {.contrast = 0, .filter = "red", .legacyFilterEffect = 2}));
         },
         "PUT", v + "picturestyle/userdef1", R"({"value":{"contrast":0,"filtereffect":"red"}})", "{}",
         "done"},
        {"resetPictureStyleDetail",
         [](Client c) -> Async<std::string> {
             // The DELETE answer carries the values now in force, so the result is read from the
             // reset itself, with no second request.
             auto d = co_await resetPictureStyleDetail(c, "userdef1");
             co_return d.value ? orNone(d.value->saturation) : "none";
         },
         "DELETE", v + "picturestyle/userdef1", "", R"({"value":{"saturation":0}})", "0"},
        {"basePictureStyle",
         [](Client c) -> Async<std::string> { co_return (co_await basePictureStyle(c, "userdef1")).value; },
         "GET", v + "picturestyle/userdef1/basepicturestyle", "", R"({"value":"standard"})", "standard"},
        {"setBasePictureStyle", [](Client c) { return done(setBasePictureStyle(c, "userdef1", "portrait")); },
         "PUT", v + "picturestyle/userdef1/basepicturestyle", R"({"value":"portrait"})", "{}", "done"},
        {"soundRecordingItem",
         [](Client c) -> Async<std::string> {
             // The two names become two path parts: "input" and "attenuator" give
             // soundrecording/input/attenuator.
             co_return (co_await soundRecordingItem(c, "input", "attenuator")).value;
         },
         "GET", v + "soundrecording/input/attenuator", "", R"({"value":"off"})", "off"},
        {"setSoundRecordingItem",
         [](Client c) { return done(setSoundRecordingItem(c, "input", "attenuator", "on")); }, "PUT",
         v + "soundrecording/input/attenuator", R"({"value":"on"})", "{}", "done"},
        {"soundRecordingLevel",
         [](Client c) -> Async<std::string> {
             // The level is a number, not a string, in the answer and also in the body of the
             // setter below, which sends 40 without quotes.
             co_return std::to_string((co_await soundRecordingLevel(c, "manual")).value);
         },
         "GET", v + "soundrecording/level/manual", "", R"({"value":32})", "32"},
        {"setSoundRecordingLevel", [](Client c) { return done(setSoundRecordingLevel(c, "manual", 40)); },
         "PUT", v + "soundrecording/level/manual", R"({"value":40})", "{}", "done"},
        {"powerZoomSetting",
         [](Client c) -> Async<std::string> {
             // Speed is text and level a number. The setter row that follows passes no speed, and
             // its body must hold the level alone, without a null for speed.
             auto z = co_await powerZoomSetting(c);
             co_return z.value ? orNone(z.value->speed) + " " + orNone(z.value->level) : "none";
         },
         "GET", v + "powerzoom", "", R"({"value":{"speed":"high","level":4}})", "high 4"},
        {"setPowerZoomSetting", [](Client c) { return done(setPowerZoomSetting(c, std::nullopt, 5)); }, "PUT",
         v + "powerzoom", R"({"value":{"level":5}})", "{}", "done"},
    };
    // Stops before any request if a row was added or dropped without changing the count.
    ASSERT_EQ(rows.size(), structuredSettingsOperations);

    auto cam = listed();
    runTable(cam, rows);
}

TEST_F(CCAPIStructuredSettingsEndpointTest, ComposedPathsMustBeListedAndDetailsNeedTheirValue) {
    auto cam = listed();
    // Counted after listed(), so requests made while reading the camera's list do not blur the
    // comparison below.
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(
        std::get<CCAPIError>(outcome(cam,
                                     [](Client c) -> Async<std::string> {
                                         co_return (co_await basePictureStyle(c, "userdef2")).value;
                                     })),
        CCAPIError::notActivated("This camera does not advertise the "
                                 "\"shooting/settings/picturestyle/userdef2/basepicturestyle\" endpoint."));
    // The refusal comes from the client's own knowledge of the list: no request reached the
    // camera.
    EXPECT_EQ(camera.requests().size(), before);
    // A successful answer with "ability" but no "value": status 200 is not enough, and the call
    // has to fail as a decoding error.
    camera.override("/ccapi/ver100/shooting/settings/picturestyle/userdef1",
                    {.status = 200, .body = R"({"ability":{}})"});
    EXPECT_EQ(std::get<CCAPIError>(
                  outcome(cam,
                          [](Client c) -> Async<std::string> {
                              co_return orNone((co_await pictureStyleDetail(c, "userdef1")).value.contrast);
                          }))
                  .kind(),
              CCAPIError::Kind::decoding);
    // A reset answered without defaults is no failure.
    camera.override("/ccapi/ver100/shooting/settings/picturestyle/userdef1", {.status = 200, .body = "{}"});
    EXPECT_EQ(std::get<std::string>(outcome(
                  cam,
                  [](Client c) -> Async<std::string> {
                      co_return (co_await resetPictureStyleDetail(c, "userdef1")).value ? "some" : "none";
                  })),
              "none");
}

} // namespace
} // namespace korvane
