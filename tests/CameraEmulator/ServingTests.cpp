#include "TestClient.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace korvane::testing;

namespace {

CameraEmulator::Options open(bool tls = false, std::string address = "127.0.0.1") {
    CameraEmulator::Options options;
    options.tls = tls;
    options.address = std::move(address);
    options.authentication = false;
    return options;
}

} // namespace

// One connection carries request after request, and eight clients at once are each served on
// their own connection while the others wait with a request sent and unanswered.
TEST(CameraServing, KeepsConnectionsAliveAndServesEightAtOnce) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        CameraEmulator camera(open(tls));
        std::vector<std::unique_ptr<TestConnection>> connections;
        for (int i = 0; i < 8; ++i) {
            connections.push_back(std::make_unique<TestConnection>(camera));
            connections.back()->send(
                requestText("GET", "/ccapi/ver100/deviceinformation?n=" + std::to_string(i), {}, {}));
        }
        for (int round = 0; round < 3; ++round) {
            for (auto& c : connections) {
                const Answer answer = c->read();
                EXPECT_EQ(answer.status, 200);
                EXPECT_NE(answer.body.find("\"productname\""), std::string::npos);
                c->send(requestText("GET", "/ccapi/ver110/deviceinformation", {}, {}));
            }
        }
        for (auto& c : connections) {
            EXPECT_EQ(c->read().status, 200);
        }
        std::set<std::uint64_t> ids;
        for (const auto& r : camera.requests()) {
            ids.insert(r.connectionID);
        }
        EXPECT_EQ(ids.size(), 8u);
        EXPECT_EQ(camera.requests().size(), 32u);
        EXPECT_EQ(camera.server().connectionsAccepted(), 8u);
    }
}

// Any loopback address serves, on the port the system chose or on the one asked for.
TEST(CameraServing, ListensOnAnyLoopbackAddress) {
    CameraEmulator chosen(open(false, "127.0.0.2"));
    EXPECT_NE(chosen.port(), 0);
    EXPECT_EQ(chosen.baseURL(), "http://127.0.0.2:" + std::to_string(chosen.port()));
    TestConnection first(chosen);
    EXPECT_EQ(first.request("GET", "/ccapi/").status, 200);

    const int port = freeLoopbackPort("127.0.0.3");
    auto options = open(false, "127.0.0.3");
    options.port = static_cast<std::uint16_t>(port);
    CameraEmulator asked(options);
    EXPECT_EQ(asked.port(), port);
    TestConnection second("127.0.0.3", asked.port());
    EXPECT_EQ(second.request("GET", "/ccapi/").status, 200);
}

// The certificate is the one the emulator names; a new one serves the connections made after it,
// so that a client holding the first one sees the camera change, while a connection made before
// keeps working.
TEST(CameraServing, SwapsItsCertificateForNewConnections) {
    CameraEmulator camera(open(true));
    const std::string first = camera.certificatePEM();
    ASSERT_NE(first.find("BEGIN CERTIFICATE"), std::string::npos);
    TestConnection before(camera.address(), camera.port(), true, first);
    EXPECT_EQ(before.request("GET", "/ccapi/").status, 200);

    const std::string second = camera.replaceCertificate();
    EXPECT_NE(second, first);
    EXPECT_EQ(camera.certificatePEM(), second);
    EXPECT_THROW(TestConnection(camera.address(), camera.port(), true, first), boost::system::system_error);
    TestConnection after(camera.address(), camera.port(), true, second);
    EXPECT_EQ(after.request("GET", "/ccapi/").status, 200);
    EXPECT_EQ(before.request("GET", "/ccapi/").status, 200);
}

// An endpoint's answer replaced for a while: statuses that run out, bodies, JSON that does not
// parse, a delay; the rest of the camera answers as before.
TEST(CameraServing, OverridesAnswerInPlaceOfTheEndpoint) {
    CameraEmulator camera(open());
    TestConnection connection(camera);
    const std::string device = "/ccapi/ver100/deviceinformation";
    camera.override(device, {.status = 503, .body = R"({"message":"Device busy"})", .times = 2});
    EXPECT_EQ(connection.request("GET", device).status, 503);
    EXPECT_EQ(connection.request("GET", device + "?again").body, R"({"message":"Device busy"})");
    EXPECT_EQ(connection.request("GET", device).status, 200);
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/deviceinformation").status, 200);

    camera.override(device, {.kind = CameraEmulator::Override::Kind::badJSON});
    Answer bad = connection.request("GET", device);
    EXPECT_EQ(bad.status, 200);
    EXPECT_EQ(bad.header("Content-Type"), "application/json");
    EXPECT_EQ(bad.body.find('}'), std::string::npos) << bad.body;
    // A status of its own over the endpoint's own body.
    camera.override(device, {.status = 202});
    bad = connection.request("GET", device);
    EXPECT_EQ(bad.status, 202);
    EXPECT_NE(bad.body.find("\"productname\""), std::string::npos);

    camera.override(device, {.delay = std::chrono::milliseconds(150)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.request("GET", device).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    camera.clearOverride(device);
    EXPECT_EQ(connection.request("GET", device).status, 200);
}

// The listing for development tools can be missing or locked while the root listing answers.
TEST(CameraServing, TheToolsListingAnswers404Or401OnRequest) {
    CameraEmulator camera(CameraEmulator::Options{});
    TestConnection connection(camera);
    auto signer = DigestSigner::from(connection.request("GET", "/ccapi/"), camera.user(), camera.password());
    const std::string tools = "/ccapi/ver100/topurlfordev";
    const auto get = [&](const std::string& target) {
        return connection.request("GET", target, {{"Authorization", signer.sign("GET", target)}});
    };
    EXPECT_EQ(get(tools).status, 200);
    camera.override(tools, {.status = 404, .body = R"({"message":"Not found"})"});
    EXPECT_EQ(get(tools).status, 404);
    EXPECT_EQ(get("/ccapi/").status, 200);
    camera.override(tools, {.status = 401, .body = R"({"message":"Unauthorized"})"});
    const Answer locked = get(tools);
    EXPECT_EQ(locked.status, 401);
    EXPECT_TRUE(locked.header("WWW-Authenticate").value_or("").starts_with("Digest "));
}

// Silence holds the connection with nothing written; a reset and bytes that are no HTTP end it.
TEST(CameraServing, OverridesThatBreakTheConnection) {
    CameraEmulator camera(open());
    using Kind = CameraEmulator::Override::Kind;
    const std::string lens = "/ccapi/ver100/devicestatus/lens";

    camera.override(lens, {.kind = Kind::silence});
    auto silent = std::make_unique<TestConnection>(camera);
    silent->send(requestText("GET", lens, {}, {}));
    const auto held = camera.waitForRequest([&](const RecordedRequest& r) { return r.path() == lens; });
    ASSERT_TRUE(held);
    // Answered after the silent request was taken, by the server's one thread.
    TestConnection other(camera);
    EXPECT_EQ(other.request("GET", "/ccapi/ver100/deviceinformation").status, 200);
    EXPECT_EQ(silent->available(), 0u);
    EXPECT_TRUE(camera.server().disconnects().empty());
    silent.reset(); // the client is the one to leave
    EXPECT_TRUE(camera.server().waitForDisconnect(held->connectionID));

    camera.override(lens, {.kind = Kind::reset});
    TestConnection reset(camera);
    reset.send(requestText("GET", lens, {}, {}));
    EXPECT_EQ(reset.readFailure(), boost::asio::error::connection_reset);

    camera.override(lens, {.kind = Kind::nonHTTP, .body = "SSH-2.0-notacamera\r\n"});
    TestConnection garbage(camera);
    garbage.send(requestText("GET", lens, {}, {}));
    EXPECT_EQ(garbage.readToEnd(), "SSH-2.0-notacamera\r\n");
    camera.override(lens, {.kind = Kind::nonHTTP});
    TestConnection own(camera);
    own.send(requestText("GET", lens, {}, {}));
    const std::string bytes = own.readToEnd();
    EXPECT_FALSE(bytes.empty());
    EXPECT_FALSE(bytes.starts_with("HTTP/"));
}

// Every request is logged as sent (target, headers, body, connection, time) and can be waited
// for without polling.
TEST(CameraServing, LogsRequestsAndWaitsForThem) {
    CameraEmulator camera(open());
    const auto before = std::chrono::system_clock::now();
    std::thread client([&] {
        TestConnection connection(camera);
        connection.request("PUT", "/ccapi/ver110/shooting/settings/iso?x=%2F", {{"X-Probe", "one"}},
                           R"({"value":"800"})");
    });
    const auto seen = camera.waitForRequest([](const RecordedRequest& r) { return r.method == "PUT"; });
    client.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->target, "/ccapi/ver110/shooting/settings/iso?x=%2F");
    EXPECT_EQ(seen->header("x-probe"), "one");
    EXPECT_EQ(seen->body, R"({"value":"800"})");
    EXPECT_GE(seen->received, before);
    EXPECT_LE(seen->received, std::chrono::system_clock::now());
    ASSERT_EQ(camera.writes().size(), 1u);
    EXPECT_EQ(camera.writes()[0].body, R"({"value":"800"})");
    EXPECT_FALSE(camera.waitForRequest([](const RecordedRequest& r) { return r.method == "DELETE"; },
                                       std::chrono::milliseconds(20)));
}

// An offered setting is listed, reads as its value and choices, takes a PUT of one of them (logged
// and read back) and refuses any other value without a change.
TEST(CameraServing, AnOfferedSettingTakesOnlyItsOwnChoices) {
    CameraEmulator camera(open());
    camera.offerSetting("functions/beep", "enable", {"enable", "disable"});
    TestConnection connection(camera);
    EXPECT_NE(connection.request("GET", "/ccapi/").body.find("\"/ccapi/ver100/functions/beep\""),
              std::string::npos);
    const std::string path = "/ccapi/ver100/functions/beep";
    EXPECT_EQ(connection.request("GET", path).body, R"({"value":"enable","ability":["enable","disable"]})");
    const Answer taken = connection.request("PUT", path, {}, R"({"value":"disable"})");
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body, R"({"value":"disable","ability":["enable","disable"]})");
    for (const std::string refused : {R"({"value":"loud"})", R"({"value":1})", "", "{"}) {
        EXPECT_EQ(connection.request("PUT", path, {}, refused).status, 400) << refused;
    }
    EXPECT_EQ(connection.request("POST", path, {}, R"({"value":"enable"})").status, 405);
    EXPECT_EQ(connection.request("GET", path).body, R"({"value":"disable","ability":["enable","disable"]})");
    ASSERT_EQ(camera.writes().size(), 1u);
    EXPECT_EQ(camera.writes()[0].method, "PUT");
    EXPECT_EQ(camera.writes()[0].target, path);
}
