/*
 * Checks what a URLSession sends, keeps, follows and aborts by running it against a scripted HTTP
 * server. The fixture gives each test its own loop, server and temporary folder, and the requests
 * recorded by the server show whether an answer came from the network or from the cache. The last
 * two tests drive URLCache alone and open a second cache over the same folder, so that only what
 * is on disk can answer.
 */
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "Networking/URLCache.h"
#include "Networking/URLSession.h"
#include "Text/ASCIICase.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;

namespace {

constexpr std::size_t MiB = 1024 * 1024;

struct URLSessionTest : ::testing::Test {
    TestLoop loop;
    HTTPTestServer server;
    TemporaryDirectory home;
    // Built from `home`, so it must stay declared after it: members are initialised in order of
    // declaration. Neither "Cache" nor "Images" is created here.
    std::filesystem::path folder = std::filesystem::path(home.path()) / "Cache" / "Images";

    // Each call makes a new cache over the same folder. Its memory part starts empty, so a second
    // call acts like a restart of the program.
    std::shared_ptr<URLCache> cache(std::size_t memory = 16 * MiB, std::size_t disk = 512 * MiB) {
        return std::make_shared<URLCache>(memory, disk, folder);
    }
    // A null cache is allowed; the redirect test passes one.
    std::unique_ptr<URLSession> session(std::shared_ptr<URLCache> c) {
        URLSession::Configuration configuration;
        configuration.cache = std::move(c);
        configuration.additionalHeaders.set("User-Agent", "korvane-desktop/1.2.3");
        return std::make_unique<URLSession>(std::move(configuration));
    }
    // Runs the loop until the whole answer is there, so two calls in a row never overlap.
    HTTPData get(URLSession& s, const std::string& path) { return loop.run(s.data(server.url(path))); }
};

HTTPData answer(int status, std::string body, HTTPHeaders headers = {}) {
    HTTPData data;
    data.head.status = status;
    data.head.headers = std::move(headers);
    data.body = std::move(body);
    return data;
}

} // namespace

TEST_F(URLSessionTest, AKeptAnswerIsServedWhateverItsAgeAlsoByANewCacheOverTheSameFolder) {
    // max-age=0 makes the answer stale at once by HTTP's rules. That the second get still adds no
    // request shows that age is not considered.
    server.route("/a.jpg",
                 ScriptedResponse{.status = 200,
                                  .headers = {{"Cache-Control", "max-age=0"}, {"Content-Type", "image/jpeg"}},
                                  .body = "pixels"});
    auto first = session(cache());
    EXPECT_EQ(get(*first, "/a.jpg").body, "pixels");
    EXPECT_EQ(get(*first, "/a.jpg").body, "pixels");
    EXPECT_EQ(server.requests("/a.jpg").size(), 1u);

    // This cache has nothing in memory, so body, status and headers must all come back from the
    // file. The first session is still alive, so the file has to be complete before its cache is
    // destroyed.
    auto second = session(cache());
    HTTPData again = get(*second, "/a.jpg");
    EXPECT_EQ(again.body, "pixels");
    EXPECT_EQ(again.head.status, 200);
    EXPECT_EQ(again.head.headers.value("Content-Type"), "image/jpeg");
    EXPECT_EQ(server.requests("/a.jpg").size(), 1u);

    // The missing folder above it ("Cache") is ours too, and as private.
    for (const auto& made : {folder, folder.parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        // The mask leaves the permission bits only; 0700 means the owner has full access and group
        // and others have none.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

TEST_F(URLSessionTest, AnswersThatMustNotBeKeptGoToTheNetworkEachTime) {
    struct Case {
        const char* name;
        ScriptedResponse response;
    };
    // The no-store case is written in mixed case and after another directive, so neither an exact
    // comparison nor a look at the first directive alone would find it.
    const std::vector<Case> cases{
        {"not found", ScriptedResponse::text(404, "missing")},
        {"server error", ScriptedResponse::text(503, "busy")},
        {"no-store", ScriptedResponse{.headers = {{"Cache-Control", "private, No-Store"}}, .body = "secret"}},
    };
    auto s = session(cache());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string path = "/case" + std::to_string(i);
        server.route(path, cases[i].response);
        get(*s, path);
        get(*s, path);
        EXPECT_EQ(server.requests(path).size(), 2u);
    }
    // Two requests per path would also be seen if answers were stored but not used; zero disk
    // usage rules that out.
    EXPECT_EQ(s->cache()->diskUsage(), 0u);
}

TEST_F(URLSessionTest, RequestsCarryOnlyTheConfiguredHeaderOfTheProgram) {
    server.route("/p.jpg", ScriptedResponse::text(200, "x"));
    auto s = session(cache());
    get(*s, "/p.jpg");
    // at() throws if no request arrived, where [] would read past the end.
    auto request = server.requests("/p.jpg").at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("User-Agent"), "korvane-desktop/1.2.3");
    for (const auto& [name, value] : request.headers) {
        SCOPED_TRACE(name);
        // What HTTP itself needs; nothing of the signed-in user or of tracing.
        static const std::vector<std::string> allowed{"host", "user-agent", "accept", "accept-encoding"};
        // Header names are case-insensitive, so they are lowercased to match the list. The loop
        // rejects extra headers but does not demand that every allowed one is present.
        const std::string lower = Text::asciiLowercased(name);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), lower), allowed.end());
    }
}

TEST_F(URLSessionTest, NoMoreThanSixConnectionsToOneHost) {
    // The gate holds every answer back until openGate, so connections stay busy and the session
    // cannot reuse one early.
    server.route("/slow", ScriptedResponse{.body = "late", .gate = "go"});
    auto s = session(cache());
    std::vector<Task<HTTPData>> tasks;
    // Each request has its own query, so no answer can serve two of them, while the server still
    // counts all eight under "/slow".
    for (int i = 0; i < 8; ++i) {
        tasks.push_back(
            spawn(loop, [&s, url = server.url("/slow?" + std::to_string(i))]() -> Async<HTTPData> {
                co_return co_await s->data(url);
            }));
    }
    ASSERT_TRUE(loop.runUntil([&] { return server.requests("/slow").size() >= 6; }));
    EXPECT_EQ(server.connectionsAccepted(), 6u);
    server.openGate("go");
    for (auto& task : tasks) {
        EXPECT_EQ(loop.run(task).body, "late");
    }
    // Eight answers came over six connections: the two requests that waited reused connections
    // already open.
    EXPECT_EQ(server.connectionsAccepted(), 6u);
}

// A session told not to follow redirects answers the redirect itself and never loads its target.
TEST_F(URLSessionTest, RedirectsAreFollowedOnlyWhenTheSessionSaysSo) {
    server.route("/moved", ScriptedResponse{.status = 302, .headers = {{"Location", server.url("/target")}}});
    server.route("/target", ScriptedResponse::text(200, "arrived"));
    auto following = session(nullptr);
    EXPECT_EQ(get(*following, "/moved").body, "arrived");
    URLSession::Configuration configuration;
    configuration.followRedirects = false;
    URLSession staying(std::move(configuration));
    const HTTPData answered = get(staying, "/moved");
    EXPECT_EQ(answered.head.status, 302);
    // The one request for the target is the following session's; the staying one added none.
    EXPECT_EQ(server.requests("/target").size(), 1u);
}

TEST_F(URLSessionTest, CancellingTheWaiterAbortsTheTransfer) {
    server.route("/never", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    auto s = session(cache());
    auto task = spawn(loop, [&]() -> Async<HTTPData> { co_return co_await s->data(server.url("/never")); });
    // The request must have reached the server before the cancel, or there might be no transfer to
    // abort.
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() == 1; }));
    auto request = server.waitForRequest("/never");
    task.cancel();
    EXPECT_TRUE(loop.failure(task));
    // The failed task shows only that the waiter ended; the server losing the connection shows
    // that the transfer did too.
    EXPECT_TRUE(server.waitForDisconnect(request->connectionID));
}

TEST(URLCache, EachPartDropsTheLeastRecentlyUsedWhenFull) {
    TemporaryDirectory home;
    std::filesystem::path folder = std::filesystem::path(home.path()) / "c";
    const std::string body(1000, 'b');
    // Room for two answers on disk and in memory, not three.
    auto make = [&] { return URLCache(2500, 2500, folder); };
    // Three bodies alone take 3000 bytes, over the limit of 2500; two take 2000 and leave 500 for
    // whatever is stored with them.
    URLCache cache = make();
    cache.store("http://127.0.0.1/1", answer(200, body));
    cache.store("http://127.0.0.1/2", answer(200, body));
    // This read makes 1 more recently used than 2, so storing 3 drops 2. Without it, 1 would be
    // the oldest and would go.
    ASSERT_TRUE(cache.response("http://127.0.0.1/1"));
    cache.store("http://127.0.0.1/3", answer(200, body));
    EXPECT_TRUE(cache.response("http://127.0.0.1/1"));
    EXPECT_FALSE(cache.response("http://127.0.0.1/2"));
    EXPECT_TRUE(cache.response("http://127.0.0.1/3"));
    EXPECT_LE(cache.memoryUsage(), 2500u);
    EXPECT_LE(cache.diskUsage(), 2500u);

    // Starts with empty memory, so it shows that the disk part dropped the same answer.
    URLCache reopened = make();
    EXPECT_TRUE(reopened.response("http://127.0.0.1/1"));
    EXPECT_FALSE(reopened.response("http://127.0.0.1/2"));
    reopened.removeAll();
    EXPECT_FALSE(reopened.response("http://127.0.0.1/1"));
    // Yet another cache finds nothing, so removeAll cleared the folder and not just its own
    // memory.
    EXPECT_FALSE(make().response("http://127.0.0.1/3"));
}

TEST(URLCache, ADamagedFileIsNoAnswerAndIsDropped) {
    TemporaryDirectory home;
    std::filesystem::path folder = std::filesystem::path(home.path()) / "c";
    {
        URLCache cache(MiB, MiB, folder);
        cache.store("http://127.0.0.1/x", answer(200, "whole body"));
    }
    // Takes the first entry of the folder, which relies on the single stored answer being the only
    // file there.
    std::filesystem::path file = std::filesystem::directory_iterator(folder)->path();
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
    // A new cache is needed: the one that stored the answer could still serve it from memory.
    URLCache cache(MiB, MiB, folder);
    EXPECT_FALSE(cache.response("http://127.0.0.1/x"));
    EXPECT_FALSE(std::filesystem::exists(file));
}
