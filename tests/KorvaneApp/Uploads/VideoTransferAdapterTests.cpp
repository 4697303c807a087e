/*
 * Checks how the adapter turns files, HTTP answers and failures into what a video transfer
 * expects. The file tests write text under video names and look at which kind of error, or which
 * empty result, comes back. The network tests post and put to a local server, where the fixture's
 * signedIn value decides whether a post pinned to an account may go out. Connection failures must
 * come back in the same two-layer form for both kinds of request.
 */
#include "KorvaneApp/Uploads/VideoTransferAdapter.h"
#include "KorvaneClients/video/VideoAPIService.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

struct VideoTransferAdapterTest : fixtures::SignedInServiceTest {
    fixtures::TemporaryDirectory folder;
    // The user's id and a generation number. Both must match the pinned account for a post to be
    // sent.
    std::optional<VideoAccount> signedIn = VideoAccount{"u1", 4};

    // The closure reads signedIn when it is called, not when it is made, so a test can change the
    // account between posts.
    VideoTransferAdapter::SignedInAccount account() {
        return [this] { return signedIn; };
    }
    Async<DesktopVideoAPIResponse> post(std::optional<VideoAccount> pinned) {
        return VideoTransferAdapter::post("/api/v1/upload/videos", R"({"a":1})", pinned, account(),
                                          VideoAPIService::shared());
    }
    // The pointer must not be null, since rethrowing a null one is undefined, so callers assert it
    // first. An exception not derived from std::exception passes through.
    static std::string message(const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

TEST_F(VideoTransferAdapterTest, ACorruptFileIsUnsupportedOnlyForTheContainersTheProbeCannotRead) {
    const std::string mkv = folder / "x.MKV";
    const std::string mov = folder / "x.mov";
    // Both files get the same bytes, so only the extension can make the results differ. The
    // upper-case MKV shows that the case of the letters does not matter.
    fixtures::writeText(mkv, "not a video at all");
    fixtures::writeText(mov, "not a video at all");

    auto unsupported = failure(VideoTransferAdapter::probeFile(mkv));
    ASSERT_TRUE(unsupported);
    EXPECT_THROW(std::rethrow_exception(unsupported), VideoProbeError);

    auto damaged = failure(VideoTransferAdapter::probeFile(mov));
    ASSERT_TRUE(damaged);
    // Any error but VideoProbeError is accepted here, so the test does not depend on how the probe
    // reports damage.
    try {
        std::rethrow_exception(damaged);
    } catch (const VideoProbeError&) {
        ADD_FAILURE() << "a damaged MOV is not an unsupported format";
    } catch (...) {
    }
}

TEST_F(VideoTransferAdapterTest, APostForAnotherAccountSendsNothing) {
    server.route("/api/v1/upload/videos", fixtures::ScriptedResponse::json(200, R"({"ok":true})"));
    struct Case {
        const char* what;
        std::optional<VideoAccount> signedIn;
        std::optional<VideoAccount> pinned;
        bool sent;
    };
    // The same user with an older generation is refused just like another user. With nothing
    // pinned there is nothing to compare, so the post goes out even when nobody is signed in.
    const Case cases[] = {
        {"pinned a generation behind", VideoAccount{"u1", 4}, VideoAccount{"u1", 3}, false},
        {"pinned to another user", VideoAccount{"u2", 4}, VideoAccount{"u1", 4}, false},
        {"signed out", std::nullopt, VideoAccount{"u1", 4}, false},
        {"the same account", VideoAccount{"u1", 4}, VideoAccount{"u1", 4}, true},
        {"nothing pinned", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        signedIn = c.signedIn;
        // Requests add up over the cases, so each case looks at the difference. A refused post
        // must leave it at 0, which shows that the account is checked before sending.
        const auto before = server.requests().size();
        auto failed = failure(post(c.pinned));
        EXPECT_EQ(server.requests().size() - before, c.sent ? 1u : 0u) << c.what;
        if (c.sent) {
            EXPECT_FALSE(failed) << c.what;
        } else {
            ASSERT_TRUE(failed) << c.what;
            EXPECT_THROW(std::rethrow_exception(failed), UploadFailure) << c.what;
            EXPECT_EQ(message(failed), "The account changed. Please reopen Profile.") << c.what;
        }
    }
    // signedIn is still empty from the last case, so this post succeeds with nobody signed in.
    EXPECT_EQ(run(post(std::nullopt)).status, 200);
}

TEST_F(VideoTransferAdapterTest, AStorageAnswerWithoutETagHasNone) {
    fixtures::ScriptedResponse tagged;
    // The quotation marks belong to the header's value and must come back unchanged in etag.
    tagged.headers = {{"ETag", "\"abc\""}};
    server.route("/bucket/part", tagged);
    server.route("/bucket/plain", fixtures::ScriptedResponse::text(200, ""));
    const auto& service = VideoAPIService::shared();
    EXPECT_EQ(
        run(VideoTransferAdapter::put(server.url("/bucket/part"),
                                      std::make_shared<const std::string>("bytes"), std::nullopt, service))
            .etag,
        "\"abc\"");
    const auto plain = run(VideoTransferAdapter::put(
        server.url("/bucket/plain"), std::make_shared<const std::string>("bytes"), "video/mp4", service));
    EXPECT_EQ(plain.status, 200);
    // A missing header gives no value, which a caller can tell apart from an empty tag.
    EXPECT_EQ(plain.etag, std::nullopt);
}

TEST_F(VideoTransferAdapterTest, AClosedPortFailsAsTheEnginesFetchFailure) {
    std::string closed;
    {
        // Lives just long enough to supply a port that is closed again after the block.
        fixtures::HTTPTestServer gone;
        closed = gone.baseURL();
    }
    configure(closed, "http://127.0.0.1:1");
    // Both requests have already failed before the loop body first runs. The post takes its
    // address from the configuration, while the put is given a full URL, so each reaches the
    // closed port in its own way.
    for (auto failed : {failure(post(std::nullopt)),
                        failure(VideoTransferAdapter::put(closed + "/bucket/part",
                                                          std::make_shared<const std::string>("bytes"),
                                                          std::nullopt, VideoAPIService::shared()))}) {
        ASSERT_TRUE(failed);
        try {
            std::rethrow_exception(failed);
        } catch (const NodeStyleError& error) {
            EXPECT_EQ(error.name(), "TypeError");
            EXPECT_EQ(error.message(), "fetch failed");
            ASSERT_TRUE(error.cause());
            try {
                std::rethrow_exception(error.cause());
            } catch (const NodeStyleError& cause) {
                // The code sits on the cause and not on the outer error.
                EXPECT_EQ(cause.code(), "ECONNREFUSED");
            }
        }
    }
}

TEST_F(VideoTransferAdapterTest, NoPosterFrameMeansNoBlurHashButAFailedPoster) {
    const std::string broken = folder / "broken.mp4";
    fixtures::writeText(broken, "not a video");
    const auto& tools = VideoTransferAdapter::tools();
    // The same broken file gives two outcomes: the blur hash can be done without, so it comes back
    // as no value, while asking for the poster frame itself fails.
    EXPECT_EQ(run(tools.posterBlurhash(broken)), std::nullopt);
    EXPECT_TRUE(failure(tools.posterFrame(broken)));
    EXPECT_EQ(tools.audioMimeType, "audio/mp4");
}

} // namespace
