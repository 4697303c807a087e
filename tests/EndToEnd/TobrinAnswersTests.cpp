// The local service's answers to the assistant's look-ups of what another screen handed to it, read
// with the generated operations through the application's own network service: a photo, a journey,
// a video and a spot it holds, by id, and none for an id it does not know; the variables as sent.
#include "EndToEndTesting.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/geo/Geo.h"
#include "KorvaneGraphQL/operations/mutations/RenameAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatListQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinJourneyQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinPhotoQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinSpotQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinVideoQuery.h"

#include <cmath>
#include <numbers>

using namespace korvane;
using namespace korvane::endtoend;
using namespace korvane::KorvaneAPI;

namespace {

// Sends the generated queries through the runtime's network service to a local service with seeded
// content, then checks both the decoded answer and the variables the service recorded. Ids come
// from the run itself: a photo or video from a library page, a journey from its creation, a spot
// from its coordinates. The look-ups are repeated with an id the service does not hold, which must
// give an answer without the object. `loop.run` finishes one task before the next starts, so
// requests are recorded in the order of the code, and the variables checks rely on that. The
// policy below makes the fetches here ask the service and not a cache.
constexpr GraphQLCachePolicy fromNetwork = GraphQLCachePolicy::networkOnly;

struct TobrinAnswersTest : RunFixture {
    // Signed in to a service holding the seeded library.
    void signInToSeededLibrary() {
        // The seeded service is set up before the run starts, so the run meets the full library
        // from its first request.
        serve({.seeded = true});
        start();
        signIn();
    }
    std::shared_ptr<NetworkService> network() { return runtime->network(); }
    // Gathers the variables in the order the requests were recorded. A request that carried none
    // still adds "(none)", so the length of the result is also the number of requests.
    std::vector<std::string> variablesOf(const std::string& operation) const {
        std::vector<std::string> out;
        for (const LocalServiceEntry& entry : service->entries(Kind::request)) {
            if (entry.operation == operation) {
                // A status other than 200 fails the test but does not end the loop, so the full
                // list is still there to compare.
                EXPECT_EQ(entry.status, 200);
                out.push_back(entry.variables.value_or("(none)"));
            }
        }
        return out;
    }
    // The key the spots screen names the spot at a place by: its zoom-18 tile.
    static std::string spotKey(double latitude, double longitude) {
        // Longitude maps linearly to a column counted from 180 degrees west. With a grid of 262144
        // tiles (2 to the 18th), longitude -9.21598 gives 170.78402 / 360 * 262144, about
        // 124361.1, so column 124361.
        const double n = SpotTile::gridSize;
        // The Web Mercator row needs the latitude in radians. The equator falls on the middle row,
        // and rows count down from the north, so a higher latitude gives a smaller row. The
        // projection runs to infinity at the poles, so the helper is meant for latitudes within
        // about 85 degrees of the equator.
        const double phi = latitude * std::numbers::pi / 180;
        return SpotTile{
            static_cast<int>(std::floor((longitude + 180) / 360 * n)),
            static_cast<int>(std::floor((1 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2 * n))}
            .key();
    }
};

TEST_F(TobrinAnswersTest, APhotoAndAVideoItHoldsAreAnsweredAndUnknownIdsAreNull) {
    signInToSeededLibrary();
    NetworkJourneyClient client(network());
    const auto photos = loop.run(client.libraryPhotos(1, 24), 20s);
    ASSERT_FALSE(photos.items.empty());
    // Library ids are 64-bit while the generated query takes a 32-bit id, so the seeded ids have
    // to fit the smaller type.
    const auto photoId = static_cast<std::int32_t>(photos.items[0].id);
    const auto photo = loop.run(network()->fetch(DesktopTobrinPhotoQuery(photoId), fromNetwork, false), 20s);
    // Asserted, not expected, because the following lines read through the optional and must not
    // run when it is empty.
    ASSERT_TRUE(photo.image());
    EXPECT_EQ(photo.image()->id(), photoId);
    EXPECT_FALSE(photo.image()->displayName().empty());
    EXPECT_TRUE(photo.image()->thumbnailUrl());
    // A missing width counts as 0 here and fails just like a width of zero.
    EXPECT_GT(photo.image()->width().value_or(0), 0);
    EXPECT_TRUE(photo.image()->editedImages().empty());
    EXPECT_FALSE(
        loop.run(network()->fetch(DesktopTobrinPhotoQuery(999999), fromNetwork, false), 20s).image());

    const auto videos = loop.run(client.libraryVideos(1, 24), 20s);
    ASSERT_FALSE(videos.items.empty());
    const auto videoId = static_cast<std::int32_t>(videos.items[0].id);
    const auto video = loop.run(network()->fetch(DesktopTobrinVideoQuery(videoId), fromNetwork, false), 20s);
    ASSERT_TRUE(video.video());
    EXPECT_EQ(video.video()->id(), videoId);
    EXPECT_FALSE(video.video()->title().empty());
    EXPECT_FALSE(
        loop.run(network()->fetch(DesktopTobrinVideoQuery(999999), fromNetwork, false), 20s).video());

    // Comparing the whole list shows the values, their order and that nothing was asked twice. The
    // library page is another operation and does not appear. The id must be a bare JSON number, as
    // in {"id":999999}.
    EXPECT_EQ(variablesOf("DesktopTobrinPhoto"),
              (std::vector<std::string>{"{\"id\":" + std::to_string(photoId) + "}", "{\"id\":999999}"}));
    EXPECT_EQ(variablesOf("DesktopTobrinVideo"),
              (std::vector<std::string>{"{\"id\":" + std::to_string(videoId) + "}", "{\"id\":999999}"}));
    expectNothingUnexpected();
}

TEST_F(TobrinAnswersTest, AJourneyTellsWhetherItIsSecretAndASpotGivesItsName) {
    signInToSeededLibrary();
    NetworkJourneyClient client(network());
    const auto photos = loop.run(client.libraryPhotos(1, 24), 20s);
    ASSERT_FALSE(photos.items.empty());
    // The secret flag is left out here, and the look-up below must still answer that the journey
    // is not secret.
    const std::int64_t open = loop.run(
        client.createJourney({.name = std::string("Lisbon"), .tagIds = std::vector<std::int32_t>{}}), 20s);
    // One photo is enough to give this journey a cover; the hidden one gets none, so the two
    // look-ups cover both cases of the cover field.
    loop.run(client.addPhotos(open, {photos.items[0].id}), 20s);
    const std::int64_t secret = loop.run(client.createJourney({.name = std::string("Hidden"),
                                                               .isSecret = NullableInput<bool>(true),
                                                               .tagIds = std::vector<std::int32_t>{}}),
                                         20s);

    const auto lisbon = loop.run(
        network()->fetch(DesktopTobrinJourneyQuery(static_cast<std::int32_t>(open)), fromNetwork, false),
        20s);
    ASSERT_TRUE(lisbon.journey());
    EXPECT_EQ(lisbon.journey()->name(), "Lisbon");
    EXPECT_TRUE(lisbon.journey()->isOwner());
    EXPECT_FALSE(lisbon.journey()->isSecret());
    ASSERT_TRUE(lisbon.journey()->coverImage());
    EXPECT_TRUE(lisbon.journey()->coverImage()->thumbnailUrl());
    const auto hidden = loop.run(
        network()->fetch(DesktopTobrinJourneyQuery(static_cast<std::int32_t>(secret)), fromNetwork, false),
        20s);
    ASSERT_TRUE(hidden.journey());
    EXPECT_TRUE(hidden.journey()->isSecret());
    // No photo was added to this journey, so it has no cover to answer with, though the journey
    // itself is found.
    EXPECT_FALSE(hidden.journey()->coverImage());
    EXPECT_FALSE(
        loop.run(network()->fetch(DesktopTobrinJourneyQuery(999999), fromNetwork, false), 20s).journey());

    // The key is worked out here from coordinates and not read from the service, so the look-up
    // succeeds only if both sides agree on the tile.
    const std::string belem = spotKey(38.69157, -9.21598);
    const auto spot = loop.run(network()->fetch(DesktopTobrinSpotQuery(belem), fromNetwork, false), 20s);
    ASSERT_TRUE(spot.spot());
    EXPECT_EQ(spot.spot()->id(), belem);
    EXPECT_EQ(spot.spot()->name(), "Belém Tower");
    // The key has the usual form but names no spot the service holds, so this tests an unknown id
    // and not a malformed one.
    EXPECT_FALSE(
        loop.run(network()->fetch(DesktopTobrinSpotQuery("18-0-0"), fromNetwork, false), 20s).spot());
    // Spot ids are text, so they stand in quotes in the variables, unlike the numeric ids of
    // photos and videos.
    EXPECT_EQ(variablesOf("DesktopTobrinSpot"),
              (std::vector<std::string>{"{\"id\":\"" + belem + "\"}", "{\"id\":\"18-0-0\"}"}));
    expectNothingUnexpected();
}

TEST_F(TobrinAnswersTest, SeededChatsAreListedNewestFirstWhateverTheOrderTheyWereStoredIn) {
    signInToSeededLibrary();
    // The clock is read once and the ages are taken from that value, so the times can be compared
    // exactly later on.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    constexpr std::int64_t day = 24 * 60 * 60;
    // Stored oldest, newest, middle: neither the stored order nor its reverse is the expected one,
    // so the list passes only if it is sorted by time.
    const std::string old = service->seedAssistantChat("Packing list for Tromsø", now - 42 * day);
    const std::string today = service->seedAssistantChat("Sunrise at Belém Tower", now);
    const std::string week = service->seedAssistantChat("Best frames from Lisbon", now - 3 * day);
    const auto list =
        loop.run(network()->fetch(AssistantChatListQuery(InputPagination{.page = 1, .pageSize = 20}),
                                  fromNetwork, false),
                 20s);
    const auto edges = list.me().assistantChats().edges();
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].id(), today);
    EXPECT_EQ(edges[0].title(), "Sunrise at Belém Tower");
    EXPECT_EQ(edges[1].id(), week);
    EXPECT_EQ(edges[2].id(), old);
    // The time arrives as a double, which holds whole seconds of this size exactly, so plain
    // equality works.
    EXPECT_EQ(edges[2].updatedAt(), static_cast<double>(now - 42 * day));

    // Renamed, the oldest chat keeps its place and its time: a new title is no new exchange, and
    // the list stays in the order of the conversations.
    loop.run(network()->perform(RenameAssistantChatMutation(old, "Packing for Tromsø")), 20s);
    // Fetched again from the network, so the title and time checked below are what the service
    // answers after the rename.
    const auto after =
        loop.run(network()->fetch(AssistantChatListQuery(InputPagination{.page = 1, .pageSize = 20}),
                                  fromNetwork, false),
                 20s);
    const auto renamed = after.me().assistantChats().edges();
    ASSERT_EQ(renamed.size(), 3u);
    EXPECT_EQ(renamed.at(0).id(), today);
    EXPECT_EQ(renamed.at(2).id(), old);
    EXPECT_EQ(renamed.at(2).title(), "Packing for Tromsø");
    EXPECT_EQ(renamed.at(2).updatedAt(), static_cast<double>(now - 42 * day));
    // Stored with one exchange, so an opened chat shows it.
    EXPECT_NE(service->assistantChats().at(0).messages.find("\"role\":\"assistant\""), std::string::npos);
}

} // namespace
