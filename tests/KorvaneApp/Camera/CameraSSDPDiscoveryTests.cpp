/*
 * Checks the search for cameras over SSDP in two layers: first the rules for messages and
 * descriptions as plain functions, then a running discovery against real sockets and HTTP servers
 * on loopback addresses. There a search goes out to the multicast group, an answer comes back with
 * a LOCATION, and the description found there yields the camera to report. Timing runs on a manual
 * clock while network traffic takes real time, so a test waits for the expected traffic or sleeps
 * before it moves the clock. The discovery tests run inside a network namespace and are skipped
 * where none can be had.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CameraSSDPDiscovery.h"
#include "KorvaneApp/Camera/CameraSSDPRules.h"
#include "Networking/UDPSocket.h"
#include "testing/CameraEmulator/SSDPResponder.h"
#include "testing/HTTPTestServer.h"
#include "testing/NetworkNamespace.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::NetworkNamespace;
using korvane::testing::ScriptedResponse;
using korvane::testing::SSDPDevice;
using korvane::testing::SSDPResponder;

namespace {

const std::string serviceType = "urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1";

// nullopt leaves the ST header out, while an empty string sends it without a value. The parser
// tells the two apart, so both forms are needed.
std::string answer(const std::string& location, const std::optional<std::string>& st = serviceType) {
    std::string text = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " + location + "\r\n";
    if (st) {
        text += "ST: " + *st + "\r\n";
    }
    return text + "\r\n";
}

// Friendly name and model name differ, so an expected "Studio" also shows which of them was used.
std::string description(const std::string& accessURL) {
    return "<?xml version=\"1.0\"?><root><device><friendlyName>Studio</friendlyName>"
           "<modelName>EMU-R7</modelName><serviceList><service><X_accessURL>" +
           accessURL + "</X_accessURL></service></serviceList></device></root>";
}

} // namespace

TEST(CameraSSDPRules, TheSearchIsWhatACameraAnswers) {
    const std::string message = cameraSSDPSearchMessage();
    // The exact size pins the text down to its line ends: a lone \n in place of \r\n would change
    // it.
    EXPECT_EQ(message.size(), 146U);
    EXPECT_TRUE(message.ends_with(serviceType + "\r\n\r\n"));
    // Reads the target back with the emulator's own parser, so the search and the responder used
    // further down agree on it.
    EXPECT_EQ(SSDPResponder::searchTarget(message), serviceType);
}

TEST(CameraSSDPRules, AnswersAreReadByTheirLastHeadersAndTheServiceTheyName) {
    const struct {
        std::string text;
        SSDPHeaders headers;
        // An answer needs a LOCATION that is not empty. Its ST may be missing or empty; if it has
        // a value, that value must name the service in its exact case, whatever comes before it.
        bool accepted;
    } cases[] = {
        {answer("http://127.0.0.1/d.xml"), {serviceType, "http://127.0.0.1/d.xml"}, true},
        {"HTTP/1.1 200 OK\nLocation:  http://a/x \n\n", {std::nullopt, "http://a/x"}, true},
        {"HTTP/1.1 200 OK\r\n\tlocation\t: http://a/1\r\nLOCATION:http://a/2\r\nst: x\r\nSt: "
         "urn:x:CameraControlAPIService:1\r\n",
         {"urn:x:CameraControlAPIService:1", "http://a/2"},
         true},
        {answer("http://a/x", "upnp:rootdevice"), {"upnp:rootdevice", "http://a/x"}, false},
        {answer("http://a/x", "urn:x:cameracontrolapiservice:1"),
         {"urn:x:cameracontrolapiservice:1", "http://a/x"},
         false},
        {answer("http://a/x", ""), {"", "http://a/x"}, true},
        {"HTTP/1.1 200 OK\r\nLOCATION:\r\nST: " + serviceType + "\r\n", {serviceType, ""}, false},
        {"HTTP/1.1 200 OK\r\nST: " + serviceType + "\r\nno colon here\r\n",
         {serviceType, std::nullopt},
         false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSSDPHeaders(c.text), c.headers);
        EXPECT_EQ(isCameraControlAnswer(parseSSDPHeaders(c.text)), c.accepted);
    }
}

TEST(CameraSSDPRules, DescriptionsNameTheCameraByTheirAccessURL) {
    const struct {
        std::string text;
        std::optional<FoundCamera> camera;
    } cases[] = {
        {description("http://192.168.1.20:8080/ccapi"), FoundCamera{"192.168.1.20", 8080, false, "Studio"}},
        {description("HTTPS://Cam.local/ccapi"), FoundCamera{"cam.local", 443, true, "Studio"}},
        {description("http://10.0.0.5/ccapi"), FoundCamera{"10.0.0.5", 8080, false, "Studio"}},
        {"<a><accessURL>\n  https://10.0.0.5:9443/ccapi/  </accessURL><modelName> EMU-R7 </modelName></a>",
         FoundCamera{"10.0.0.5", 9443, true, "EMU-R7"}},
        // No access element: the first bare control URL in the text.
        {"<x>see http://10.0.0.6/ccapi or http://10.0.0.7/ccapi</x>",
         FoundCamera{"10.0.0.6", 8080, false, {}}},
        {"<x href=\"http://10.0.0.8:81/ccapi/\">", FoundCamera{"10.0.0.8", 81, false, {}}},
        {description("http://10.0.0.5:0/ccapi"), std::nullopt},
        {description("http://10.0.0.5:65536/ccapi"), std::nullopt},
        {description("ftp://10.0.0.5/ccapi"), std::nullopt},
        {description("http://:8080/ccapi"), std::nullopt},
        {description("10.0.0.5/ccapi"), std::nullopt},
        {"<x>http://10.0.0.6/other</x>", std::nullopt},
        {"", std::nullopt},
    };
    // The rows without a camera cover a port of 0 or 65536, another scheme, an empty host, no
    // scheme, and a bare URL that is not a control URL. Such input gives nullopt and does not
    // throw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foundCameraFromDescription(c.text), c.camera);
    }
    // The friendly name wins even when it comes second in the text. The model name is used only in
    // its absence.
    EXPECT_EQ(parseDeviceDescription("<modelName>M</modelName><friendlyName>F</friendlyName>").name, "F");
}

TEST(CameraSSDPRules, AnAnswerSpeaksOnlyForItsSender) {
    const struct {
        std::string url;
        std::string sender;
        bool names;
    } cases[] = {
        {"http://127.0.0.2:4711/d.xml", "127.0.0.2", true},
        {"http://127.0.0.3:4711/d.xml", "127.0.0.2", false},
        {"http://localhost:4711/d.xml", "127.0.0.1", false},
        {"http://127.0.0.2.example:4711/", "127.0.0.2", false},
        {"http://user@127.0.0.3/", "127.0.0.3", true},
        {"not a url", "127.0.0.2", false},
        {"http://127.0.0.2/", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " from " + c.sender);
        EXPECT_EQ(urlNamesHost(c.url, c.sender), c.names);
    }
}

namespace {

// A discovery on a test loop and a manual clock, recording what it reports.
struct Searcher {
    explicit Searcher(CameraSSDPDiscovery::Timing timing = {})
        : discovery(CameraSSDPDiscovery::make(timing, clock, loop)) {}

    // The order of these members matters. The clock is built from the loop and the discovery from
    // both, and members are constructed in the order they are declared.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<CameraSSDPDiscovery> discovery;
    std::vector<FoundCamera> found;
    int finished = 0;

    // The callbacks passed in start() point at this object. Stopping here, before any member is
    // destroyed, ensures that the loop can still run the stop and that `found` and `finished`
    // exist while the discovery does.
    ~Searcher() {
        loop.run(discovery->stop());
        discovery.reset();
    }
    void start() {
        loop.run(discovery->start([this](FoundCamera camera) { found.push_back(std::move(camera)); },
                                  [this] { ++finished; }));
    }
    // Until every description fetch has ended.
    void settle() {
        // Measured in real time, because the fetches use real sockets and the manual clock stands
        // still during the wait.
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (loop.run(discovery->pendingCount()) != 0) {
            // A failed ASSERT returns from settle() only; the calling test goes on.
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "description fetches never ended";
            loop.runUntilIdle();
        }
    }
};

// A camera of the test's own that answers as it is told: its group socket hears the searches,
// and the answers go out from `answerFrom`.
struct ScriptedCamera {
    // Bound to the SSDP port on all addresses. The answers use a second socket, so that their
    // sender address is the one the test chose; port 0 lets the system pick a free port.
    UDPSocket group{{"0.0.0.0", 1900}};
    UDPSocket answerer;
    explicit ScriptedCamera(const std::string& answerFrom)
        : answerer({answerFrom, 0}) {
        // Joining in the constructor means the camera must be created before the search starts. A
        // multicast datagram sent earlier is not delivered to a later member.
        group.joinGroup("239.255.255.250");
    }
};

} // namespace

// The emulated camera answers each of the three searches: its description is fetched each time,
// the camera reported once; the window ends the search with `finished`, and the next search
// reports the camera again.
TEST(CameraSSDPDiscovery, ReportsACameraOncePerSearch) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    space.run([] {
        SSDPDevice device;
        device.accessURL = "http://127.0.0.1:8080/ccapi";
        SSDPResponder responder(device);
        Searcher searcher;
        const FoundCamera camera{"127.0.0.1", 8080, false, "Emulated Camera"};
        for (int search = 1; search <= 2; ++search) {
            SCOPED_TRACE(search);
            // The responder's counts run on through both searches, so each round measures from its
            // own starting point.
            const std::size_t answered = responder.searchesAnswered();
            const auto answeredMoreThan = [&](std::size_t count) {
                return searcher.loop.runUntil([&] { return responder.searchesAnswered() > count; }, 20s);
            };
            const auto fetched = [&](std::size_t count) {
                return searcher.loop.runUntil(
                    [&] {
                        // Three fetches belong to each earlier search: in the second round the
                        // first fetch is number 3 * 1 + 1 = 4.
                        return responder.descriptionServer()
                                   .requests(SSDPResponder::descriptionPath)
                                   .size() == 3U * (search - 1) + count;
                    },
                    20s);
            };
            // Once the answer's description fetch has ended (its time limit is a sleep too), the
            // window's and the next send's sleeps are the only ones.
            const auto bothAsleep = [&] {
                // Settling comes first because a running fetch has a sleep of its own, which would
                // make the count of two wrong or true by accident.
                searcher.settle();
                return searcher.loop.runUntil([&] { return searcher.clock.sleeperCount() == 2; }, 20s);
            };
            searcher.start();
            ASSERT_TRUE(answeredMoreThan(answered));
            ASSERT_TRUE(fetched(1));
            ASSERT_TRUE(bothAsleep());
            // Sets off the next send. Moving the clock before that sleep is registered would leave
            // the send waiting from a later start.
            searcher.clock.advance(1s);
            ASSERT_TRUE(answeredMoreThan(answered + 1));
            ASSERT_TRUE(fetched(2));
            ASSERT_TRUE(bothAsleep());
            searcher.clock.advance(1s);
            ASSERT_TRUE(answeredMoreThan(answered + 2));
            ASSERT_TRUE(fetched(3));
            searcher.settle();
            EXPECT_EQ(responder.descriptionServer().requests(SSDPResponder::descriptionPath).size(),
                      3U * search);
            // Holds one entry for each search so far, although each search fetched the description
            // three times.
            EXPECT_EQ(searcher.found, std::vector<FoundCamera>(search, camera));
            // A camera is remembered by host and port. The set has one entry in the second round
            // too, and the camera was still reported again, so it does not carry over between
            // searches.
            EXPECT_EQ(searcher.loop.run(searcher.discovery->seen()),
                      (std::set<std::string>{"127.0.0.1:8080"}));
            EXPECT_EQ(searcher.finished, search - 1);
            // Brings the time since the start to 1 + 1 + 13 = 15 seconds, by which the window must
            // have ended. The check just before shows that it was still open after 2 seconds.
            searcher.clock.advance(13s);
            EXPECT_EQ(searcher.finished, search);
            EXPECT_EQ(responder.searchesAnswered(), answered + 3) << "a search after the window ended";
        }
    });
}

// Answers from 127.0.0.2: one naming a description on 127.0.0.3 is never fetched, nor is the
// description a redirect points to there; one whose description names a camera on 127.0.0.3 lists
// nothing, nor does a description answered with 404; one without ST is believed, and one for
// another service is not fetched.
TEST(CameraSSDPDiscovery, BelievesAnAnswerOnlyAboutItsSender) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    space.run([] {
        // Two servers on different loopback addresses, so that whether a URL names the sender
        // depends on the address alone.
        HTTPTestServer sender({.address = "127.0.0.2"});
        HTTPTestServer elsewhere({.address = "127.0.0.3"});
        sender.route("/elsewhere.xml",
                     ScriptedResponse::text(200, description("http://127.0.0.3:8080/ccapi")));
        sender.route("/own.xml", ScriptedResponse::text(200, description("http://127.0.0.2:8080/ccapi")));
        // Descriptions that must not be believed give ports other than 8080. A camera listed from
        // one of them would be a separate entry and not hidden as a duplicate of the right one.
        sender.route("/other.xml", ScriptedResponse::text(200, description("http://127.0.0.2:9090/ccapi")));
        elsewhere.route("/d.xml", ScriptedResponse::text(200, description("http://127.0.0.3:8080/ccapi")));
        sender.route("/moved.xml",
                     ScriptedResponse{.status = 302, .headers = {{"Location", elsewhere.url("/d.xml")}}});
        sender.route("/missing.xml", ScriptedResponse::text(404, description("http://127.0.0.2:7070/ccapi")));
        ScriptedCamera camera("127.0.0.2");
        Searcher searcher;
        searcher.start();
        searcher.loop.run(
            [&]() -> Async<void> {
                const UDPDatagram search = co_await camera.group.receive();
                EXPECT_EQ(search.bytes, cameraSSDPSearchMessage());
                // The one answer to be believed goes last. By the time its camera is found, the
                // others have been sent as well.
                for (const std::string& text :
                     {answer(elsewhere.url("/d.xml")), answer(sender.url("/elsewhere.xml")),
                      answer(sender.url("/moved.xml")), answer(sender.url("/missing.xml")),
                      answer(sender.url("/other.xml"), "upnp:rootdevice"),
                      answer(sender.url("/own.xml"), std::nullopt)}) {
                    // Answers go straight to the address and port the search came from, not to the
                    // group.
                    co_await camera.answerer.send(text, search.sender);
                }
            },
            20s);
        // Comes before settle(), which would return at once if no answer had arrived yet and no
        // fetch had begun.
        ASSERT_TRUE(searcher.loop.runUntil([&] { return !searcher.found.empty(); }, 20s));
        searcher.settle();
        EXPECT_EQ(searcher.found,
                  (std::vector<FoundCamera>{FoundCamera{"127.0.0.2", 8080, false, "Studio"}}));
        // Covers both ways to the other address: the answer that names it directly and the 302
        // that points to it.
        EXPECT_EQ(elsewhere.requestCount(), 0U);
        // This one is fetched, because its URL names the sender. It is dropped only afterwards,
        // for the address inside the description.
        EXPECT_EQ(sender.requests("/elsewhere.xml").size(), 1U);
        EXPECT_EQ(sender.requests("/other.xml").size(), 0U);
        EXPECT_EQ(sender.requests("/moved.xml").size(), 1U);
        // The 404 carried a description that would otherwise name a camera, so it is the status
        // that rules it out.
        EXPECT_EQ(sender.requests("/missing.xml").size(), 1U);
    });
}

// A description still loading when the search stops reports nothing, and the stopped search's
// socket hears no more answers.
TEST(CameraSSDPDiscovery, DropsWhatArrivesAfterStop) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    space.run([] {
        HTTPTestServer server({.address = "127.0.0.2"});
        server.route("/slow.xml", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
        ScriptedCamera camera("127.0.0.2");
        Searcher searcher;
        searcher.start();
        // Kept outside the coroutine, because the second answer is sent to the same endpoint after
        // the search has stopped.
        UDPEndpoint searchedFrom;
        searcher.loop.run(
            [&]() -> Async<void> {
                const UDPDatagram search = co_await camera.group.receive();
                searchedFrom = search.sender;
                co_await camera.answerer.send(answer(server.url("/slow.xml")), search.sender);
            },
            20s);
        // The request must have reached the server before the stop; otherwise the test might stop
        // a search that has no fetch under way.
        ASSERT_TRUE(searcher.loop.runUntil([&] { return server.requests("/slow.xml").size() == 1; }, 20s));
        searcher.loop.run(searcher.discovery->stop());
        // The server never answers, so the count can reach zero only because the stop gives up the
        // fetch.
        EXPECT_EQ(searcher.loop.run(searcher.discovery->pendingCount()), 0U);
        // From here on a fetch would succeed and name the sender's own camera, so an answer still
        // heard would show in `found`.
        server.route("/slow.xml", ScriptedResponse::text(200, description("http://127.0.0.2:8080/ccapi")));
        searcher.loop.run([&]() -> Async<void> {
            co_await camera.answerer.send(answer(server.url("/slow.xml")), searchedFrom);
        });
        // Moves well past the default window, which ends within 15 seconds. `finished` must still
        // be 0, as a stopped search does not report its end.
        searcher.clock.advance(20s);
        searcher.loop.runUntilIdle();
        EXPECT_TRUE(searcher.found.empty());
        EXPECT_EQ(searcher.finished, 0);
        EXPECT_EQ(server.requests("/slow.xml").size(), 1U);
    });
}

// A description that does not come within the limit counts as none, while the search goes on. The
// limit is an hour here, so only the discovery's clock can end the load.
TEST(CameraSSDPDiscovery, ADescriptionTooSlowToComeIsNone) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    space.run([] {
        HTTPTestServer server({.address = "127.0.0.2"});
        server.route("/slow.xml", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
        ScriptedCamera camera("127.0.0.2");
        // The window is twice the fetch limit, so one hour ends the fetch and leaves the search
        // running. With a window as short as the limit, the two could not be told apart.
        Searcher searcher({.searchInterval = 1s, .window = 2h, .descriptionTimeout = 1h});
        searcher.start();
        searcher.loop.run(
            [&]() -> Async<void> {
                const UDPDatagram search = co_await camera.group.receive();
                co_await camera.answerer.send(answer(server.url("/slow.xml")), search.sender);
            },
            20s);
        ASSERT_TRUE(searcher.loop.runUntil([&] { return server.requests("/slow.xml").size() == 1; }, 20s));
        // The window's, the next send's and the load's.
        ASSERT_TRUE(searcher.loop.runUntil([&] { return searcher.clock.sleeperCount() == 3; }, 20s));
        // The load's sleep has to be registered before this step, or its hour would start only now
        // and settle() would run into its limit.
        searcher.clock.advance(1h);
        searcher.settle();
        EXPECT_TRUE(searcher.found.empty());
        // One hour of the window is left, so the failed fetch has not ended the search.
        EXPECT_EQ(searcher.finished, 0);
    });
}
