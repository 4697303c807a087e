/*
 * Runs the live loaders against a scripted server and checks both the variables they send and the
 * pins, covers, details and time zones they make of the answers. The fixture serves one GraphQL
 * path and picks the reply by operation name from a table, so a test fills in an answer before it
 * runs the loader that asks for it. Two tests put their own handler on that path, to record which
 * names are asked for and to hold replies back. The name cache and the place lookup are tested
 * without any request.
 */
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Spots/PlaceLookup.h"
#include "KorvaneApp/Spots/SpotsLoaders.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/json/JSONValue.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>

using namespace korvane;
using korvane::testing::operationOf;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::variablesOf;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// The address, thumbnail and placeholder arguments are raw JSON, so a caller passes its own quotes
// or a bare null.
std::string edit(const char* url, const char* thumbnail, const char* blurhash, int createdAt) {
    return std::string(R"({"__typename":"SpotEditedImage","url":)") + url + R"(,"thumbnailUrl":)" +
           thumbnail + R"(,"blurhash":)" + blurhash + R"(,"createdAt":)" + std::to_string(createdAt) + "}";
}

// Texts are quoted here, so a missing thumbnail or address is written as an empty or blank string,
// not as null. The edits are ready-made JSON objects joined by commas.
std::string spotPhoto(int id, const char* title, const char* thumbnail, const char* url, const char* slug,
                      int rotation, int originalRotation, const std::string& edits = "") {
    return R"({"__typename":"SpotPhoto","id":)" + std::to_string(id) + R"(,"reactionCount":0,"title":")" +
           title + R"(","url":")" + url + R"(","thumbnailUrl":")" + thumbnail +
           R"(","photographerName":"Someone","photographerSlug":")" + slug +
           R"(","latitude":1,"longitude":2,"capturedAt":null,"timezone":null,"camera":null,"lens":null,)"
           R"("iso":null,"aperture":null,"exposureTime":null,"focalLength":null,"rotation":)" +
           std::to_string(rotation) + R"(,"originalRotation":)" + std::to_string(originalRotation) +
           R"(,"editedImages":[)" + edits + "]}";
}

std::string bounds(double south, double west, double north, double east) {
    return R"({"__typename":"PhotoMapBounds","south":)" + std::to_string(south) + R"(,"west":)" +
           std::to_string(west) + R"(,"north":)" + std::to_string(north) + R"(,"east":)" +
           std::to_string(east) + "}";
}

// Apart from the id and the rotation, the values are raw JSON and may be null. The original
// rotation is always 90, so a cover turned by 90 while the rotation is 0 shows that the full image
// was used.
std::string mapPhoto(int id, const char* thumbnail, const char* url, const char* width, const char* height,
                     int rotation, const char* city, const char* country, const char* place,
                     const std::string& edits = "") {
    return R"({"__typename":"Image","id":)" + std::to_string(id) + R"(,"displayName":"IMG_)" +
           std::to_string(id) + R"(.jpg","thumbnailUrl":)" + thumbnail + R"(,"url":)" + url +
           R"(,"blurhash":"bh)" + std::to_string(id) + R"(","width":)" + width + R"(,"height":)" + height +
           R"(,"rotation":)" + std::to_string(rotation) + R"(,"originalRotation":90,"city":)" + city +
           R"(,"country":)" + country + R"(,"place":)" + place + R"(,"editedImages":[)" + edits + "]}";
}

// The total is given separately from the edges, so a test can claim more photos than the page
// holds.
std::string images(const std::string& edges, int total) {
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","totalCount":)" + std::to_string(total) + "}}}}";
}

// Each test gets a fresh signed-in service with an in-memory cache. The table is read when a
// request arrives, so an answer may be replaced or erased between two loads.
struct SpotsLoadersTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;
    // The answer per operation name; each test sets the ones it asks.
    std::map<std::string, std::string> answers;

    void SetUp() override {
        // The base class has to set up first, since the route below is added to its server.
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            const auto found = answers.find(operationOf(request));
            // An operation nobody scripted is refused at once, so a loader asking the wrong
            // question fails instead of waiting. The time zone test also relies on this to produce
            // a service failure.
            if (found == answers.end()) {
                return ScriptedResponse::json(400, R"({"errors":[{"message":"not scripted"}]})");
            }
            return ScriptedResponse::json(200, found->second);
        });
    }
    // Needs at least one request to have reached the server; it reads the latest one only.
    std::string lastVariables() { return variablesOf(server.requests().back()); }
};

TEST_F(SpotsLoadersTest, SpotsMapEntriesBecomePinsWithTheirTitlesAndCovers) {
    answers["SpotsMap"] =
        R"({"data":{"spotsMap":[)"
        // A blank city and an untitled photo: "Spots", no place; the latest edit is the first of the two 9s.
        R"({"__typename":"SpotMarker","key":"k1","spotId":"s1","latitude":38.5,"longitude":-9.25,"bounds":)" +
        bounds(38, -10, 39, -9) + R"(,"photoCount":12,"spotCount":3,"city":"  ","representative":)" +
        spotPhoto(1, " ", "t1", "u1", "a", 0, 0,
                  edit(R"("e5")", "null", R"("h5")", 5) + "," + edit(R"("e9a")", R"(" ")", R"("h9a")", 9) +
                      "," + edit(R"("e9b")", R"("t9b")", R"("h9b")", 9)) +
        "},"
        // A named city is both title and place; a -90 turn of the thumbnail is 270.
        R"({"__typename":"SpotMarker","key":"k2","spotId":"s2","latitude":1,"longitude":2,"bounds":)" +
        bounds(0.5, 1.5, 1.5, 2.5) + R"(,"photoCount":1,"spotCount":1,"city":" Lisbon\n","representative":)" +
        spotPhoto(2, "Tower", " t2 ", "u2", "a", -90, 0) +
        "},"
        // No thumbnail: the full image with the original turn; no address at all: no cover.
        R"({"__typename":"SpotMarker","key":"k3","spotId":"s3","latitude":1,"longitude":2,"bounds":)" +
        bounds(0, 0, 1, 1) + R"(,"photoCount":2,"spotCount":1,"city":null,"representative":)" +
        spotPhoto(3, " Bridge ", "", "u3", "a", 0, 450) +
        "},"
        R"({"__typename":"SpotMarker","key":"k4","spotId":"s4","latitude":1,"longitude":2,"bounds":)" +
        bounds(0, 0, 1, 1) + R"(,"photoCount":2,"spotCount":1,"city":null,"representative":)" +
        spotPhoto(4, "Nothing", " ", " ", "a", 0, 0) + "}]}}";

    const auto pins = run(loadSpotsMapPins(network, GeoBounds{10.5, -20.25, 11.5, 30}, 7));
    // The variables are compared as text: names in alphabetical order, whole numbers without a
    // fraction, so 30 is sent as 30.
    EXPECT_EQ(lastVariables(), R"({"bounds":{"east":30,"north":11.5,"south":10.5,"west":-20.25},"zoom":7})");
    ASSERT_EQ(pins.size(), 4u);
    EXPECT_EQ(pins[0].id, "spot:s1");
    EXPECT_EQ(pins[0].kind, (SpotPin::Kind{SpotPin::Spot{"s1", 3}}));
    EXPECT_EQ(pins[0].coordinate, (GeoPoint{38.5, -9.25}));
    EXPECT_EQ(pins[0].bounds, (GeoBounds{38, -10, 39, -9}));
    EXPECT_EQ(pins[0].title, "Spots");
    EXPECT_EQ(pins[0].place, std::nullopt);
    EXPECT_EQ(pins[0].photoCount, 12);
    // The winning edit has a blank thumbnail, so its full address is used, along with its own
    // placeholder. An edited image is shown without a turn.
    EXPECT_EQ(pins[0].cover, (SpotCover{"e9a", "h9a", 0, std::nullopt}));

    // The city arrives with a leading space and a trailing newline, and both are trimmed before it
    // becomes title and place.
    EXPECT_EQ(pins[1].title, "Lisbon");
    EXPECT_EQ(pins[1].place, "Lisbon");
    EXPECT_EQ(pins[1].cover, (SpotCover{"t2", std::nullopt, 270, std::nullopt}));
    EXPECT_EQ(pins[2].title, "Bridge");
    // The original turn of 450 degrees is brought into one full circle: 450 - 360 = 90.
    EXPECT_EQ(pins[2].cover, (SpotCover{"u3", std::nullopt, 90, std::nullopt}));
    // An entry without a usable picture still becomes a pin; it just has no cover.
    EXPECT_EQ(pins[3].cover, std::nullopt);
}

// The spots map names an entry after its city; a single spot is named after itself, asked once a
// run, while a pin of several keeps the city's name.
TEST_F(SpotsLoadersTest, SingleSpotsTakeTheirOwnNamesAskedOnceARun) {
    const auto entry = [](const char* id, int spots, int photos, const char* city) {
        return std::string(R"({"__typename":"SpotMarker","key":"k","spotId":")") + id +
               R"(","latitude":38.7,"longitude":-9.2,"bounds":)" + bounds(38.6, -9.3, 38.8, -9.1) +
               R"(,"photoCount":)" + std::to_string(photos) + R"(,"spotCount":)" + std::to_string(spots) +
               R"(,"city":)" + city + R"(,"representative":)" + spotPhoto(1, "Dusk", "t", "u", "a", 0, 0) +
               "}";
    };
    answers["SpotsMap"] = R"({"data":{"spotsMap":[)" + entry("lead", 3, 30, R"("Lisbon")") + "," +
                          entry("luzia", 1, 9, R"("Lisbon")") + "," + entry("belem", 1, 14, R"("Lisbon")") +
                          "," + entry("bridge", 1, 2, "null") + "]}}";
    // "bridge" is left out on purpose so that its name request fails, and the padding around Belém
    // Tower shows that names are trimmed.
    const std::map<std::string, std::string> names{{"luzia", "Miradouro de Santa Luzia"},
                                                   {"belem", " Belém Tower "}};
    std::vector<std::string> asked;
    // Takes over the fixture's route for this test, because the reply now depends on the spot's id
    // and the ids asked for must be recorded.
    server.route(graphQLPath, [&](const RecordedRequest& request) {
        const std::string operation = operationOf(request);
        if (operation == "SpotsMap") {
            return ScriptedResponse::json(200, answers["SpotsMap"]);
        }
        const auto variables = JSONValue::fromJSONString(variablesOf(request));
        const std::string id = variables && (*variables)["id"] ? *(*variables)["id"]->stringValue() : "";
        asked.push_back(id);
        const auto name = names.find(id);
        // A name asked for through any other operation is refused too, so the titles below also
        // prove which operation was used.
        if (operation != "DesktopTobrinSpot" || name == names.end()) {
            return ScriptedResponse::json(500, R"({"errors":[{"message":"no such spot"}]})");
        }
        return ScriptedResponse::json(200, R"({"data":{"spot":{"__typename":"Spot","id":")" + id +
                                               R"(","name":")" + name->second + R"("}}})");
    });
    // Both loads go through this one set of loaders, so names learned in the first can serve the
    // second.
    const SpotsMapLoaders loaders = liveSpotsMapLoaders(network);
    const auto titles = [&] {
        std::vector<std::string> out;
        for (const SpotPin& pin : run(loaders.spots(GeoBounds{38, -10, 39, -9}, 12))) {
            out.push_back(pin.title);
        }
        return out;
    };
    // The refused name does not fail the load: that pin has no city either, so it falls back to
    // its photo's title, "Dusk".
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Lisbon", "Miradouro de Santa Luzia", "Belém Tower", "Dusk"}));
    // Sorted because the name requests may reach the server in any order.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"belem", "bridge", "luzia"})) << "never the merged pin's lead";
    // Known names come at once; only the one that failed is asked again.
    asked.clear();
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Lisbon", "Miradouro de Santa Luzia", "Belém Tower", "Dusk"}));
    EXPECT_EQ(asked, std::vector<std::string>{"bridge"});
}

// The map's model let go of while its load and its home question wait on the service: both
// requests are called off, and none of the model's code runs after it (AddressSanitizer would
// report it) nor is anything of it left.
TEST_F(SpotsLoadersTest, TheMapModelLetGoOfWhileItsLoadsWaitCallsThemOff) {
    // Atomic because the server may run the callback on a thread other than the test's.
    std::atomic<int> left{0};
    server.route(graphQLPath, [&left](const RecordedRequest&) {
        auto response = ScriptedResponse::json(200, R"({"data":{}})");
        // Nothing in this test opens the gate, so both replies stay held and the requests can end
        // only by the client leaving.
        response.gate = "never";
        response.clientLeft = [&left] { ++left; };
        return response;
    });
    auto model = std::make_shared<SpotsMapModel>(liveSpotsMapLoaders(network), ContinuousClock::shared(),
                                                 Clock::Duration::zero(), describeError);
    std::weak_ptr<SpotsMapModel> gone = model;
    model->setSource(SpotsMapSource::shots);
    model->updateViewport(10, 10, 1, 1);
    // Waits until the first request is at the server before the second is made, so both are known
    // to be pending when the model goes. The time limit turns a missing request into a failure
    // instead of a hang.
    ASSERT_TRUE(loop.runUntil([&] { return server.requests().size() == 1; }, std::chrono::seconds(5)));
    model->requestHome();
    ASSERT_TRUE(loop.runUntil([&] { return server.requests().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_TRUE(model->isLoading.get());

    // This is the only strong reference in the test. That the model is gone at once shows that the
    // waiting loads do not keep it alive.
    model.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(loop.runUntil([&] { return left == 2; }, std::chrono::seconds(5)));
    // Gives leftover continuations a chance to run now, while a touch of the destroyed model would
    // still be noticed in this test.
    loop.runUntilIdle();
}

// Fills the cache to the brim, then checks that one more name throws out the older half rather
// than a single entry.
TEST(SpotNames, ForgetTheOldestHalfWhenFull) {
    SpotNames names;
    for (std::size_t i = 0; i < SpotNames::capacity; ++i) {
        names.remember("s" + std::to_string(i), "Spot");
    }
    // Storing a known id again replaces its name without growing the cache. It does not make the
    // entry newer either: "s0" is still among those forgotten.
    names.remember("s0", "Renamed");
    EXPECT_EQ(names.size(), SpotNames::capacity);
    names.remember("new", "New");
    // Half of the entries survive and the new one is added; with a capacity of 100 that would
    // leave 51.
    EXPECT_EQ(names.size(), SpotNames::capacity / 2 + 1);
    EXPECT_EQ(names.name("s0"), std::nullopt);
    EXPECT_EQ(names.name("new"), "New");
    EXPECT_EQ(names.name("s" + std::to_string(SpotNames::capacity - 1)), "Spot");
}

TEST_F(SpotsLoadersTest, PhotoCellsTheirCoversAndTheHomeArea) {
    answers["DesktopPhotoMap"] =
        R"({"data":{"photoMap":[{"__typename":"PhotoMapArea","key":"c1","latitude":5,)"
        R"("longitude":6,"photoCount":40,"bounds":)" +
        bounds(4, 5, 6, 7) + "}]}}";
    const auto cells = run(loadShotCells(network, GeoBounds{-1, -2, 1, 2}, 3));
    EXPECT_EQ(lastVariables(), R"({"bounds":{"east":2,"north":1,"south":-1,"west":-2},"zoom":3})");
    ASSERT_EQ(cells.size(), 1u);
    // Fields not set here keep their defaults, so the comparison also checks that a cell comes
    // without a place or a cover.
    SpotPin expected;
    expected.id = "cell:c1";
    expected.kind = SpotPin::Shots{"c1"};
    expected.coordinate = {5, 6};
    expected.bounds = GeoBounds{4, 5, 6, 7};
    expected.title = "Photos here";
    expected.photoCount = 40;
    EXPECT_EQ(cells[0], expected);

    // The first row turns -90 into 270 and takes its aspect from 3000 / 2000 = 1.5. The second has
    // no thumbnail, so it uses the trimmed full address with the original turn of 90, and its zero
    // width gives no aspect instead of a division result.
    const struct {
        std::string photo;
        std::optional<SpotCover> cover;
    } covers[] = {
        {mapPhoto(1, R"(" t1 ")", R"("u1")", "3000", "2000", -90, "null", "null", "null"),
         SpotCover{"t1", "bh1", 270, 1.5}},
        {mapPhoto(2, "null", R"(" u2 ")", "0", "2000", 0, "null", "null", "null"),
         SpotCover{"u2", "bh2", 90, std::nullopt}},
        // Nothing usable: the address as sent, unturned.
        {mapPhoto(3, R"("")", R"(" ")", "null", "10", 180, "null", "null", "null"),
         SpotCover{" ", "bh3", 0, std::nullopt}},
        // An edit's cover has its own placeholder and no turn or aspect.
        {mapPhoto(4, R"("t4")", R"("u4")", "3000", "2000", 90, "null", "null", "null",
                  R"({"__typename":"EditedImage","url":"e4","thumbnailUrl":null,"width":1,"height":1,)"
                  R"("blurhash":"eh4","createdAt":1})"),
         SpotCover{"e4", "eh4", 0, std::nullopt}},
        {"", std::nullopt},
    };
    for (const auto& row : covers) {
        answers["DesktopPhotoMapPhotos"] = images(row.photo, row.photo.empty() ? 0 : 1);
        EXPECT_EQ(run(loadShotsCover(network, "c1")), row.cover) << row.photo;
        // A cover needs only the cell's lead photo, so a single one is requested.
        EXPECT_EQ(lastVariables(), R"({"cell":"c1","pageSize":1})");
    }

    answers["DesktopPhotoMapSummary"] =
        R"({"data":{"photoMapSummary":{"__typename":"PhotoMapSummary","photoCount":0,"bounds":)" +
        bounds(1, 2, 3, 4) + "}}}";
    // Without photos there is no home area, even though the service sent bounds.
    EXPECT_EQ(run(loadHomeBounds(network)), std::nullopt);
    EXPECT_EQ(lastVariables(), "absent");
    answers["DesktopPhotoMapSummary"] =
        R"({"data":{"photoMapSummary":{"__typename":"PhotoMapSummary","photoCount":2,"bounds":null}}})";
    // Photos without bounds give none either; both are needed.
    EXPECT_EQ(run(loadHomeBounds(network)), std::nullopt);
    answers["DesktopPhotoMapSummary"] =
        R"({"data":{"photoMapSummary":{"__typename":"PhotoMapSummary","photoCount":2,"bounds":)" +
        bounds(1, 2, 3, 4) + "}}}";
    EXPECT_EQ(run(loadHomeBounds(network)), (GeoBounds{1, 2, 3, 4}));
}

TEST_F(SpotsLoadersTest, SpotDetailTakesTheFirstEightPhotosAndMarksTheUsersOwn) {
    std::string photos;
    // Nine photos are offered: odd ids belong to "ann" and even ones to "bo".
    for (int i = 1; i <= 9; ++i) {
        if (i > 1) {
            photos += ",";
        }
        // The third has no address at all; the ninth may not take its place.
        photos +=
            i == 3 ? spotPhoto(i, "Blank", "", " ", "ann", 0, 0)
                   : spotPhoto(i, "Shot", ("t" + std::to_string(i)).c_str(), "u", i % 2 ? "ann" : "bo", 0, 0);
    }
    answers["Spot"] =
        R"({"data":{"spot":{"__typename":"Spot","id":"s1","name":" Belém ","latitude":1,)"
        R"("longitude":2,"photoCount":31,"representative":)" +
        spotPhoto(10, "Rep", "rep", "u", "bo", 0, 0) +
        R"(,"photos":{"__typename":"SpotPhotoConnection","photos":[)" + photos +
        R"(],"pageInfo":{"__typename":"PageInfo","page":1,"hasNextPage":true,"totalPages":4}}}}})";
    // The loader is handed a function instead of the value, so the test can sign the user out
    // between loads by clearing this variable.
    std::optional<std::string> slug = "ann";
    const auto detail = run(loadSpotDetail(
        network, [&] { return slug; }, "s1", "Lisbon"));
    EXPECT_EQ(lastVariables(), R"({"id":"s1","page":1})");
    // The detail keeps the name as it was sent, spaces included, and the place is the one the
    // caller passed in.
    EXPECT_EQ(detail.title, " Belém ");
    EXPECT_EQ(detail.place, "Lisbon");
    EXPECT_EQ(detail.photoCount, 31);
    EXPECT_EQ(detail.cover, (SpotCover{"rep", std::nullopt, 0, std::nullopt}));
    // Where the spot itself lies, which a pin merging it with others does not say.
    EXPECT_EQ(detail.coordinate, (GeoPoint{1, 2}));
    // The limit of eight applies before photos without an address are left out: ids 1 to 8 are
    // taken, 3 is dropped, and seven remain.
    ASSERT_EQ(detail.photos.size(), 7u);
    EXPECT_EQ(detail.photos[0],
              (SpotPhotoItem{1, "Shot", SpotCover{"t1", std::nullopt, 0, std::nullopt}, true}));
    EXPECT_EQ(detail.photos[1].isOwn, false);
    EXPECT_EQ(detail.photos[2].id, 4);
    EXPECT_EQ(detail.photos.back().id, 8);

    // Signed out: nothing is the user's own.
    slug.reset();
    for (const auto& item : run(loadSpotDetail(
                                    network, [&] { return slug; }, "s1", std::nullopt))
                                .photos) {
        EXPECT_FALSE(item.isOwn);
    }

    answers["Spot"] = R"({"data":{"spot":null}})";
    const auto gone = failure(loadSpotDetail(
        network, [&] { return slug; }, "s9", std::nullopt));
    // Stops the test here if the load succeeded, because rethrowing an empty exception pointer is
    // undefined.
    ASSERT_TRUE(gone);
    try {
        // Rethrown to get at its type: the caller needs the kind to tell a vanished spot from
        // other failures, and an exception of another type would escape and fail the test.
        std::rethrow_exception(gone);
    } catch (const SpotsLoadError& error) {
        EXPECT_EQ(error.kind(), SpotsLoadError::Kind::notFound);
        EXPECT_STREQ(error.what(), "This spot is no longer on the map.");
    }
}

TEST_F(SpotsLoadersTest, CellDetailIsTitledByItsLeadPhoto) {
    const std::string place = R"({"__typename":"NominatimGeo","name":" ","city":"Porto"})";
    // The title is the name of the lead photo's place, else the photo's own city, else "Photos
    // here". The city found through the place, Porto, appears in the place line but never becomes
    // the title.
    const struct {
        std::string edges;
        std::string title;
        std::optional<std::string> place;
    } rows[] = {
        // A blank city does not fall back to the place's; the country stands alone.
        {mapPhoto(1, R"("t1")", R"("u1")", "1", "1", 0, R"(" ")", R"(" Portugal ")", place.c_str()),
         "Photos here", "Portugal"},
        // No city field at all: the place's city, then the country.
        {mapPhoto(1, R"("t1")", R"("u1")", "1", "1", 0, "null", R"("Portugal")", place.c_str()),
         "Photos here", "Porto, Portugal"},
        {mapPhoto(1, R"("t1")", R"("u1")", "1", "1", 0, R"(" Braga ")", "null",
                  R"({"__typename":"NominatimGeo","name":" Sé ","city":"x"})"),
         "Sé", "Braga"},
        {mapPhoto(1, R"("t1")", R"("u1")", "1", "1", 0, R"(" Braga ")", "null", "null") + "," +
             mapPhoto(2, R"("t2")", R"("u2")", "1", "1", 0, "null", "null", "null"),
         "Braga", "Braga"},
    };
    for (const auto& row : rows) {
        answers["DesktopPhotoMapPhotos"] = images(row.edges, 17);
        const auto detail = run(loadShotsDetail(network, "c7"));
        // Eight photos are requested, as many as the spot's detail takes.
        EXPECT_EQ(lastVariables(), R"({"cell":"c7","pageSize":8})");
        EXPECT_EQ(detail.title, row.title) << row.edges;
        EXPECT_EQ(detail.place, row.place) << row.edges;
        // The count is the connection's total, not the one or two photos on the page.
        EXPECT_EQ(detail.photoCount, 17);
        EXPECT_EQ(detail.cover, (SpotCover{"t1", "bh1", 0, 1.0}));
        ASSERT_FALSE(detail.photos.empty());
        // Photos in a cell are marked as the user's own without comparing any photographer.
        EXPECT_EQ(detail.photos[0], (SpotPhotoItem{1, "IMG_1.jpg", SpotCover{"t1", "bh1", 0, 1.0}, true}));
    }

    // An empty page is not a failure: the detail gets the general title and still reports the
    // total of 3.
    answers["DesktopPhotoMapPhotos"] = images("", 3);
    const auto empty = run(loadShotsDetail(network, "c7"));
    EXPECT_EQ(empty, (SpotDetail{"Photos here", std::nullopt, 3, std::nullopt, {}, std::nullopt}));
}

// A spot is asked about by its id and a dropped pin by its coordinate, through two different
// operations; either way only the zone's name is taken from the plan.
TEST_F(SpotsLoadersTest, TimeZonesComeFromTheSpotsOrThePlacesSunPlan) {
    answers["SpotSunPlan"] =
        R"({"data":{"spotSunPlan":{"__typename":"SpotSunPlan","date":"2024-06-21","timezone":"Europe/Lisbon",)"
        R"("state":"normal","latitude":1,"longitude":2,"sunriseAzimuth":null,"sunsetAzimuth":null,"sunrise":null,)"
        R"("sunset":null,"goldenHourStart":null,"goldenHourEnd":null,"morningGoldenHourStart":null,)"
        R"("morningGoldenHourEnd":null,"selected":{"__typename":"SunPosition","at":"x","azimuth":0,"elevation":0},)"
        R"("samples":[]}}})";
    SpotPin spot;
    spot.id = "spot:s1";
    spot.kind = SpotPin::Spot{"s1", 1};
    const auto spotZone = run(loadSpotTimeZone(network, spot, "2024-06-21"));
    // The photo and the instant are not sent at all, not even as null.
    EXPECT_EQ(lastVariables(), R"({"date":"2024-06-21","id":"s1"})");
    ASSERT_TRUE(spotZone);
    EXPECT_EQ(spotZone->identifier(), "Europe/Lisbon");

    const SpotPin dropped = SpotsMapModel::droppedPin(GeoPoint{-33.5, 151.25});
    // The same request is answered once with a real zone and once with an invented name. The
    // invented one must give an empty result, not an error.
    for (const auto& [zone, known] :
         {std::pair{"Australia/Sydney", true}, std::pair{"Mars/Olympus_Mons", false}}) {
        answers["DesktopSunPlan"] =
            std::string(R"({"data":{"sunPlan":{"__typename":"SpotSunPlan","timezone":")") + zone + R"("}}})";
        const auto found = run(loadSpotTimeZone(network, dropped, "2024-12-01"));
        EXPECT_EQ(lastVariables(), R"({"date":"2024-12-01","latitude":-33.5,"longitude":151.25})");
        EXPECT_EQ(found.has_value(), known) << zone;
    }

    // The service's failure reaches the caller as it is.
    answers.erase("DesktopSunPlan");
    EXPECT_TRUE(failure(loadSpotTimeZone(network, dropped, "2024-12-01")));
}

// Having no answer set makes the lookup fail, so one object can play both a working and a broken
// geocoder.
struct ScriptedGeocoder final : Geocoder {
    std::optional<PlaceName> answer;
    // The co_return makes this a coroutine, so the exception is delivered through the returned
    // task to whoever awaits it.
    Async<PlaceName> reverse(GeoPoint) override {
        if (!answer) {
            throw std::runtime_error("no geocoder here");
        }
        co_return *answer;
    }
};

// The second line is compared after trimming, so " Monaco " counts as a repeat of "Monaco" and is
// dropped. Blank texts and a geocoder that throws both end in an empty place.
TEST_F(SpotsLoadersTest, PlaceLookupTrimsAndDropsARepeatedLineAndNeverFails) {
    auto geocoder = std::make_shared<ScriptedGeocoder>();
    const struct {
        std::optional<PlaceName> answer;
        PlaceName place;
    } rows[] = {
        {PlaceName{" Lviv ", " Lviv Oblast, Ukraine\n"}, PlaceName{"Lviv", "Lviv Oblast, Ukraine"}},
        {PlaceName{"Monaco", " Monaco "}, PlaceName{"Monaco", std::nullopt}},
        {PlaceName{"  ", ""}, PlaceName{}},
        {std::nullopt, PlaceName{}},
    };
    for (const auto& row : rows) {
        geocoder->answer = row.answer;
        EXPECT_EQ(run(lookUpPlace(geocoder, GeoPoint{49.8, 24})), row.place);
    }
    // Having no geocoder at all is allowed and gives the same empty place as a failed lookup.
    EXPECT_EQ(run(lookUpPlace(nullptr, GeoPoint{49.8, 24})), PlaceName{});
}

} // namespace
