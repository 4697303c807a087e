/*
 * Checks how assistant entities are turned into what the interface shows: the target a click
 * opens, the title, subtitle and picture, and the sidebar's list of chats. The tests mostly start
 * from an entity with nothing set and fill in one field at a time, so each expectation shows what
 * that field adds or which fallback it replaces. The functions are called directly with values,
 * with no loop or server, and times are either passed in or built from a fixed instant.
 */
#include "KorvaneApp/Assistant/TobrinEntityTarget.h"
#include "KorvaneApp/Assistant/TobrinEntityTexts.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The zone is static because callers receive a reference, which has to stay valid after the call.
const Text::TimeZone& utc() {
    static const Text::TimeZone zone = Text::TimeZone::utc();
    return zone;
}

// Sets the id and ownership alone. The name stays unset, which is why the title test gets the word
// "Journey" from it.
AlbumEntity album(bool owned) {
    AlbumEntity out;
    out.id = 31;
    out.owned = owned;
    return out;
}

} // namespace

TEST(TobrinEntityTarget, ScreensWebPagesAndNowhereByKind) {
    PhotoEntity photo;
    photo.id = 12;
    PlaceEntity place;
    place.id = 4;
    place.city = "Porto";
    place.country = "Portugal";
    VideoEntity video;
    video.id = 9;
    ArticleEntity article;
    article.id = 5;
    article.albumId = 77;
    DreamEntity dream;
    dream.id = 3;
    PersonEntity person;
    person.id = 8;
    GeneratedImageEntity generated;
    generated.id = 6;

    EXPECT_EQ(TobrinEntityTarget::of(photo), TobrinEntityTarget{ScreenRoute::photo("12")});
    EXPECT_EQ(TobrinEntityTarget::of(album(true)), TobrinEntityTarget{ScreenRoute::journey("31")});
    // The same album without ownership has no target: id 31 is not enough to open a journey
    // screen.
    EXPECT_TRUE(TobrinEntityTarget::of(album(false)).isNone());
    // A place's link carries its city and country beside the id.
    EXPECT_EQ(TobrinEntityTarget::of(place),
              TobrinEntityTarget{ChatLink(ChatLink::Place{4, "Porto", "Portugal"})});
    EXPECT_EQ(TobrinEntityTarget::of(dream), TobrinEntityTarget{ChatLink(ChatLink::Dream{3})});
    EXPECT_EQ(TobrinEntityTarget::of(person), TobrinEntityTarget{ChatLink(ChatLink::Person{8})});
    // A generated image has nowhere to go even when it has an id.
    EXPECT_TRUE(TobrinEntityTarget::of(generated).isNone());
    EXPECT_EQ(TobrinEntityTarget::of(video), TobrinEntityTarget{ScreenRoute::video("9")});
    // An article opens its journey's page.
    EXPECT_EQ(TobrinEntityTarget::of(article), TobrinEntityTarget{ChatLink(ChatLink::Article{77})});
    // Guards the comparison used above: a photo and a video route with the same id must differ, or
    // the other checks would prove little.
    EXPECT_NE(TobrinEntityTarget::of(photo), TobrinEntityTarget{ScreenRoute::video("12")});
}

TEST(TobrinEntityTexts, TitlesFallBackToTheKindsWord) {
    PersonEntity person;
    EXPECT_EQ(TobrinEntityTexts::title(person), "Person");
    person.name = "  Ana \n";
    // Trimming takes the newline as well as the spaces.
    EXPECT_EQ(TobrinEntityTexts::title(person), "Ana");

    PlaceEntity place;
    place.country = "Portugal";
    // With the city missing, the country stands alone, without a stray comma.
    EXPECT_EQ(TobrinEntityTexts::title(place), "Portugal");
    place.city = "Porto";
    EXPECT_EQ(TobrinEntityTexts::title(place), "Porto, Portugal");

    // The dream's title is chosen before it is trimmed.
    DreamEntity dream;
    dream.date = "2025-03-01";
    dream.title = "";
    // An empty title is passed over and the date takes its place.
    EXPECT_EQ(TobrinEntityTexts::title(dream), "2025-03-01");
    dream.title = "   ";
    // Three spaces are not empty, so this title is chosen over the date. Trimming then leaves
    // nothing, and the kind's word is shown although a date is there.
    EXPECT_EQ(TobrinEntityTexts::title(dream), "Dream");

    EXPECT_EQ(TobrinEntityTexts::title(GeneratedImageEntity{}), "Generated image");
    EXPECT_EQ(TobrinEntityTexts::title(album(true)), "Journey");
    EXPECT_EQ(TobrinEntityTexts::title(PhotoEntity{}), "Photo");
}

TEST(TobrinEntityTexts, SubtitlesJoinTheFactsThatAreThere) {
    PersonEntity person;
    // Without facts there is no subtitle at all, not an empty one.
    EXPECT_EQ(TobrinEntityTexts::subtitle(person, utc()), std::nullopt);
    person.photoCount = 12;
    EXPECT_EQ(TobrinEntityTexts::subtitle(person, utc()), "12 photos");

    AlbumEntity journey = album(true);
    journey.photoCount = 1;
    // One photo takes the singular.
    EXPECT_EQ(TobrinEntityTexts::subtitle(journey, utc()), "1 photo");

    PlaceEntity place;
    place.state = " \tPorto District ";
    EXPECT_EQ(TobrinEntityTexts::subtitle(place, utc()), "Porto District");
    place.photoCount = 3;
    // The order of the parts depends on the kind: a place puts its count before the state, while a
    // dream below puts its date before the count.
    EXPECT_EQ(TobrinEntityTexts::subtitle(place, utc()), "3 photos · Porto District");

    DreamEntity dream;
    dream.date = "2025-03-01";
    dream.photoCount = 2;
    EXPECT_EQ(TobrinEntityTexts::subtitle(dream, utc()), "2025-03-01 · 2 photos");

    ArticleEntity article;
    EXPECT_EQ(TobrinEntityTexts::subtitle(article, utc()), std::nullopt);
    article.albumName = "Lisbon";
    EXPECT_EQ(TobrinEntityTexts::subtitle(article, utc()), "Lisbon");

    VideoEntity video;
    video.durationSeconds = 247;
    // 247 seconds are 4 minutes and 7 seconds; the seconds are padded to two digits.
    EXPECT_EQ(TobrinEntityTexts::subtitle(video, utc()), "4:07");
    EXPECT_EQ(TobrinEntityTexts::subtitle(GeneratedImageEntity{}, utc()), std::nullopt);

    // Zero and negative counts give no text, so a subtitle never reads "0 photos".
    EXPECT_EQ(TobrinEntityTexts::photoCountText(0), std::nullopt);
    EXPECT_EQ(TobrinEntityTexts::photoCountText(-2), std::nullopt);
}

TEST(TobrinEntityTexts, PicturesByKind) {
    PersonEntity person;
    EXPECT_EQ(TobrinEntityTexts::picture(person), std::nullopt);
    person.portraitUrl = "https://img/ana.jpg";
    EXPECT_EQ(TobrinEntityTexts::picture(person),
              (AssistantEntityImage{"https://img/ana.jpg", std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt}));
    EXPECT_EQ(TobrinEntityTexts::picture(PlaceEntity{}), std::nullopt);

    // An edited photo's thumbnail is made from the edit: shown unturned.
    PhotoEntity photo;
    photo.thumbnail = {"https://img/t.jpg", 40, 30, std::nullopt, 90};
    photo.rotation = 90;
    photo.edited = AssistantEntityImage{"https://img/e.jpg", 40, 30, "LKO2", 90};
    const auto picture = TobrinEntityTexts::picture(photo);
    ASSERT_TRUE(picture);
    // The address is still the thumbnail's, not the edit's; the edit changes nothing here but the
    // rotation.
    EXPECT_EQ(picture->url, "https://img/t.jpg");
    EXPECT_EQ(picture->rotation, 0);
    photo.edited.reset();
    // With the edit removed, the thumbnail is turned by its 90 degrees again.
    EXPECT_EQ(TobrinEntityTexts::picture(photo)->rotation, 90);

    VideoEntity video;
    video.poster = AssistantEntityImage{"https://img/p.jpg", 16, 9, std::nullopt, std::nullopt};
    EXPECT_EQ(TobrinEntityTexts::picture(video), video.poster);
}

TEST(TobrinEntityTexts, SidebarEntriesKeepTheFirstOfEachIdNewestFirst) {
    const AssistantChatSummary::Date t{1'800'000'000s};
    // The second "a" is dropped although it is an hour newer, so the first listed wins and its
    // time counts. "d" then leads at t + 2h, and a, b and c share the time t and keep the order
    // they came in.
    const auto entries = TobrinEntityTexts::sidebarEntries({
        {"a", "First", t},
        {"b", "  \n", t},
        {"a", "Again", t + 1h},
        {"c", " Third ", t},
        {"d", "Newest", t + 2h},
    });
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (SidebarChatsModel::Entry{"d", "Newest", t + 2h}));
    EXPECT_EQ(entries[1], (SidebarChatsModel::Entry{"a", "First", t}));
    // A title of nothing but white space becomes "New chat".
    EXPECT_EQ(entries[2], (SidebarChatsModel::Entry{"b", "New chat", t}));
    EXPECT_EQ(entries[3], (SidebarChatsModel::Entry{"c", "Third", t}));
}

// A rename the service counts as a change keeps the chat where it stood; news after it moves it.
TEST(TobrinEntityTexts, ARenamedChatKeepsItsPlaceUntilItHasNews) {
    const AssistantChatSummary::Date t{1'800'000'000s};
    // The pair is the time the chat stood at, then the time of the rename. While the listed time
    // is still t + 1h the chat is placed at t - 24h; a later one puts the pair aside.
    const std::map<std::string, TobrinEntityTexts::KeptPlace> kept{{"old", {t - 24h, t + 1h}}};
    const auto titles = [](const std::vector<SidebarChatsModel::Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) {
            out.push_back(entry.title);
        }
        return out;
    };
    // The service lists the renamed chat first, as changed at the rename.
    const auto renamed =
        TobrinEntityTexts::sidebarEntries({{"old", "Renamed", t + 1h}, {"new", "Today", t}}, kept);
    // At t - 24h the renamed chat falls below "Today" at t, though the service listed it first.
    EXPECT_EQ(titles(renamed), (std::vector<std::string>{"Today", "Renamed"}));
    EXPECT_EQ(renamed[1].updatedAt, t - 24h) << "under yesterday's heading still";
    // Something said in it after the rename: first, at that time.
    const auto spoken =
        TobrinEntityTexts::sidebarEntries({{"old", "Renamed", t + 2h}, {"new", "Today", t}}, kept);
    EXPECT_EQ(titles(spoken), (std::vector<std::string>{"Renamed", "Today"}));
    // t + 2h is later than the rename at t + 1h, so the chat's own time is used again.
    EXPECT_EQ(spoken[0].updatedAt, t + 2h);
}
