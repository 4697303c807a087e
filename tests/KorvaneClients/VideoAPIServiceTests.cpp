#include "Concurrency/TestLoop.h"
#include "Imaging/ImageFile.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/video/VideoAPIError.h"
#include "KorvaneClients/video/VideoAPIService.h"
#include "KorvaneClients/video/VideoUploadOptions.h"
#include "KorvaneClients/video/VideoUploadStage.h"
#include "Networking/URLError.h"
#include "testing/FaultProxy.h"
#include "testing/HTTPTestServer.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

struct VideoProbeTest : ::testing::Test {
    TestLoop loop;
    fixtures::TemporaryDirectory folder;

    VideoMetadata probe(const std::string& path) {
        // The 30 seconds bound the loop, so that a probe that never completes fails the test
        // instead of hanging it.
        return loop.run(
            [&]() -> Async<VideoMetadata> { co_return co_await VideoAPIService::probeVideoFile(path); },
            std::chrono::seconds(30));
    }
    std::string poster(const std::string& path, double seconds) {
        return loop.run(
            [&]() -> Async<std::string> {
                co_return co_await VideoAPIService::makePosterFrame(path, seconds);
            },
            std::chrono::seconds(30));
    }
};

TEST_F(VideoProbeTest, MeasuresWhatAViewerShows) {
    struct Case {
        fixtures::ClipOptions clip;
        int width, height;
        std::optional<std::string> language;
    };
    // "und" is the standard code for an undetermined language and must be reported as no language
    // at all. The third clip is stored as 64 by 32 and turned by 90 degrees, so a viewer sees 32
    // by 64.
    const Case cases[] = {
        {{.language = std::string("eng")}, 64, 32, std::string("eng")},
        {{.language = std::string("und")}, 64, 32, std::nullopt},
        {{.rotateDegrees = 90}, 32, 64, std::nullopt},
    };
    int i = 0;
    for (const Case& c : cases) {
        VideoMetadata metadata =
            probe(fixtures::makeClip(folder.path(), "clip" + std::to_string(i++) + ".mp4", c.clip));
        EXPECT_EQ(metadata.width, c.width);
        EXPECT_EQ(metadata.height, c.height);
        EXPECT_EQ(metadata.audioLanguage, c.language);
        EXPECT_EQ(metadata.videoCodec, "avc1");
        EXPECT_EQ(metadata.audioCodec, "mp4a");
        EXPECT_EQ(metadata.containerFormat, "mp4");
        EXPECT_TRUE(metadata.hasAudio);
        // Coded audio comes in frames of fixed length, so a clip of one second may measure
        // slightly more or less.
        EXPECT_NEAR(metadata.durationSeconds, 1.0, 0.1);
        EXPECT_EQ(metadata.frameRate, 10.0);
        ASSERT_TRUE(metadata.bitrateBps);
        EXPECT_GE(*metadata.bitrateBps, 1);
    }
}

TEST_F(VideoProbeTest, KeepsOnlyARecordingTimeThatCanBeTrue) {
    // A clip without sound must leave the codec empty as well as clear the flag. The upper-case
    // extension also shows that the container is named in lower case.
    VideoMetadata silent = probe(fixtures::makeClip(
        folder.path(), "silent.MOV", {.sound = false, .creationTime = std::string("2024-05-06T07:08:09Z")}));
    EXPECT_FALSE(silent.hasAudio);
    EXPECT_FALSE(silent.audioCodec);
    EXPECT_EQ(silent.containerFormat, "mov");
    ASSERT_TRUE(silent.recordedAt);
    // 2024-05-06T07:08:09Z as seconds since 1970: 19849 days of 86400 seconds, plus 25689 seconds
    // into the day. A result off by whole hours would mean the time was read in a local zone.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(silent.recordedAt->time_since_epoch()).count(),
              1714979289);
    // The date is well formed but too old to be believed. The probe still succeeds and only leaves
    // the recording time out.
    VideoMetadata old = probe(
        fixtures::makeClip(folder.path(), "old.mp4", {.creationTime = std::string("1985-01-01T00:00:00Z")}));
    EXPECT_FALSE(old.recordedAt);
}

TEST_F(VideoProbeTest, RefusesAFileWithoutPictures) {
    const std::string sound = fixtures::makeAudioOnly(folder.path(), "sound.m4a", 1);
    try {
        probe(sound);
        // Reached only if the probe returns. Without this line a missing exception would let the
        // test pass.
        ADD_FAILURE() << "measured a file without video";
    } catch (const VideoAPIError& error) {
        EXPECT_EQ(error, VideoAPIError::unsupportedType("video"));
        EXPECT_EQ(error.message(), "video videos are not supported");
    }
}

TEST_F(VideoProbeTest, APosterBeyondTheEndIsTheFirstFrame) {
    const std::string clip = fixtures::makeClip(folder.path(), "short.mp4", {.seconds = 0.5, .sound = false});
    // The clip lasts half a second, so a request for the frame at 1.0 finds none and falls back to
    // the start instead of failing.
    const std::string late = poster(clip, 1.0);
    EXPECT_EQ(late, poster(clip, 0));
    // The size limit of 1000 is larger than either side, so the picture keeps the size of the
    // frame.
    std::optional<Bitmap> image = ImageFile::orientedThumbnail(late, 1000);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 32);
    // A frame inside the clip must differ from the first one. Otherwise the equality above would
    // also hold for code that ignores the time.
    EXPECT_NE(poster(clip, 0.3), late);
}

// Posters of small, odd-sized and turned videos: frames whose rows the scaler once overran.
TEST_F(VideoProbeTest, PostersOfSmallOddAndTurnedVideosAreWhole) {
    // The odd sizes use yuv444p, which stores colour for each pixel; yuv420p shares one colour
    // sample among two by two pixels and so suits even sides. The 1 by 1 clip is the smallest
    // frame there can be.
    const fixtures::ClipShape cases[] = {{360, 640, {}, "yuv420p"}, {300, 200, {}, "yuv420p"},
                                         {200, 300, {}, "yuv420p"}, {300, 200, 90, "yuv420p"},
                                         {201, 301, {}, "yuv444p"}, {1, 1, {}, "yuv444p"},
                                         {3, 5, 270, "yuv444p"}};
    for (const fixtures::ClipShape& c : cases) {
        const std::string clip = fixtures::makeShapedClip(folder.path(), c, 1.5);
        SCOPED_TRACE(clip);
        // A quarter turn either way swaps the sides: 90 % 180 and 270 % 180 are both 90, while no
        // rotation gives 0. So the 3 by 5 clip turned by 270 must measure 5 by 3.
        const bool sideways = c.rotateDegrees.value_or(0) % 180 != 0;
        const VideoMetadata metadata = probe(clip);
        EXPECT_EQ(metadata.width, sideways ? c.height : c.width);
        EXPECT_EQ(metadata.height, sideways ? c.width : c.height);
        // The clips last 1.5 seconds, so the frame at 1.0 exists and the fallback to the first
        // frame is not what is tested here.
        std::optional<Bitmap> image = ImageFile::orientedThumbnail(poster(clip, 1.0), 1000);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, metadata.width);
        EXPECT_EQ(image->height, metadata.height);
    }
}

TEST(VideoMimeType, FollowsTheExtensionInAnyCase) {
    EXPECT_EQ(VideoAPIService::videoMimeType("/v/clip.MOV"), "video/quicktime");
    // Only the part after the last dot counts: "a.b.mpg" is judged by "mpg".
    EXPECT_EQ(VideoAPIService::videoMimeType("/v/a.b.mpg"), "video/mpeg");
    EXPECT_EQ(VideoAPIService::videoMimeType("/v/clip.3gp"), "video/3gpp");
    struct Case {
        const char* path;
        const char* text;
    };
    // A name that begins with its only dot, like ".mov", has no extension, so it gets the same
    // "Unknown" text as a name without a dot.
    for (const Case c : {Case{"/v/clip.flv", ".flv videos are not supported"},
                         Case{"/v/clip", "Unknown videos are not supported"},
                         Case{"/v/.mov", "Unknown videos are not supported"}}) {
        try {
            VideoAPIService::videoMimeType(c.path);
            ADD_FAILURE() << c.path;
        } catch (const VideoAPIError& error) {
            EXPECT_EQ(error.message(), c.text);
        }
    }
}

TEST(VideoUploadValues, OptionsClampAndStagesReadTheirTexts) {
    EXPECT_EQ(VideoUploadOptions(), VideoUploadOptions(3, 3, 1.0));
    // Values out of range are raised to the nearest usable one, not refused: at least one part at
    // a time, at least one attempt, and a poster no earlier than 0.
    VideoUploadOptions clamped(0, -2, -1);
    EXPECT_EQ(clamped.partConcurrency(), 1);
    EXPECT_EQ(clamped.maxPartAttempts(), 1);
    EXPECT_EQ(clamped.posterFrameSeconds(), 0);
    // NaN compares false with everything, so a plain comparison with 0 could let it through; it
    // must come out as 0 too.
    EXPECT_EQ(VideoUploadOptions(2, 2, std::numeric_limits<double>::quiet_NaN()).posterFrameSeconds(), 0);
    EXPECT_EQ(videoUploadStage("extracting-audio"), VideoUploadStage::extractingAudio);
    // Only the spelling with a hyphen is known. An unknown text gives no stage instead of an
    // error.
    EXPECT_EQ(videoUploadStage("extracting_audio"), std::nullopt);
    for (VideoUploadStage stage : {VideoUploadStage::probing, VideoUploadStage::extractingAudio,
                                   VideoUploadStage::uploading, VideoUploadStage::finalizing}) {
        // Writing a stage and reading it back must give the same stage, so a changed text has to
        // change in both directions.
        EXPECT_EQ(videoUploadStage(rawValue(stage)), stage);
    }
}

struct VideoRawRequestTest : fixtures::SignedInServiceTest {
    VideoAPIRawResponse post(std::string body = R"({"a":1})") {
        return run(VideoAPIService::shared().postRaw("/api/v1/upload/videos", std::move(body)));
    }
};

TEST_F(VideoRawRequestTest, PostsJSONWithTheIdentityAndTheTokenAndJudgesNothing) {
    server.route("/api/v1/upload/videos",
                 fixtures::ScriptedResponse::json(409, R"({"code":1,"msg":"busy"})"));
    // The 409 comes back as a value with its body untouched and the full URL that was asked; a raw
    // post leaves the judging of the status to its caller.
    EXPECT_EQ(post(),
              (VideoAPIRawResponse{409, R"({"code":1,"msg":"busy"})", server.url("/api/v1/upload/videos")}));
    // A copy of the latest request the server recorded, taken to check what was really sent.
    fixtures::RecordedRequest sent = server.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, R"({"a":1})");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer old-token");
    EXPECT_EQ(sent.header("X-Korvane-Client-Source"), "desktop");
    EXPECT_TRUE(sent.hasHeader("X-Trace-ID"));
}

TEST_F(VideoRawRequestTest, RefreshesOnceOnARefusalAndHandsBackWhatFollows) {
    struct Case {
        bool refreshRefused;
        int status;
        std::string body;
        int requests;
    };
    const Case cases[] = {
        // A refused refresh answers the first refusal itself.
        {true, 401, R"({"msg":"first"})", 1},
        // A refresh that works answers the second answer, even a second refusal.
        {false, 401, R"({"msg":"second"})", 2},
    };
    for (const Case& c : cases) {
        // Each case gets its own server, so that its queue of answers and its count of requests
        // start empty.
        fixtures::HTTPTestServer own;
        configure(own.baseURL(), "http://127.0.0.1:1");
        // Two refusals are queued in order. The first case must use only one of them; the second
        // must stop after both, since a second refusal does not start another refresh.
        own.enqueue("/api/v1/upload/videos", fixtures::ScriptedResponse::json(401, R"({"msg":"first"})"));
        own.enqueue("/api/v1/upload/videos", fixtures::ScriptedResponse::json(401, R"({"msg":"second"})"));
        if (c.refreshRefused) {
            // An AuthError counts as the refresh being refused: the post is not repeated, and the
            // caller gets the first 401 as an ordinary answer.
            recovery->onRefresh = []() -> std::string { throw AuthError::serverError("signed out"); };
        } else {
            recovery->onRefresh = [] { return std::string("new-token"); };
        }
        VideoAPIRawResponse answer = post();
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        std::vector<fixtures::RecordedRequest> sent = own.requests();
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.requests));
        if (c.requests == 2) {
            // The repeated post must carry the token the refresh returned; sending the old one
            // again would only be refused again.
            EXPECT_EQ(sent[1].header("Authorization"), "Bearer new-token");
        }
    }
    // Any other refresh failure is the caller's.
    recovery->refuse("the network is down");
    server.enqueue("/api/v1/upload/videos", fixtures::ScriptedResponse::json(401, "{}"));
    EXPECT_NE(failure(VideoAPIService::shared().postRaw("/api/v1/upload/videos", "{}")), nullptr);
}

TEST_F(VideoRawRequestTest, PutsBytesToStorageWithNothingButTheirType) {
    fixtures::ScriptedResponse stored;
    stored.headers = {{"ETag", "\"abc\""}};
    server.route("/bucket/part", stored);
    server.route("/bucket/missing", fixtures::ScriptedResponse::text(404, "no such bucket"));
    VideoAPIService& service = VideoAPIService::shared();
    // The ETag is handed back with its quotation marks, exactly as the header holds it.
    EXPECT_EQ(run(service.putRaw(server.url("/bucket/part?X-Sig=1"), "bytes")),
              (VideoAPIStorageAnswer{200, "\"abc\""}));
    // A refusal by storage is also a value and not an exception; with no ETag in the answer the
    // field stays empty.
    EXPECT_EQ(run(service.putRaw(server.url("/bucket/missing"), "bytes", std::string("image/jpeg"))),
              (VideoAPIStorageAnswer{404, std::nullopt}));
    std::vector<fixtures::RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "PUT");
    // The target must arrive with its query unchanged.
    EXPECT_EQ(sent[0].target, "/bucket/part?X-Sig=1");
    EXPECT_EQ(sent[0].body, "bytes");
    // Without a given type the header is left out entirely; no default is filled in.
    EXPECT_FALSE(sent[0].hasHeader("Content-Type"));
    EXPECT_EQ(sent[1].header("Content-Type"), "image/jpeg");
    // The identity, token and trace headers that a raw post carries must be absent from both
    // storage requests.
    for (const fixtures::RecordedRequest& request : sent) {
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("X-Korvane-Client-Source"));
        EXPECT_FALSE(request.hasHeader("X-Trace-ID"));
    }
    try {
        run(service.putRaw("not a url", "bytes"));
        ADD_FAILURE() << "sent to no URL";
    } catch (const VideoAPIError& error) {
        EXPECT_EQ(error, VideoAPIError::invalidResponse());
    }
}

// A 512 MB answer on the video endpoints, announced or sent chunked without a length, is refused at
// the network layer's limit for the service's JSON: the call fails with its clear error, the rest
// is not read, and memory stays far below the answer.
TEST_F(VideoRawRequestTest, AnAnswerPastTheLimitOfTheServicesJSONFailsClearly) {
    const std::uint64_t huge = 512ull * 1024 * 1024;
    VideoAPIService& service = VideoAPIService::shared();
    struct Case {
        const char* name;
        bool chunked;
        // Holds the closure as well as the call. The coroutine reads its captures through that
        // closure, so the table has to live until the run is over.
        std::function<Async<void>()> call;
    };
    const Case cases[] = {
        {"raw post, announced", false,
         [&]() -> Async<void> { (void)co_await service.postRaw("/api/v1/upload/videos", "{}"); }},
        {"raw post, chunked", true,
         [&]() -> Async<void> { (void)co_await service.postRaw("/api/v1/upload/videos", "{}"); }},
        {"upload plan", true,
         [&]() -> Async<void> { (void)co_await service.requestUploadPlan(VideoUploadInitRequest{}); }},
        {"completion", false, [&]() -> Async<void> { (void)co_await service.completeUpload(7, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is generated by the server at the given size, so the test need not hold 512 MB,
        // which would spoil the memory measurement below.
        fixtures::ScriptedResponse answer{.headers = {{"Content-Type", "application/json"}},
                                          .generatedBodySize = huge,
                                          .generatedChunked = c.chunked};
        // Both addresses get the same answer, because the completion of video 7 goes to a path of
        // its own while the other calls share the first.
        server.route("/api/v1/upload/videos", answer);
        server.route("/api/v1/upload/videos/7/complete", answer);
        // Created after the routes and just before the call, so that the growth it reports belongs
        // to the call.
        fixtures::PeakMemoryWatch memory;
        std::optional<URLError> error;
        try {
            run(c.call());
        } catch (const URLError& e) {
            error = e;
        }
        ASSERT_TRUE(error);
        // The same code is expected whether or not the length was announced: a chunked answer can
        // be refused only by counting what arrives.
        EXPECT_EQ(error->code(), URLError::Code::dataLengthExceedsMaximum);
        EXPECT_EQ(error->message(), "The server’s answer was larger than 16 MB.");
        // The client must close the connection. Reading the rest and throwing it away would give
        // the same error but still fetch the whole answer.
        EXPECT_TRUE(server.waitForDisconnect(server.requests().back().connectionID));
        if (fixtures::PeakMemoryWatch::isMeaningful) {
            // The bound is a multiple of the body limit, which leaves room for buffers and copies
            // and still lies far under the size of the answer.
            EXPECT_LT(memory.grownBytes(), 3 * HTTPRequest::defaultMaximumBodySize);
        }
    }
}

// The network layer ends a request after its idle limit of silence; a stalled part must end after
// a minute, so that its attempts do not hold the video for a quarter of an hour.
TEST(VideoRawRequestLimits, AStalledPartOrPostEndsAfterAMinuteOfSilence) {
    std::vector<HTTPRequest> sent;
    // Takes the place of the network: it records the request and answers 200 at once, so the
    // limits are read from the request and nobody waits a minute.
    VideoAPIService service({.uploadSession = [&](HTTPRequest request) -> Async<HTTPData> {
        sent.push_back(request);
        HTTPData answer;
        answer.head.status = 200;
        co_return answer;
    }});
    TestLoop loop;
    loop.run([&]() -> Async<void> {
        // One part without a type and one with it, so that both forms of the call are seen to set
        // the same limits.
        co_await service.putRaw("http://127.0.0.1:1/bucket/part?X-Sig=1", "bytes");
        co_await service.putRaw("http://127.0.0.1:1/bucket/part?X-Sig=2", "bytes", std::string("video/mp4"));
    });
    ASSERT_EQ(sent.size(), 2u);
    for (const HTTPRequest& request : sent) {
        // 60,000 ms is the one minute of silence, set on the request itself.
        EXPECT_EQ(request.idleTimeout, std::chrono::milliseconds(60'000));
        // Only silence ends a part: a slow line that keeps sending may take as long as it needs.
        ASSERT_TRUE(request.totalTimeout);
        EXPECT_GT(*request.totalTimeout, std::chrono::hours(24));
    }
}

// Storage that stops reading in the middle of a part: the attempt fails once the line has been
// silent for the idle limit, so that the part can be tried again.
TEST(VideoRawRequestLimits, APartTheStorageStopsReadingFailsAfterTheIdleLimit) {
    fixtures::HTTPTestServer storage;
    fixtures::ScriptedResponse stored;
    stored.headers = {{"ETag", "\"abc\""}};
    storage.route("/bucket/part", stored);
    // The storage takes the head and the first 64 KiB of the part, then reads nothing more and
    // keeps the connection open.
    fixtures::FaultProxy proxy("127.0.0.1", storage.port(), {fixtures::ProxyFault::darkAfter(64 << 10)});
    // A short limit given to the service in place of its default, so that the stall is noticed
    // within the test's time.
    const std::chrono::milliseconds limit(400);
    VideoAPIService service({.rawIdleLimit = limit});
    // Far more than the socket buffers of both ends hold, so that the sender is held up.
    auto part = std::make_shared<const std::string>(std::size_t{48} << 20, 'v');
    // The address is the proxy's port and not the storage's, so the part has to pass through the
    // fault.
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy.port()) + "/bucket/part?X-Sig=1";

    TestLoop loop;
    // A steady clock, because a change of the system time must not alter the measured duration.
    const auto start = std::chrono::steady_clock::now();
    std::optional<URLError::Code> failed;
    // The 60 seconds are a last resort, longer than the 20 allowed below, for a call that does not
    // end by itself.
    loop.run(
        [&]() -> Async<void> {
            try {
                co_await service.putRaw(url, part);
            } catch (const URLError& error) {
                failed = error.code();
            }
        },
        std::chrono::seconds(60));
    const auto took = std::chrono::steady_clock::now() - start;
    // Stays empty if the upload succeeds, so this fails on a wrong error and on no error alike.
    EXPECT_EQ(failed, URLError::Code::timedOut);
    // One connection met the fault, and the call reported its failure to the caller, who decides
    // whether to try the part again.
    EXPECT_EQ(proxy.darkConnections(), 1);
    // The line cannot have been silent for the full limit any earlier than 400 ms after the start,
    // so a shorter time would mean that something else ended the call.
    EXPECT_GE(took, limit);
    // Bounded far below the minute of the default, for a loaded machine.
    EXPECT_LT(took, std::chrono::seconds(20));
}

} // namespace
