/*
 * Checks the settings row that shows the server's version, from the request that is sent to the
 * text that is shown. A scripted HTTP server answers the probe while the test loop drives it to
 * its end. The reading of bodies is tested apart from the network through rowForBody. Failures are
 * expected as ordinary rows titled "Unreachable", not as errors for the caller.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Settings/ServerVersionProbe.h"
#include "testing/HTTPTestServer.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::ScriptedResponse;

namespace {

struct ServerVersionProbeTest : ::testing::Test {
    korvane::testing::HTTPTestServer server;
    TestLoop loop;
    // Declared after the loop it refers to, so it is destroyed before the loop.
    ScopedMainExecutor main{loop};

    // Runs the loop until the probe has finished and returns its row. The limit is a parameter so
    // that the timeout case need not wait for the default.
    ServerVersionProbe::Row fetch(std::chrono::milliseconds limit = ServerVersionProbe::defaultLimit) {
        return loop.run(ServerVersionProbe::fetch(server.baseURL(), limit));
    }
};

} // namespace

TEST_F(ServerVersionProbeTest, ReadsTheVersionWithOnlyTheThreeIdentityHeaders) {
    server.route("/api/v1/app/version",
                 ScriptedResponse::json(200, R"({"data":{"version":"1.4.0","commit":"a1b2c3d4e5f6",)"
                                             R"("buildTime":"2026-01-05T14:03:00.123Z",)"
                                             R"("goVersion":"go version go1.22.3 darwin/arm64"}})"));
    const auto row = fetch();
    // The commit is cut to its first seven characters: a1b2c3d4e5f6 becomes a1b2c3d.
    EXPECT_EQ(row.value, "1.4.0 (a1b2c3d)");
    ASSERT_TRUE(row.detail);
    EXPECT_TRUE(row.detail->starts_with("Built ")) << *row.detail;
    // Only the year is looked for, which leaves the wording of the date and the time zone open.
    EXPECT_NE(row.detail->find("2026"), std::string::npos) << *row.detail;
    EXPECT_TRUE(row.detail->ends_with(" · go1.22.3 darwin/arm64")) << *row.detail;

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("X-Korvane-Client-Source"), "desktop");
    EXPECT_EQ(request.header("X-Korvane-Client-Version"), appVersion());
    for (const char* absent : {"User-Agent", "Authorization", "X-Trace-ID"}) {
        EXPECT_FALSE(request.hasHeader(absent)) << absent;
    }
}

TEST_F(ServerVersionProbeTest, BodiesAndTheirRows) {
    const std::string host = "https://api.example.test";
    struct Case {
        std::string body;
        ServerVersionProbe::Row row;
    };
    const std::string unexpected = host + " returned an unexpected version response";
    // Only the version is required, and it must be a string inside a data object. A commit of the
    // wrong type is dropped, and a build time that is no date is shown as it came. "unknown" is
    // left out of the detail but kept as a commit.
    const Case cases[] = {
        {R"({"data":{"version":"2.0","commit":"unknown"}})", {"2.0 (unknown)", std::nullopt}},
        {R"({"data":{"version":"2.0"}})", {"2.0", std::nullopt}},
        {R"({"data":{"version":"2.0","commit":7,"buildTime":"today"}})", {"2.0", "Built today"}},
        {R"({"data":{"version":"2.0","buildTime":"unknown","goVersion":"unknown"}})", {"2.0", std::nullopt}},
        {R"({"data":{"version":"2.0","goVersion":"go version   go1.23 linux/amd64"}})",
         {"2.0", "go1.23 linux/amd64"}},
        {R"({"version":"2.0"})", {"Unreachable", unexpected}},
        {R"({"data":{"version":2}})", {"Unreachable", unexpected}},
        {R"({"data":[]})", {"Unreachable", unexpected}},
        {"<html>", {"Unreachable", unexpected}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerVersionProbe::rowForBody(host, c.body), c.row) << c.body;
    }
}

TEST_F(ServerVersionProbeTest, FailuresBecomeUnreachableRows) {
    // The body would be a valid version, so this shows that the status is judged first.
    server.enqueue("/api/v1/app/version", ScriptedResponse::json(503, R"({"data":{"version":"1"}})"));
    EXPECT_EQ(fetch(), (ServerVersionProbe::Row{"Unreachable", server.baseURL() + " answered HTTP 503"}));

    ScriptedResponse silent;
    silent.behaviour = ScriptedResponse::Behaviour::neverAnswer;
    server.enqueue("/api/v1/app/version", silent);
    // Nothing but the limit ends this fetch, so 60 ms keeps the test short.
    EXPECT_EQ(fetch(std::chrono::milliseconds(60)),
              (ServerVersionProbe::Row{"Unreachable", "No answer from " + server.baseURL() + " within 5s"}));

    ScriptedResponse closed;
    closed.behaviour = ScriptedResponse::Behaviour::closeAtOnce;
    server.enqueue("/api/v1/app/version", closed);
    EXPECT_EQ(fetch(), (ServerVersionProbe::Row{"Unreachable", "Unable to reach " + server.baseURL()}));

    // A host that cannot be used gives the same row as a connection that was closed.
    EXPECT_EQ(loop.run(ServerVersionProbe::fetch("not a host")),
              (ServerVersionProbe::Row{"Unreachable", "Unable to reach not a host"}));
}
