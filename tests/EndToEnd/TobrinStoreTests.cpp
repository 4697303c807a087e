// The assistant store of a run against the local service: the sidebar's chats it fills and the
// account changes it follows, opening, renaming and deleting saved chats, and hand-offs.
#include "EndToEndTesting.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneAppCore/assistant/ChatHistoryModel.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "Observation/Observable.h"

using namespace korvane;
using namespace korvane::endtoend;

namespace {

// Drives the assistant store and the sidebar's chat list together against the local service, from
// sign-in to sign-out. The tests act through either object and then run the loop until the other
// one, or the service's journal, shows the effect. Chats are stored in the service before sign-in,
// because signing in is what loads the first page. Hand-offs pass through the `handoff`
// observable: the store reads it by one callback and empties it by the other, so an empty value
// means the store has taken the item. Look-ups may still run after that, which is why the tests
// then wait for the store's tasks.
struct TobrinStoreTest : RunFixture {
    Observable<std::optional<TobrinHandoff>> handoff;
    std::shared_ptr<TobrinStore> store;
    std::shared_ptr<SidebarChatsModel> chats;

    void makeStore() {
        // Needs `start()` first, as the store comes from the runtime. Both callbacks hold the
        // fixture's `this`, so the fixture has to outlive the store's work.
        store = runtime->tobrinStore([this] { return handoff.get(); }, [this] { handoff.set(std::nullopt); });
        chats = runtime->sidebarChats();
    }
    // The store's tasks are finished first, while the runtime and the service they use still
    // stand. The list model is let go before the base fixture is torn down and the store after it.
    // The store is null in a test that never called `makeStore`.
    void TearDown() override {
        if (store) {
            loop.run(store->waitForTasks(), 20s);
        }
        chats.reset();
        RunFixture::TearDown();
        store.reset();
    }
    std::int64_t now() const {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    // A running total since the service started recording, so later steps compare it with a count
    // taken earlier and not with a fixed number.
    int requests(const std::string& operation) const {
        int count = 0;
        for (const LocalServiceEntry& entry : service->entries(Kind::request)) {
            if (entry.operation == operation) {
                ++count;
            }
        }
        return count;
    }
    std::vector<std::string> variablesOf(const std::string& operation) const {
        std::vector<std::string> out;
        for (const LocalServiceEntry& entry : service->entries(Kind::request)) {
            if (entry.operation == operation) {
                out.push_back(entry.variables.value_or("(none)"));
            }
        }
        return out;
    }
    // Waits for exactly this many entries and gives false when the time runs out.
    bool listed(std::size_t count) {
        return loop.runUntil([&] { return chats->entries().size() == count; }, 20s);
    }
    void signInWithChats(const std::vector<std::string>& titles) {
        start();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // Each title is an hour older than the one before: the third gets now - 7200. Titles
            // given newest first therefore appear in the list at the same index.
            service->seedAssistantChat(titles[i], now() - static_cast<std::int64_t>(i) * 3600);
        }
        // The store is made before the sign-in, so it has to notice the account's arrival by
        // itself.
        makeStore();
        signIn();
        ASSERT_TRUE(listed(titles.size()));
    }
};

TEST_F(TobrinStoreTest, SignInLoadsTheFirstPageAndSignOutDropsEverythingOfTheAccount) {
    start();
    service->seedAssistantChat("Sunrise at Belém Tower", now());
    service->seedAssistantChat("Best frames from Lisbon", now() - 3 * 24 * 3600);
    makeStore();
    EXPECT_FALSE(store->signedIn());
    // Lets pending work run, so that a request sent too early would be counted by the next line.
    loop.runUntilIdle();
    EXPECT_EQ(requests("AssistantChatList"), 0);

    signIn();
    ASSERT_TRUE(listed(2));
    EXPECT_TRUE(store->signedIn());
    EXPECT_EQ(chats->entries()[0].title, "Sunrise at Belém Tower");
    EXPECT_EQ(variablesOf("AssistantChatList").at(0), R"({"pagination":{"page":1,"pageSize":20}})");
    ASSERT_TRUE(loop.runUntil([&] { return requests("PreferencesQuery") >= 1; }, 20s));
    ASSERT_TRUE(loop.runUntil([&] { return store->home().hasLoaded(); }, 20s));

    // A copy, since sign-out empties the list this entry comes from.
    const SidebarChatsModel::Entry entry = chats->entries()[0];
    // The sidebar's rename and delete leave a request on the store, which holds the entry. The
    // actual changes go through `renameChat` and `deleteChat`, as the tests below show.
    chats->rename(entry);
    chats->delete_(entry);
    store->setNotice("The chat could not be renamed. Try again in a moment.");
    EXPECT_EQ(store->renameRequest(), entry);
    EXPECT_EQ(store->deleteRequest(), entry);
    chats->open(entry.id);
    EXPECT_EQ(store->requestedChatID(), entry.id);
    // The addresses are kept for comparison alone and are not followed after sign-out, when the
    // store must hold new objects in place of these.
    const ChatSessionModel* session = &store->session();
    const ChatHistoryModel* history = &store->history();
    const TobrinHomeModel* home = &store->home();

    loop.run(runtime->signOut(), 20s);
    // The store follows the account on the loop, so its own state is awaited before the cleared
    // fields are checked.
    ASSERT_TRUE(loop.runUntil([&] { return !store->signedIn(); }, 20s));
    EXPECT_TRUE(chats->entries().empty());
    EXPECT_FALSE(chats->canLoadMore());
    EXPECT_EQ(chats->openChatID(), std::nullopt);
    EXPECT_EQ(store->renameRequest(), std::nullopt);
    EXPECT_EQ(store->deleteRequest(), std::nullopt);
    EXPECT_EQ(store->notice(), std::nullopt);
    EXPECT_EQ(store->requestedChatID(), std::nullopt);
    EXPECT_NE(&store->session(), session);
    EXPECT_NE(&store->history(), history);
    EXPECT_NE(&store->home(), home);
    // Signed out, nothing asks for the list.
    const int asked = requests("AssistantChatList");
    store->reloadHistory();
    // Gives a request wrongly started by the reload the chance to go out before the count is
    // compared.
    loop.runUntilIdle();
    EXPECT_EQ(requests("AssistantChatList"), asked);

    // Signing in again loads the first page again, and the account's own assistant switch.
    const int preferencesAsked = requests("PreferencesQuery");
    signIn();
    // The list was empty after sign-out, so two entries here can only come from a new load.
    ASSERT_TRUE(listed(2));
    EXPECT_GT(requests("AssistantChatList"), asked);
    EXPECT_TRUE(loop.runUntil([&] { return requests("PreferencesQuery") > preferencesAsked; }, 20s))
        << "the switch of the account before was kept";
}

TEST_F(TobrinStoreTest, AnOpenedChatIsMarkedAtOnceAndDeletingItBeforeItLoadsClearsTheMark) {
    signInWithChats({"Sunrise at Belém Tower", "Best frames from Lisbon"});
    const std::string id = chats->entries()[0].id;
    chats->open(id);
    // The request is set within the call itself, before the loop runs again; the sidebar's mark is
    // waited for in the next step.
    EXPECT_EQ(store->requestedChatID(), id);
    loop.runUntil([&] { return chats->openChatID() == id; }, 20s);
    // Repeats the condition of the wait above, whose result is not used, so that a timeout prints
    // both ids.
    EXPECT_EQ(chats->openChatID(), id);

    // Deleted at once, before its messages arrive.
    const bool deleted = loop.run(store->deleteChat(id), 20s);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(store->requestedChatID(), std::nullopt);
    ASSERT_TRUE(listed(1));
    EXPECT_EQ(service->assistantChats().size(), 1u);
    ASSERT_TRUE(loop.runUntil([&] { return chats->openChatID() == std::nullopt; }, 20s));
    EXPECT_EQ(store->notice(), std::nullopt);

    // A new chat from the sidebar leaves nothing marked.
    const std::string other = chats->entries()[0].id;
    chats->open(other);
    // Here the chat is allowed to open fully, so that the new chat has a loaded one to replace,
    // unlike the deletion above.
    ASSERT_TRUE(loop.runUntil([&] { return store->session().chatId() == other; }, 20s));
    chats->open(std::nullopt);
    EXPECT_EQ(store->requestedChatID(), std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return chats->openChatID() == std::nullopt; }, 20s));

    // A chat that is not listed is not deleted, and says so.
    EXPECT_FALSE(loop.run(store->deleteChat("no-such-chat"), 20s));
    EXPECT_EQ(store->notice(), "The chat could not be deleted. Try again in a moment.");
}

TEST_F(TobrinStoreTest, ARenameReachesTheServiceAndABlankTitleRenamesNothing) {
    signInWithChats({"Sunrise at Belém Tower"});
    const std::string id = chats->entries()[0].id;

    // Nothing but white space is left of this title once trimmed, so the call gives false without
    // a request. That is not treated as a failure, hence no notice.
    EXPECT_FALSE(loop.run(store->renameChat(id, " \t\n "), 20s));
    EXPECT_EQ(requests("RenameAssistantChat"), 0);
    EXPECT_EQ(store->notice(), std::nullopt);

    // The ends are trimmed before sending: the service receives "Sunrise, Belém" without the two
    // leading spaces and the trailing line break.
    EXPECT_TRUE(loop.run(store->renameChat(id, "  Sunrise, Belém \n"), 20s));
    ASSERT_EQ(variablesOf("RenameAssistantChat").size(), 1u);
    EXPECT_NE(variablesOf("RenameAssistantChat")[0].find("\"title\":\"Sunrise, Belém\""), std::string::npos);
    EXPECT_NE(variablesOf("RenameAssistantChat")[0].find(id), std::string::npos);
    EXPECT_EQ(service->assistantChats().at(0).title, "Sunrise, Belém");
    // The list reloads with the new title.
    ASSERT_TRUE(loop.runUntil([&] { return chats->entries().at(0).title == "Sunrise, Belém"; }, 20s));
}

// The service counts a rename as a change of the chat; the list keeps the chat where it was.
TEST_F(TobrinStoreTest, ARenamedChatKeepsItsPlaceInTheList) {
    // The second title is stored an hour older, so the chat to rename starts at index 1 and would
    // move to 0 if a rename counted as new activity.
    signInWithChats({"Best frames from Lisbon", "Sunrise at Belém Tower"});
    const SidebarChatsModel::Entry older = chats->entries().at(1);
    ASSERT_EQ(older.title, "Sunrise at Belém Tower");
    const int lists = requests("AssistantChatList");
    EXPECT_TRUE(loop.run(store->renameChat(older.id, "Belém at dawn"), 20s));
    // Waits for a new list request first, so the place and time checked below are those after a
    // reload and not just a title changed locally.
    ASSERT_TRUE(loop.runUntil([&] { return requests("AssistantChatList") > lists; }, 20s));
    ASSERT_TRUE(loop.runUntil([&] { return chats->entries().at(1).title == "Belém at dawn"; }, 20s))
        << chats->entries().at(0).title;
    EXPECT_EQ(chats->entries().at(0).title, "Best frames from Lisbon");
    EXPECT_EQ(chats->entries().at(1).updatedAt, older.updatedAt) << "under the heading it had";
}

TEST_F(TobrinStoreTest, TwoHandOffsInARowGiveOneNewChatForTheLater) {
    signInWithChats({"Sunrise at Belém Tower"});
    const std::string id = chats->entries()[0].id;
    // Opens a saved chat and leaves a draft in it, so the hand-off has both a chat and a text to
    // clear away.
    chats->open(id);
    ASSERT_TRUE(loop.runUntil([&] { return store->session().chatId() == id; }, 20s));
    store->session().setDraft("half a thought");

    // Both values are set without running the loop in between, so the store finds the later one
    // alone when its turn comes.
    handoff.set(TobrinHandoff::photos({"12"}));
    // Trimmed, " 7 " and "7" are the same id, so the two entries must end as one reference.
    handoff.set(TobrinHandoff::photos({" 7 ", "7"}));
    ASSERT_TRUE(loop.runUntil([&] { return !handoff.get().has_value(); }, 20s));
    // The hand-off is emptied when it is taken, which can be before the look-up ends; the label
    // and the request count are settled only after this wait.
    loop.run(store->waitForTasks(), 20s);

    EXPECT_EQ(store->session().chatId(), std::nullopt);
    EXPECT_EQ(store->session().draft(), "");
    ASSERT_EQ(store->session().contextRefs().refs().size(), 1u);
    EXPECT_EQ(store->session().contextRefs().refs()[0].id, 7);
    // Only the later one was looked up; the service knows no photo 7, so it keeps its id alone.
    EXPECT_EQ(variablesOf("DesktopTobrinPhoto"), (std::vector<std::string>{R"({"id":7})"}));
    EXPECT_EQ(store->session().contextRefs().refs()[0].label, "");
    EXPECT_EQ(chats->openChatID(), std::nullopt);
}

TEST_F(TobrinStoreTest, HandedItemsAreLookedUpAndASecretJourneyIsRefused) {
    serve({.seeded = true});
    start();
    makeStore();
    signIn();
    NetworkJourneyClient client(runtime->network());
    const auto photos = loop.run(client.libraryPhotos(1, 24), 20s);
    ASSERT_FALSE(photos.items.empty());
    const std::int64_t photoId = photos.items[0].id;

    handoff.set(TobrinHandoff::photos({std::to_string(photoId)}));
    ASSERT_TRUE(loop.runUntil([&] { return !handoff.get().has_value(); }, 20s));
    loop.run(store->waitForTasks(), 20s);
    ASSERT_EQ(store->session().contextRefs().refs().size(), 1u);
    // Copied because the next hand-off replaces the session's references.
    const AssistantContextRefData ref = store->session().contextRefs().refs()[0];
    EXPECT_EQ(ref.id, photoId);
    EXPECT_FALSE(ref.label.empty()) << "the photo's name";
    ASSERT_TRUE(ref.thumbnail);
    EXPECT_FALSE(ref.thumbnail->url.empty());

    // The signed-in account creates this journey itself, so being secret is the one reason left to
    // refuse it.
    const std::int64_t secret =
        loop.run(client.createJourney({.name = std::string("Hidden"),
                                       .isSecret = KorvaneAPI::NullableInput<bool>(true),
                                       .tagIds = std::vector<std::int32_t>{}}),
                 20s);
    handoff.set(TobrinHandoff::journey(std::to_string(secret)));
    ASSERT_TRUE(loop.runUntil([&] { return !handoff.get().has_value(); }, 20s));
    loop.run(store->waitForTasks(), 20s);
    // The photo handed over before is gone as well: a refused hand-off does not leave the earlier
    // references in place.
    EXPECT_TRUE(store->session().contextRefs().refs().empty());
    EXPECT_EQ(store->notice(), "Tobrin can only work with your own journeys that aren't secret.");
    // The refusal comes after a single look-up, whose answer tells the store that the journey is
    // secret.
    EXPECT_EQ(requests("DesktopTobrinJourney"), 1);
}

} // namespace
