/*
 * Drives ChatHistoryModel on a hand-run loop against a data source that holds back its answers, so
 * a test decides in which order page loads and deletions finish. A start helper spawns the
 * operation and runs the loop until the call is recorded and waiting. An answer helper then stores
 * the outcome, opens that call's gate and runs the loop again. The outcome has to be stored before
 * the gate opens, because the waiting call reads it right after waking. Calls are addressed by the
 * order in which they were asked.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneAppCore/assistant/ChatHistoryModel.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "UnaskedChatDataSource.h"

#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;

namespace {

// A data source whose chat pages and deletions answer only when the test lets them: each call
// waits on its own gate and then gives what the test put in its answer (none fails the call).
class GatedChats final : public korvane::testing::UnaskedChatDataSource {
public:
    struct PageCall {
        std::int32_t page;
        std::int32_t pageSize;
        // Shared pointers let the copy held by the waiting coroutine and the entry in the deque
        // refer to the same gate and the same answer.
        std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
        std::shared_ptr<std::optional<ChatPage>> answer = std::make_shared<std::optional<ChatPage>>();
    };
    struct DeleteCall {
        std::string id;
        std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
        // False until a test says otherwise, so a deletion released only by the fixture's
        // destructor ends as a failure.
        std::shared_ptr<bool> succeeds = std::make_shared<bool>(false);
    };
    std::deque<PageCall> pages;
    std::deque<DeleteCall> deletions;

    Async<ChatPage> chats(std::int32_t page, std::int32_t pageSize) override {
        pages.push_back({page, pageSize});
        // Taken by value: the coroutine can still reach its gate and answer after a test has
        // removed the entry from the deque.
        auto call = pages.back();
        co_await call.gate->wait();
        // Read only after the gate has opened. No answer stands for a service failure and surfaces
        // as an exception in the caller.
        if (!*call.answer) {
            throw std::runtime_error("The service is down");
        }
        co_return **call.answer;
    }
    Async<void> deleteChat(std::string id) override {
        deletions.push_back({std::move(id)});
        auto call = deletions.back();
        co_await call.gate->wait();
        if (!*call.succeeds) {
            throw std::runtime_error("The chat could not be deleted");
        }
    }
};

// Chats "c<first>" … "c<first + count - 1>".
std::vector<AssistantChatSummary> chats(int first, int count) {
    std::vector<AssistantChatSummary> out;
    for (int n = first; n < first + count; ++n) {
        // The third value also grows with n, so two generated chats differ in more than their
        // names.
        out.emplace_back("c" + std::to_string(n), "Chat " + std::to_string(n), 1767225600.0 + n);
    }
    return out;
}

std::vector<std::string> ids(const std::vector<AssistantChatSummary>& list) {
    std::vector<std::string> out;
    for (const auto& chat : list) {
        out.push_back(chat.id);
    }
    return out;
}

using State = ChatHistoryModel::State;

struct ChatHistoryModelTest : ::testing::Test {
    // The loop is declared first and therefore destroyed last; the tasks, the model and the source
    // go before it. The destructor's body runs while all of them are still alive, which lets it
    // finish waiting calls on a working loop.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<GatedChats> source = std::make_shared<GatedChats>();
    std::shared_ptr<ChatHistoryModel> history = std::make_shared<ChatHistoryModel>(source);
    // Keeps hold of the tasks whose result no test looks at, for as long as the case runs.
    std::vector<Task<void>> running;

    ~ChatHistoryModelTest() override {
        // Nothing waits on a gate when the case ends.
        for (auto& call : source->pages) {
            call.gate->open();
        }
        for (auto& call : source->deletions) {
            call.gate->open();
        }
        loop.runUntilIdle();
    }

    void start(std::function<Async<void>()> operation) {
        running.push_back(spawn(loop, std::move(operation)));
        // Runs the operation up to its first wait, so that the call is already in the source's
        // deque when this helper returns.
        loop.runUntilIdle();
    }
    void startLoad() {
        // The captured shared pointer gives the operation its own hold on the model.
        start([h = history] { return h->load(); });
    }
    void startNextPage() {
        start([h = history] { return h->loadNextPage(); });
    }
    Task<bool> startDelete(std::string id) {
        // The task is handed back, unlike in the other start helpers, because tests check the bool
        // that the deletion ends with.
        auto task = spawn(loop, [h = history, id] { return h->delete_(id); });
        loop.runUntilIdle();
        return task;
    }
    void answerPage(std::size_t call, std::optional<ChatDataSource::ChatPage> page) {
        *source->pages.at(call).answer = std::move(page);
        // From here the waiting call can go on, and draining the loop lets the model apply the
        // answer before the test looks at it. The index counts requests since the source was made
        // and is not a page number; at() throws if no such request was recorded.
        source->pages.at(call).gate->open();
        loop.runUntilIdle();
    }
    void answerDelete(std::size_t call, bool succeeds) {
        *source->deletions.at(call).succeeds = succeeds;
        source->deletions.at(call).gate->open();
        loop.runUntilIdle();
    }
    // Pages 1 (c1–c20) and 2 (c21–c35) shown, no further page.
    void show35() {
        startLoad();
        // The newest request is the last in the deque, so this works whatever was asked before.
        answerPage(source->pages.size() - 1, ChatDataSource::ChatPage{chats(1, 20), true});
        startNextPage();
        answerPage(source->pages.size() - 1, ChatDataSource::ChatPage{chats(21, 15), false});
        // A failed ASSERT here leaves only this helper; the calling test would go on.
        ASSERT_EQ(history->items().size(), 35u);
        ASSERT_EQ(history->page(), 2);
    }
};

TEST_F(ChatHistoryModelTest, ARefreshKeepsTheShownChatsUntilPageOneReplacesThemAll) {
    show35();
    startLoad();
    ASSERT_EQ(source->pages.size(), 3u);
    EXPECT_EQ(source->pages[2].page, 1);
    EXPECT_EQ(source->pages[2].pageSize, 20);
    // With chats on screen a refresh does not go back to the loading state, so the old 35 stay
    // visible until the answer arrives.
    EXPECT_EQ(history->state(), State::loaded);
    EXPECT_EQ(history->items().size(), 35u);

    answerPage(2, ChatDataSource::ChatPage{chats(40, 20), true});
    // Page one replaces the list instead of merging with it: 35 chats become 20, and the page
    // count falls from 2 to 1.
    EXPECT_EQ(ids(history->items()), ids(chats(40, 20)));
    EXPECT_EQ(history->page(), 1);
    EXPECT_TRUE(history->hasNextPage());
    EXPECT_EQ(history->state(), State::loaded);

    // A failed refresh of a shown list changes nothing.
    startLoad();
    answerPage(3, std::nullopt);
    EXPECT_EQ(ids(history->items()), ids(chats(40, 20)));
    EXPECT_EQ(history->state(), State::loaded);
}

TEST_F(ChatHistoryModelTest, OnlyTheLatestFirstPageLoadAppliesWhicheverAnswersFirst) {
    for (const bool latestFirst : {true, false}) {
        SCOPED_TRACE(latestFirst ? "the latest answers first" : "the older answers first");
        // Requests pile up over both rounds: the first round uses calls 0 and 1, the second 2 and
        // 3.
        const auto first = source->pages.size();
        startLoad();
        startLoad();
        // The first round begins with an empty list and is loading. The second begins with c7 and
        // c8 from the round before and stays loaded.
        EXPECT_EQ(history->state(), history->items().empty() ? State::loading : State::loaded);
        const auto older = ChatDataSource::ChatPage{chats(1, 3), true};
        const auto latest = ChatDataSource::ChatPage{chats(7, 2), false};
        if (latestFirst) {
            answerPage(first + 1, latest);
            answerPage(first, older);
        } else {
            answerPage(first, older);
            // The older answer is discarded even though it arrives while the latest is still
            // awaited.
            EXPECT_NE(ids(history->items()), ids(chats(1, 3)));
            answerPage(first + 1, latest);
        }
        EXPECT_EQ(ids(history->items()), ids(chats(7, 2)));
        EXPECT_FALSE(history->hasNextPage());
    }

    // A failed first page with nothing shown is `failed`; an empty answer `empty`.
    auto fresh = std::make_shared<ChatHistoryModel>(source);
    start([fresh] { return fresh->load(); });
    EXPECT_EQ(fresh->state(), State::loading);
    answerPage(source->pages.size() - 1, std::nullopt);
    EXPECT_EQ(fresh->state(), State::failed);
    // A failed model can be loaded again.
    start([fresh] { return fresh->load(); });
    answerPage(source->pages.size() - 1, ChatDataSource::ChatPage{{}, false});
    EXPECT_EQ(fresh->state(), State::empty);
}

TEST_F(ChatHistoryModelTest, NextPagesAppendNewChatsAndAFailedOneIsAskedAgainForTheSamePage) {
    startLoad();
    answerPage(0, ChatDataSource::ChatPage{chats(1, 20), true});

    // A failure keeps the list and the page; the next call asks for page 2 again.
    startNextPage();
    ASSERT_EQ(source->pages.size(), 2u);
    // The page asked for is the last one applied plus one, 1 + 1 = 2. Since the failure below
    // leaves page() at 1, the retry asks for 2 again.
    EXPECT_EQ(source->pages[1].page, 2);
    EXPECT_TRUE(history->isLoadingNextPage());
    startNextPage(); // one under way: nothing more is asked
    EXPECT_EQ(source->pages.size(), 2u);
    answerPage(1, std::nullopt);
    EXPECT_TRUE(history->nextPageFailed());
    EXPECT_FALSE(history->isLoadingNextPage());
    EXPECT_EQ(history->items().size(), 20u);
    EXPECT_EQ(history->page(), 1);

    startNextPage();
    ASSERT_EQ(source->pages.size(), 3u);
    EXPECT_EQ(source->pages[2].page, 2);
    // Chats already shown (c19, c20) are not listed twice; the page still counts.
    auto repeated = chats(19, 2);
    const auto more = chats(21, 3);
    repeated.insert(repeated.end(), more.begin(), more.end());
    // The answer holds c19 to c23. Two of the five are already listed, so the list grows from 20
    // to 23.
    answerPage(2, ChatDataSource::ChatPage{repeated, true});
    EXPECT_FALSE(history->nextPageFailed());
    EXPECT_EQ(ids(history->items()), ids(chats(1, 23)));
    EXPECT_EQ(history->page(), 2);

    // A next page started before a refresh is dropped.
    startNextPage();
    startLoad();
    // Call 3 is the next page and call 4 the refresh. The next page answers first and is still
    // dropped, so it is the start of the refresh that makes it stale, not the refresh's answer.
    answerPage(3, ChatDataSource::ChatPage{chats(30, 5), false});
    EXPECT_EQ(history->items().size(), 23u);
    answerPage(4, ChatDataSource::ChatPage{chats(50, 2), false});
    EXPECT_EQ(ids(history->items()), ids(chats(50, 2)));
    // The dropped page must not leave this flag up, since a page under way keeps further ones from
    // being asked for.
    EXPECT_FALSE(history->isLoadingNextPage());

    // No further page: nothing is asked.
    startNextPage();
    EXPECT_EQ(source->pages.size(), 5u);
}

TEST_F(ChatHistoryModelTest, AFailedDeletePutsTheChatBackAtItsPlace) {
    startLoad();
    answerPage(0, ChatDataSource::ChatPage{chats(1, 4), false});

    auto deleting = startDelete("c2");
    // The chat leaves the list at once, before the service has answered.
    EXPECT_EQ(ids(history->items()), (std::vector<std::string>{"c1", "c3", "c4"}));
    ASSERT_EQ(source->deletions.size(), 1u);
    EXPECT_EQ(source->deletions[0].id, "c2");
    answerDelete(0, false);
    EXPECT_FALSE(loop.run(deleting));
    EXPECT_EQ(ids(history->items()), ids(chats(1, 4)));
    EXPECT_TRUE(history->deleteFailed());
    EXPECT_EQ(history->state(), State::loaded);

    // Put back at the end when the list became shorter meanwhile.
    auto last = startDelete("c4");
    auto other = startDelete("c1");
    auto third = startDelete("c3");
    answerDelete(2, true);
    answerDelete(3, true);
    EXPECT_EQ(ids(history->items()), (std::vector<std::string>{"c2"}));
    answerDelete(1, false);
    EXPECT_FALSE(loop.run(last));
    EXPECT_TRUE(loop.run(other));
    EXPECT_TRUE(loop.run(third));
    EXPECT_EQ(ids(history->items()), (std::vector<std::string>{"c2", "c4"}));
    EXPECT_TRUE(history->deleteFailed());
    // The next successful deletion lowers the flag.
    auto again = startDelete("c4");
    answerDelete(4, true);
    EXPECT_TRUE(loop.run(again));
    EXPECT_FALSE(history->deleteFailed());

    // An id not shown asks nothing and leaves the flag alone.
    EXPECT_FALSE(loop.run(startDelete("c9")));
    EXPECT_EQ(source->deletions.size(), 5u);
    EXPECT_FALSE(history->deleteFailed());
}

TEST_F(ChatHistoryModelTest, DeletingTheOnlyChatGivesEmptyAndAFailureBringsItBackLoaded) {
    startLoad();
    answerPage(0, ChatDataSource::ChatPage{chats(1, 1), false});
    auto deleting = startDelete("c1");
    EXPECT_TRUE(history->items().empty());
    // The state follows the shown list, not the service: it is empty while the deletion is still
    // waiting, and loaded again once the chat is back.
    EXPECT_EQ(history->state(), State::empty);
    answerDelete(0, false);
    EXPECT_FALSE(loop.run(deleting));
    EXPECT_EQ(ids(history->items()), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(history->state(), State::loaded);
}

TEST_F(ChatHistoryModelTest, WithTheDataSourceGoneALoadFailsAndADeletionIsUndone) {
    startLoad();
    answerPage(0, ChatDataSource::ChatPage{chats(1, 2), false});
    source->pages.clear();
    std::weak_ptr<GatedChats> gone = source;
    // This releases the last strong reference to the old source, as the model does not keep it
    // alive. The new source also gives the destructor valid, empty deques to walk through.
    source = std::make_shared<GatedChats>();
    EXPECT_TRUE(gone.expired());

    // No gate has to be opened: with its source gone the deletion fails by itself, and the chat
    // returns to its place.
    EXPECT_FALSE(loop.run(startDelete("c1")));
    EXPECT_EQ(ids(history->items()), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_TRUE(history->deleteFailed());

    // A model made without a source ends its load as failed instead of staying in loading.
    auto orphan = std::make_shared<ChatHistoryModel>();
    loop.run([orphan] { return orphan->load(); });
    EXPECT_EQ(orphan->state(), State::failed);
}

} // namespace
