/*
 * Checks how the results of the library queries become chat entities, and how a place is picked
 * from a list by id or by name. Small builders assemble JSON text around the few members a test
 * cares about, and the queries' own decodeData turns it into typed edges. Those edges then go
 * through ChatLibraryItems, so the conversion is tested on the types it takes in real use. Secret
 * journeys, empty texts and missing thumbnails are the main edge cases. The place tests need no
 * JSON and use a small struct instead.
 */
#include "KorvaneAppCore/assistant/ChatLibraryItems.h"
#include "KorvaneAppCore/assistant/ChatPlaceMatcher.h"
#include "KorvaneGraphQL/operations/queries/PlacesQuery.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::KorvaneAPI;

namespace {

JSONValue parse(const std::string& text) {
    return JSONValue::fromJSONData(text);
}

const char* pageInfo =
    R"("pageInfo":{"__typename":"PageInfo","page":1,"pageSize":48,"totalCount":1,"totalPages":1,"hasNextPage":false,"hasPreviousPage":false})";

// An image edge with the given members over a plain one (id 42, no thumbnail size).
std::vector<ChatLibraryItems::ImageEdge> images(const std::string& members) {
    // The caller's members close the object, after a comma that is already there. They must supply
    // the id, file name, thumbnail address and edits, and must not end in a comma.
    const std::string edge =
        R"({"__typename":"Image","filename":"a.jpg","url":"https://x/o","width":3000,"height":2000,
        "blurhash":"B","capturedAt":1700000000.5,"cameraMake":null,"cameraModel":null,"lensModel":null,
        "rate":null,"createdAt":1,"rotation":90,"originalRotation":270,"status":"completed","isOwner":true,
        "owner":{"__typename":"PublicUserProfile","id":1,"name":"Ann","slug":"ann","avatar":""},
        "thumbnailWidth":null,"thumbnailHeight":null,)" +
        members + "}";
    return ImagesQuery::decodeData(parse(R"({"images":{"__typename":"ImageConnection","edges":[)" + edge +
                                         "]," + pageInfo + R"(,"aiSearch":null}})"))
        .images()
        .edges();
}

std::string journey(const std::string& members) {
    // The caller adds whether the journey is secret, its cover and its previews. The remaining
    // members are the same for each journey, including the id 7, so tests tell albums apart by
    // position.
    return R"({"__typename":"Journey","id":7,"name":"Lisbon","slug":"lisbon-7","description":"",
        "permission":"protected","status":"ready","imageCount":12,"createdAt":0,"updatedAt":0,)" +
           members + "}";
}

std::vector<ChatLibraryItems::JourneyEdge> journeys(const std::vector<std::string>& edges) {
    std::string list;
    for (const auto& edge : edges) {
        // A comma goes before an edge only when one is already in the list, since JSON allows no
        // trailing comma.
        list += (list.empty() ? "" : ",") + edge;
    }
    return JourneysQuery::decodeData(
               parse(
                   R"({"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
                   list + "]," + pageInfo + "}}}"))
        .me()
        .journeys()
        .edges();
}

std::string picture(const char* thumbnail, int width = 400) {
    // The thumbnail is inserted as raw JSON, so a caller passes either a quoted string or the bare
    // word null.
    return std::string(R"({"__typename":"Image","id":1,"thumbnailUrl":)") + thumbnail +
           R"(,"blurhash":null,"width":)" + std::to_string(width) + R"(,"height":300,"rotation":0})";
}

TEST(ChatLibraryItems, PhotoThumbnailsFollowEditsThenTheThumbnailThenTheOriginal) {
    // Two edits of equal time: the first; no size, rotation 0.
    const auto edited = images(
        R"("id":42,"originalFilename":"","thumbnailUrl":"https://x/t","editedImages":[
        {"__typename":"EditedImage","id":1,"url":"https://x/e1","thumbnailUrl":"","width":1,"height":1,"blurhash":"E1","createdAt":5},
        {"__typename":"EditedImage","id":2,"url":"https://x/e2","thumbnailUrl":"https://x/e2t","width":1,"height":1,"blurhash":"E2","createdAt":5},
        {"__typename":"EditedImage","id":3,"url":"https://x/e3","thumbnailUrl":null,"width":1,"height":1,"blurhash":null,"createdAt":4}])");
    // Edits 1 and 2 share the latest time, 5, and the first of them wins over edit 3 with time 4.
    // Its thumbnail address is empty, so its full address, e1, is used.
    const PhotoEntity photo = ChatLibraryItems::photo(edited.at(0));
    // An empty file name is replaced by the id behind a number sign.
    EXPECT_EQ(photo.name, "#42");
    EXPECT_EQ(photo.thumbnail, (AssistantEntityImage{"https://x/e1", std::nullopt, std::nullopt, "E1", 0}));
    // The original carries no turn in the image itself; its 270 is kept in originalRotation.
    EXPECT_EQ(photo.original, (AssistantEntityImage{"https://x/o", 3000, 2000, "B", std::nullopt}));
    EXPECT_EQ(photo.rotation, 90);
    EXPECT_EQ(photo.originalRotation, 270);
    EXPECT_EQ(photo.capturedAt, 1700000000.5);
    // The edit shows only in the thumbnail. With this member unset the photo's own 90 would apply
    // to the tile, so the explicit 0 on the thumbnail is what keeps the edited picture unturned.
    EXPECT_EQ(photo.edited, std::nullopt);

    // A thumbnail without its own size takes the photo's, and the photo's rotation.
    const auto thumbnail =
        images(R"("id":43,"originalFilename":"b.jpg","thumbnailUrl":"https://x/t","editedImages":[])");
    EXPECT_EQ(ChatLibraryItems::photoThumbnail(thumbnail.at(0)),
              (AssistantEntityImage{"https://x/t", 3000, 2000, "B", 90}));
    // An empty thumbnail address: the original with its own rotation.
    const auto original = images(R"("id":44,"originalFilename":"c.jpg","thumbnailUrl":"","editedImages":[])");
    EXPECT_EQ(ChatLibraryItems::photoThumbnail(original.at(0)),
              (AssistantEntityImage{"https://x/o", 3000, 2000, "B", 270}));
    // The item's id puts the kind before the number, which keeps a photo and another kind of item
    // with the same number apart.
    EXPECT_EQ(ChatLibraryItems::photos(original).at(0).id(), "photo:44");
}

TEST(ChatLibraryItems, AlbumsLeaveSecretJourneysOutAndTakeTheirCoverFromTheFirstUsablePicture) {
    // Three journeys go in. The middle one is secret and drops out, so albums[1] below is the
    // third.
    const auto edges = journeys({
        journey(R"("isSecret":false,"coverImage":)" + picture(R"("")") + R"(,"previewImages":[)" +
                picture(R"("https://x/p1")", 640) + "]"),
        journey(R"("isSecret":true,"coverImage":null,"previewImages":[])"),
        journey(R"("isSecret":false,"coverImage":null,"previewImages":[)" + picture("null") + "," +
                picture(R"("https://x/p2")") + "]"),
    });
    const auto albums = ChatLibraryItems::albums(edges);
    ASSERT_EQ(albums.size(), 2u);
    const auto* first = albums[0].as<AlbumEntity>();
    ASSERT_TRUE(first);
    // The cover picture has an empty thumbnail address and is passed over for the first preview.
    // The width 640, where the other pictures have 400, shows which one was taken.
    EXPECT_EQ(first->cover, (AssistantEntityImage{"https://x/p1", 640, 300, std::nullopt, 0}));
    EXPECT_EQ(first->visibility, "protected");
    EXPECT_EQ(first->photoCount, 12);
    // Nothing in the journey's JSON speaks of ownership; the album counts as owned because the
    // list comes from the user's own journeys.
    EXPECT_TRUE(first->owned);
    EXPECT_EQ(first->dateFrom, std::nullopt);
    EXPECT_EQ(first->dateTo, std::nullopt);
    // The first preview has no thumbnail: no cover, though a later one has.
    EXPECT_EQ(albums[1].as<AlbumEntity>()->cover, std::nullopt);
}

TEST(ChatLibraryItems, VideosAndArticles) {
    const auto videos =
        VideosQuery::decodeData(
            parse(std::string(
                      R"({"videos":{"__typename":"VideoConnection","edges":[{"__typename":"Video","id":9,
        "title":"","titleZh":null,"description":null,"hashtags":[],"filename":"v.mp4","sizeBytes":1,"mimeType":"video/mp4",
        "durationSeconds":12.5,"width":1920,"height":1080,"status":"transcoding","containerFormat":null,"videoCodec":null,
        "audioCodec":null,"bitrateBps":null,"frameRate":null,"hasAudio":false,"audioLanguage":null,"thumbnailUrl":"",
        "blurhash":null,"createdAt":100,"updatedAt":100,"recordedAt":null,"url":"https://x/v"}],)") +
                  pageInfo + "}}"))
            .videos()
            .edges();
    const VideoEntity video = ChatLibraryItems::video(videos.at(0));
    EXPECT_EQ(video.title, "#9");
    EXPECT_EQ(video.poster, std::nullopt);
    EXPECT_EQ(video.status, "transcoding"); // an unknown status as the service wrote it
    EXPECT_EQ(video.durationSeconds, 12.5);
    EXPECT_EQ(video.createdAt, 100);

    const auto article = [](int id, bool secret, const char* languages) {
        // The secret flag belongs to the journey inside the article, not to the article itself.
        // The languages are raw JSON, so a caller passes a whole array.
        return std::string(R"({"__typename":"Article","id":)") + std::to_string(id) +
               R"(,"title":"Tram 28","status":"published","defaultLanguage":"und","availableLanguages":)" +
               languages +
               R"(,"updatedAt":5,"journey":{"__typename":"Journey","id":7,"name":"Lisbon","isSecret":)" +
               (secret ? "true" : "false") + R"(,"coverImage":null,"previewImages":[]}})";
    };
    const auto articles =
        LibraryArticlesQuery::decodeData(
            parse(
                R"({"me":{"__typename":"User","id":1,"articles":{"__typename":"ArticleConnection","edges":[)" +
                article(1, false, R"(["en","und",""])") + "," + article(2, true, "[]") + "]," + pageInfo +
                "}}}"))
            .me()
            .articles()
            .edges();
    const auto listed = ChatLibraryItems::articles(articles);
    // Article 2 is left out because its journey is secret.
    ASSERT_EQ(listed.size(), 1u);
    const auto* first = listed[0].as<ArticleEntity>();
    // The default "und" and the empty entry are both dropped from the languages, which leaves
    // "en".
    EXPECT_EQ(first->languages, (std::vector<std::string>{"en"}));
    EXPECT_EQ(first->albumId, 7);
    EXPECT_EQ(first->albumName, "Lisbon");
    EXPECT_EQ(first->status, "published");
    EXPECT_EQ(first->updatedAt, 5);

    // The default language comes first, followed by the available ones in their order without the
    // default and "und". Other repeats stay, which is why "en" appears twice.
    EXPECT_EQ(ChatLibraryItems::articleLanguages("de", {"en", "de", "en", "und"}),
              (std::vector<std::string>{"de", "en", "en"}));
}

struct Place {
    std::int64_t placeId;
    std::string placeCity;
    std::string placeCountry;
    // The matcher reads candidates through id(), city() and country(), so the data members need
    // other names than these methods.
    std::int64_t id() const { return placeId; }
    std::string city() const { return placeCity; }
    std::string country() const { return placeCountry; }
};

TEST(ChatPlaceMatcher, AnIdWinsElseCityAndCountryMatchLoosely) {
    // Places 1 and 4 have the same names, to show that the first match wins. Place 5 has neither
    // city nor country, to show that blanks do not match blanks.
    const std::vector<Place> places{{1, "Paris", "France"},
                                    {2, "Zurich", "Switzerland"},
                                    {3, "", "Japan"},
                                    {4, "Paris", "France"},
                                    {5, "", ""}};
    const auto match = [&](std::int64_t id, const char* city, const char* country) {
        const auto found = ChatPlaceMatcher::match(places, id, city, country);
        // 0 stands for "no match", which works because the ids in the list start at 1.
        return found ? found->id() : 0;
    };
    // The id decides alone: place 2 is returned although the names given are those of place 1.
    EXPECT_EQ(match(2, "Paris", "France"), 2);
    // No place has the id 99, so the names decide, without regard to surrounding spaces or letter
    // case.
    EXPECT_EQ(match(99, " paris ", "FRANCE"), 1);
    // The city is "PARIS" in full-width letters, which count as equal to the ordinary ones.
    // Accents do count: "Zürich" below does not find "Zurich".
    EXPECT_EQ(match(99, "\uFF30\uFF21\uFF32\uFF29\uFF33", "France"), 1);
    EXPECT_EQ(match(99, "Z\u00FCrich", "Switzerland"), 0);
    EXPECT_EQ(match(99, "", ""), 0);
    // A blank city matches a place whose city is empty as long as the country agrees. With both
    // names blank, as above, nothing is found.
    EXPECT_EQ(match(99, "  ", "japan"), 3);
    EXPECT_EQ(ChatPlaceMatcher::match(std::vector<Place>{}, 1, "Paris", "France"), std::nullopt);
}

// The places of the service's place list are candidates as they are generated.
static_assert(ChatPlaceCandidate<PlacesQuery::Data::Me::Place>);

} // namespace
