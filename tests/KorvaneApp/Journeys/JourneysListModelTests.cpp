/*
 * Drives the journeys list model against a scripted service and a clock that moves when a test
 * advances it, so retries, searches and paging need no real waiting. The fixture's handler picks
 * an answer by the request's keyword and page, and fails a keyword that has none. A test fills the
 * answers, starts a load, runs the loop until the query reaches some state, then reads what the
 * list shows and how many requests arrived. The requests add up over a whole test, so later
 * expectations include earlier loads.
 */
#include "Concurrency/ManualClock.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "Text/Locale.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using namespace std::chrono_literals;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

std::string card(int id) {
    return R"({"__typename":"Journey","id":)" + std::to_string(id) +
           R"(,"name":"J","description":"","permission":"private","status":"ready",
      "isSecret":false,"isOwner":true,"imageCount":0,"videoCount":0,"dateFrom":null,"dateTo":null,"timezone":null,
      "coverImage":null,"aiCoverImage":null,"previewImages":[],
      "places":{"__typename":"JourneyPlaceConnection","edges":[]}})";
}

// total and hasNext are given apart from the ids, so a test can make them disagree with the
// journeys on the page.
std::string pageAnswer(std::vector<int> ids, int page, int total, bool hasNext) {
    std::string edges;
    for (const int id : ids) {
        edges += (edges.empty() ? "" : ",") + card(id);
    }
    return R"({"data":{"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
           edges + R"(],"pageInfo":{"__typename":"PageInfo","page":)" + std::to_string(page) +
           R"(,"totalCount":)" + std::to_string(total) + R"(,"totalPages":2,"hasNextPage":)" +
           (hasNext ? "true" : "false") + "}}}}}";
}

// The keyword a DesktopJourneys request carried, "" when it carried none.
std::string keywordOf(const RecordedRequest& request) {
    // This is a plain text search, so it needs a body without spaces after the colon and a keyword
    // without quotes.
    const std::string key = "\"keyword\":\"";
    const auto at = request.body.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const auto from = at + key.size();
    return request.body.substr(from, request.body.find('"', from) - from);
}

int pageOf(const RecordedRequest& request) {
    const std::string key = "\"page\":";
    const auto at = request.body.find(key);
    // stoi stops at the first character that isn't a digit, so the rest of the body may follow the
    // number. 0 means the request named no page.
    return at == std::string::npos ? 0 : std::stoi(request.body.substr(at + key.size()));
}

struct JourneysListTest : korvane::testing::SignedInServiceTest {
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<JourneysListModel> list;
    const Text::Locale english = Text::Locale::named("en_US");
    // Answers by keyword; a keyword without an answer fails.
    std::map<std::string, std::function<std::string(int page)>> answers;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        list = JourneysListModel::make(std::make_shared<NetworkJourneyClient>(network), clock);
        // Answers are looked up when a request arrives, so a test may change them between two
        // tries of the same load.
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            const auto found = answers.find(keywordOf(request));
            if (found == answers.end()) {
                return ScriptedResponse::json(500, R"({"error":"down"})");
            }
            return ScriptedResponse::json(200, found->second(pageOf(request)));
        });
    }
    std::vector<std::string> keywordsAsked() {
        std::vector<std::string> asked;
        for (const auto& request : server.requests()) {
            asked.push_back(keywordOf(request));
        }
        return asked;
    }
    // Gives an empty list unless the content is a grid, so loading, empty and failed states look
    // alike here.
    std::vector<std::int64_t> shownIDs() {
        std::vector<std::int64_t> ids;
        const auto state = list->state(english);
        if (const auto* grid = std::get_if<JourneysListState::Grid>(&state.content)) {
            for (const auto& journey : grid->journeys) {
                ids.push_back(journey.id);
            }
        }
        return ids;
    }
};

TEST_F(JourneysListTest, AFailedLoadIsTriedOnceMoreASecondLater) {
    const auto refetch = list->query()->refetch();
    // A sleeper on the clock means that the first try has failed and the second is waiting for its
    // time.
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));
    EXPECT_EQ(server.requestCount(), 1u);
    // The first failure is kept back: the list still shows that it is loading.
    EXPECT_EQ(list->state(english).content, JourneysListState::Content(JourneysListState::Loading{}));

    answers[""] = [](int) { return pageAnswer({1}, 1, 1, false); };
    // One millisecond short of the second, so the second try must not have gone yet.
    clock.advance(999ms);
    EXPECT_EQ(server.requestCount(), 1u);
    clock.advance(1ms);
    loop.run(refetch);
    EXPECT_EQ(server.requestCount(), 2u);
    const auto state = list->state(english);
    EXPECT_EQ(state.subtitle, "1 journey");
    EXPECT_EQ(shownIDs(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(state.footer, std::nullopt);

    // Both tries failing show the failure, with no subtitle.
    answers.clear();
    // The load after this has two tries of its own, which brings the requests to 2 + 2 = 4.
    list->reset();
    const auto failing = list->query()->refetch();
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));
    clock.advance(1s);
    loop.run(failing);
    EXPECT_EQ(server.requestCount(), 4u);
    const auto failed = list->state(english);
    EXPECT_EQ(failed.subtitle, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<JourneysListState::Failed>(failed.content));
    EXPECT_FALSE(std::get<JourneysListState::Failed>(failed.content).message.empty());
}

TEST_F(JourneysListTest, ASearchTypedWhileARetryWaitsCancelsTheWait) {
    (void)list->query()->refetch();
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));

    // The empty keyword still has no answer, so a second try for it would fail and also show up
    // among the keywords asked.
    answers["alps"] = [](int) { return pageAnswer({5}, 1, 1, false); };
    bool sawError = false;
    list->search("  alps\n");
    EXPECT_EQ(list->keyword(), "alps");
    // The status is read at each check of the loop, so an error that shows for a moment before the
    // success is caught too.
    ASSERT_TRUE(loop.runUntil([&] {
        sawError |= list->query()->status() == QueryStatus::error;
        return list->query()->status() == QueryStatus::success;
    }));
    EXPECT_EQ(clock.sleeperCount(), 0u);
    // Well past the second after which the cancelled try would have gone.
    clock.advance(5s);
    loop.runUntilIdle();
    EXPECT_FALSE(sawError);
    EXPECT_EQ(list->query()->status(), QueryStatus::success);
    EXPECT_EQ(keywordsAsked(), (std::vector<std::string>{"", "alps"}));
    EXPECT_EQ(shownIDs(), (std::vector<std::int64_t>{5}));

    // The same keyword again, with spaces, asks nothing.
    list->search("alps ");
    loop.runUntilIdle();
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(JourneysListTest, StatesOfTheList) {
    answers["none"] = [](int) { return pageAnswer({}, 1, 0, false); };
    list->search("none");
    ASSERT_TRUE(loop.runUntil([&] { return list->query()->status() == QueryStatus::success; }));
    auto state = list->state(english);
    EXPECT_EQ(state.subtitle, "0 journeys");
    EXPECT_EQ(state.content, JourneysListState::Content(JourneysListState::Empty{true}));

    // A journey that moved to the next page between loads is shown once.
    answers[""] = [](int page) {
        // Journey 2 stands on both pages, so joining them gives 1, 2, 3 and not four journeys.
        return page == 1 ? pageAnswer({1, 2}, 1, 12345, true) : pageAnswer({2, 3}, 2, 12345, false);
    };
    list->search("");
    ASSERT_TRUE(loop.runUntil([&] { return list->query()->status() == QueryStatus::success; }));
    EXPECT_EQ(list->state(english).subtitle, "12,345 journeys");
    list->loadMoreIfNeeded(0, 1); // far from the end
    list->loadMoreIfNeeded(std::nullopt, 1);
    // One request for "none" and one for the first page; neither of the two calls above asked for
    // more.
    EXPECT_EQ(server.requestCount(), 2u);
    list->loadMoreIfNeeded(1, 1);
    EXPECT_EQ(list->state(english).footer, JourneysListState::Footer::loadingMore);
    // A second call while page 2 is on its way must not ask for it again, so the total stops at 3.
    list->loadMoreIfNeeded(1, 1); // already fetching
    ASSERT_TRUE(loop.runUntil([&] { return !list->query()->isFetching(); }));
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(shownIDs(), (std::vector<std::int64_t>{1, 2, 3}));

    // The account changes while the list is off screen: keyword and pages go, nothing loads.
    list->search("none");
    ASSERT_TRUE(loop.runUntil([&] { return list->query()->status() == QueryStatus::success; }));
    // Counted after the search, so it doesn't matter whether "none" was asked again or came from a
    // cache.
    const std::size_t before = server.requestCount();
    list->reset();
    loop.runUntilIdle();
    EXPECT_EQ(list->keyword(), "");
    EXPECT_EQ(list->query()->pages(), std::nullopt);
    EXPECT_EQ(server.requestCount(), before);
    // Once the list is active, the same reset loads the first page of the empty keyword by itself.
    list->active = true;
    list->reset();
    ASSERT_TRUE(loop.runUntil([&] { return list->query()->status() == QueryStatus::success; }));
    EXPECT_EQ(server.requestCount(), before + 1);
}

// The count over the list follows the service's total only where the journeys shown allow it.
TEST_F(JourneysListTest, TheCountAgreesWithTheJourneysShown) {
    struct Case {
        std::vector<int> ids;
        int total;
        bool hasNext;
        const char* subtitle;
    };
    // Without a next page the journeys shown are all there are, so their number wins over any
    // total. With a next page the total is used unless it is below the number shown: 12345 stands
    // against two journeys, but 1 gives way to 2. An empty page counts 0 either way.
    const Case cases[] = {
        {{}, 1000000000, false, "0 journeys"},
        {{}, 5, true, "0 journeys"},
        {{1}, 7, false, "1 journey"},
        {{1, 2}, 2, false, "2 journeys"},
        {{1, 2}, 12345, true, "12,345 journeys"},
        {{1, 2}, 1, true, "2 journeys"},
    };
    int round = 0;
    for (const Case& c : cases) {
        // A new keyword for each round, because searching for the current one again asks nothing.
        const std::string keyword = "round" + std::to_string(++round);
        SCOPED_TRACE(keyword);
        // The case is captured by copy, since answers belongs to the fixture and outlives this
        // loop and its array.
        answers[keyword] = [c](int) { return pageAnswer(c.ids, 1, c.total, c.hasNext); };
        list->search(keyword);
        ASSERT_TRUE(loop.runUntil([&] { return list->query()->status() == QueryStatus::success; }));
        EXPECT_EQ(list->state(english).subtitle, std::optional<std::string>(c.subtitle));
    }
}

} // namespace
