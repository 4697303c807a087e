/*
 * Runs the event operations against an emulated camera: a poll for one event, a monitoring stream
 * read event by event, a call that takes just the first monitored event, and the two stop calls.
 * The query of a poll depends on the version the camera lists. Monitoring reads framed units from
 * one open body and passes over those that hold no event. The fixture adds the monitoring
 * endpoint, and it turns on trace logging so that a test can read the skipped units back from the
 * sink. A client must have read the listing before these calls can send anything.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIEventEndpoints.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "ParserFeeds.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;
using testing::framedUnit;
using Endpoint = CameraEmulator::Endpoint;

using namespace testing_ccapi;

std::string isoOf(const CCAPIEvent& event) {
    // The dash keeps an event without an iso value visible when results are joined into one text.
    return event.iso ? event.iso->value : "-";
}

// A camera listing polling under ver100 and ver110 and monitoring under ver110.
class CCAPIEventEndpointTest : public CCAPIEndpointTest {
protected:
    CCAPIEventEndpointTest() {
        auto endpoints = CameraEmulator::defaultEndpoints();
        endpoints.push_back({"ver110", "event/monitoring", true, false, false, true});
        camera.setEndpoints(endpoints);
        CCAPILog::setLevel(CCAPILogLevel::trace);
    }
    // The level is set through a static call and would otherwise carry over into later tests of
    // the same process.
    ~CCAPIEventEndpointTest() override { CCAPILog::setLevel(CCAPILogLevel::off); }

    // As a member it is in place before the test body runs, so it holds the log entries made
    // during the calls.
    SystemLog::CapturingSink sink;
};

struct Row {
    std::string operation;
    Call call;
    std::string method;
    std::string target;
    std::string result;
};

constexpr std::size_t eventOperations = 5;

TEST_F(CCAPIEventEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    // Type 2 marks a unit whose payload is event JSON. The body used below holds this unit twice,
    // so the stream gives "800;800;" while nextMonitoredEvent stops at one "800".
    const std::string monitored = framedUnit(2, R"({"iso":{"value":"800"}})");
    const std::vector<Row> rows = {
        {"pollEvent", [](Client c) -> Async<std::string> { co_return isoOf(co_await pollEvent(c, true)); },
         "GET", "/ccapi/ver110/event/polling?timeout=long", "400"},
        {"stopEventPolling", [](Client c) { return done(stopEventPolling(c)); }, "DELETE",
         "/ccapi/ver110/event/polling", "done"},
        {"eventMonitoringStream",
         [](Client c) -> Async<std::string> {
             auto events = co_await eventMonitoringStream(c);
             std::string out;
             // An empty result marks the end of the stream and ends the loop; a failure is thrown
             // instead.
             while (auto event = co_await events.next()) {
                 out += isoOf(*event) + ";";
             }
             co_return out;
         },
         "GET", "/ccapi/ver110/event/monitoring", "800;800;"},
        {"nextMonitoredEvent",
         [](Client c) -> Async<std::string> { co_return isoOf(co_await nextMonitoredEvent(c)); }, "GET",
         "/ccapi/ver110/event/monitoring", "800"},
        {"stopEventMonitoring", [](Client c) { return done(stopEventMonitoring(c)); }, "DELETE",
         "/ccapi/ver110/event/monitoring", "done"},
    };
    ASSERT_EQ(rows.size(), eventOperations);

    auto cam = listed();
    // The poll row has no answer of its own, so it receives this queued event. Its 400 differs
    // from the 800 of the monitoring body, which keeps the two sources apart.
    camera.pushEvent(R"({"iso":{"value":"400"}})");
    std::vector<EndpointRow> table;
    for (const auto& row : rows) {
        // Just the two monitoring reads get a prepared body. The runner clears it after each row,
        // so the DELETE on the same path is answered by the emulator itself.
        const bool monitoring = row.method == "GET" && row.operation != "pollEvent";
        table.push_back({row.operation, row.call, row.method, row.target, "",
                         monitoring ? std::optional(monitored + monitored) : std::nullopt, row.result});
    }
    runTable(cam, table, {.answerAt = "/ccapi/ver110/event/monitoring"});
}

TEST_F(CCAPIEventEndpointTest, APollAsksAsItsVersionUnderstands) {
    using Items = std::vector<CCAPIQueryItem>;
    struct Case {
        std::string version;
        bool continuing;
        std::optional<std::string> timeout;
        Items query;
        bool held; // the request waits up to the poll hold
    };
    // From ver110 on, continuing is asked for with timeout=long; older versions, and a name with
    // no readable number such as verX1, get continue=on. An explicit timeout replaces the default
    // on ver110 but is added after continue=on on ver109. A request is held when it continues or
    // names a timeout, except for "immediately", which is never held.
    const std::vector<Case> cases = {
        {"ver100", true, std::nullopt, {{"continue", "on"}}, true},
        {"ver110", true, std::nullopt, {{"timeout", "long"}}, true},
        {"ver120", false, std::nullopt, {}, false},
        {"ver110", true, "immediately", {{"timeout", "immediately"}}, false},
        {"ver100", false, "immediately", {{"timeout", "immediately"}}, false},
        {"ver100", false, "short", {{"timeout", "short"}}, true},
        {"ver109", true, "long", {{"continue", "on"}, {"timeout", "long"}}, true},
        {"verX1", true, std::nullopt, {{"continue", "on"}}, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.version + " " + one.timeout.value_or("-"));
        const auto request = eventPollRequest(one.version, one.continuing, one.timeout);
        EXPECT_EQ(request.query, one.query);
        // A held request carries its own 45 second limit; the others set none.
        EXPECT_EQ(request.timeout, one.held ? std::optional<std::chrono::milliseconds>(45s) : std::nullopt);
    }

    // A camera listing polling under ver100 only hears "continue".
    camera.setEndpoints({{"ver100", "deviceinformation"}, {"ver100", "event/polling"}});
    auto cam = listed();
    camera.pushEvent(R"({"iso":{"value":"200"}})");
    EXPECT_EQ(std::get<std::string>(outcome(
                  cam, [](Client c) -> Async<std::string> { co_return isoOf(co_await pollEvent(c, true)); })),
              "200");
    EXPECT_EQ(camera.requests().back().target, "/ccapi/ver100/event/polling?continue=on");
}

TEST_F(CCAPIEventEndpointTest, MonitoringSkipsWhatIsNoEventAndEndsWithTheCamera) {
    auto cam = listed();
    const Call all = [](Client c) -> Async<std::string> {
        auto events = co_await eventMonitoringStream(c);
        std::string out;
        while (auto event = co_await events.next()) {
            out += isoOf(*event) + ";";
        }
        co_return out;
    };
    // Four units arrive: one of another type, one whose payload is not JSON, a good event, and one
    // cut off after 12 bytes. Just the good one is yielded, and the cut one ends the stream
    // without an error.
    camera.override("/ccapi/ver110/event/monitoring",
                    {.status = 200,
                     .body = framedUnit(1, "{}") + framedUnit(2, "not json") +
                             framedUnit(2, R"({"iso":{"value":"1600"}})") +
                             framedUnit(2, R"({"iso":{"value":"3200"}})").substr(0, 12)});
    EXPECT_EQ(std::get<std::string>(outcome(cam, all)), "1600;");
    std::vector<std::string> lines;
    for (const auto& entry : sink.entries()) {
        // Trace level lets other entries into the sink, so the prefix picks out the ones about
        // monitoring.
        if (entry.text.starts_with("monitoring:")) {
            lines.push_back(entry.text);
        }
    }
    // The payload "not json" is 8 bytes long, as the second line reports. The cut unit leaves no
    // line here.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"monitoring: skipping non-event unit type=1",
                                        "monitoring: undecodable event unit (8 bytes) \u2014 skipped"}));

    // Nothing but what is no event: the first event never comes.
    camera.override("/ccapi/ver110/event/monitoring", {.status = 200, .body = framedUnit(0, "jpeg")});
    // The stream itself treats an end without events as normal, but a caller waiting for one event
    // needs an answer, so here it becomes a server error.
    EXPECT_EQ(
        std::get<CCAPIError>(outcome(
            cam, [](Client c) -> Async<std::string> { co_return isoOf(co_await nextMonitoredEvent(c)); })),
        CCAPIError::serverError("event/monitoring stream ended before an event unit arrived"));

    // A refusal ends the stream with its error, nothing yielded.
    camera.override("/ccapi/ver110/event/monitoring", {.status = 503, .body = R"({"message":"Busy"})"});
    // A 503 with a message turns into pairingRequired carrying that message, not into a plain HTTP
    // error.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, all)), CCAPIError::pairingRequired("Busy"));
}

TEST_F(CCAPIEventEndpointTest, TheFirstMonitoredEventLetsGoOfTheOpenAnswer) {
    auto cam = listed();
    camera.pushEvent(R"({"iso":{"value":"100"}})");
    // A second event is queued to show that the call returns the first one, 100, and does not read
    // on to 125.
    camera.pushEvent(R"({"iso":{"value":"125"}})");
    // The camera holds the body open after the events: only letting go of the stream ends it.
    EXPECT_EQ(
        std::get<std::string>(outcome(
            cam, [](Client c) -> Async<std::string> { co_return isoOf(co_await nextMonitoredEvent(c)); })),
        "100");
    // The emulator may notice the closed connection a little after the call returns, so the test
    // waits before it reads the list.
    ASSERT_TRUE(camera.waitForStreamsLeft(1));
    EXPECT_EQ(camera.streamsLeft(), std::vector<std::string>{"event/monitoring"});
}

TEST_F(CCAPIEventEndpointTest, NothingIsSentBeforeAListingOrForAnUnlistedEndpoint) {
    auto fresh = CCAPIClient::make({.host = camera.address(), .port = camera.port()});
    // The stream is opened but never read, so the errors expected below must come from opening it,
    // not from the first next().
    const Call stream = [](Client c) -> Async<std::string> {
        auto events = co_await eventMonitoringStream(c);
        co_return "stream";
    };
    EXPECT_EQ(std::get<CCAPIError>(outcome(fresh, stream)), CCAPIError::notDiscovered());
    EXPECT_TRUE(camera.requests().empty());
    // The default endpoints do not include monitoring, so this client has a listing but no path
    // for the call. The count is taken after the listing was read, so it would show any request
    // sent by the refused call.
    camera.setEndpoints(CameraEmulator::defaultEndpoints());
    auto cam = listed();
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, stream)),
              CCAPIError::notActivated("This camera does not advertise the \"event/monitoring\" endpoint."));
    EXPECT_EQ(camera.requests().size(), before);
}

} // namespace
} // namespace korvane
