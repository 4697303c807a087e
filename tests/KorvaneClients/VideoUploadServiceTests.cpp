#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/video/VideoAPIError.h"
#include "KorvaneClients/video/VideoAPIService.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

const std::string videoRecord =
    R"({"id":7,"title":"clip","filename":"clip.mp4","sizeBytes":1,"mimeType":"video/mp4","status":"brand-new","createdAt":1})";

std::string envelope(const std::string& data) {
    return R"({"code":0,"msg":"ok","data":)" + data + "}";
}

struct VideoUploadServiceTest : fixtures::SignedInServiceTest {
    VideoAPIService service;
    fixtures::TemporaryDirectory folder;
    fixtures::TemporaryDirectory temporary;
    fixtures::EnvironmentVariables environment{{"TMPDIR", temporary.path()}};

    // What a thrown VideoAPIError says, or a note that something else happened.
    template <class T> std::string refusal(Async<T> work) {
        std::exception_ptr thrown = failure(std::move(work));
        try {
            if (thrown) {
                std::rethrow_exception(thrown);
            }
        } catch (const VideoAPIError& error) {
            return error.message();
        } catch (const Error& error) {
            return "(other) " + error.message();
        }
        return "(succeeded)";
    }

    // Storage for parts 1 to `count`, a part URL answer pointing there, and the other endpoints.
    void serveUpload(std::int64_t partSize, std::int64_t count) {
        server.route("/api/v1/upload/videos",
                     fixtures::ScriptedResponse::json(
                         200, envelope(R"({"videoId":7,"s3Key":"v/7","partSizeBytes":)" +
                                       std::to_string(partSize) + R"(,"partCount":)" + std::to_string(count) +
                                       R"(,"contentType":"video/mp4"})")));
        server.route("/api/v1/upload/videos/7/parts", [this](const fixtures::RecordedRequest& request) {
            std::smatch match;
            std::regex_search(request.body, match, std::regex(R"((\d+))"));
            const std::string n = match[1];
            return fixtures::ScriptedResponse::json(
                200, envelope(R"({"parts":[{"partNumber":)" + n + R"(,"url":")" +
                              server.url("/storage/part/" + n) + R"(","expiresAt":"soon"}]})"));
        });
        for (std::int64_t n = 1; n <= count; ++n) {
            fixtures::ScriptedResponse stored;
            stored.headers = {{"ETag", "\"e" + std::to_string(n) + "\""}};
            server.route("/storage/part/" + std::to_string(n), stored);
        }
        server.route("/api/v1/upload/videos/7/complete",
                     fixtures::ScriptedResponse::json(200, envelope(videoRecord)));
        server.route("/api/v1/upload/videos/7/thumbnail",
                     fixtures::ScriptedResponse::json(
                         200, envelope(R"({"uploadUrl":")" + server.url("/storage/poster") +
                                       R"(","s3Key":"p/7","contentType":"image/jpeg","expiresAt":"soon"})")));
        server.route("/storage/poster", fixtures::ScriptedResponse{});
        server.route("/api/v1/upload/videos/7/thumbnail/confirm",
                     fixtures::ScriptedResponse::json(200, envelope(videoRecord)));
        server.route(
            "/api/v1/upload/videos/7/audio",
            fixtures::ScriptedResponse::json(
                200, envelope(R"({"chunks":[{"index":0,"uploadUrl":")" + server.url("/storage/sound/0") +
                              R"(","s3Key":"a/0","contentType":"audio/mp4","expiresAt":"soon"}]})")));
        server.route("/storage/sound/0", fixtures::ScriptedResponse{});
        server.route(
            "/api/v1/upload/videos/7/audio/confirm",
            fixtures::ScriptedResponse::json(200, envelope(R"({"videoId":7,"chunkCount":1,"sizeBytes":1})")));
    }
};

TEST_F(VideoUploadServiceTest, JudgesTheAnswersOfATypedRequest) {
    struct Case {
        std::vector<fixtures::ScriptedResponse> answers;
        bool refreshRefused;
        std::string text;
    };
    const Case cases[] = {
        {{fixtures::ScriptedResponse::json(401, R"({"code":1,"msg":"first"})"),
          fixtures::ScriptedResponse::json(401, R"({"code":1,"msg":"Token revoked"})")},
         false,
         "Token revoked"},
        {{fixtures::ScriptedResponse::json(401, R"({"code":1,"msg":"first"})")},
         true,
         "Please sign in again"},
        {{fixtures::ScriptedResponse::json(200, R"({"code":0,"msg":"Nothing for you","data":null})")},
         false,
         "Nothing for you"},
        {{fixtures::ScriptedResponse::text(500, "<html>oops</html>")},
         false,
         "Request failed with status 500"},
        {{fixtures::ScriptedResponse::json(403, R"({"code":1,"msg":"Quota exceeded"})")},
         false,
         "Quota exceeded"},
    };
    for (const Case& c : cases) {
        fixtures::HTTPTestServer own;
        configure(own.baseURL(), "http://127.0.0.1:1");
        for (const fixtures::ScriptedResponse& answer : c.answers) {
            own.enqueue("/api/v1/upload/videos/7/parts", answer);
        }
        if (c.refreshRefused) {
            recovery->onRefresh = []() -> std::string { throw AuthError::serverError("signed out"); };
        } else {
            recovery->onRefresh = [] { return std::string("new-token"); };
        }
        EXPECT_EQ(refusal(service.requestPartURLs(7, {1})), c.text);
    }
}

TEST_F(VideoUploadServiceTest, AskingWithoutATokenSendsNoAuthorization) {
    session->setAccessToken(std::nullopt);
    server.route("/api/v1/upload/videos/7/complete",
                 fixtures::ScriptedResponse::json(200, envelope(videoRecord)));
    VideoUploadResult result = run(service.completeUpload(7, {{1, "\"e1\""}}));
    EXPECT_EQ(result.status, "brand-new");
    EXPECT_FALSE(server.requests().back().hasHeader("Authorization"));
    EXPECT_EQ(server.requests().back().body, R"({"parts":[{"etag":"\"e1\"","partNumber":1}]})");
    // A record without its creation time does not decode.
    server.route(
        "/api/v1/upload/videos/7/complete",
        fixtures::ScriptedResponse::json(200, envelope(R"({"id":7,"title":"t","filename":"f","sizeBytes":1,)"
                                                       R"("mimeType":"video/mp4","status":"s"})")));
    EXPECT_NE(failure(service.completeUpload(7, {})), nullptr);
}

TEST_F(VideoUploadServiceTest, JudgesStoragePuts) {
    fixtures::ScriptedResponse quoted;
    quoted.headers = {{"ETag", "\"abc\""}};
    server.route("/s/quoted", quoted);
    server.route("/s/bare", fixtures::ScriptedResponse{});
    server.route("/s/refused", fixtures::ScriptedResponse::text(403, "no"));
    EXPECT_EQ(run(service.putPart(server.url("/s/quoted"), std::make_shared<const std::string>("bytes"), {})),
              "\"abc\"");
    EXPECT_EQ(
        refusal(service.putPart(server.url("/s/bare"), std::make_shared<const std::string>("bytes"), {})),
        "Storage did not acknowledge an uploaded part");
    EXPECT_EQ(
        refusal(service.putPart(server.url("/s/refused"), std::make_shared<const std::string>("bytes"), {})),
        "Upload failed with status 403");
    EXPECT_EQ(refusal(service.putData(server.url("/s/refused"), "bytes", "image/jpeg")),
              "Invalid server response");
    EXPECT_FALSE(server.requests("/s/quoted").at(0).hasHeader("Content-Type"));
    EXPECT_EQ(server.requests("/s/refused").back().header("Content-Type"), "image/jpeg");
}

TEST_F(VideoUploadServiceTest, UploadsAVideoWithItsPosterAndSound) {
    const std::string clip =
        fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 2, .width = 160, .height = 90});
    const std::string bytes = fixtures::readText(clip);
    const std::int64_t partSize = 4096;
    const auto count = static_cast<std::int64_t>((bytes.size() + partSize - 1) / partSize);
    serveUpload(partSize, count);
    std::vector<VideoUploadStage> stages;
    std::mutex mutex;
    std::vector<double> progress;
    VideoUploadResult result =
        loop.run(service.uploadVideo(
                     clip, VideoUploadOptions(), [&](VideoUploadStage s) { stages.push_back(s); },
                     [&](double p) {
                         std::lock_guard lock(mutex);
                         progress.push_back(p);
                     }),
                 std::chrono::seconds(60));
    EXPECT_EQ(result.id, 7);
    EXPECT_EQ(stages,
              (std::vector<VideoUploadStage>{VideoUploadStage::probing, VideoUploadStage::extractingAudio,
                                             VideoUploadStage::uploading, VideoUploadStage::finalizing}));
    std::string stored;
    for (std::int64_t n = 1; n <= count; ++n) {
        stored += server.requests("/storage/part/" + std::to_string(n)).at(0).body;
    }
    EXPECT_TRUE(stored == bytes);
    EXPECT_EQ(server.requests("/storage/poster").at(0).header("Content-Type"), "image/jpeg");
    EXPECT_EQ(server.requests("/storage/sound/0").at(0).header("Content-Type"), "audio/mp4");
    EXPECT_EQ(server.requests("/api/v1/upload/videos/7/audio/confirm").size(), 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 1.0);
    const std::string completion = server.requests("/api/v1/upload/videos/7/complete").at(0).body;
    EXPECT_NE(completion.find(R"({"etag":"\"e1\"","partNumber":1})"), std::string::npos) << completion;
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST_F(VideoUploadServiceTest, RefusesBeforeSendingWhatItCannotUpload) {
    const std::string flash = folder / "clip.flv";
    fixtures::writeText(flash, "not a video");
    std::vector<VideoUploadStage> stages;
    EXPECT_EQ(refusal(service.uploadVideo(flash, VideoUploadOptions(),
                                          [&](VideoUploadStage s) { stages.push_back(s); }, {})),
              ".flv videos are not supported");
    EXPECT_EQ(stages, std::vector<VideoUploadStage>{VideoUploadStage::probing});
    const std::string sound = fixtures::makeAudioOnly(folder.path(), "sound.mp4", 1);
    EXPECT_EQ(refusal(service.uploadVideo(sound, VideoUploadOptions(), {}, {})),
              "video videos are not supported");
    EXPECT_EQ(server.requestCount(), 0u);

    // A plan that does not fit the file.
    const std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.sound = false});
    serveUpload(1 << 30, 3);
    EXPECT_EQ(refusal(service.uploadVideo(clip, VideoUploadOptions(), {}, {})), "Invalid server response");
    EXPECT_TRUE(server.requests("/api/v1/upload/videos/7/parts").empty());
}

TEST_F(VideoUploadServiceTest, APartRefusedOnEveryAttemptEndsTheUpload) {
    const std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.sound = false});
    const std::int64_t size = static_cast<std::int64_t>(fixtures::readText(clip).size());
    serveUpload(size, 1);
    server.route("/storage/part/1", fixtures::ScriptedResponse::text(503, "busy"));
    EXPECT_EQ(refusal(service.uploadVideo(clip, VideoUploadOptions(), {}, {})),
              "Upload failed with status 503");
    EXPECT_EQ(server.requests("/storage/part/1").size(), 3u);
    EXPECT_TRUE(server.requests("/api/v1/upload/videos/7/complete").empty());
}

} // namespace
