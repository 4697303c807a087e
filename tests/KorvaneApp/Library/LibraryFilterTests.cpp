/*
 * Checks the library filter from the user's choices to the JSON sent to the service, and the lists
 * of cameras, lenses and places offered for filtering. The first tests work on values alone: what
 * counts as an active filter, which arguments it produces, and how options are merged, ordered and
 * summed up. The later ones load the options through a query against a scripted server, where
 * equipment and places are two separate requests that can fail independently. JSON is compared as
 * whole strings, so an extra or missing key fails a test too.
 */
#include "KorvaneApp/Library/LibraryFilter.h"
#include "KorvaneApp/Runtime/SingleQuery.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/LibraryScreenQuery.h"
#include "KorvaneGraphQL/schema/inputs/ImageFilter.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using Option = LibraryFilterOptions::Option;

namespace {

// The variables of the library page as they go to the service.
std::string pageVariables(const LibraryFilter& filter) {
    // An unset filter must become an empty nullable input, which leaves the key out of the JSON
    // altogether instead of sending a null or an empty object.
    const auto input = filter.filterInput();
    KorvaneAPI::LibraryScreenQuery query(KorvaneAPI::InputPagination{.page = 1, .pageSize = 24},
                                         input ? KorvaneAPI::NullableInput<KorvaneAPI::ImageFilter>(*input)
                                               : KorvaneAPI::NullableInput<KorvaneAPI::ImageFilter>());
    return query.variablesJSON()->compactJSONString();
}

TEST(LibraryFilter, SearchesOfOneCharacterAreNotSent) {
    LibraryFilter filter;
    // Surrounding white space is trimmed before the length is looked at, so this counts as the
    // single character "a" and the filter stays inactive.
    filter.search = "  a \n";
    EXPECT_FALSE(filter.isActive());
    EXPECT_EQ(filter.arguments().search, std::nullopt);
    EXPECT_EQ(filter.filterInput(), std::nullopt);

    filter.search = "ab";
    EXPECT_TRUE(filter.isActive());
    EXPECT_EQ(filter.arguments().search, "ab");
    filter.search = "  ab\n";
    EXPECT_EQ(filter.arguments().search, "ab");
    EXPECT_EQ(pageVariables(filter), R"({"filter":{"search":"ab"},"pagination":{"page":1,"pageSize":24}})");

    // One letter with an accent made of two scalars is still one character.
    filter.search = "e\u0301";
    EXPECT_FALSE(filter.isActive());

    LibraryFilter x, y;
    x.search = "a";
    y.search = "b ";
    // Both searches are too short to be sent, so the arguments agree although the filters differ.
    // Comparing arguments therefore tells whether a change affects the request; comparing filters
    // does not.
    EXPECT_EQ(x.arguments(), y.arguments());
    EXPECT_NE(x, y);
}

TEST(LibraryFilter, RatingsFromTheLowestStarsUp) {
    const struct {
        std::int64_t minimum;
        std::vector<std::int64_t> rates;
    } cases[] = {{3, {3, 4, 5}}, {4, {4, 5}},          {5, {5}},
                 {7, {5}},       {0, {1, 2, 3, 4, 5}}, {-2, {1, 2, 3, 4, 5}}};
    // The minimum is brought into the range 1 to 5 before it is expanded: 7 becomes {5}, and 0 and
    // -2 give all five ratings. Even those count as an active filter, since a minimum is set.
    for (const auto& c : cases) {
        LibraryFilter filter;
        filter.minimumStars = c.minimum;
        EXPECT_TRUE(filter.isActive());
        EXPECT_EQ(filter.arguments().rate, c.rates) << c.minimum;
    }
    LibraryFilter three;
    three.minimumStars = 3;
    EXPECT_EQ(pageVariables(three), R"({"filter":{"rate":[3,4,5]},"pagination":{"page":1,"pageSize":24}})");
}

TEST(LibraryFilter, OnlyWhatIsSetIsSent) {
    LibraryFilter empty;
    EXPECT_FALSE(empty.isActive());
    EXPECT_EQ(empty.filterInput(), std::nullopt);
    EXPECT_EQ(pageVariables(empty), R"({"pagination":{"page":1,"pageSize":24}})");

    LibraryFilter archived;
    archived.archived = true;
    ASSERT_TRUE(archived.filterInput());
    EXPECT_EQ(archived.filterInput()->jsonObject().compactJSONString(), R"({"archived":true})");

    LibraryFilter all;
    // Given out of order on purpose; the values come out sorted, so the same choices give the same
    // JSON whatever order they were picked in.
    all.cameras = {"X-T5", "EOS R5"};
    all.lenses = {"XF 23mm"};
    all.places = {"Paris"};
    EXPECT_EQ(all.filterInput()->jsonObject().compactJSONString(),
              R"({"cameraModel":["EOS R5","X-T5"],"city":["Paris"],"lensModel":["XF 23mm"]})");

    // Clearing one kind leaves the others alone, so all three calls are needed before the filter
    // equals a new one.
    all.clear(LibraryFilter::Kind::camera);
    all.clear(LibraryFilter::Kind::lens);
    all.clear(LibraryFilter::Kind::place);
    EXPECT_EQ(all, LibraryFilter{});
    EXPECT_EQ(LibraryFilter::kindFromRawValue("rating"), LibraryFilter::Kind::rating);
    // Raw values are matched with regard to case, so "Rating" is unknown and gives no kind.
    EXPECT_EQ(LibraryFilter::kindFromRawValue("Rating"), std::nullopt);
    EXPECT_EQ(LibraryFilter::rawValue(LibraryFilter::Kind::archived), "archived");
}

TEST(LibraryFilterOptions, MergesRepeatsAndOrdersByCountThenTitle) {
    // Options with the same value are merged: counts add up, 12 + 3 = 15, and the title of the
    // first one is kept. An option whose value is blank is dropped, whatever its title or count.
    EXPECT_EQ(mergeOptions({{"EOS R5", "Canon EOS R5", 12}, {"  ", "blank", 5}, {"EOS R5", "other", 3}}),
              (std::vector<Option>{{"EOS R5", "Canon EOS R5", 15}}));
    // Highest count first; an option without a count goes after the ones that have one.
    EXPECT_EQ(mergeOptions({{"a", "A", 3}, {"b", "B", std::nullopt}, {"c", "C", 10}}),
              (std::vector<Option>{{"c", "C", 10}, {"a", "A", 3}, {"b", "B", std::nullopt}}));
    // Equal counts: numbers in titles compare by value, case does not count.
    EXPECT_EQ(mergeOptions({{"10", "lens 10", 4}, {"9", "Lens 9", 4}}),
              (std::vector<Option>{{"9", "Lens 9", 4}, {"10", "lens 10", 4}}));
    // A merged option always has a count, even when neither had one.
    EXPECT_EQ(mergeOptions({{"a", "A", std::nullopt}, {"a", "A", std::nullopt}}),
              (std::vector<Option>{{"a", "A", 0}}));
}

TEST(LibraryFilterOptions, ChipSummaries) {
    // The order of the options decides which title is shown, not the order of the chosen values:
    // with all three chosen, "b" leads because it stands first here.
    const std::vector<Option> options{{"b", "Bee", 3}, {"a", "Ay", 2}, {"c", "Sea", 1}};
    EXPECT_EQ(chipSummary({}, options), std::nullopt);
    EXPECT_EQ(chipSummary({"a"}, options), "Ay");
    EXPECT_EQ(chipSummary({"a", "b", "c"}, options), "Bee +2");
    // A chosen value that the options no longer contain is shown as it is, so the chip does not go
    // blank.
    EXPECT_EQ(chipSummary({"gone"}, options), "gone");
    // A known option is preferred for the title, and the two unknown values are still counted in
    // "+2".
    EXPECT_EQ(chipSummary({"zz", "gone", "c"}, options), "Sea +2");
}

constexpr const char* graphQLPath = "/api/v2/graphql";

// Cameras 1 and 3 share a model, which makes them one option with 12 + 3 = 15 photos. The Sony has
// 30 and must therefore move ahead of it.
constexpr const char* equipmentAnswer = R"({"data":{"me":{"__typename":"User","id":1,
  "cameras":[
    {"__typename":"Camera","id":1,"make":"Canon","model":"Canon EOS R5","serialNumber":null,"internalSerialNumber":null,
     "sensorWidth":null,"sensorHeight":null,"firmwareVersion":null,"shutterCount":null,"batteryType":null,
     "imageCount":12,"createdAt":0,"product":null},
    {"__typename":"Camera","id":2,"make":"Sony","model":"ILCE-7M3","serialNumber":null,"internalSerialNumber":null,
     "sensorWidth":null,"sensorHeight":null,"firmwareVersion":null,"shutterCount":null,"batteryType":null,
     "imageCount":30,"createdAt":0,"product":null},
    {"__typename":"Camera","id":3,"make":"Canon","model":"Canon EOS R5","serialNumber":null,"internalSerialNumber":null,
     "sensorWidth":null,"sensorHeight":null,"firmwareVersion":null,"shutterCount":null,"batteryType":null,
     "imageCount":3,"createdAt":0,"product":null}],
  "lenses":[
    {"__typename":"Lens","id":1,"make":null,"model":"RF 50mm","serialNumber":null,"lensInfo":null,"lensId":null,
     "minFocalLength":null,"maxFocalLength":null,"maxAperture":null,"minAperture":null,"imageCount":7,
     "createdAt":0,"product":null}],
  "connectedCameras":[]}}})";

// Paris has an empty country, so its title must be the city alone, without a trailing comma. It is
// listed second but has more photos than Lyon.
constexpr const char* placesAnswer = R"({"data":{"me":{"__typename":"User","id":1,"places":[
    {"__typename":"Place","id":1,"city":"Lyon","state":"","country":"France","countryCode":"FR","latitude":0,
     "longitude":0,"imageCount":2,"firstVisitedAt":0,"createdAt":0},
    {"__typename":"Place","id":2,"city":"Paris","state":"","country":"","countryCode":"FR","latitude":0,
     "longitude":0,"imageCount":9,"firstVisitedAt":0,"createdAt":0}]}}})";

// Runs the loading of filter options against a signed-in service with a network layer that caches
// in memory.
struct FilterOptionsLoadTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;

    void SetUp() override {
        // googletest calls only the overriding SetUp, so the base class has to be set up by hand,
        // and before the parts built on it.
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    }

    void answer(bool equipment, bool places) {
        // Both operations arrive at one path and are told apart by name; anything other than
        // MyEquipment gets the places answer. The flags are captured by value because the handler
        // runs after this method has returned. Calling the method again changes the answers for
        // later requests.
        server.route(graphQLPath, [equipment, places](const RecordedRequest& request) {
            if (isOperation(request, "MyEquipment")) {
                return equipment ? ScriptedResponse::json(200, equipmentAnswer)
                                 : ScriptedResponse::json(500, R"({"error":"down"})");
            }
            return places ? ScriptedResponse::json(200, placesAnswer)
                          : ScriptedResponse::json(500, R"({"error":"down"})");
        });
    }

    // The options as the library's query holds them, loaded through it.
    std::shared_ptr<SingleQuery<LibraryFilterOptions>> optionsQuery() {
        QueryPolicy policy;
        policy.staleAfter = std::chrono::seconds(300);
        // With no retries, one 500 settles the outcome and the number of requests stays exact.
        policy.retries = 0;
        return SingleQuery<LibraryFilterOptions>::make(
            policy, "The action did not complete",
            [network = network] { return loadFilterOptions(*network); });
    }
};

TEST_F(FilterOptionsLoadTest, LoadsEquipmentAndPlacesThroughTheQuery) {
    answer(true, true);
    auto query = optionsQuery();
    loop.run(query->refetch());
    ASSERT_EQ(query->status(), QueryStatus::success);
    const auto& options = *query->data();
    EXPECT_EQ(options.cameras,
              (std::vector<Option>{{"ILCE-7M3", "Sony ILCE-7M3", 30}, {"Canon EOS R5", "Canon EOS R5", 15}}));
    EXPECT_EQ(options.lenses, (std::vector<Option>{{"RF 50mm", "RF 50mm", 7}}));
    EXPECT_EQ(options.places, (std::vector<Option>{{"Paris", "Paris", 9}, {"Lyon", "Lyon, France", 2}}));
    // Both asked, and asked of the network.
    const auto requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return isOperation(r, "MyEquipment"); }),
              1);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return isOperation(r, "PlacesQuery"); }),
              1);
}

TEST_F(FilterOptionsLoadTest, OneFailingLeavesItsListsEmptyBothFailingIsAnError) {
    answer(false, true);
    auto query = optionsQuery();
    loop.run(query->refetch());
    ASSERT_EQ(query->status(), QueryStatus::success);
    EXPECT_TRUE(query->data()->cameras.empty());
    EXPECT_TRUE(query->data()->lenses.empty());
    EXPECT_EQ(query->data()->places.size(), 2u);

    answer(true, false);
    // The refetch asks the server again although the data is well within its 300 seconds, so the
    // lists follow the new answers: cameras filled, places empty.
    loop.run(query->refetch());
    ASSERT_EQ(query->status(), QueryStatus::success);
    EXPECT_EQ(query->data()->cameras.size(), 2u);
    EXPECT_TRUE(query->data()->places.empty());

    answer(false, false);
    // A new query has no data from the earlier, partly successful loads, so its status reflects
    // this load alone.
    auto fresh = optionsQuery();
    loop.run(fresh->refetch());
    EXPECT_EQ(fresh->status(), QueryStatus::error);
    // The message comes from the load itself, not from the text given to the query in
    // optionsQuery.
    EXPECT_EQ(fresh->errorMessage(), "Couldn't load the filters");
}

TEST_F(FilterOptionsLoadTest, CancellingTheLoadCancelsBothRequests) {
    ScriptedResponse silent;
    silent.behaviour = ScriptedResponse::Behaviour::neverAnswer;
    server.route(graphQLPath, silent);
    Task<LibraryFilterOptions> load =
        spawn(GuiThread::executor(), [network = network] { return loadFilterOptions(*network); });
    // Neither request is ever answered, so reaching two shows that they are sent side by side. It
    // also makes sure that both are in flight when the cancel comes.
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() == 2; }));
    load.cancel();
    const auto requests = server.requests();
    // The server notices a closed connection some time after the cancel, so the test waits until
    // the connection of each recorded request is among the disconnected ones.
    ASSERT_TRUE(loop.runUntil([&] {
        const auto gone = server.disconnects();
        return std::all_of(requests.begin(), requests.end(), [&](const RecordedRequest& r) {
            return std::find(gone.begin(), gone.end(), r.connectionID) != gone.end();
        });
    }));
    const std::exception_ptr error = loop.failure(load);
    // The load must end as a cancellation and not as the failure reported when both requests go
    // wrong.
    EXPECT_TRUE(isCancellation(error));
}

} // namespace
