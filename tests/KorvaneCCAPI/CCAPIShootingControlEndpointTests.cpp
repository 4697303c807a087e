/*
 * Runs the shooting control operations against an emulated camera and checks both the request that
 * goes out and the value that comes back. The fixture first tells the emulator which endpoints it
 * lists, then each test obtains a client from listed(). The first test passes a table of
 * operations to runTable, together with the version prefix their paths share. The second calls
 * outcome() itself, because it sends one operation several times with different arguments and
 * inspects the recorded request after each call.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIShootingControlEndpoints.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

using namespace testing_ccapi;

// A camera listing every control under ver100.
class CCAPIShootingControlEndpointTest : public CCAPIEndpointTest {
protected:
    // GoogleTest builds a new fixture for each test, so this list is in place before a test body
    // calls listed().
    CCAPIShootingControlEndpointTest() {
        // The recordable endpoint sits under shooting/information, so it is written out here and
        // not built by the loop, which puts shooting/control/ before each name.
        std::vector<CameraEmulator::Endpoint> endpoints = {{"ver100", "deviceinformation"},
                                                           {"ver100", "shooting/information/recordable"}};
        for (const char* control : {"shutterbutton", "shutterbutton/manual", "recbutton", "af", "drivefocus",
                                    "moviemode", "ignoreshootingmodedialmode", "powerzoom", "zoom",
                                    "flickerdetection", "hfflickerdetection", "hfflickertv"}) {
            endpoints.push_back(
                {"ver100", std::string("shooting/control/") + control, true, true, false, false});
        }
        camera.setEndpoints(endpoints);
    }
};

using Row = SuffixRow;

// Twelve controls, four of which (moviemode, ignoreshootingmodedialmode, powerzoom, zoom) are both
// read and set, make 16 operations; recordable is the 17th. A new operation needs a new row and a
// higher number here.
constexpr std::size_t shootingControlOperations = 17;

TEST_F(CCAPIShootingControlEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    // Each row holds a name, the call, the HTTP method, the path suffix, the expected request
    // body, the camera's reply and the expected result as text. Calls with no value to check end
    // in "done", and a value absent from the reply reads "none".
    const std::vector<Row> rows = {
        {"shutterButton", [](Client c) { return done(shutterButton(c, false)); }, "POST",
         "shooting/control/shutterbutton", R"({"af":false})", "{}", "done"},
        {"shutterButtonManual", [](Client c) { return done(shutterButtonManual(c, "full_press", true)); },
         "POST", "shooting/control/shutterbutton/manual", R"({"action":"full_press","af":true})", "{}",
         "done"},
        {"recButton", [](Client c) { return done(recButton(c, "start")); }, "POST",
         "shooting/control/recbutton", R"({"action":"start"})", "{}", "done"},
        {"autoFocus", [](Client c) { return done(autoFocus(c, "stop")); }, "POST", "shooting/control/af",
         R"({"action":"stop"})", "{}", "done"},
        {"driveFocus", [](Client c) { return done(driveFocus(c, "near1")); }, "POST",
         "shooting/control/drivefocus", R"({"value":"near1"})", "{}", "done"},
        {"movieModeStatus",
         [](Client c) -> Async<std::string> { co_return orNone((co_await movieModeStatus(c)).status); },
         "GET", "shooting/control/moviemode", "", R"({"status":"on"})", "on"},
        {"setMovieMode", [](Client c) { return done(setMovieMode(c, "off")); }, "POST",
         "shooting/control/moviemode", R"({"action":"off"})", "{}", "done"},
        {"ignoreShootingModeDialModeStatus",
         [](Client c) -> Async<std::string> {
             // The reply is an empty object, so this row shows that a missing status is an absent
             // value and not an error.
             co_return orNone((co_await ignoreShootingModeDialModeStatus(c)).status);
         },
         "GET", "shooting/control/ignoreshootingmodedialmode", "", "{}", "none"},
        {"setIgnoreShootingModeDialMode",
         [](Client c) { return done(setIgnoreShootingModeDialMode(c, "on")); }, "POST",
         "shooting/control/ignoreshootingmodedialmode", R"({"action":"on"})", "{}", "done"},
        {"powerZoomControl",
         [](Client c) -> Async<std::string> { co_return orNone((co_await powerZoomControl(c)).value); },
         "GET", "shooting/control/powerzoom", "", R"({"value":"stop","ability":["stop","tele1"]})", "stop"},
        {"powerZoom",
         [](Client c) -> Async<std::string> { co_return orNone(co_await powerZoom(c, "tele1")); }, "POST",
         "shooting/control/powerzoom", R"({"value":"tele1"})", R"({"value":"tele1"})", "tele1"},
        {"zoomControl",
         [](Client c) -> Async<std::string> { co_return orNone((co_await zoomControl(c)).value); }, "GET",
         "shooting/control/zoom", "", R"({"value":3,"ability":{"min":0,"max":9,"step":1}})", "3"},
        {"zoom", [](Client c) -> Async<std::string> { co_return orNone(co_await zoom(c, 5)); }, "POST",
         "shooting/control/zoom", R"({"value":5})", "{}", "none"},
        {"flickerDetection",
         [](Client c) -> Async<std::string> {
             co_return orNone((co_await flickerDetection(c, "start")).result);
         },
         "POST", "shooting/control/flickerdetection", R"({"action":"start"})", R"({"result":"50hz"})",
         "50hz"},
        {"hfFlickerDetection",
         [](Client c) -> Async<std::string> {
             // The apply result is left out of the call, yet the expected body holds
             // "apply_result":false, which is filled in for "start".
             auto r = co_await hfFlickerDetection(c, "start");
             co_return orNone(r.frequency) + " " + orNone(r.tv);
         },
         "POST", "shooting/control/hfflickerdetection", R"({"action":"start","apply_result":false})",
         R"({"result":"detected","frequency":"1000.0","tv":"1/1000"})", "1000.0 1/1000"},
        {"controlHFFlickerTv", [](Client c) { return done(controlHFFlickerTv(c, "1/1000")); }, "POST",
         "shooting/control/hfflickertv", R"({"value":"1/1000"})", "{}", "done"},
        {"recordable",
         [](Client c) -> Async<std::string> {
             // The reply has only recordableshots, so the still count reads 999 and the movie
             // duration "none".
             auto r = co_await recordable(c);
             co_return orNone(r.stillImage) + " " + orNone(r.movieDuration);
         },
         "GET", "shooting/information/recordable", "", R"({"recordableshots":999})", "999 none"},
    };
    // An assert and not an expect, so a forgotten row stops the test before any request is sent.
    ASSERT_EQ(rows.size(), shootingControlOperations);

    auto cam = listed();
    runTable(cam, "/ccapi/ver100/", rows);
}

TEST_F(CCAPIShootingControlEndpointTest, TheApplyResultIsFilledOnlyForStart) {
    struct Case {
        std::string action;
        // Empty means the caller gave no choice, which differs from an explicit false.
        std::optional<bool> applyResult;
        std::string body;
    };
    // The default is added only for the exact word "start": "Start" with a capital gets none. An
    // explicit value is sent with any of these actions, as the last case shows with "cancel" and
    // false.
    const std::vector<Case> cases = {
        {"start", std::nullopt, R"({"action":"start","apply_result":false})"},
        {"start", true, R"({"action":"start","apply_result":true})"},
        {"cancel", std::nullopt, R"({"action":"cancel"})"},
        {"Start", std::nullopt, R"({"action":"Start"})"},
        {"cancel", false, R"({"action":"cancel","apply_result":false})"},
    };
    auto cam = listed();
    // One canned reply serves all five cases; as an empty object it decodes to no result, hence
    // the "none" expected below.
    camera.override("/ccapi/ver100/shooting/control/hfflickerdetection", {.status = 200, .body = "{}"});
    for (const auto& one : cases) {
        SCOPED_TRACE(one.body);
        // The lambda is a coroutine whose captures live in the lambda object, so that object must
        // outlast the run; as a temporary it lasts until outcome() has returned the finished
        // result.
        const auto result = outcome(cam, [&](Client c) -> Async<std::string> {
            co_return orNone((co_await hfFlickerDetection(c, one.action, one.applyResult)).result);
        });
        // If the call failed, the variant holds a CCAPIError and std::get throws, which fails the
        // test.
        EXPECT_EQ(std::get<std::string>(result), "none");
        // The last recorded request belongs to this case only because it is read before the next
        // call.
        EXPECT_EQ(camera.requests().back().body, one.body);
    }
    // The camera acted, but an answer that does not decode still fails.
    camera.override("/ccapi/ver100/shooting/control/zoom", {.status = 200, .body = R"({"value":"3"})"});
    // The status is 200, but the value is the string "3" where a number is expected, so the error
    // kind is decoding. A missing value, as in the zoom row of the table, is accepted.
    EXPECT_EQ(std::get<CCAPIError>(
                  outcome(cam, [](Client c) -> Async<std::string> { co_return orNone(co_await zoom(c, 3)); }))
                  .kind(),
              CCAPIError::Kind::decoding);
}

} // namespace
} // namespace korvane
