/*
 * Drives the device status reads against an emulated camera and checks where each request goes,
 * what the decoded answer holds, and how bad answers or an unlisted endpoint end. The fixture sets
 * the emulator's listing first, and listed() then gives a client that has read it, because the
 * version in a request's path comes from that listing. Each call wraps one operation in a
 * coroutine that writes its result as text, which lets a single table runner compare results of
 * different types.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIDeviceStatusEndpoints.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

using namespace testing_ccapi;

// The failure test edits a copy of this text, so it must keep "moving":false spelled exactly so;
// otherwise find gives npos and replace throws.
const std::string zoomStatus = R"({"status":true,"sw":"off","moving":false,"location":"wide","equip":true,)"
                               R"("battery":true,"lock":false,"limit":false,"temperature":"normal"})";

// A camera listing every status under ver100, the battery also under ver110.
class CCAPIDeviceStatusEndpointTest : public CCAPIEndpointTest {
protected:
    CCAPIDeviceStatusEndpointTest() {
        // The loop below adds battery under ver100 as well. Its row expects the ver110 target,
        // which shows that the newer of two listed versions is used.
        std::vector<CameraEmulator::Endpoint> endpoints = {{"ver100", "deviceinformation"},
                                                           {"ver110", "devicestatus/battery"}};
        for (const char* status : {"currentstorage", "currentdirectory", "battery", "batterylist",
                                   "temperature", "powerzoomstatus"}) {
            endpoints.push_back({"ver100", std::string("devicestatus/") + status});
        }
        camera.setEndpoints(endpoints);
    }
};

// Holds just what differs between the reads; the GET method and the empty body are filled in when
// the table is built.
struct Row {
    std::string operation;
    Call call;
    std::string target;
    std::string answer;
    std::string result;
};

// Has to match the number of rows, or the test stops before it sends anything. Change it together
// with the table when an operation is added.
constexpr std::size_t deviceStatusOperations = 6;

TEST_F(CCAPIDeviceStatusEndpointTest, EveryReadGoesToItsEndpointUnderTheListedVersion) {
    const std::vector<Row> rows = {
        {"currentStorage",
         [](Client c) -> Async<std::string> {
             auto s = co_await currentStorage(c);
             co_return s.name + " " + s.path;
         },
         "/ccapi/ver100/devicestatus/currentstorage",
         R"({"name":"card1","path":"/ccapi/ver100/contents/card1"})", "card1 /ccapi/ver100/contents/card1"},
        {"currentDirectory",
         [](Client c) -> Async<std::string> { co_return (co_await currentDirectory(c)).name; },
         "/ccapi/ver100/devicestatus/currentdirectory", R"({"name":"100ABCDE","path":"/x"})", "100ABCDE"},
        {"battery",
         [](Client c) -> Async<std::string> {
             auto b = co_await battery(c);
             co_return b.level + " " + b.quality;
         },
         "/ccapi/ver110/devicestatus/battery",
         R"({"name":"LP","kind":"battery","level":"full","quality":"good"})", "full good"},
        {"batteryList",
         [](Client c) -> Async<std::string> {
             co_return std::to_string((co_await batteryList(c)).batteryList.size());
         },
         "/ccapi/ver100/devicestatus/batterylist", R"({"batterylist":[]})", "0"},
        {"temperature", [](Client c) -> Async<std::string> { co_return (co_await temperature(c)).status; },
         "/ccapi/ver100/devicestatus/temperature", R"({"status":"normal"})", "normal"},
        {"powerZoomStatus",
         [](Client c) -> Async<std::string> {
             auto z = co_await powerZoomStatus(c);
             // Puts the flag into the text so that the row checks it too: location "wide" with
             // equip true gives "wide equipped".
             co_return z.location + (z.equip ? " equipped" : "");
         },
         "/ccapi/ver100/devicestatus/powerzoomstatus", zoomStatus, "wide equipped"},
    };
    ASSERT_EQ(rows.size(), deviceStatusOperations);

    auto cam = listed();
    std::vector<EndpointRow> table;
    for (const auto& row : rows) {
        table.push_back({row.operation, row.call, "GET", row.target, "", row.answer, row.result});
    }
    // The answers stay in place after their rows. Each row has its own path, so none can pick up
    // the answer of another.
    runTable(cam, table, {.keepAnswer = true});
}

TEST_F(CCAPIDeviceStatusEndpointTest, AnswersMissingAMemberOrOfTheWrongKindFail) {
    auto cam = listed();
    // The call below reads just the level, which is present, yet the missing quality fails it,
    // because the whole body is decoded before any member is handed out.
    camera.override("/ccapi/ver110/devicestatus/battery",
                    {.status = 200, .body = R"({"name":"LP","kind":"battery","level":"full"})"});
    // std::get throws if the call gave a result instead of an error, so an unexpected success also
    // fails the test.
    EXPECT_EQ(std::get<CCAPIError>(
                  outcome(cam, [](Client c) -> Async<std::string> { co_return (co_await battery(c)).level; }))
                  .kind(),
              CCAPIError::Kind::decoding);
    std::string stringFlag = zoomStatus;
    // 14 is the length of "moving":false with its quotes: 8 for the quoted name, 1 for the colon
    // and 5 for false. A different flag needs a different length.
    stringFlag.replace(stringFlag.find(R"("moving":false)"), 14, R"("moving":"false")");
    camera.override("/ccapi/ver100/devicestatus/powerzoomstatus", {.status = 200, .body = stringFlag});
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return (co_await powerZoomStatus(c)).location;
                                           }))
                  .kind(),
              CCAPIError::Kind::decoding);

    // Replaces the listing, so a new client has to read the shorter one. The request count is
    // taken after that read, which leaves the listing's own requests out of the comparison.
    camera.setEndpoints({{"ver100", "deviceinformation"}});
    auto bare = listed();
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(std::get<CCAPIError>(outcome(bare,
                                           [](Client c) -> Async<std::string> {
                                               co_return std::to_string(
                                                   (co_await batteryList(c)).batteryList.size());
                                           })),
              CCAPIError::notActivated(
                  "This camera does not advertise the \"devicestatus/batterylist\" endpoint."));
    // The missing endpoint is noticed from the client's table, before any request goes out.
    EXPECT_EQ(camera.requests().size(), before);
}

} // namespace
} // namespace korvane
