// One assistant conversation as the screens drive it, against the local service: the chat session
// over the application's own turn service and the network service's chat queries, the account's AI
// switch read and saved through the service, the stored chats read back a page at a time.
#include "Defaults/PreferenceStore.h"
#include "EndToEndTesting.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/assistant/NetworkServiceChatDataSource.h"
#include "KorvaneCore/assistant/AssistantChatTitle.h"
#include "Observation/ObservationTracking.h"

using namespace korvane;
using namespace korvane::endtoend;

namespace {

constexpr const char* turnPath = "/api/assistant";
constexpr const char* question = "Where is the light best tonight?";

struct ChatSessionRoadTest : RunFixture {
    std::shared_ptr<AssistantAPIService> assistant;
    std::shared_ptr<NetworkServiceChatDataSource> chats;
    std::unique_ptr<NetworkServiceAIPreferenceClient> switchClient;
    std::unique_ptr<PreferenceStore> defaults;
    AIPreferences preferences;
    std::shared_ptr<ChatSessionModel> session;
    // The live message's texts (empty while it has none), one per GUI-thread turn in which it
    // changed.
    std::vector<std::string> liveTexts;
    bool following = false;

    void SetUp() override {
        RunFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Pauses of 30 ms between the reply's pieces: room for several paced snapshots.
        serve({.assistantPauseScale = 0.5});
        start();
        signIn();
        assistant = AssistantAPIService::make({.base = &loop});
        chats = std::make_shared<NetworkServiceChatDataSource>(runtime->network());
        switchClient = std::make_unique<NetworkServiceAIPreferenceClient>(runtime->network());
        defaults = std::make_unique<PreferenceStore>("road", folder.path() + "/defaults");
        ChatSessionModel::Dependencies d;
        d.service = assistant;
        d.aiPreferences = &preferences;
        d.prepare = ChatAttachmentStore::passThroughPrepare();
        d.defaults = defaults.get();
        session = ChatSessionModel::make(std::move(d));
        loop.run(session->connect(chats), 20s);
    }
    void TearDown() override {
        following = false;
        if (session) {
            session->shutdown();
            loop.run(session->waitForTasks(), 20s);
        }
        if (assistant) {
            loop.run(assistant->dispose(), 20s);
        }
        if (service) {
            service->releaseAssistantPauses();
        }
        loop.runUntilIdle();
        session.reset();
        assistant.reset();
        RunFixture::TearDown();
    }

    void followLiveMessage() {
        following = true;
        withObservationTracking(
            [&] {
                if (const auto& live = session->liveMessage()) {
                    const std::string text = live->text();
                    if (liveTexts.empty() || liveTexts.back() != text) {
                        liveTexts.push_back(text);
                    }
                }
            },
            [this] {
                // Read again once the new value is stored, in a later turn.
                loop.post([this] {
                    if (following) {
                        followLiveMessage();
                    }
                });
            });
    }

    std::vector<LocalServiceEntry> turnRequests() const { return requestsTo(turnPath); }
    ChatDataSource::ChatPage firstPage() { return loop.run(chats->chats(1, 20), 20s); }
    void send(const std::string& text) {
        session->setDraft(text);
        session->submitDraft();
    }
};

} // namespace

TEST_F(ChatSessionRoadTest, AChatIsBlockedUntilAIIsOnThenStreamsStopsAndLandsInTheHistory) {
    // The account's switch as the service holds it: off, so nothing is sent.
    loop.run(preferences.load(*switchClient), 20s);
    ASSERT_TRUE(preferences.isLoaded());
    EXPECT_TRUE(session->isBlocked());
    EXPECT_TRUE(session->isAITurnedOff());
    send(question);
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), ChatSessionModel::Phase::idle);
    EXPECT_TRUE(session->messages().empty());
    EXPECT_EQ(session->draft(), question);
    EXPECT_TRUE(turnRequests().empty());

    // Switched on as the consent sheet saves it.
    loop.run(preferences.save(true, *switchClient, std::nullopt), 20s);
    ASSERT_TRUE(preferences.isEnabled());
    EXPECT_FALSE(session->isBlocked());
    ASSERT_TRUE(session->canSendDraft());

    // The turn is held open at the service's first pause, before any text: the reply has begun,
    // and the waiting row shows.
    service->holdAssistantPauses();
    followLiveMessage();
    send(question);
    ASSERT_TRUE(loop.runUntil([&] { return !liveTexts.empty(); }, 20s));
    EXPECT_EQ(session->phase(), ChatSessionModel::Phase::streaming);
    EXPECT_EQ(liveTexts.back(), "");
    EXPECT_TRUE(session->isAwaitingReply());
    service->releaseAssistantPauses();
    ASSERT_TRUE(loop.runUntil([&] { return session->phase() == ChatSessionModel::Phase::idle; }, 20s));
    ASSERT_EQ(session->messages().size(), 2u);
    const std::string whole = session->messages()[1].text();
    EXPECT_TRUE(whole.starts_with("## Golden hour")) << whole;
    ASSERT_GE(liveTexts.size(), 2u);
    for (std::size_t i = 1; i < liveTexts.size(); ++i) {
        EXPECT_TRUE(liveTexts[i].starts_with(liveTexts[i - 1])) << i;
    }
    EXPECT_LT(liveTexts.front().size(), whole.size());
    EXPECT_TRUE(whole.starts_with(liveTexts.back()));
    EXPECT_EQ(session->turnError(), std::nullopt);
    ASSERT_TRUE(session->chatId());
    const std::string chatId = *session->chatId();
    loop.run(session->waitForTasks(), 20s);
    EXPECT_EQ(session->credits(), 249);

    // Stop while the next turn is held: the connection closes, the service journals it.
    const std::size_t replies = liveTexts.size();
    service->holdAssistantPauses();
    send("Tell me more");
    ASSERT_TRUE(loop.runUntil([&] { return liveTexts.size() > replies; }, 20s));
    EXPECT_EQ(session->phase(), ChatSessionModel::Phase::streaming);
    const std::vector<LocalServiceEntry> requests = turnRequests();
    ASSERT_EQ(requests.size(), 2u);
    const std::uint64_t held = requests[1].connectionID;
    session->stop();
    EXPECT_EQ(session->phase(), ChatSessionModel::Phase::idle);
    // (The first turn's connection may be journalled as left too: its reader lets go once the
    // reply has finished, whether or not the end marker was read.)
    EXPECT_TRUE(service->waitFor(
        [held](const std::vector<LocalServiceEntry>& journal) {
            return std::any_of(journal.begin(), journal.end(), [held](const LocalServiceEntry& e) {
                return e.kind == Kind::disconnect && e.connectionID == held;
            });
        },
        10s));
    EXPECT_EQ(session->chatId(), chatId) << "a stopped turn of a chat keeps its chat";
    service->releaseAssistantPauses();

    // The finished chat heads the history with the title made from the question.
    ChatDataSource::ChatPage page = firstPage();
    ASSERT_FALSE(page.chats.empty());
    EXPECT_EQ(page.chats[0].id, chatId);
    EXPECT_EQ(page.chats[0].title, AssistantChatTitle::fromText(question));

    // A rename and a delete through the session show in the next page load.
    loop.run(session->renameChat(chatId, "Evening light"), 20s);
    EXPECT_EQ(session->title(), "Evening light");
    page = firstPage();
    ASSERT_FALSE(page.chats.empty());
    EXPECT_EQ(page.chats[0].id, chatId);
    EXPECT_EQ(page.chats[0].title, "Evening light");

    loop.run(session->deleteChat(chatId), 20s);
    EXPECT_EQ(session->chatId(), std::nullopt);
    EXPECT_TRUE(session->messages().empty());
    page = firstPage();
    EXPECT_TRUE(std::none_of(page.chats.begin(), page.chats.end(),
                             [&](const AssistantChatSummary& c) { return c.id == chatId; }));
    expectNothingUnexpected();
}

TEST_F(ChatSessionRoadTest, AStoredChatOpensWithItsMessagesAndAnUnknownOneIsMissing) {
    loop.run(preferences.load(*switchClient), 20s);
    loop.run(preferences.save(true, *switchClient, std::nullopt), 20s);
    ASSERT_TRUE(preferences.isEnabled());
    send(question);
    ASSERT_TRUE(loop.runUntil([&] { return session->phase() == ChatSessionModel::Phase::idle; }, 20s));
    ASSERT_TRUE(session->chatId());
    const std::string chatId = *session->chatId();
    const std::vector<AssistantUIMessage> shown = session->messages();

    session->startNewChat();
    EXPECT_TRUE(session->isEmptyChat());
    loop.run(session->openChat(chatId), 20s);
    EXPECT_EQ(session->chatId(), chatId);
    EXPECT_EQ(session->loadError(), std::nullopt);
    ASSERT_EQ(session->messages().size(), shown.size());
    EXPECT_EQ(session->messages().back().text(), shown.back().text());
    EXPECT_EQ(session->title(), AssistantChatTitle::fromText(question));

    loop.run(session->openChat("no-such-chat"), 20s);
    EXPECT_EQ(session->loadError(), ChatSessionModel::LoadError::missing());
    expectNothingUnexpected();
}
