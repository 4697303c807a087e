#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "Media/PlayableProbe.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

struct PlayableProbeTest : ::testing::Test {
    fixtures::TemporaryDirectory folder;
};

} // namespace

// Only a file with a video stream we can decode plays; anything else answers no.
TEST_F(PlayableProbeTest, PlaysOnlyAVideoStreamThatDecodes) {
    const std::string junk = folder.path() + "/junk.mp4";
    fixtures::writeText(junk, std::string(4096, '\x5a'));
    const std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 1});
    struct Case {
        std::string address;
        bool playable;
    };
    const std::vector<Case> cases = {
        {clip, true},
        {fixtures::makeClip(folder.path(), "clip.mov", {.seconds = 1, .container = "mov"}), true},
        {junk, false},
        {fixtures::makeAudioOnly(folder.path(), "tone.m4a", 1), false},
        {fixtures::makeUndecodableClip(folder.path(), "odd.mp4"), false},
        {folder.path() + "/missing.mp4", false},
        // A local address reaches no protocol but the file it names.
        {"concat:" + clip + "|" + clip, false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayableProbe::readPlayable(c.address), c.playable) << c.address;
    }
}

// Over http the file is read from the server; what it serves decides, whatever its name.
TEST_F(PlayableProbeTest, ReadsAVideoOverHTTPOnTheWorkerPool) {
    fixtures::HTTPTestServer server;
    const std::string clip =
        fixtures::readText(fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 1, .sound = false}));
    server.route("/clip.mp4", [clip](const fixtures::RecordedRequest& request) {
        return fixtures::ScriptedResponse::ranged(request, clip, "video/mp4");
    });
    server.route("/junk.mp4", fixtures::ScriptedResponse{.headers = {{"Content-Type", "video/mp4"}},
                                                         .body = std::string(4096, '\x5a')});
    // A playlist on the web may not lead to a file on this computer.
    server.route("/list.m3u8",
                 fixtures::ScriptedResponse{.headers = {{"Content-Type", "application/vnd.apple.mpegurl"}},
                                            .body = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" +
                                                    folder.path() + "/clip.mp4\n#EXT-X-ENDLIST\n"});
    TestLoop loop;
    const auto probe = [&](const std::string& path) {
        return loop.run(
            [&]() -> Async<bool> { co_return co_await PlayableProbe::playable(server.url(path)); },
            std::chrono::seconds(30));
    };
    EXPECT_TRUE(probe("/clip.mp4"));
    EXPECT_FALSE(probe("/junk.mp4"));
    EXPECT_FALSE(probe("/missing.mp4"));
    EXPECT_FALSE(probe("/list.m3u8"));
}

// A server that never answers holds the probe only until its task is cancelled.
TEST_F(PlayableProbeTest, CancellingTheTaskEndsAProbeTheServerDoesNotAnswer) {
    fixtures::HTTPTestServer server;
    server.route("/silent.mp4",
                 fixtures::ScriptedResponse{.behaviour = fixtures::ScriptedResponse::Behaviour::neverAnswer});
    TestLoop loop;
    auto task = spawn(loop, [&]() -> Async<bool> {
        co_return co_await PlayableProbe::playable(server.url("/silent.mp4"));
    });
    ASSERT_TRUE(
        loop.runUntil([&] { return !server.requests("/silent.mp4").empty(); }, std::chrono::seconds(20)));
    task.cancel();
    EXPECT_THROW(loop.run(task, std::chrono::seconds(20)), CancellationError);
}
