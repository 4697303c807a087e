// The assistant home's model against the local service, on the real network stack: what it asks
// for, the suggestions it leads to, and what it keeps when the service is gone.
#include "EndToEndTesting.h"
#include "KorvaneApp/Assistant/TobrinHome.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneClients/service/NetworkService.h"

using namespace korvane;
using namespace korvane::endtoend;

namespace {

// Loads the assistant home's model over the real network stack and checks its photos, its journeys
// and the suggestions derived from them. A load sends one query for images and one for journeys,
// and the service's journal shows what was asked. The first test uses an account with no content;
// the second uploads five photos, puts them in a journey, and reloads with the service stopped.
// The order of that second test matters: the photos must have landed before the library is listed,
// and the home must have loaded once before the service goes away.
struct TobrinHomeRoadTest : RunFixture {
    std::vector<std::string> suggestionIDs(const TobrinHomeModel& home) const {
        // The ids alone are compared: they hold no text of the table.
        const auto keys = [](std::string_view key) { return std::string(key); };
        std::vector<std::string> ids;
        for (const auto& suggestion : TobrinSuggestion::suggestions(home.photos(), home.journeys(), keys)) {
            ids.push_back(suggestion.id);
        }
        return ids;
    }
    // The variables of every request of the operation, answered or not.
    std::vector<std::string> variablesOf(const std::string& operation) const {
        std::vector<std::string> out;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.operation == operation) {
                out.push_back(entry.variables.value_or("(none)"));
            }
        }
        return out;
    }
    // Needs a request with status 200, since `variablesOf` also counts requests that got no
    // answer.
    bool answered(const std::string& operation) const {
        for (const LocalServiceEntry& entry : service->entries(Kind::request)) {
            if (entry.operation == operation && entry.status == 200) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(TobrinHomeRoadTest, ANewAccountGetsTheGeneralSuggestionsFromTwoNetworkQueries) {
    serve({});
    start();
    signIn();
    TobrinHomeModel home;
    // Tells a home that has not loaded yet from one that has loaded and found nothing; both have
    // empty lists.
    EXPECT_FALSE(home.hasLoaded());
    loop.run(home.load(runtime->network()), 20s);
    EXPECT_TRUE(home.hasLoaded());
    EXPECT_TRUE(home.photos().empty());
    EXPECT_TRUE(home.journeys().empty());
    // With no photo or journey to name, the ids carry no number after them.
    EXPECT_EQ(suggestionIDs(home), (std::vector<std::string>{"plan", "most", "story", "sharpest"}));

    // Asked again, the service is asked again: nothing comes from the response cache.
    loop.run(home.load(runtime->network()), 20s);
    const std::string images = R"({"orderBy":"CREATED_AT_DESC","pagination":{"page":1,"pageSize":16}})";
    // Two loads give exactly two equal entries: each load asks for the first 16 images, newest
    // first, and sends that query once.
    EXPECT_EQ(variablesOf("ImagesQuery"), (std::vector<std::string>{images, images}));
    const std::string journeys = R"({"pagination":{"page":1,"pageSize":6}})";
    EXPECT_EQ(variablesOf("JourneysQuery"), (std::vector<std::string>{journeys, journeys}));
}

TEST_F(TobrinHomeRoadTest, AJourneyOfFivePhotosIsOfferedForItsStoryAndFramesAndKeptWhenTheServiceIsGone) {
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        // Gives IMG_0020.jpg to IMG_0024.jpg, taken from 10:20:00 to 10:24:00, so each photo has
        // its own name and capture time.
        files.push_back(makeNoiseJPEG(media() + "/Trip", "IMG_00" + std::to_string(20 + i) + ".jpg", 48,
                                      "2024:05:01 10:2" + std::to_string(i) + ":00"));
    }
    serve({.gates = true});
    start();
    signIn();
    addAndStart({media()}, files.size());
    waitUntilSettled();
    // The uploads can settle a moment before the service has taken in the last file. Without this
    // wait the library page below could hold fewer than five photos.
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landedIdentical(files, Kind::photo); }, 10s));

    NetworkJourneyClient client(runtime->network());
    const auto library = loop.run(client.libraryPhotos(1, 24), 20s);
    // The journey is built from this page, so a missing photo would otherwise show up later as a
    // wrong photo count.
    ASSERT_EQ(library.items.size(), 5u);
    std::vector<std::int64_t> ids;
    for (const auto& photo : library.items) {
        ids.push_back(photo.id);
    }
    const std::int64_t journeyId = loop.run(
        client.createJourney({.name = std::string("Lisbon"), .tagIds = std::vector<std::int32_t>{}}), 20s);
    loop.run(client.addPhotos(journeyId, ids), 20s);

    TobrinHomeModel home;
    loop.run(home.load(runtime->network()), 20s);
    ASSERT_EQ(home.journeys().size(), 1u);
    EXPECT_EQ(home.journeys()[0].id, journeyId);
    EXPECT_EQ(home.journeys()[0].name, "Lisbon");
    EXPECT_EQ(home.journeys()[0].photoCount, 5);
    EXPECT_TRUE(home.journeys()[0].owned);
    EXPECT_TRUE(home.journeys()[0].cover);
    // These are copies. References into the model would compare the lists with themselves after
    // the second load and prove nothing.
    const std::vector<PhotoEntity> photos = home.photos();
    const std::vector<AlbumEntity> journeys = home.journeys();

    // A home that loaded once keeps it all while the service cannot be reached.
    service->stop();
    // The load must come to an end although nothing answers, and it must not replace the lists
    // with empty ones.
    loop.run(home.load(runtime->network()), 20s);
    EXPECT_TRUE(home.hasLoaded());
    EXPECT_EQ(home.photos(), photos);
    EXPECT_EQ(home.journeys(), journeys);
    // No load follows the restart, so the suggestions checked below are built from the lists the
    // home kept.
    service->start();

    EXPECT_TRUE(answered("ImagesQuery"));
    ASSERT_EQ(photos.size(), 5u);
    // For journey 3 with photo 9 first in the list, the ids are story:3, critique:9, best:3 and
    // plan: the suggestions about the account's own content come first, and a general one fills
    // the last place.
    EXPECT_EQ(suggestionIDs(home), (std::vector<std::string>{"story:" + std::to_string(journeyId),
                                                             "critique:" + std::to_string(photos[0].id),
                                                             "best:" + std::to_string(journeyId), "plan"}));
}

} // namespace
