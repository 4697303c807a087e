/*
 * Tests a journey detail model by running it over the real client and network service against a
 * scripted GraphQL server. The helpers at the top build JSON answers, and the fixture maps
 * operation names to scripts, so a test changes the server's behaviour by replacing a script
 * between two model calls. A load sends four queries (detail, mixed media list, card, creations),
 * and the tests check how their answers are merged, replaced or dropped. Where timing matters, a
 * response is held behind a named gate while the test acts on the model, and the gate is opened
 * afterwards.
 */
#include "Concurrency/ManualClock.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneyDetailModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "testing/client/SignedInServiceTest.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using Ids = std::set<std::int64_t>;
using Kind = JourneyDetailModel::Phase::Kind;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";
// Expected both when the service answers with a null journey and when the identifier is too large
// to be asked for at all.
constexpr const char* notThere = "This journey isn't there any more, or isn't shared with you.";

// Reads the operation name out of the raw request body by text search, so it relies on the body
// having no space after the colon. A body without the key gives an empty string, which matches no
// script in the fixture.
std::string operationOf(const RecordedRequest& request) {
    const std::string key = "\"operationName\":\"";
    const auto at = request.body.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const auto from = at + key.size();
    // The second argument of substr is a length, not an end position, hence the subtraction of the
    // start from the closing quote's position.
    return request.body.substr(from, request.body.find('"', from) - from);
}

// Gives the requested page, or 0 when the body has none. The key includes its closing quote, so
// "pageSize" does not match, and stoi stops at the first character that is no digit:
// "page":2,"pageSize":30 gives 2.
int pageOf(const RecordedRequest& request) {
    const std::string key = "\"page\":";
    const auto at = request.body.find(key);
    return at == std::string::npos ? 0 : std::stoi(request.body.substr(at + key.size()));
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// The page number and the next-page flag vary; the totals are fixed and need not agree with the
// items or counts of the answer around them.
std::string pageInfo(int page, bool hasNext) {
    return R"({"__typename":"PageInfo","page":)" + std::to_string(page) +
           R"(,"pageSize":30,"totalCount":60,"totalPages":2,"hasNextPage":)" + flag(hasNext) +
           R"(,"hasPreviousPage":false})";
}

// Values for one detail answer. Tests override single fields with designated initializers, which
// must follow the order of declaration here. The counts are independent of the length of photos,
// so a test can tell a reported total from the number of items listed.
struct Detail {
    std::string name = "Alps";
    bool isSecret = false;
    std::vector<int> photos = {1, 2};
    bool hasNext = false;
    int imageCount = 2;
    int videoCount = 0;
    int page = 1;
};

// Texts are pasted into the JSON without escaping, so a name must not contain quotes or
// backslashes.
std::string detailAnswer(const Detail& d) {
    std::string edges;
    for (const int id : d.photos) {
        // The comma goes before each edge except the first, which is recognised by edges still
        // being empty.
        edges += std::string(edges.empty() ? "" : ",") + R"({"__typename":"Image","id":)" +
                 std::to_string(id) +
                 R"(,"filename":"a.jpg","url":"u","thumbnailUrl":"t","thumbnailWidth":1,"thumbnailHeight":1,
                 "width":600,"height":400,"blurhash":null,"capturedAt":null,"rotation":0,"createdAt":0})";
    }
    return R"({"data":{"me":{"__typename":"User","journey":{"__typename":"Journey","id":4,"name":")" +
           d.name +
           R"(","slug":"alps","description":"Snow","permission":"private","status":"ready","isSecret":)" +
           flag(d.isSecret) + R"(,"isOwner":true,"imageCount":)" + std::to_string(d.imageCount) +
           R"(,"videoCount":)" + std::to_string(d.videoCount) +
           R"(,"coverImage":null,"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":)" + pageInfo(d.page, d.hasNext) + R"(},"createdAt":0,"updatedAt":0}}}})";
}

// A successful answer whose journey is null, as distinct from an answer that carries errors.
constexpr const char* gone = R"({"data":{"me":{"__typename":"User","id":1,"journey":null}}})";

// Items as "v7" (a video) or "p7" (a photo).
std::string mediaAnswer(const std::vector<std::string>& items, int page, bool hasNext, int images = 5,
                        int videos = 1) {
    // The totals passed in images and videos do not depend on items: three items with the defaults
    // still report 5 photos and 1 video. That lets a test see which answer the counts shown came
    // from.
    std::string edges;
    for (const auto& item : items) {
        // The letter is cut off and the rest is pasted in as the id, so "v7" gives a Video with id
        // 7. Any first letter other than v gives an Image.
        const std::string id = item.substr(1);
        edges += edges.empty() ? "" : ",";
        if (item[0] == 'v') {
            edges += R"({"__typename":"Video","id":)" + id +
                     R"(,"title":"Film","thumbnailUrl":null,"blurhash":null,"durationSeconds":12.5,
                     "width":null,"height":null,"recordedAt":null})";
        } else {
            edges += R"({"__typename":"Image","id":)" + id +
                     R"(,"filename":"a.jpg","thumbnailUrl":"t","thumbnailWidth":1,"thumbnailHeight":1,
                     "width":null,"height":null,"blurhash":"B","capturedAt":null,"rotation":0})";
        }
    }
    return R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":4,"imageCount":)" +
           std::to_string(images) + R"(,"videoCount":)" + std::to_string(videos) +
           R"(,"media":{"__typename":"JourneyMediaConnection","edges":[)" + edges + R"(],"pageInfo":)" +
           pageInfo(page, hasNext) + "}}}}}";
}

// The permission gets its quotes from the template, but the timezone is inserted as raw JSON: the
// default is a JSON null, and a zone has to bring its own quotes. The name "Alps card" differs
// from the detail's "Alps" so that tests can tell which of the two sources a value was taken from.
std::string heroAnswer(const std::string& permission, bool secret, const std::string& timezone = "null") {
    return R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":4,
      "name":"Alps card","description":"Card","permission":")" +
           permission + R"(","status":"ready","isSecret":)" + flag(secret) +
           R"(,"isOwner":true,"imageCount":7,"videoCount":2,"dateFrom":null,"dateTo":null,"timezone":)" +
           timezone +
           R"(,"coverImage":null,"aiCoverImage":null,"previewImages":[],
      "places":{"__typename":"JourneyPlaceConnection","edges":[]}}}}})";
}

// One generated film, 3, and one generated picture, 8. Film 3 is not in the default media list, so
// its presence among the included videos shows that this answer was taken into account.
constexpr const char* creationsAnswer =
    R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":4,
  "videoGeneration":{"__typename":"VideoGeneration","available":true,"reason":null},
  "generatedVideos":[{"__typename":"Video","id":3,"title":"Film","thumbnailUrl":null,"blurhash":null,
    "durationSeconds":30,"width":1920,"height":1080,"createdAt":0}],
  "generatedImages":{"__typename":"AiImageConnection","edges":[{"__typename":"AiImage","id":8,"resultUrl":"https://x/p",
    "resultWidth":null,"resultHeight":null,"resultBlurhash":null,"createdAt":0}],
    "pageInfo":{"__typename":"PageInfo","totalCount":1,"hasNextPage":false}},
  "aiCoverImage":null,"videoIds":[3]}}}})";

// The parameter is the text of a JSON array, such as "[2]" for one refused photo or "[]" for none.
std::string photosAdded(const std::string& failed) {
    return R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
        "journey":{"__typename":"Journey","id":4,"name":"Alps","imageCount":9},"failedImageIds":)" +
           failed + "}}}";
}

// Serves both adding and removing, since the two answers differ in the name of the field. The
// changed count and the failed ids together decide the outcome: 0 with "[5]" is refused, 1 with
// "[6]" is partial when two were asked, and 1 with "[]" is done.
std::string videosChanged(const std::string& field, int changed, const std::string& failed, int count = 3) {
    return R"({"data":{")" + field + R"(":{"__typename":"JourneyVideosPayload",
        "journey":{"__typename":"Journey","id":4,"videoCount":)" +
           std::to_string(count) + R"(},"changedCount":)" + std::to_string(changed) +
           R"(,"failedVideoIds":)" + failed + "}}}";
}

// The cover is null even after a successful change, so the picture id that the model reports
// afterwards cannot come from this answer.
constexpr const char* updated =
    R"({"data":{"updateJourney":{"__typename":"Journey","id":4,"isSecret":false,"coverImage":null}}})";

// The GraphQL form of a failure. It is usually sent with status 200, so the client has to find the
// error in the body rather than in the status.
std::string failing(const std::string& message) {
    return R"({"errors":[{"message":")" + message + R"("}]})";
}

// A loopback GraphQL service answering each operation with its script; the detail model runs over
// the real client and network service.
struct JourneyDetailTest : korvane::testing::SignedInServiceTest {
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<JourneyClient> client;
    std::shared_ptr<JourneyDetailModel> model;
    // Guards scripts, which a test may replace while the server's handler is looking one up.
    std::mutex mutex;
    std::map<std::string, std::function<ScriptedResponse(const RecordedRequest&)>> scripts;

    // The base sets up first, because the rest uses its server. The four queries of a load get
    // default answers here; mutations get none, so a test that changes the journey has to script
    // them itself.
    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        client = std::make_shared<NetworkJourneyClient>(network);
        model = std::make_shared<JourneyDetailModel>(4, client);
        answer("JourneyDetailQuery", detailAnswer({}));
        answer("JourneyMedia", mediaAnswer({"v7", "p1", "p2"}, 1, true));
        answer("DesktopJourneyHero", heroAnswer("private", false));
        answer("JourneyCreations", creationsAnswer);
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            // The lock is held while the script runs, so a script must not call script() or
            // answer(), which take the same non-recursive mutex. Waiting at a gate happens after
            // the script has returned its response, which is why other requests are still answered
            // meanwhile.
            std::lock_guard lock(mutex);
            const auto found = scripts.find(operationOf(request));
            // An operation without a script gets a server error instead of an empty success, so an
            // unplanned request does not pass for an answered one.
            return found == scripts.end() ? ScriptedResponse::json(500, R"({"error":"unknown operation"})")
                                          : found->second(request);
        });
    }
    // Replaces any earlier script for the operation and applies from the next request on; a
    // response already handed out, even one held at a gate, keeps its content.
    void script(const std::string& operation, std::function<ScriptedResponse(const RecordedRequest&)> fn) {
        std::lock_guard lock(mutex);
        scripts[operation] = std::move(fn);
    }
    void answer(const std::string& operation, std::string body) {
        script(operation, [body = std::move(body)](const RecordedRequest&) {
            return ScriptedResponse::json(200, body);
        });
    }
    std::vector<std::string> sent() {
        std::vector<std::string> names;
        for (const auto& request : server.requests()) {
            names.push_back(operationOf(request));
        }
        return names;
    }
    // Counts since the start of the test, including requests whose response is still held at a
    // gate. Tests use this to wait until a request has arrived.
    std::size_t count(const std::string& operation) {
        std::size_t n = 0;
        for (const auto& request : server.requests()) {
            n += operationOf(request) == operation;
        }
        return n;
    }
    // Reads the list in display order. The model must have data, so call this after a successful
    // load. The ids carry the kind, which keeps video 7 and photo 7 apart.
    std::vector<std::string> mediaIds() {
        std::vector<std::string> ids;
        for (const auto& item : model->data()->media) {
            ids.push_back(item.id());
        }
        return ids;
    }
};

TEST_F(JourneyDetailTest, LoadsDetailHeroAndCreationsAndPagesOnThroughTheMixedList) {
    // Before any load the model already counts as loading and has neutral texts to show.
    EXPECT_EQ(model->phase().kind, Kind::loading);
    EXPECT_EQ(model->title(), "");
    EXPECT_EQ(model->countText(), "0 photos");
    run(model->load(true));
    EXPECT_EQ(model->phase(), JourneyDetailModel::Phase::loaded());
    EXPECT_TRUE(model->data()->mixesVideos);
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"video-7", "photo-1", "photo-2"}));
    EXPECT_EQ(model->title(), "Alps");
    // The counts are those of the media answer, 5 and 1, not the detail's 2 and 0.
    EXPECT_EQ(model->countText(), "5 photos \u00B7 1 video");
    EXPECT_EQ(model->hero()->name, "Alps card");
    EXPECT_EQ(model->creations().coverPictureId, std::nullopt);
    // Merged from two answers: 3 from the creations and 7 from the media list.
    EXPECT_EQ(model->includedVideoIds(), (Ids{3, 7}));
    for (const auto& request : server.requests()) {
        if (operationOf(request) == "JourneyDetailQuery" || operationOf(request) == "JourneyMedia") {
            // Compared as one piece of text, so the order of the keys matters too. Both queries
            // must ask for the same first page of 30, because either may end up supplying the
            // list.
            EXPECT_NE(
                request.body.find(R"("variables":{"journeyId":4,"pagination":{"page":1,"pageSize":30}})"),
                std::string::npos)
                << request.body;
        }
    }

    // The next page of the mixed list; items already listed are skipped.
    answer("JourneyMedia", mediaAnswer({"p2", "v9", "p3"}, 2, false, 6, 2));
    // Photo 2 is in both pages and keeps its first position, while video 9 and photo 3 are
    // appended. The counts move to those of the newer answer, 6 and 2.
    run(model->loadMore());
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"video-7", "photo-1", "photo-2", "video-9", "photo-3"}));
    EXPECT_EQ(model->countText(), "6 photos \u00B7 2 videos");
    EXPECT_FALSE(model->isLoadingMore());
    EXPECT_NE(server.requests().back().body.find(R"("pagination":{"page":2,"pageSize":30})"),
              std::string::npos);

    // No next page: nothing is asked.
    const auto before = server.requestCount();
    // The second page said that no page follows, so the request count must stay as it was.
    run(model->loadMore());
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(JourneyDetailTest, AJourneyThatIsNotThereAndFailedLoads) {
    // An empty shown means that the answer has no message for the user; the test then just
    // requires that the model supplies some text.
    struct Case {
        const char* name;
        std::string detail;
        int status;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"gone", gone, 200, notThere},
        {"an error of the service", failing("Journey store is down"), 200, "Journey store is down"},
        {"no text of its own", R"({"error":"down"})", 500, ""},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh model, since a failure replaces the page only while no journey
        // is shown.
        model = std::make_shared<JourneyDetailModel>(4, client);
        script("JourneyDetailQuery",
               [c](const RecordedRequest&) { return ScriptedResponse::json(c.status, c.detail); });
        run(model->load(true));
        EXPECT_EQ(model->phase().kind, Kind::failed) << c.name;
        if (!c.shown.empty()) {
            EXPECT_EQ(model->phase().message, c.shown) << c.name;
        } else {
            EXPECT_FALSE(model->phase().message.empty()) << c.name;
        }
        EXPECT_FALSE(model->data()) << c.name;
        // The header still comes.
        EXPECT_EQ(model->title(), "Alps card") << c.name;
    }

    // While a journey is shown a background refresh that fails or finds nothing leaves it.
    answer("JourneyDetailQuery", detailAnswer({}));
    // The model still holds the failure of the last case here, so this also shows that a
    // background load can recover from a failed page.
    run(model->load(false));
    ASSERT_EQ(model->phase().kind, Kind::loaded);
    for (const auto& c : cases) {
        script("JourneyDetailQuery",
               [c](const RecordedRequest&) { return ScriptedResponse::json(c.status, c.detail); });
        answer("JourneyCreations", failing("no creations"));
        answer("DesktopJourneyHero", failing("no card"));
        run(model->load(false));
        EXPECT_EQ(model->phase().kind, Kind::loaded) << c.name;
        // The plain "Alps" shows that the title comes from the detail once there is one; the
        // card's name stands in while there is none.
        EXPECT_EQ(model->title(), "Alps") << c.name;
        // A failed card leaves the one shown; failed creations are none.
        EXPECT_EQ(model->hero()->name, "Alps card") << c.name;
        EXPECT_EQ(model->creations(), JourneyCreations::empty()) << c.name;
    }
    // A retry the page makes while nothing is shown is initial: the failure replaces the page.
    model = std::make_shared<JourneyDetailModel>(4, client);
    // The detail script is still that of the last case, a status 500, so this load fails although
    // it is not marked as initial.
    run(model->load(false));
    EXPECT_EQ(model->phase().kind, Kind::failed);
}

TEST_F(JourneyDetailTest, AnIdentifierBeyondTheServiceRangeShowsNotThereWithoutARequest) {
    // 2147483648 is 2^31, one more than the largest signed 32-bit integer.
    model = std::make_shared<JourneyDetailModel>(2147483648LL, client);
    run(model->load(true));
    EXPECT_EQ(model->phase(), JourneyDetailModel::Phase::failed(notThere));
    EXPECT_EQ(server.requestCount(), 0u);
    // Changes are refused on the client side as well: both calls fail and the request count stays
    // at zero.
    EXPECT_TRUE(failure(model->add({1}, {})));
    EXPECT_TRUE(failure(model->removeVideo(1)));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(JourneyDetailTest, WithoutTheMixedListThePagesComeFromTheDetail) {
    // The detail answer carries its own first page of photos, which becomes the list when the
    // mixed one fails. The page itself still loads, without videos.
    answer("JourneyDetailQuery", detailAnswer({.photos = {1, 2}, .hasNext = true}));
    answer("JourneyMedia", failing("Media are down"));
    run(model->load(true));
    EXPECT_EQ(model->phase().kind, Kind::loaded);
    EXPECT_FALSE(model->data()->mixesVideos);
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"photo-1", "photo-2"}));

    // Photo 2 overlaps with the first page and must not appear twice. The image count of 40 is
    // deliberately different from the first page's 2, so that the last check can tell which one
    // was kept.
    answer("JourneyDetailQuery",
           detailAnswer({.photos = {2, 3}, .hasNext = false, .imageCount = 40, .page = 2}));
    run(model->loadMore());
    // Paging stays with the source of the first page: the further page is asked of the detail
    // query, not of the media list that failed.
    EXPECT_EQ(operationOf(server.requests().back()), "JourneyDetailQuery");
    EXPECT_EQ(pageOf(server.requests().back()), 2);
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"photo-1", "photo-2", "photo-3"}));
    EXPECT_FALSE(model->data()->hasNextPage);
    // The totals are the first page's.
    EXPECT_EQ(model->data()->imageCount, 2);
}

TEST_F(JourneyDetailTest, AFurtherPageThatFailsOrArrivesAfterAReloadIsNotMerged) {
    run(model->load(true));
    // The answer depends on the page asked for, so a reload would still succeed while the further
    // page fails.
    script("JourneyMedia", [](const RecordedRequest& request) {
        return pageOf(request) == 2 ? ScriptedResponse::json(200, failing("Page 2 is down"))
                                    : ScriptedResponse::json(200, mediaAnswer({"v7", "p1", "p2"}, 1, true));
    });
    run(model->loadMore());
    // The failure is reported through a flag, not thrown, and the three items already listed stay.
    EXPECT_TRUE(model->loadMoreFailed());
    EXPECT_FALSE(model->isLoadingMore());
    EXPECT_EQ(mediaIds().size(), 3u);

    // Page 2 held back while a reload replaces the list.
    script("JourneyMedia", [](const RecordedRequest& request) {
        if (pageOf(request) != 2) {
            return ScriptedResponse::json(200, mediaAnswer({"p8"}, 1, true));
        }
        auto held = ScriptedResponse::json(200, mediaAnswer({"p5", "p6"}, 2, false));
        // The server withholds this response until openGate is called with the same name.
        held.gate = "page 2";
        return held;
    });
    // Spawned rather than run, because run waits for the result and the gate is still closed.
    auto more = spawn(GuiThread::executor(), [this] { return model->loadMore(); });
    // Waits for the request itself: the flag is up before the request is on its way.
    const auto pageTwoAsked = [&] {
        std::size_t n = 0;
        for (const auto& request : server.requests()) {
            n += operationOf(request) == "JourneyMedia" && pageOf(request) == 2;
        }
        return n;
    };
    // The page 2 request that failed earlier counts as the first, so a count of 2 means that the
    // held one has arrived.
    ASSERT_TRUE(loop.runUntil([&] { return pageTwoAsked() == 2; }));
    EXPECT_TRUE(model->isLoadingMore());
    EXPECT_FALSE(model->loadMoreFailed()); // cleared by the retry
    // A second call while one runs asks nothing.
    const auto before = server.requestCount();
    run(model->loadMore());
    EXPECT_EQ(server.requestCount(), before);
    // The reload overtakes the held page and replaces the list with photo 8 alone.
    run(model->load(false));
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"photo-8"}));
    // The late page continues a list that no longer exists. Merging it would add photos 5 and 6;
    // it must be dropped, clear the loading flag and not count as a failure.
    server.openGate("page 2");
    loop.run(more);
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"photo-8"}));
    EXPECT_FALSE(model->isLoadingMore());
    EXPECT_FALSE(model->loadMoreFailed());
}

TEST_F(JourneyDetailTest, AddsReloadOnlyWhatChangedAndKeepPhotosAddedBeforeAVideoFailure) {
    run(model->load(true));
    // Later checks compare with this number, so that each one states how many reloads the step
    // before it caused.
    const auto loadsBefore = count("JourneyDetailQuery");
    // Nothing asked: nothing sent.
    const auto none = run(model->add({}, {}));
    EXPECT_EQ(none.photos, JourneyChangeOutcome::done());
    EXPECT_EQ(none.videos, JourneyChangeOutcome::done());
    // The four queries of the first load and nothing more.
    EXPECT_EQ(server.requestCount(), 4u);

    // Everything refused: no reload.
    answer("AddImagesToJourneyMutation", photosAdded("[1,2]"));
    answer("AddVideosToJourney", videosChanged("addVideosToJourney", 0, "[5]"));
    // Every id asked for comes back as failed, which makes both outcomes refused and leaves the
    // included videos alone.
    const auto refused = run(model->add({1, 2}, {5}));
    EXPECT_EQ(refused.photos.kind(), JourneyChangeOutcome::Kind::refused);
    EXPECT_EQ(refused.videos.kind(), JourneyChangeOutcome::Kind::refused);
    EXPECT_EQ(count("JourneyDetailQuery"), loadsBefore);
    EXPECT_EQ(model->includedVideoIds(), (Ids{3, 7}));

    // A partial add reloads detail and card, and the added videos count as included.
    answer("AddImagesToJourneyMutation", photosAdded("[2]"));
    answer("AddVideosToJourney", videosChanged("addVideosToJourney", 1, "[6]"));
    answer("JourneyMedia", mediaAnswer({"v7", "v5", "p1"}, 1, false));
    const auto partial = run(model->add({2, 1}, {6, 5}));
    // Of the photos asked for, 2 and 1, the service reports 2 as failed, so 1 counts as added. The
    // videos work the same way: 6 failed, 5 was added.
    EXPECT_EQ(partial.photos, JourneyChangeOutcome::partial({1}, {2}));
    EXPECT_EQ(partial.videos, JourneyChangeOutcome::partial({5}, {6}));
    EXPECT_FALSE(partial.failure);
    EXPECT_EQ(count("JourneyDetailQuery"), loadsBefore + 1);
    EXPECT_EQ(count("DesktopJourneyHero"), 2u);
    // Video 5 is new here; 3 still comes from the creations and 7 from the list.
    EXPECT_EQ(model->includedVideoIds(), (Ids{3, 5, 7}));
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"video-7", "video-5", "photo-1"}));

    // Through the sheet: the videos fail after the photos were added. The page reloads so that it
    // shows them, and the sheet records them as added.
    answer("AddImagesToJourneyMutation", photosAdded("[]"));
    answer("AddVideosToJourney", failing("Video store is down"));
    answer("JourneyMedia", mediaAnswer({"v7", "v5", "p1", "p11", "p12"}, 1, false));
    auto sheet = model->makeAddMediaModel(clock);
    // Video 5 is already part of the journey, so the sheet does not offer it again.
    EXPECT_TRUE(sheet->isVideoLocked(5));
    sheet->togglePhoto(11);
    sheet->togglePhoto(12);
    sheet->toggleVideo(20);
    // The sheet's add returns true although the videos failed; the failure is told through its
    // message instead.
    EXPECT_TRUE(run(sheet->add()));
    EXPECT_EQ(sheet->message(), "Video store is down");
    EXPECT_EQ(sheet->addedPhotos(), (Ids{11, 12}));
    EXPECT_EQ(sheet->selectedPhotos(), Ids{});
    // Added photos leave the selection, while video 20 stays selected, so pressing add again would
    // retry just what failed.
    EXPECT_EQ(sheet->selectedVideos(), Ids{20});
    EXPECT_EQ(count("JourneyDetailQuery"), loadsBefore + 2);
    EXPECT_EQ(count("DesktopJourneyHero"), 3u);
    EXPECT_EQ(mediaIds().size(), 5u);
    EXPECT_EQ(model->includedVideoIds(), (Ids{3, 5, 7}));

    // A photo failure is thrown and nothing is reloaded.
    answer("AddImagesToJourneyMutation", failing("Photo store is down"));
    EXPECT_TRUE(failure(model->add({13}, {21})));
    // Three is the refused, the partial and the failed add from above. The photos go first, and
    // their failure stops the call before video 21 is sent.
    EXPECT_EQ(count("AddVideosToJourney"), 3u);
    EXPECT_EQ(count("JourneyDetailQuery"), loadsBefore + 2);
}

TEST_F(JourneyDetailTest, OneRequestAFilmAndACoverAtATime) {
    run(model->load(true));
    auto held = ScriptedResponse::json(200, videosChanged("addVideosToJourney", 1, "[]"));
    held.gate = "add";
    script("AddVideosToJourney", [held](const RecordedRequest&) { return held; });
    const JourneyVideoItem film{3, "Film", std::nullopt, std::nullopt, 30.0, 1920, 1080, std::nullopt};
    auto first = spawn(GuiThread::executor(), [this, film] { return model->addVideo(film); });
    // Waits until the film is marked as being added; calling again before that would not test the
    // guard against a second press.
    ASSERT_TRUE(loop.runUntil([&] { return model->addingVideoIds().contains(3); }));
    // The repeated call reports done at once without a request, which the count of 1 below
    // confirms.
    EXPECT_EQ(run(model->addVideo(film)), JourneyChangeOutcome::done());
    server.openGate("add");
    EXPECT_EQ(loop.run(first), JourneyChangeOutcome::done());
    EXPECT_EQ(count("AddVideosToJourney"), 1u);
    EXPECT_TRUE(model->addingVideoIds().empty());
    // A failure clears the mark so that the card can be pressed again.
    answer("AddVideosToJourney", failing("No"));
    EXPECT_TRUE(failure(model->addVideo(film)));
    EXPECT_TRUE(model->addingVideoIds().empty());

    auto heldCover = ScriptedResponse::json(200, updated);
    heldCover.gate = "cover";
    script("UpdateJourney", [heldCover](const RecordedRequest&) { return heldCover; });
    const JourneyGeneratedPicture picture{8, "https://x/p", {}, {}, {}};
    auto cover = spawn(GuiThread::executor(), [this, picture] { return model->setCover(picture); });
    // The picture's id stands as in flight until the answer arrives, and during that time another
    // picture, here 9, is turned away.
    ASSERT_TRUE(loop.runUntil([&] { return model->coverPictureInFlight() == 8; }));
    run(model->setCover({9, "https://x/q", {}, {}, {}})); // ignored
    server.openGate("cover");
    loop.run(cover);
    EXPECT_EQ(count("UpdateJourney"), 1u);
    EXPECT_EQ(model->creations().coverPictureId, 8);
    EXPECT_EQ(model->coverPictureInFlight(), std::nullopt);
    answer("UpdateJourney", failing("No cover"));
    EXPECT_TRUE(failure(model->setCover({9, "https://x/q", {}, {}, {}})));
    EXPECT_EQ(model->coverPictureInFlight(), std::nullopt);
    // A failed change keeps the last cover that succeeded, 8, and frees the model for another
    // attempt.
    EXPECT_EQ(model->creations().coverPictureId, 8);
}

TEST_F(JourneyDetailTest, ARemovedVideoLeavesTheGridBeforeTheReload) {
    run(model->load(true));
    // Refused: nothing changes and nothing is reloaded.
    answer("RemoveVideosFromJourney", videosChanged("removeVideosFromJourney", 0, "[7]"));
    EXPECT_EQ(run(model->removeVideo(7)).kind(), JourneyChangeOutcome::Kind::refused);
    EXPECT_EQ(mediaIds().front(), "video-7");
    EXPECT_EQ(count("JourneyDetailQuery"), 1u);

    // The service reports 0 videos left, which the model must show before the reload has finished.
    answer("RemoveVideosFromJourney", videosChanged("removeVideosFromJourney", 1, "[]", 0));
    auto heldDetail = ScriptedResponse::json(200, detailAnswer({}));
    heldDetail.gate = "reload";
    script("JourneyDetailQuery", [heldDetail](const RecordedRequest&) { return heldDetail; });
    answer("JourneyMedia", mediaAnswer({"p1", "p2"}, 1, false, 2, 0));
    auto removal = spawn(GuiThread::executor(), [this] { return model->removeVideo(7); });
    // The first load sent one detail query, so the second one means that the removal was accepted
    // and its reload has begun.
    ASSERT_TRUE(loop.runUntil([&] { return count("JourneyDetailQuery") == 2; }));
    // Lets everything that is not held settle. The detail stays behind its gate, so the reload
    // cannot finish and the checks below see the state between removal and reload.
    loop.runUntilIdle();
    EXPECT_EQ(mediaIds(), (std::vector<std::string>{"photo-1", "photo-2"}));
    EXPECT_EQ(model->data()->videoCount, 0);
    // The photo total is still the 5 of the first load, and the video part disappears at zero. The
    // reload then brings the media answer's total of 2.
    EXPECT_EQ(model->countText(), "5 photos");
    server.openGate("reload");
    EXPECT_EQ(loop.run(removal), JourneyChangeOutcome::done());
    EXPECT_EQ(model->countText(), "2 photos");
}

TEST_F(JourneyDetailTest, ADeletedJourneyStoresNoLateLoad) {
    auto held = ScriptedResponse::json(200, detailAnswer({}));
    held.gate = "detail";
    script("JourneyDetailQuery", [held](const RecordedRequest&) { return held; });
    auto loading = spawn(GuiThread::executor(), [this] { return model->load(true); });
    ASSERT_TRUE(loop.runUntil([&] { return count("JourneyDetailQuery") == 1; }));
    // Marks the journey as deleted while its first load is in flight. The detail that arrives
    // afterwards is valid, yet it must neither set the data nor turn the phase back to loaded.
    model->markDeleted();
    server.openGate("detail");
    loop.run(loading);
    EXPECT_EQ(model->phase().kind, Kind::deleted);
    EXPECT_FALSE(model->data());
}

TEST_F(JourneyDetailTest, VisibilityDraftAndUpdate) {
    struct Case {
        const char* permission;
        bool heroSecret;
        bool detailSecret;
        JourneyVisibility shown;
    };
    // Visibility combines the permission with the secret flags of both card and detail. In the
    // third row the card alone is secret: the result is onlyYou, although isSecret(), which
    // follows the detail, stays false.
    const std::vector<Case> cases = {
        {"protected", false, false, JourneyVisibility::unlisted},
        {"protected", false, true, JourneyVisibility::secret}, // the card is older than the detail
        {"public", true, false, JourneyVisibility::onlyYou},
        {"public", false, false, JourneyVisibility::everyone},
    };
    for (const auto& c : cases) {
        model = std::make_shared<JourneyDetailModel>(4, client);
        answer("DesktopJourneyHero", heroAnswer(c.permission, c.heroSecret));
        answer("JourneyDetailQuery", detailAnswer({.isSecret = c.detailSecret}));
        run(model->load(true));
        EXPECT_EQ(model->visibility(), c.shown) << c.permission << c.heroSecret << c.detailSecret;
        EXPECT_EQ(model->isSecret(), c.detailSecret);
        EXPECT_EQ(model->draft().isSecret, c.detailSecret);
        // The draft takes its name from the card but its secret flag from the detail.
        EXPECT_EQ(model->draft().name, "Alps card");
    }

    // Without a card: the detail's values, the computer's zone.
    answer("DesktopJourneyHero", gone);
    answer("JourneyDetailQuery", detailAnswer({.isSecret = true}));
    model = std::make_shared<JourneyDetailModel>(4, client);
    // Nothing is loaded yet, so there is no visibility to show rather than a default one.
    EXPECT_EQ(model->visibility(), std::nullopt);
    run(model->load(true));
    EXPECT_EQ(model->visibility(), JourneyVisibility::secret);
    EXPECT_EQ(model->draft().name, "Alps");
    EXPECT_EQ(model->draft().description, "Snow");
    EXPECT_EQ(model->draft().timeZone, JourneyDraft::blank().timeZone);

    // An update sends what changed and reloads detail, card and creations.
    answer("UpdateJourney", updated);
    answer("DesktopJourneyHero", heroAnswer("private", false, "\"Europe/Paris\""));
    // Brings the card back, so that the draft edited below starts from it.
    run(model->load(false));
    auto edited = model->draft();
    edited.name = "Alps in winter";
    const auto before = server.requestCount();
    run(model->update(edited));
    const auto requests = server.requests();
    // One update and the four queries of a reload.
    ASSERT_EQ(requests.size(), before + 5);
    EXPECT_EQ(operationOf(requests[before]), "UpdateJourney");
    EXPECT_NE(requests[before].body.find(R"("name":"Alps in winter")"), std::string::npos)
        << requests[before].body;
    // The reload's queries may arrive in any order, so they are compared as a multiset, which
    // would still reveal a query sent twice.
    std::multiset<std::string> reloads;
    for (auto i = before + 1; i < requests.size(); ++i) {
        reloads.insert(operationOf(requests[i]));
    }
    EXPECT_EQ(reloads, (std::multiset<std::string>{"DesktopJourneyHero", "JourneyCreations",
                                                   "JourneyDetailQuery", "JourneyMedia"}));
    answer("UpdateJourney", failing("Name taken"));
    EXPECT_TRUE(failure(model->update(edited)));
}

} // namespace
