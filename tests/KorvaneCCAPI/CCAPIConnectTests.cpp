/*
 * Runs a camera client against an emulated camera and checks connecting, Digest signing, typed
 * reads and writes, time-outs and logging. The fixture owns the event loop, an emulator and a log
 * sink. A test makes a client with client(), drives its coroutines through the loop, then looks at
 * what reached the camera in camera.requests() and what was logged in lines(). Calls expected to
 * fail go through outcome(), which turns a thrown CCAPIError into a value. Overrides on the
 * emulator stay until replaced or cleared, so the order of steps inside a test matters.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;
using Override = CameraEmulator::Override;

// A camera with Digest on and a card, and a client holding its credentials.
class CCAPIConnectTest : public ::testing::Test {
protected:
    static CameraEmulator::Options options(bool tls = false) {
        CameraEmulator::Options options;
        options.tls = tls;
        return options;
    }

    CCAPIConnectTest()
        : camera(options()) {
        // Tests compare log lines, so logging is opened up to trace here. The sink is a member and
        // already exists when this body runs; the destructor turns logging off before the members
        // go.
        CCAPILog::setLevel(CCAPILogLevel::trace);
    }
    ~CCAPIConnectTest() override { CCAPILog::setLevel(CCAPILogLevel::off); }

    // Address, port, TLS and credentials come from the emulator passed in, so tests with their own
    // emulator can use this too. They are read at the time of the call: a password changed on the
    // emulator later leaves the client with the old one.
    std::shared_ptr<CCAPIClient> client(CameraEmulator& on) {
        return CCAPIClient::make({.host = on.address(),
                                  .port = on.port(),
                                  .useTLS = on.server().isTLS(),
                                  .credentials = CCAPICredentials{on.user(), on.password()}});
    }

    // Runs the call to its end and returns either its value or the CCAPIError it threw; other
    // exceptions are not caught here. T cannot be deduced from a lambda, so callers name it. The
    // inner lambda refers to the parameter call, which lives until run() has returned.
    template <class T> std::variant<T, CCAPIError> outcome(std::function<Async<T>()> call) {
        return loop.run(
            [&]() -> Async<std::variant<T, CCAPIError>> {
                try {
                    co_return co_await call();
                } catch (const CCAPIError& error) {
                    co_return error;
                }
            },
            20s);
    }

    // Copies the texts of one category in the order the sink holds them, so a test can compare by
    // index or take back() for the latest line.
    std::vector<std::string> lines(std::string_view category) const {
        std::vector<std::string> out;
        for (const auto& entry : sink.entries()) {
            if (entry.category == category) {
                out.push_back(entry.text);
            }
        }
        return out;
    }

    // Members are built in this order and torn down in reverse, so the loop outlives the camera
    // and the sink.
    TestLoop loop;
    CameraEmulator camera;
    SystemLog::CapturingSink sink;
};

TEST_F(CCAPIConnectTest, ConnectingReadsTheListingDeviceStorageAndLens) {
    auto cam = client(camera);
    const auto snapshot = loop.run([&] { return cam->connect(); }, 20s);
    EXPECT_EQ(snapshot.apiVersion, "ver110");
    EXPECT_EQ(snapshot.device.productName, "Loopback Camera");
    EXPECT_TRUE(snapshot.lens.has_value());
    // hasEndpoint takes the name without version or leading slash. paths returns one entry for
    // each version that lists the name, ver100 before ver110.
    EXPECT_TRUE(loop.run([&] { return cam->hasEndpoint("devicestatus/lens"); }));
    EXPECT_FALSE(loop.run([&] { return cam->hasEndpoint("shooting/control/zoom"); }));
    EXPECT_EQ(loop.run([&] { return cam->paths("deviceinformation"); }),
              (std::vector<std::string>{"ccapi/ver100/deviceinformation", "ccapi/ver110/deviceinformation"}));
    // The lens is listed only under ver100 and read there, though the camera's version is ver110.
    bool lensAtVer100 = false;
    for (const auto& request : camera.requests()) {
        lensAtVer100 = lensAtVer100 || request.target == "/ccapi/ver100/devicestatus/lens";
    }
    EXPECT_TRUE(lensAtVer100);
    // The whole category is compared, so a line added to connect() under "lifecycle" has to be
    // added here as well.
    const auto lifecycle = lines("lifecycle");
    ASSERT_EQ(lifecycle.size(), 3u);
    EXPECT_EQ(lifecycle[0], "connect: " + cam->baseURLString());
    EXPECT_EQ(lifecycle[1], "connect: discovered version ver110");
    EXPECT_EQ(lifecycle[2], "connect: ok product=Loopback Camera storage=0 lens=true");
}

TEST_F(CCAPIConnectTest, WhatACameraLacksOrRefusesShapesTheConnection) {
    // The device listing refused: the root listing serves.
    camera.override("/ccapi/ver100/topurlfordev", {.status = 404, .body = R"({"message":"Not found"})"});
    // A lens answer of 503 and a storage answer that does not decode: connected without them.
    camera.override("/ccapi/ver100/devicestatus/lens",
                    {.status = 503, .body = R"({"message":"Device busy"})"});
    camera.override("/ccapi/ver110/devicestatus/storage", {.status = 200, .body = R"({"storagelist":7})"});
    auto cam = client(camera);
    const auto snapshot = loop.run([&] { return cam->connect(); }, 20s);
    EXPECT_EQ(snapshot.apiVersion, "ver110");
    EXPECT_TRUE(snapshot.storage.empty());
    EXPECT_FALSE(snapshot.lens.has_value());
    // The snapshot alone would not tell which listing the version came from, so the requests are
    // searched for the root.
    bool root = false;
    for (const auto& request : camera.requests()) {
        root = root || request.target == "/ccapi/";
    }
    EXPECT_TRUE(root);

    // Without device information there is no connection.
    camera.setEndpoints({{"ver100", "devicestatus/storage"}});
    auto other = client(camera);
    const auto failure = outcome<CCAPIConnectionSnapshot>([&] { return other->connect(); });
    EXPECT_EQ(std::get<CCAPIError>(failure),
              CCAPIError::notActivated("This camera does not advertise the \"deviceinformation\" endpoint."));

    // A listing without a version key.
    camera.override("/ccapi/ver100/topurlfordev", {.status = 200, .body = R"({"version":[],"message":[]})"});
    // The 200 replaces the 404 set above, so this body is taken as the listing. Its key "version"
    // begins with "ver" and still must not count as a version, so a plain prefix test would not
    // do.
    auto third = client(camera);
    EXPECT_EQ(std::get<CCAPIError>(outcome<CCAPIConnectionSnapshot>([&] { return third->connect(); })),
              CCAPIError::noVersions());
    // The keys are logged in name order: the body has version first, the line has message first.
    EXPECT_EQ(lines("lifecycle").back(),
              "discoverVersion: discovery returned no ver* keys (keys=message,version) \u2192 noVersions");

    // A device listing answered 401 after the Digest retries: no fallback.
    camera.clearOverride("/ccapi/ver100/topurlfordev");
    // The client takes its credentials before the camera's password changes, so its signed answers
    // are refused.
    auto refused = client(camera);
    camera.digest().setPassword("changed");
    EXPECT_EQ(std::get<CCAPIError>(outcome<CCAPIConnectionSnapshot>([&] { return refused->connect(); })),
              CCAPIError::unauthorized());
}

TEST_F(CCAPIConnectTest, DigestIsAnsweredOnceAndThenSignsEveryRequestAheadOfTheAsk) {
    auto cam = client(camera);
    loop.run([&] { return cam->connect(); }, 20s);
    const auto requests = camera.requests();
    ASSERT_GE(requests.size(), 3u);
    // The first request goes out unsigned because no challenge has been seen yet. From index 1 on
    // the header is required, so the loop starts there.
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    std::set<std::string> counts;
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const auto parameters =
            testing::DigestVerifier::parameters(requests[i].header("Authorization").value_or(""));
        ASSERT_TRUE(parameters) << requests[i].target;
        // The signature covers the request's own target, so a header carried over from another
        // path would fail here.
        EXPECT_EQ(parameters->at("uri"), requests[i].target);
        counts.insert(parameters->at("nc"));
    }
    // A set drops duplicates. With 6 requests, counts 00000001 to 00000005 give 5 entries; one
    // repeated count would leave 4 and fail the size check.
    EXPECT_TRUE(counts.contains("00000001") && counts.contains("00000002"));
    EXPECT_EQ(counts.size(), requests.size() - 1) << "every signed request has its own count";
    // One logged answer for the whole connect: a second 401 would add a line.
    EXPECT_EQ(lines("auth"),
              std::vector<std::string>{
                  "401 \u2192 answer Digest challenge attempt=1 credentials=true parsedChallenge=true"});
}

TEST_F(CCAPIConnectTest, AnAuthIntCameraGetsTheOlderFormAndANewNonceRestartsTheCount) {
    // The Digest mode is part of the options an emulator is built from, so this test builds its
    // own two and leaves the fixture's camera alone.
    CameraEmulator::Options older;
    older.digest.mode = testing::DigestVerifier::Mode::authIntOnly;
    CameraEmulator authInt(older);
    auto cam = client(authInt);
    EXPECT_EQ(loop.run([&] { return cam->connect(); }, 20s).device.productName, "Loopback Camera");
    for (const auto& request : authInt.requests()) {
        if (!request.hasHeader("Authorization")) {
            continue;
        }
        const auto parameters = testing::DigestVerifier::parameters(*request.header("Authorization"));
        ASSERT_TRUE(parameters);
        // The older Digest form has no qop, and without qop there is neither a count nor a client
        // nonce, so all three must be absent together.
        EXPECT_FALSE(parameters->contains("qop") || parameters->contains("nc") ||
                     parameters->contains("cnonce"));
    }

    CameraEmulator::Options rotating;
    rotating.digest.nonceUses = 2;
    CameraEmulator rotates(rotating);
    auto other = client(rotates);
    // getData takes a versioned path, so no connect comes first. The first pass also sends an
    // unsigned ask, which the loop below leaves out. The three reads make four signed requests, as
    // the third is sent twice.
    for (int i = 0; i < 3; ++i) {
        loop.run([&] { return other->getData("ccapi/ver100/deviceinformation"); }, 20s);
    }
    std::vector<std::string> counts;
    for (const auto& request : rotates.requests()) {
        if (auto authorization = request.header("Authorization")) {
            counts.push_back(testing::DigestVerifier::parameters(*authorization)->at("nc"));
        }
    }
    // Two requests under the first nonce, the third refused as stale and signed anew from one.
    EXPECT_EQ(counts, (std::vector<std::string>{"00000001", "00000002", "00000003", "00000001"}));
}

TEST_F(CCAPIConnectTest, ATypedReadFailsAsDecodingAndNeverShowsAPassword) {
    auto cam = client(camera);
    camera.override("/ccapi/ver100/deviceinformation", {.status = 200, .body = ""});
    // An empty body with status 200 counts as a failure to decode, not as an empty value.
    const auto empty = outcome<CCAPIDeviceInformation>(
        [&] { return cam->getDecoded<CCAPIDeviceInformation>("/ccapi/ver100/deviceinformation"); });
    ASSERT_TRUE(std::holds_alternative<CCAPIError>(empty));
    EXPECT_EQ(std::get<CCAPIError>(empty).kind(), CCAPIError::Kind::decoding);

    camera.override("/ccapi/ver100/functions/wifisetting/set1",
                    {.status = 200, .body = R"({"ssid":5,"password":"hunter2","channel":"6"})"});
    const auto wifi = outcome<CCAPIWiFiSetting>(
        [&] { return cam->getDecoded<CCAPIWiFiSetting>("ccapi/ver100/functions/wifisetting/set1"); });
    ASSERT_TRUE(std::holds_alternative<CCAPIError>(wifi));
    EXPECT_EQ(std::get<CCAPIError>(wifi).kind(), CCAPIError::Kind::decoding);

    std::vector<std::string> decodeLines;
    // The whole transport log is searched, not just the decode lines, since the password must not
    // show in another line either.
    for (const auto& line : lines("transport")) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        if (line.starts_with("decode ")) {
            decodeLines.push_back(line);
        }
    }
    // Two failed reads log two lines each, the reason and then the body: 0 and 1 belong to the
    // empty answer, 2 and 3 to the Wi-Fi one.
    ASSERT_EQ(decodeLines.size(), 4u);
    EXPECT_TRUE(decodeLines[0].starts_with("decode CCAPIDeviceInformation failed: ")) << decodeLines[0];
    EXPECT_EQ(decodeLines[1], "decode failed body: <empty>");
    EXPECT_TRUE(decodeLines[2].starts_with("decode CCAPIWiFiSetting failed: ")) << decodeLines[2];
    // Redaction replaces the password's value and keeps the rest of the body, so channel can still
    // be read.
    EXPECT_NE(decodeLines[3].find(R"("password":"[REDACTED]")"), std::string::npos) << decodeLines[3];
    EXPECT_NE(decodeLines[3].find(R"("channel":"6")"), std::string::npos) << decodeLines[3];
}

TEST_F(CCAPIConnectTest, TheTimeOutHoldsOnTheSignedResendToo) {
    auto cam = client(camera);
    camera.override("/ccapi/ver100/deviceinformation", {.status = 200, .delay = 1500ms});
    // The camera holds its answer back for 1500 ms and the call allows 1 s. If the signed resend
    // ran without that limit, the call would last at least 1500 ms and the check on the elapsed
    // time would fail.
    const auto started = std::chrono::steady_clock::now();
    const auto slow = outcome<CCAPIDeviceInformation>(
        [&] { return cam->getDecoded<CCAPIDeviceInformation>("ccapi/ver100/deviceinformation", {}, 1s); });
    EXPECT_EQ(std::get<CCAPIError>(slow), CCAPIError::notReachable());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_EQ(camera.requests().size(), 2u) << "the unsigned ask and its signed resend";
}

TEST_F(CCAPIConnectTest, ATypedWriteSendsTheSameBodyOnItsSignedResend) {
    auto cam = client(camera);
    camera.override("/ccapi/ver110/functions/wifisetting/set1", {.status = 200, .body = "{}"});
    const auto written = outcome<CCAPIEmptyResponse>([&] {
        return cam->sendDecoded<CCAPIEmptyResponse>(
            CCAPIHTTPMethod::put, "ccapi/ver110/functions/wifisetting/set1", {},
            OrderedJSON::parse(R"({"ssid":"Studio","password":"p"})"));
    });
    EXPECT_TRUE(std::holds_alternative<CCAPIEmptyResponse>(written));
    auto requests = camera.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The body already goes out with the unsigned ask and has to be kept until the 401 is
    // answered, so that the resend can carry it again.
    EXPECT_EQ(requests[0].body, R"({"ssid":"Studio","password":"p"})");
    EXPECT_EQ(requests[1].body, requests[0].body);
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(lines("auth").size(), 1u);

    const auto deleted = outcome<CCAPIEmptyResponse>([&] {
        return cam->sendDecoded<CCAPIEmptyResponse>(CCAPIHTTPMethod::delete_,
                                                    "ccapi/ver110/functions/wifisetting/set1");
    });
    EXPECT_TRUE(std::holds_alternative<CCAPIEmptyResponse>(deleted));
    // requests is a copy, so it is read again. The count is three and not four because the delete
    // goes out signed at once. It has no body and therefore no Content-Type.
    requests = camera.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_FALSE(requests[2].hasHeader("Content-Type"));
    EXPECT_EQ(requests[2].header("Accept"), "application/json");
    EXPECT_TRUE(requests[2].hasHeader("Authorization"));
}

} // namespace
} // namespace korvane
