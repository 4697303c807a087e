/*
 * Runs the live view operations as coroutines against an emulated camera and checks both the
 * request that arrives there and the value that comes back. The fixture fills the emulator's
 * endpoint list and its one picture; a test then takes a camera from listed() and hands coroutines
 * to runTable or outcome. Small helpers flatten frames and units into strings, so that results of
 * different types fit one string column. Overrides and new endpoint lists act on the fixture's
 * shared emulator, so their order against listed() and the calls matters.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPILiveViewEndpoints.h"
#include "ParserFeeds.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::bytes;
using testing::CameraEmulator;
using testing::framedUnit;

using namespace testing_ccapi;

// Scroll frames arrive as byte vectors while the picture is a string; copying the bytes one to one
// lets the two be compared exactly.
std::string text(const std::vector<std::uint8_t>& data) {
    return {data.begin(), data.end()};
}

// An absent frame list and an empty one both give "", so this suits rows that expect frames: one
// frame at 1 and 2 gives "1,2;".
std::string framesOf(const CCAPILiveViewInfo& info) {
    std::string out;
    for (const auto& frame : info.afframe.value_or(std::vector<CCAPIAFFrame>{})) {
        out += std::to_string(frame.positionx) + "," + std::to_string(frame.positiony) + ";";
    }
    return out;
}

// Puts the numeric type before the payload, so a unit with the right bytes but the wrong type
// still fails the comparison: an image unit reads "0:" and then its picture.
std::string unitText(const CCAPILiveViewUnit& unit) {
    return std::to_string(unit.type) + ":" + unit.payload;
}

// Serves both as what the emulator sends and as what the rows expect back, so a byte lost or added
// on the way shows up.
const std::string picture = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xD9});

// A camera with live view under ver110, the default streams sending one picture each and then
// holding their answer open.
class CCAPILiveViewEndpointTest : public CCAPIEndpointTest {
protected:
    CCAPILiveViewEndpointTest() {
        auto endpoints = CameraEmulator::defaultEndpoints();
        endpoints.push_back({"ver110", "shooting/liveview/flipdetail"});
        // The flags in these entries agree with the methods the rows below send: the first two set
        // for GET and POST on rtp, the third for PUT on afframeposition, the second alone for POST
        // on clickwb.
        endpoints.push_back({"ver110", "shooting/liveview/rtp", true, true, false, false});
        endpoints.push_back({"ver110", "shooting/liveview/rtpsessiondesc"});
        endpoints.push_back({"ver110", "shooting/liveview/afframeposition", false, false, true, false});
        endpoints.push_back({"ver110", "shooting/liveview/clickwb", false, true, false, false});
        endpoints.push_back({"ver110", "shooting/liveview/angleinformation", false, true, false, false});
        camera.setEndpoints(endpoints);
        camera.setLiveView({.pictures = {picture}, .frames = 1});
    }
};

struct Row {
    std::string operation;
    Call call;
    std::string method;
    std::string suffix; // under ccapi/ver110/shooting/liveview
    std::string query;
    std::string body;
    // What the coroutine must return. Operations wrapped in done() have no value to show and are
    // expected to give "done".
    std::string result;
    std::optional<std::string> answer{}; // none: the camera's own
};

// Must grow together with the rows: it is compared with their number before anything is sent, so a
// row dropped by mistake fails the test.
constexpr std::size_t liveViewOperations = 18;

TEST_F(CCAPILiveViewEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    const std::string info = R"({"afframe":[{"positionx":1,"positiony":2}]})";
    const std::string rtp = R"({"value":"enable","status":"running","ipaddress":"192.0.2.1"})";
    const std::vector<Row> rows = {
        {"startLiveView", [](Client c) { return done(startLiveView(c, "small", "on")); }, "POST", "", "",
         R"({"liveviewsize":"small","cameradisplay":"on"})", "done"},
        {"liveViewFlip", [](Client c) -> Async<std::string> { co_return (co_await liveViewFlip(c)).data; },
         "GET", "/flip", "", "", picture},
        {"liveViewFlipDetail",
         [](Client c) -> Async<std::string> { co_return (co_await liveViewFlipDetail(c, "both")).data; },
         "GET", "/flipdetail", "kind=both", "", "detail", "detail"},
        {"liveViewMultipartStream",
         [](Client c) -> Async<std::string> {
             // Two waits: the first opens the stream, the second takes one frame. Reading further
             // would wait on an answer that the emulator holds open after its single picture.
             auto frames = co_await liveViewMultipartStream(c);
             co_return *co_await frames.next();
         },
         "GET", "/multipart", "", "", picture},
        {"stopLiveViewMultipart", [](Client c) { return done(stopLiveViewMultipart(c)); }, "DELETE",
         "/multipart", "", "", "done"},
        {"liveViewScrollStream",
         [](Client c) -> Async<std::string> {
             auto frames = co_await liveViewScrollStream(c);
             co_return text(*co_await frames.next());
         },
         "GET", "/scroll", "", "", picture},
        {"liveViewScrollInfo",
         [](Client c) -> Async<std::string> { co_return framesOf(co_await liveViewScrollInfo(c)); }, "GET",
         "/scroll", "", "", "1,2;", info},
        {"stopLiveViewScroll", [](Client c) { return done(stopLiveViewScroll(c)); }, "DELETE", "/scroll", "",
         "", "done"},
        {"liveViewScrollDetailStream",
         [](Client c) -> Async<std::string> {
             // With a kind the query is sent and the answer is a stream of units;
             // liveViewScrollDetailInfo asks the same path without a query and decodes JSON.
             auto units = co_await liveViewScrollDetailStream(c, "both");
             co_return unitText(*co_await units.next());
         },
         "GET", "/scrolldetail", "kind=both", "", "0:" + picture},
        {"liveViewScrollDetailInfo",
         [](Client c) -> Async<std::string> { co_return framesOf(co_await liveViewScrollDetailInfo(c)); },
         "GET", "/scrolldetail", "", "", "1,2;", info},
        {"stopLiveViewScrollDetail", [](Client c) { return done(stopLiveViewScrollDetail(c)); }, "DELETE",
         "/scrolldetail", "", "", "done"},
        {"rtpSetting", [](Client c) -> Async<std::string> { co_return (co_await rtpSetting(c)).value; },
         "GET", "/rtp", "", "", "enable", rtp},
        {"rtpStatus",
         [](Client c) -> Async<std::string> {
             // A missing member becomes "-", so a lost status or address gives a readable mismatch
             // instead of an access to an empty optional.
             auto status = co_await rtpStatus(c);
             co_return status.status.value_or("-") + " " + status.ipaddress.value_or("-");
         },
         "GET", "/rtp", "", "", "running 192.0.2.1", rtp},
        {"controlRTP", [](Client c) { return done(controlRTP(c, "stop")); }, "POST", "/rtp", "",
         R"({"action":"stop","ipaddress":""})", "done"},
        {"rtpSessionDescription",
         [](Client c) -> Async<std::string> { co_return (co_await rtpSessionDescription(c)).data; }, "GET",
         "/rtpsessiondesc", "", "", "v=0", "v=0"},
        {"setAFFramePosition", [](Client c) { return done(setAFFramePosition(c, 10, 20)); }, "PUT",
         "/afframeposition", "", R"({"positionx":10,"positiony":20})", "done"},
        {"clickWhiteBalance", [](Client c) { return done(clickWhiteBalance(c, 3, -4)); }, "POST", "/clickwb",
         "", R"({"positionx":3,"positiony":-4})", "done"},
        {"angleInformation", [](Client c) { return done(angleInformation(c, "start")); }, "POST",
         "/angleinformation", "", R"({"action":"start"})", "done"},
    };
    ASSERT_EQ(rows.size(), liveViewOperations);

    auto cam = listed();
    std::vector<EndpointRow> table;
    for (const auto& row : rows) {
        // The question mark is added only for a row with a query: "/flipdetail" with "kind=both"
        // ends in "/flipdetail?kind=both", while "/flip" stays bare.
        table.push_back(
            {row.operation, row.call, row.method,
             "/ccapi/ver110/shooting/liveview" + row.suffix + (row.query.empty() ? "" : "?" + row.query),
             row.body, row.answer, row.result});
    }
    runTable(cam, table);
}

TEST_F(CCAPILiveViewEndpointTest, RTPAddressAndDetailStreamAsAsked) {
    auto cam = listed();
    ASSERT_TRUE(std::holds_alternative<std::string>(
        outcome(cam, [](Client c) { return done(controlRTP(c, "start")); })));
    // A start without an address leaves the member out altogether, unlike the stop in the table
    // above, which sends it as an empty string.
    EXPECT_EQ(camera.requests().back().body, R"({"action":"start"})");
    ASSERT_TRUE(std::holds_alternative<std::string>(
        outcome(cam, [](Client c) { return done(controlRTP(c, "start", "192.0.2.7")); })));
    EXPECT_EQ(camera.requests().back().body, R"({"action":"start","ipaddress":"192.0.2.7"})");

    // Without a kind there is no query; a unit of a type it does not know comes through as it is.
    camera.override("/ccapi/ver110/shooting/liveview/scrolldetail",
                    {.status = 200, .body = framedUnit(5, "xy") + framedUnit(1, "{}")});
    // Reads until next() gives nothing. That needs the override, whose answer is complete after
    // two units; the default stream stays open and would keep this loop waiting.
    const Call all = [](Client c) -> Async<std::string> {
        auto units = co_await liveViewScrollDetailStream(c);
        std::string out;
        while (auto unit = co_await units.next()) {
            out += unitText(*unit) + ";";
        }
        co_return out;
    };
    EXPECT_EQ(std::get<std::string>(outcome(cam, all)), "5:xy;1:{};");
    EXPECT_EQ(camera.requests().back().target, "/ccapi/ver110/shooting/liveview/scrolldetail");

    // A consumer that stops reading ends the open answer.
    camera.clearOverride("/ccapi/ver110/shooting/liveview/scrolldetail");
    // Returning after one unit destroys the stream object while the answer is still open, which is
    // what has to end it on the camera's side.
    const Call first = [](Client c) -> Async<std::string> {
        auto units = co_await liveViewScrollDetailStream(c, "both");
        co_return unitText(*co_await units.next());
    };
    EXPECT_EQ(std::get<std::string>(outcome(cam, first)), "0:" + picture);
    // The emulator learns of the departure in its own time, so wait for it before comparing the
    // list.
    ASSERT_TRUE(camera.waitForStreamsLeft(1));
    EXPECT_EQ(camera.streamsLeft(), std::vector<std::string>{"shooting/liveview/scrolldetail"});
}

TEST_F(CCAPILiveViewEndpointTest, AStreamTheCameraDoesNotListIsRefusedBeforeSending) {
    // Lists another live view stream but not scrolldetail, so the refusal must depend on the exact
    // endpoint and not on live view as a whole.
    camera.setEndpoints({{"ver110", "deviceinformation"}, {"ver110", "shooting/liveview/multipart"}});
    auto cam = listed();
    // Counted after listed(), so that whatever it requested itself does not blur the comparison at
    // the end.
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               // If the stream opened after all, the coroutine
                                               // would give a string, and std::get for the error
                                               // would throw and fail the test.
                                               auto units = co_await liveViewScrollDetailStream(c, "both");
                                               co_return "stream";
                                           })),
              CCAPIError::notActivated(
                  "This camera does not advertise the \"shooting/liveview/scrolldetail\" endpoint."));
    EXPECT_EQ(camera.requests().size(), before);
}

} // namespace
} // namespace korvane
