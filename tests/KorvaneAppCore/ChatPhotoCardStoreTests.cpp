/*
 * Checks the store that loads photo cards for a chat and remembers, per photo, whether the card is
 * loading, loaded or unavailable. The fake data source parks each call at its own gate, so a test
 * can answer calls late, out of order or with a failure. A request goes from the store to the
 * fake, the loop runs until the call is waiting, and answer() then lets it finish and the store
 * take the outcome. Calls are numbered in the order they were made, across all photos of a test.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneAppCore/assistant/ChatPhotoCardStore.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "Observation/ObservationTracking.h"
#include "UnaskedChatDataSource.h"

#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;

namespace {

// A data source whose photo cards answer only when the test lets them: each call waits on its
// own gate and then gives what the test put in its answer.
class GatedPhotoCards final : public korvane::testing::UnaskedChatDataSource {
public:
    struct Call {
        std::int64_t id;
        std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
        // None fails the call.
        std::shared_ptr<std::optional<std::optional<PhotoCardDetails>>> answer =
            std::make_shared<std::optional<std::optional<PhotoCardDetails>>>();
    };
    std::deque<Call> calls;

    // The two layers of optional tell three outcomes apart: an empty outer one makes the call
    // throw, an empty inner one says the photo has no card, and a filled inner one is the card.
    // The outcome is stored before the gate opens, since the call reads it on waking.
    void answer(std::size_t index, std::optional<std::optional<PhotoCardDetails>> outcome) {
        *calls.at(index).answer = std::move(outcome);
        calls.at(index).gate->open();
    }

    Async<std::optional<PhotoCardDetails>> photoCard(std::int64_t id) override {
        // Just the id is given; the member defaults make a new gate and answer for this call. The
        // copy taken next shares both, so the deque entry and the waiting call see the same
        // outcome.
        calls.push_back({id});
        auto call = calls.back();
        co_await call.gate->wait();
        if (!*call.answer) {
            throw std::runtime_error("The service is down");
        }
        // The first star follows the pointer and the second opens the outer optional, known to be
        // filled by now; the inner one is returned as it is, empty or not.
        co_return **call.answer;
    }
};

PhotoCardDetails card(std::int64_t id, std::string filename) {
    PhotoCardDetails details;
    details.id = id;
    details.filename = std::move(filename);
    details.url = "https://photos.example/" + std::to_string(id);
    return details;
}

using State = ChatPhotoCardStore::State;

struct ChatPhotoCardStoreTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<GatedPhotoCards> source = std::make_shared<GatedPhotoCards>();
    std::shared_ptr<ChatPhotoCardStore> store = std::make_shared<ChatPhotoCardStore>();

    // Running the loop to idle brings a new load as far as its gate, so the calls can be counted
    // right afterwards.
    void request(std::vector<std::int64_t> ids) {
        store->request(ids, source);
        loop.runUntilIdle();
    }
    void answer(std::size_t call, std::optional<std::optional<PhotoCardDetails>> outcome) {
        source->answer(call, std::move(outcome));
        loop.runUntilIdle();
    }
    // Loads photo 5 with a card named "first".
    void loadFive() {
        request({5});
        answer(source->calls.size() - 1, std::optional(card(5, "first")));
        ASSERT_EQ(store->stateForPhoto(5), State::loaded(card(5, "first")));
    }
};

TEST_F(ChatPhotoCardStoreTest, RepeatsAndIdsBelowOneStartOneLoad) {
    request({5, 5, 0, -3});
    ASSERT_EQ(source->calls.size(), 1u);
    EXPECT_EQ(source->calls[0].id, 5);
    EXPECT_EQ(store->states(), (std::map<std::int64_t, State>{{5, State::loading()}}));

    // Asked again while loading, and once loaded and fresh: nothing more is asked.
    request({5});
    answer(0, std::optional(card(5, "first")));
    request({5});
    EXPECT_EQ(source->calls.size(), 1u);
    EXPECT_EQ(store->detailsForPhoto(5), card(5, "first"));
}

TEST_F(ChatPhotoCardStoreTest, AFailedFirstLoadLeavesNoTraceAndTheNextRequestLoadsAgain) {
    request({8});
    answer(0, std::nullopt);
    // A failure removes the entry instead of recording an error, so the photo counts as not asked
    // for and is not settled either.
    EXPECT_EQ(store->stateForPhoto(8), std::nullopt);
    EXPECT_FALSE(store->isSettled({8}));
    request({8});
    EXPECT_EQ(source->calls.size(), 2u);
    answer(1, std::nullopt); // no load is left waiting when the case ends
}

// A reload does not put the card back to loading, so what is shown stays until an answer replaces
// it. A failure replaces nothing, but an answer saying there is no card does, and the state turns
// to unavailable.
TEST_F(ChatPhotoCardStoreTest, AStaleCardStaysShownWhileReloadingAndSurvivesAFailedReload) {
    loadFive();
    store->markAllStale();
    request({5});
    ASSERT_EQ(source->calls.size(), 2u);
    EXPECT_EQ(store->stateForPhoto(5), State::loaded(card(5, "first")));
    answer(1, std::nullopt);
    EXPECT_EQ(store->stateForPhoto(5), State::loaded(card(5, "first")));

    // The failed reload used the mark up: the card is fresh again.
    request({5});
    EXPECT_EQ(source->calls.size(), 2u);

    store->markAllStale();
    request({5});
    // The inner expression is a plain empty optional, which the parameter wraps as a filled outer
    // one: the call succeeds and reports no card. A bare nullopt would fail the call instead.
    answer(2, std::optional(std::optional<PhotoCardDetails>()));
    EXPECT_EQ(store->stateForPhoto(5), State::unavailable());
    EXPECT_TRUE(store->isSettled({5}));
    EXPECT_EQ(store->detailsForAll({5}), std::nullopt);
}

// Marking touches the photos held at that moment. Photo 6 is loaded afterwards and counts as
// fresh, so the third call comes from photo 5 alone.
TEST_F(ChatPhotoCardStoreTest, OnlyPhotosKnownWhenMarkedAreStale) {
    loadFive();
    store->markAllStale();
    request({6});
    answer(1, std::optional(card(6, "six")));
    request({6});
    EXPECT_EQ(source->calls.size(), 2u);
    request({5});
    EXPECT_EQ(source->calls.size(), 3u);
    answer(2, std::nullopt); // no load is left waiting when the case ends
}

// Both calls are for photo 5, so the id cannot tell them apart. The old answer must not fill the
// entry that the second request opened.
TEST_F(ChatPhotoCardStoreTest, AnAnswerFromBeforeAResetChangesNothing) {
    request({5});
    store->reset();
    EXPECT_TRUE(store->states().empty());
    request({5});
    ASSERT_EQ(source->calls.size(), 2u);
    // The cancelled load's own answer arrives late and is dropped.
    answer(0, std::optional(card(5, "old")));
    EXPECT_EQ(store->stateForPhoto(5), State::loading());
    answer(1, std::optional(card(5, "new")));
    EXPECT_EQ(store->stateForPhoto(5), State::loaded(card(5, "new")));
}

TEST_F(ChatPhotoCardStoreTest, SettledAndAllDetailsReadTheWholeList) {
    loadFive();
    request({7});
    answer(1, std::optional(std::optional<PhotoCardDetails>()));
    EXPECT_TRUE(store->isSettled({5, 7}));
    // An unavailable photo is settled but has no details, and one such photo empties the result
    // for the whole list. For an empty list both questions succeed, with an empty vector and not
    // nullopt.
    EXPECT_EQ(store->detailsForAll({5, 7}), std::nullopt);
    EXPECT_EQ(store->detailsForAll({5}), std::vector{card(5, "first")});
    EXPECT_TRUE(store->isSettled({}));
    EXPECT_EQ(store->detailsForAll({}), std::vector<PhotoCardDetails>{});

    // A write that leaves the entries as they are tells nobody.
    auto told = std::make_shared<bool>(false);
    withObservationTracking([&] { store->states(); }, [told] { *told = true; });
    request({5, 7});
    EXPECT_FALSE(*told);
}

// The calls are answered in reverse: one answer is not enough to end the wait, and the details
// come back in the order of the ids asked for, not of the answers.
TEST_F(ChatPhotoCardStoreTest, RequestAndWaitEndsWhenTheLoadsHaveAnswered) {
    auto waiting = spawn(loop, [&]() -> Async<void> { co_await store->requestAndWait({3, 4}, source); });
    loop.runUntilIdle();
    ASSERT_EQ(source->calls.size(), 2u);
    answer(1, std::optional(card(4, "four")));
    EXPECT_FALSE(waiting.isFinished());
    answer(0, std::optional(card(3, "three")));
    loop.run(waiting);
    EXPECT_EQ(store->detailsForAll({3, 4}), (std::vector{card(3, "three"), card(4, "four")}));
}

TEST_F(ChatPhotoCardStoreTest, AGoneDataSourceFailsTheLoad) {
    // The store is called directly because the request() helper would run the loop and let the
    // load reach the source first. The store does not keep the source alive, so once the fixture
    // lets go, the queued load finds it gone and ends like any failed first load, with no entry.
    store->request({9}, source);
    source.reset();
    loop.runUntilIdle();
    EXPECT_EQ(store->stateForPhoto(9), std::nullopt);
}

} // namespace
