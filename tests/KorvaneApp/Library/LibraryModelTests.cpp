/*
 * Checks the library's model as its screen uses it: loading pages of photos, turning them into a
 * screen state, and changing the filter, selection, archive status and stored settings. The
 * fixture answers all requests from one handler that asks a replaceable function for each page, so
 * a test changes what the service holds by assigning that function and loading again. The state is
 * computed afresh from the model on each call, so reading it before and after a step shows what
 * the step changed.
 */
#include "Concurrency/ManualClock.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// Photos differ only in their id. The shared capture time puts them all into one day, and two
// answers for the same id give records that compare equal.
std::string photo(int id) {
    return R"({"__typename":"Image","id":)" + std::to_string(id) +
           R"(,"filename":"IMG.JPG","originalFilename":"IMG.JPG","thumbnailUrl":null,"url":"u","fullsizeUrl":null,
      "blurhash":null,"width":4,"height":3,"sizeBytes":10,"mimeType":"image/jpeg","extension":"jpg",
      "capturedAt":1700000000,"cameraMake":null,"cameraModel":null,"lensModel":null,"focalLength":null,
      "aperture":null,"exposureTime":null,"iso":null,"city":null,"country":null,"rate":null,"status":"READY",
      "rotation":0,"originalRotation":0,"archivedAt":null,"editedImages":[]})";
}

// Whether more can be loaded is steered by hasNext; the totalPages value is the same in every
// answer.
std::string libraryPage(std::vector<int> ids, int page, int total, bool hasNext) {
    std::string edges;
    for (const int id : ids) {
        // The comma goes before each photo but the first, which keeps the JSON valid for one photo
        // and for none.
        edges += (edges.empty() ? "" : ",") + photo(id);
    }
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":)" + std::to_string(page) + R"(,"totalCount":)" +
           std::to_string(total) + R"(,"totalPages":3,"hasNextPage":)" + (hasNext ? "true" : "false") +
           "}}}}";
}

struct LibraryModelTest : korvane::testing::SignedInServiceTest {
    // Built from the loop of the base class, which exists before the members of this class.
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<LibraryModel> library;
    const Text::Locale english = Text::Locale::named("en_US");
    const Text::TimeZone utc = Text::TimeZone::utc();
    // Read through the fixture at each request, so assigning a new function takes effect with the
    // next load, without setting the route again.
    std::function<std::string(int page)> pages = [](int) { return libraryPage({1}, 1, 1, false); };

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        // Without a preference store by default; the test of the stored settings makes its own
        // models.
        library = LibraryModel::make(network, nullptr, clock);
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            if (isOperation(request, "MacArchiveImages")) {
                return ScriptedResponse::json(200, R"({"data":{"archiveImages":2}})");
            }
            if (isOperation(request, "UnarchiveImage")) {
                // The answer names id 1 whichever photo was asked for, so tests look at the
                // requests sent and not at this id.
                return ScriptedResponse::json(
                    200, R"({"data":{"unarchiveImage":{"__typename":"Image","id":1,"archivedAt":null}}})");
            }
            const auto at = request.body.find("\"page\":");
            // The search text includes the closing quote and colon, so "pageSize" does not match.
            // It is 7 characters long, and stoi reads the digits after it up to the next other
            // character: "page":2, gives 2. An operation that sends no page needs a branch of its
            // own above.
            return ScriptedResponse::json(200, pages(std::stoi(request.body.substr(at + 7))));
        });
    }
    LibraryScreenState state() { return library->state(std::chrono::system_clock::now(), utc, english); }
    void load() { loop.run(library->query()->refetch()); }
};

TEST_F(LibraryModelTest, SubtitlesAndEmptyStates) {
    EXPECT_EQ(state().subtitle, "Loading…");
    EXPECT_EQ(state().content, LibraryScreenState::Content(LibraryScreenState::Loading{}));
    load();
    EXPECT_EQ(state().subtitle, "1 photo");
    ASSERT_TRUE(std::holds_alternative<LibraryScreenState::Grid>(state().content));
    EXPECT_EQ(state().footer, LibraryFooter::allLoaded(1));

    // Pages without photos: no matches under a filter, empty without one.
    pages = [](int) { return libraryPage({}, 1, 0, false); };
    load();
    EXPECT_EQ(state().content, LibraryScreenState::Content(LibraryScreenState::Empty{}));
    LibraryFilter archived;
    archived.archived = true;
    library->applyFilter(archived); // off screen: the photos go, nothing loads
    // The old photos must not stay visible under a filter they may not match, so the pages are
    // gone before the new ones are loaded.
    EXPECT_EQ(library->query()->pages(), std::nullopt);
    load();
    EXPECT_NE(server.requests().back().body.find(R"("filter":{"archived":true})"), std::string::npos);
    EXPECT_EQ(state().content, LibraryScreenState::Content(LibraryScreenState::NoMatches{}));
    EXPECT_EQ(state().subtitle, "0 photos");
}

TEST_F(LibraryModelTest, TheNextPageLoadsTenRowsBeforeTheEnd) {
    // Three pages of two photos: ids 10 and 11, 20 and 21, 30 and 31, which makes the total of 6.
    pages = [](int page) { return libraryPage({page * 10, page * 10 + 1}, page, 6, page < 3); };
    load();
    const std::size_t before = server.requestCount();
    library->loadMoreIfNeeded(std::nullopt, 40);
    // Loading starts at 40 - 10 = 30, so row 29 of 40 does nothing, and neither does a missing
    // row.
    library->loadMoreIfNeeded(29, 40);
    EXPECT_EQ(server.requestCount(), before);
    library->loadMoreIfNeeded(30, 40);
    // The footer changes within the call, before the loop has had a chance to run the request.
    EXPECT_EQ(state().footer, LibraryFooter::of(LibraryFooter::Kind::loadingMore));
    ASSERT_TRUE(loop.runUntil([&] { return !library->query()->isFetching(); }));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(library->photos().size(), 4u);
    // Page 2 says that a third one follows, so the footer invites scrolling instead of reporting
    // the end.
    EXPECT_EQ(state().footer, LibraryFooter::of(LibraryFooter::Kind::scrollForMore));
}

TEST_F(LibraryModelTest, DaysShareTheLoadedPhotosAndOutliveThePages) {
    pages = [](int page) { return libraryPage({page * 10, page * 10 + 1}, page, 4, page < 2); };
    load();
    const LibraryScreenState first = state();
    // A reference into the state kept above. Taken from a temporary state() it would dangle after
    // this line.
    const auto& days = std::get<LibraryScreenState::Grid>(first.content).groups;
    ASSERT_EQ(days.size(), 1u);
    ASSERT_EQ(days[0].photos.size(), 2u);
    EXPECT_EQ(days[0].photos[0], library->query()->pages()->front().items[0]); // the page's own photo

    // A next page replaces the list of pages; the days read before still hold their photos.
    ASSERT_TRUE(library->query()->fetchNextPage());
    ASSERT_TRUE(loop.runUntil([&] { return !library->query()->isFetching(); }));
    const LibraryScreenState second = state();
    EXPECT_EQ(std::get<LibraryScreenState::Grid>(second.content).groups[0].photos[0], days[0].photos[0]);
    library->reset();
    // Reset empties the model, but the state read earlier shares ownership of its photos, so photo
    // 11 is still readable.
    EXPECT_EQ(days[0].photos[1]->id, 11);

    // Reloaded, the same photos are new records that compare equal to the ones read before; a
    // changed photo does not.
    load();
    ASSERT_TRUE(library->query()->fetchNextPage());
    ASSERT_TRUE(loop.runUntil([&] { return !library->query()->isFetching(); }));
    const LibraryScreenState reloaded = state();
    EXPECT_NE(std::get<LibraryScreenState::Grid>(reloaded.content).groups[0].photos[0], days[0].photos[0]);
    // States compare photos by content, so a reload that brings nothing new gives an equal state
    // even though the pointers differ.
    EXPECT_EQ(reloaded, second);
    pages = [](int page) {
        // Page 2 now ends in photo 22 instead of 21; page 1 is as before.
        return libraryPage({page * 10, page == 2 ? 22 : page * 10 + 1}, page, 4, page < 2);
    };
    load();
    EXPECT_NE(state(), second);
}

TEST_F(LibraryModelTest, SelectionKeepsItsOrderAndArchivedPhotosLeaveIt) {
    pages = [](int) { return libraryPage({5, 6, 7, 8}, 1, 4, false); };
    load();
    library->select({7});
    // 7 was selected before and keeps its place; the new ids follow in ascending order, so 8, 5,
    // 99 become 5, 8, 99.
    library->select({7, 8, 5, 99});
    EXPECT_EQ(library->selection().ids, (std::vector<std::int64_t>{7, 5, 8, 99}));
    // The inspected photo is the last one of the selection, here 99. No other selected photo is
    // shown in its place.
    EXPECT_EQ(library->inspectedPhoto(), std::nullopt); // 99 is not loaded
    // Drops the ids that are not among the loaded photos, which makes 8 the last one and so the
    // inspected one.
    library->pruneSelection();
    EXPECT_EQ(library->selection().ids, (std::vector<std::int64_t>{7, 5, 8}));
    EXPECT_EQ(library->inspectedPhoto()->id, 8);

    run(library->archiveImages({7, 5}));
    // Archiving sends all ids in one request, in the order given.
    EXPECT_NE(server.requests().back().body.find(R"("variables":{"ids":[7,5]})"), std::string::npos);
    // Set before the refresh, so the reload no longer finds the archived photos.
    pages = [](int) { return libraryPage({6, 8}, 1, 2, false); };
    run(library->refreshAfterArchiveChange({7, 5}));
    EXPECT_EQ(library->selection().ids, (std::vector<std::int64_t>{8}));
    EXPECT_EQ(library->photos().size(), 2u);

    run(library->unarchiveImages({7, 5}));
    const auto requests = server.requests();
    // Restoring takes one request per photo, sent in the order of the ids, so the last two
    // requests are for 7 and then 5.
    EXPECT_NE(requests[requests.size() - 2].body.find(R"("variables":{"id":7})"), std::string::npos);
    EXPECT_NE(requests.back().body.find(R"("variables":{"id":5})"), std::string::npos);

    library->reset();
    EXPECT_TRUE(library->selection().ids.empty());
    // A reset clears the filter options as well as the pages and the selection, so nothing of the
    // earlier session's data remains in the model.
    EXPECT_EQ(library->query()->pages(), std::nullopt);
    EXPECT_EQ(library->options()->data(), std::nullopt);
}

TEST_F(LibraryModelTest, TileSizeAndInspectorAreKeptInThePreferenceStore) {
    const korvane::testing::TemporaryDirectory folder;
    {
        // The inner scope ends the life of this store and its model before the folder is opened
        // again, so the values read below must have come from disk.
        PreferenceStore defaults("standard", folder.path());
        defaults.setString("KorvaneLibraryTileSize", "huge");
        const auto model = LibraryModel::make(network, &defaults, clock);
        // An unknown stored size falls back to medium, and the inspector is shown when nothing is
        // stored for it.
        EXPECT_EQ(model->tileSize(), LibraryTileSize::medium);
        EXPECT_TRUE(model->inspectorShown());
        model->setTileSize(LibraryTileSize::large);
        model->setInspectorShown(false);
    }
    PreferenceStore reopened("standard", folder.path());
    EXPECT_EQ(reopened.stringValue("KorvaneLibraryTileSize"), "large");
    const auto model = LibraryModel::make(network, &reopened, clock);
    EXPECT_EQ(model->tileSize(), LibraryTileSize::large);
    EXPECT_FALSE(model->inspectorShown());
}

} // namespace
