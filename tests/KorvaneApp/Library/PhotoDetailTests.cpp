/*
 * Checks how the detail record of a photo is fetched, stored and turned into display text. The
 * fixture tests script JSON answers for the GraphQL path, start a load directly or through a
 * store, run the test loop until the task ends, and then read the record, the failure or the
 * requests the server recorded. The scripted server tells photos apart only by the identifier in
 * the request body, so answers and request counts rest on the same body text. A route has to be
 * set before the load that needs it, and setting it again changes the answer for later loads. The
 * rule tests call the formatting functions directly, with neither server nor loop.
 */
#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneClients/service/NetworkService.h"
#include "Observation/ObservationTracking.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "testing/client/SignedInServiceTest.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// The photo identifier a MacPhoto request asks for, or -1.
long long askedID(const RecordedRequest& request) {
    // The match needs `id` to be the first variable and the JSON to be written without spaces.
    const std::string key = "\"variables\":{\"id\":";
    const auto at = request.body.find(key);
    // stoll stops at the first character that is no digit, so "7}" gives 7. If the key were
    // followed by something other than a number, it would throw.
    return at == std::string::npos ? -1 : std::stoll(request.body.substr(at + key.size()));
}

// `extra` is a run of JSON members without outer braces. Fields in the default table give way to
// it. A field of the fixed text, such as aiDescription, is not replaced but written a second time,
// with the value from `extra` last.
std::string imageJSON(long long id, const std::string& extra = "") {
    std::string image = R"({"__typename":"Image","id":)" + std::to_string(id) +
                        R"(,"filename":"IMG_1.JPG","originalFilename":"IMG_1.JPG","thumbnailUrl":null,
      "url":"https://cdn/1.jpg","fullsizeUrl":null,"blurhash":null,"width":4000,"height":3000,"sizeBytes":1000,
      "mimeType":"image/jpeg","extension":"jpg","capturedAt":null,"cameraMake":"Sony","cameraModel":"ILCE-7M3",
      "lensModel":null,"focalLength":null,"focalLength35mm":35,"aperture":null,"exposureTime":null,"iso":null,
      "rate":null,"status":"READY","rotation":0,"originalRotation":0,"archivedAt":null,"isOwner":true,
      "aiDescription":null,"editedImages":[])";
    // Searches the whole of `extra`, nested objects included. A displayName inside a place
    // therefore suppresses the image's default too, and a test that gives one must also give the
    // image's own.
    const auto has = [&](const std::string& key) {
        return extra.find("\"" + key + "\"") != std::string::npos;
    };
    // The values are JSON text and are pasted as they are, so a string has to bring its own
    // quotes.
    const std::pair<const char*, const char*> defaults[] = {{"displayName", "\"IMG_1.JPG\""},
                                                            {"aiTitle", "null"},
                                                            {"latitude", "null"},
                                                            {"longitude", "null"},
                                                            {"city", "null"},
                                                            {"state", "null"},
                                                            {"country", "null"},
                                                            {"place", "null"},
                                                            {"journeys", "[]"},
                                                            {"tags", "[]"},
                                                            {"faces", "[]"},
                                                            {"faceMatches", "[]"}};
    for (const auto& [key, value] : defaults) {
        if (!has(key)) {
            image += std::string(",\"") + key + "\":" + value;
        }
    }
    // Without this check an empty `extra` would leave a trailing comma, which is not valid JSON.
    if (!extra.empty()) {
        image += "," + extra;
    }
    return image + "}";
}

std::string answerFor(long long id, const std::string& extra = "") {
    return R"({"data":{"image":)" + imageJSON(id, extra) + "}}";
}

struct PhotoDetailTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;
    void SetUp() override {
        // gtest calls only the override, so the base set-up has to be run from here, before the
        // service is made.
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    }
    // Answers every photo with its own identifier; the ones in `silent` never answer, the ones in
    // `failing` fail.
    void answerPhotos(std::set<long long> silent = {}, std::set<long long> failing = {}) {
        // The sets are captured by value because the route is used long after this call has
        // returned.
        server.route(graphQLPath, [silent, failing](const RecordedRequest& request) {
            const long long id = askedID(request);
            // Checked before `failing`, so an identifier in both sets never gets an answer.
            if (silent.contains(id)) {
                ScriptedResponse quiet;
                quiet.behaviour = ScriptedResponse::Behaviour::neverAnswer;
                return quiet;
            }
            if (failing.contains(id)) {
                // GraphQL reports an error inside a 200 answer, so the failure text has to come
                // from the message and not from the HTTP status.
                return ScriptedResponse::json(200, R"({"errors":[{"message":"Photo store is down"}]})");
            }
            return ScriptedResponse::json(200, answerFor(id));
        });
    }
    // Counts over every request recorded so far, including those answered by an earlier route.
    std::size_t askedCount(long long id) {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += askedID(request) == id;
        }
        return count;
    }
    // A load that starts nothing returns no task, so this also asserts that one was started. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void finish(const std::optional<Task<void>>& task) {
        ASSERT_TRUE(task);
        loop.run(*task);
    }
};

TEST_F(PhotoDetailTest, BuildsTheRecordFromTheSinglePhotoAnswer) {
    server.route(graphQLPath, ScriptedResponse::json(200, answerFor(7, R"(
        "displayName":"  Sunset \n","aiTitle":"Ignored","aiDescription":"  A beach ",
        "latitude":0,"longitude":12,"city":"Paris","place":{"__typename":"NominatimGeo","name":"Paris","displayName":"x"},
        "journeys":[{"__typename":"Journey","id":3,"name":"Trip"}],
        "tags":[{"__typename":"Tag","id":1,"name":"sea"},{"__typename":"Tag","id":2,"name":""}],
        "faces":[{"__typename":"FaceDetection","id":1},{"__typename":"FaceDetection","id":2},
                 {"__typename":"FaceDetection","id":3}],
        "faceMatches":[{"__typename":"ImageFaceMatch","id":1,"person":{"__typename":"FacePerson","id":9,"name":"Ann"}},
                       {"__typename":"ImageFaceMatch","id":2,"person":{"__typename":"FacePerson","id":9,"name":"Anna"}}])")));
    const PhotoDetail detail = run(loadPhotoDetail(network, 7));
    EXPECT_EQ(detail.photo.id, 7);
    EXPECT_EQ(detail.photo.cameraModel, "ILCE-7M3");
    // The display name is trimmed and wins over the AI title.
    EXPECT_EQ(detail.title, "Sunset");
    EXPECT_EQ(detail.notes, "  A beach ");
    EXPECT_EQ(detail.focalLength35mm, 35);
    // A latitude of 0 alone is a real position; only 0 for both, as in the second photo below,
    // counts as none.
    EXPECT_EQ(detail.coordinate, (PhotoDetail::Coordinate{0, 12}));
    EXPECT_EQ(detail.placeName, "Paris");
    EXPECT_EQ(detail.journeys, (std::vector<PhotoDetail::Link>{{3, "Trip"}}));
    // The tag with the empty name is left out.
    EXPECT_EQ(detail.tags, (std::vector<std::string>{"sea"}));
    // Both matches point to person 9, who is listed once under the name that came first.
    EXPECT_EQ(detail.people, (std::vector<PhotoDetail::Link>{{9, "Ann"}}));
    EXPECT_EQ(detail.faceCount, 3);
    // Three faces against one known person give the count, not the name.
    EXPECT_EQ(peopleLine(detail), "3 people found");
    EXPECT_TRUE(detail.isOwner);
    // The closing brace belongs to the check: the identifier is the only variable, written just as
    // askedID expects it.
    EXPECT_NE(server.requests().front().body.find(R"("variables":{"id":7})"), std::string::npos);

    // The file's own name and a blank title are no titles; no position is no coordinate.
    server.route(graphQLPath,
                 ScriptedResponse::json(200, answerFor(8, R"("aiTitle":"   ","latitude":0,"longitude":0)")));
    const PhotoDetail plain = run(loadPhotoDetail(network, 8));
    EXPECT_EQ(plain.title, std::nullopt);
    EXPECT_EQ(plain.notes, std::nullopt);
    EXPECT_EQ(plain.coordinate, std::nullopt);
    EXPECT_EQ(peopleLine(plain), std::nullopt);
}

// The parts are trimmed, blanks and repeats are dropped, and the first two left are joined.
// Louvre, Paris and France give "Louvre, Paris"; a blank name with Lyon, Lyon and France gives
// "Lyon, France".
TEST(PhotoDetailRules, PlaceLinesAndPeopleLines) {
    EXPECT_EQ(photoPlaceName("Paris", "Paris", std::nullopt, std::nullopt), "Paris");
    EXPECT_EQ(photoPlaceName(" Louvre ", " Paris", std::nullopt, "France"), "Louvre, Paris");
    EXPECT_EQ(photoPlaceName(" ", "Lyon", "Lyon", "France"), "Lyon, France");
    EXPECT_EQ(photoPlaceName(std::nullopt, "", " ", std::nullopt), std::nullopt);

    PhotoDetail one;
    one.faceCount = 1;
    EXPECT_EQ(peopleLine(one), "1 person found");
    PhotoDetail named;
    named.faceCount = 1;
    // Two names against one face: here the names are shown instead of the count.
    named.people = {{1, "Ann"}, {2, "Bo"}};
    EXPECT_EQ(peopleLine(named), "Ann, Bo");
}

TEST(PhotoDetailRules, ExposureAndNumberTexts) {
    // Each row holds the raw text, then the spaced and the tight form. Times below a second become
    // a fraction: 10/2500 is 0.004, so 1/250. The tight form drops the unit from fractions but
    // keeps it on whole seconds, as in "2s". A zero divisor, a negative time or a second slash
    // gives no text.
    const struct {
        const char* text;
        std::optional<std::string> spaced, tight;
    } exposures[] = {
        {"1/250", "1/250 s", "1/250"},
        {"0.5", "1/2 s", "1/2"},
        {"2", "2 s", "2s"},
        {"10/2500", "1/250 s", "1/250"},
        {" 1/8s ", "1/8 s", "1/8"},
        {"2.75", "2.8 s", "2.8s"},
        {"1/0", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-2", std::nullopt, std::nullopt},
        {"1/2/3", std::nullopt, std::nullopt},
    };
    for (const auto& c : exposures) {
        EXPECT_EQ(formatExposureTime(c.text, true), c.spaced) << c.text;
        EXPECT_EQ(formatExposureTime(c.text, false), c.tight) << c.text;
    }
    // A decimal of zero is dropped after rounding: 2.04 rounds to 2.0 and prints as "2", while 50
    // keeps its own zero.
    EXPECT_EQ(formatOneDecimal(2.0), "2");
    EXPECT_EQ(formatOneDecimal(2.75), "2.8");
    EXPECT_EQ(formatOneDecimal(2.04), "2");
    EXPECT_EQ(formatOneDecimal(50), "50");
    EXPECT_EQ(formatISO(100, true), "ISO 100");
    EXPECT_EQ(formatISO(100, false), "100");
    EXPECT_EQ(formatISO(0, true), std::nullopt);
}

TEST(PhotoDetailRules, CaptureTimesAndTheViewersLine) {
    const auto english = Text::Locale::named("en_US");
    const auto utc = Text::TimeZone::utc();
    const double march9 = 1710009240; // 2024-03-09 18:34 UTC
    // Zero and NaN count as no time, and 1e300 seconds lies far beyond any calendar date.
    for (const std::optional<double> none :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(std::nan("")),
          std::optional<double>(1e300)}) {
        EXPECT_EQ(formatTimestamp(none, utc, english), std::nullopt);
    }
    const auto stamp = formatTimestamp(march9, utc, english);
    ASSERT_TRUE(stamp);
    // rfind from position 0 is a prefix test. What stands between the date and the time is left
    // open.
    EXPECT_EQ(stamp->rfind("Mar 9, 2024", 0), 0u) << *stamp;
    EXPECT_NE(stamp->find("6:34"), std::string::npos) << *stamp;
    // In the calendar's own zone.
    const auto tokyo = *Text::TimeZone::named("Asia/Tokyo");
    // Tokyo is nine hours ahead of UTC, so 18:34 on March 9 is already 03:34 on March 10 there.
    EXPECT_EQ(formatTimestamp(march9, tokyo, english)->rfind("Mar 10, 2024", 0), 0u);

    const std::string line = viewerSubtitle(march9, 3, 1234, utc, english);
    EXPECT_EQ(line.rfind("Mar 9, 2024 \u00B7 6:34", 0), 0u) << line;
    // Compares the end of the line. A line shorter than the suffix would wrap the subtraction, and
    // substr would throw.
    EXPECT_EQ(line.substr(line.size() - std::string(" \u00B7 3 of 1,234").size()), " \u00B7 3 of 1,234")
        << line;
    EXPECT_EQ(viewerSubtitle(std::nullopt, 3, 1234, utc, english), "3 of 1,234");
    // A time of 0 is no time and "1 of 1" is not shown, so nothing remains, not even a separator.
    EXPECT_EQ(viewerSubtitle(0.0, 1, 1, utc, english), "");
    EXPECT_EQ(viewerSubtitle(std::nullopt, std::nullopt, 5, utc, english), "");
}

TEST_F(PhotoDetailTest, AGonePhotoAndAnIdentifierBeyondTheServiceFail) {
    server.route(graphQLPath, ScriptedResponse::json(200, R"({"data":{"image":null}})"));
    auto store = makePhotoDetailStore(network);
    // The answer is a success without a photo; the store keeps it as a failure under the
    // identifier.
    finish(store->load(5));
    EXPECT_EQ(store->failure(5), "This photo is no longer in your library");

    // 2^31 would be sent as another photo if it were clamped: it fails without a request.
    const std::size_t before = server.requestCount();
    // One above the largest 32-bit value, 2147483647. Even this refused load returns a task, as
    // finish requires.
    finish(store->load(2147483648LL));
    EXPECT_FALSE(store->isLoading(2147483648LL));
    ASSERT_TRUE(store->failure(2147483648LL));
    EXPECT_NE(store->failure(2147483648LL)->find("outside the 32-bit range"), std::string::npos);
    EXPECT_EQ(server.requestCount(), before);
    // The lower bound is inclusive: -2147483648 passes and one less throws.
    EXPECT_THROW(mediaIdentifier32(-2147483649LL), MediaIdentifierOutOfRange);
    EXPECT_EQ(mediaIdentifier32(-2147483648LL), -2147483648LL);
}

TEST_F(PhotoDetailTest, ConcurrentLoadsShareOneTaskAndLoadedOnesStartNothing) {
    // Photo 1 never gets its answer, so its load stays in flight through the whole test.
    answerPhotos({1});
    auto store = makePhotoDetailStore(network);
    const auto first = store->load(1);
    ASSERT_TRUE(first);
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() == 1; }));
    const auto second = store->load(1);
    ASSERT_TRUE(second);
    // The same task identifier shows that the second call joined the running load.
    EXPECT_EQ(second->id(), first->id());
    EXPECT_TRUE(store->isLoading(1));

    // Photo 2 finishes while photo 1 still waits; a pending load does not hold up another.
    finish(store->load(2));
    ASSERT_TRUE(store->detail(2));
    EXPECT_EQ(store->load(2), std::nullopt);
    EXPECT_EQ(askedCount(2), 1u);
    EXPECT_EQ(askedCount(1), 1u);
}

TEST_F(PhotoDetailTest, AFailureStaysUntilAForcedLoad) {
    answerPhotos({}, {4});
    auto store = makePhotoDetailStore(network);
    finish(store->load(4));
    EXPECT_EQ(store->failure(4), "Photo store is down");
    EXPECT_FALSE(store->isLoading(4));

    // A kept failure blocks a plain load just as a stored record does; only the forced one below
    // asks again.
    EXPECT_EQ(store->load(4), std::nullopt);
    EXPECT_EQ(askedCount(4), 1u);
    EXPECT_EQ(store->failure(4), "Photo store is down");

    answerPhotos();
    bool told = false;
    // The failures have to be read here, before the forced load, because a change is reported only
    // for what was read under tracking.
    withObservationTracking([&] { (void)store->failures(); }, [&] { told = true; });
    const auto forced = store->load(4, true);
    // Checked before the loop runs again: the old failure is cleared by the load call itself, not
    // by the answer.
    EXPECT_TRUE(told);
    EXPECT_EQ(store->failure(4), std::nullopt);
    finish(forced);
    EXPECT_TRUE(store->detail(4));
    EXPECT_EQ(askedCount(4), 2u);
}

TEST_F(PhotoDetailTest, TheOldestStoredRecordGoesFirstBeyondTheLimit) {
    answerPhotos();
    // Built directly with a limit of 2, so that a third record already pushes one out. The loader
    // takes its own copy of the service pointer, since a member cannot be captured by its bare
    // name.
    auto store =
        DetailStore<PhotoDetail>::make(2, "Couldn't load this photo", [network = network](std::int64_t id) {
            return loadPhotoDetail(network, id);
        });
    for (const std::int64_t id : {1, 2, 3}) {
        finish(store->load(id));
    }
    // The order runs from the oldest to the newest record.
    EXPECT_EQ(store->order(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_FALSE(store->detail(1));

    // Without the reset, photo 1 would load into the old records instead of an empty store.
    store->reset();
    finish(store->load(1));
    finish(store->load(2));
    store->remove(1); // stored again below: the newest, so 2 goes
    finish(store->load(1));
    finish(store->load(3));
    // The order goes from 1, 2 to 2 after the removal, then to 2, 1, and storing 3 drops 2.
    EXPECT_EQ(store->order(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_TRUE(store->detail(1));
    EXPECT_FALSE(store->detail(2));
    EXPECT_TRUE(store->detail(3));
}

TEST_F(PhotoDetailTest, AnAnswerAfterAResetIsDropped) {
    answerPhotos({6});
    auto store = makePhotoDetailStore(network);
    const auto pending = store->load(6);
    // The request has to be under way before the reset, or there would be no late answer to drop.
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() == 1; }));
    store->reset();
    // The loading mark goes at once, before the cancelled task has run to its end.
    EXPECT_FALSE(store->isLoading(6));
    // The load ends quietly: the cancelled request is neither a record nor a failure.
    loop.run(*pending);
    EXPECT_TRUE(store->details().empty());
    EXPECT_TRUE(store->failures().empty());

    // The same identifier loads afresh afterwards.
    answerPhotos();
    finish(store->load(6));
    EXPECT_TRUE(store->detail(6));
}

// A store that goes while a load waits on the loopback server: the request is called off, the
// load ends quietly, and the answer let out afterwards finds nothing of the store (under
// AddressSanitizer a use would be a fault).
TEST_F(PhotoDetailTest, AStoreThatGoesWithALoadInFlightCallsItOff) {
    // Shared so that the server's callbacks keep the flag alive, and atomic because the test polls
    // it while they may set it.
    auto left = std::make_shared<std::atomic<bool>>(false);
    server.route(graphQLPath, [left](const RecordedRequest& request) {
        auto held = ScriptedResponse::json(200, answerFor(askedID(request)));
        // The answer is held back until the test opens the gate of this name.
        held.gate = "detail";
        held.clientLeft = [left] { *left = true; };
        return held;
    });
    auto store = makePhotoDetailStore(network);
    const auto pending = store->load(8);
    ASSERT_TRUE(pending);
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() == 1; }));

    // This resets the pointer and lets go of the store itself, unlike store->reset() above, which
    // empties a store that lives on.
    store.reset();
    // Both have to happen before the gate opens: the load has ended and the server has seen the
    // client leave. Otherwise the answer could still reach a live request.
    ASSERT_TRUE(loop.runUntil([&] { return pending->isFinished() && left->load(); }));
    server.openGate("detail");
    loop.runUntilIdle();
    loop.run(*pending);
}

} // namespace
