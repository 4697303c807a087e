/*
 * Lets a test play both sides of a chat: it acts as the user on the session and as the service
 * behind it. The fixture builds the session from dependencies that point back into its own fields,
 * so changing a field changes what the session sees. A draft sent by the test becomes a recorded
 * turn with a channel; events put on that channel reach the session once the loop runs. Uploads
 * and stored chats wait on gates, and the fixture must open these before it waits for the
 * session's tasks at the end.
 */
#pragma once

// A chat session on a test loop: a streaming service whose turns the test plays event by event,
// a data source that answers what the test put in it (stored chats only when let through), a
// manual clock for the retry waits and a recorded lifecycle.
#include "Concurrency/Channel.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "testing/TemporaryDirectory.h"

#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>

namespace korvane::chatsession {

using namespace std::chrono_literals;
using Phase = ChatSessionModel::Phase;
using Event = AssistantTurnEvent;

// The assistant service as far as a session uses it: every turn is a channel the test feeds, and
// every upload waits until the test lets it finish.
class PlayedTurns final : public AssistantTurnStreaming {
public:
    // The request is kept for the test to inspect, and the channel for it to feed. Copies of a
    // channel share one queue, which is how an event sent here reaches the stream the session
    // holds.
    struct Turn {
        AssistantTurnRequest request;
        Channel<AssistantTurnStream::Item> channel;
    };
    // Turns stand in the order they were asked for. A retry is a turn of its own, and a new
    // session on the same service continues the numbering.
    std::vector<Turn> turns;
    // One gate serves the uploads in progress. Each upload keeps the gate it started with, so
    // putting a new signal here would affect just later ones.
    std::shared_ptr<TurnSignal> uploadGate = std::make_shared<TurnSignal>();
    int uploads = 0;

    AssistantTurnStream streamTurn(AssistantTurnRequest request) override {
        Channel<AssistantTurnStream::Item> channel;
        turns.push_back({std::move(request), channel});
        return AssistantTurnStream(channel);
    }
    Async<AssistantAttachmentUpload> uploadAttachment(AssistantAttachmentFile file,
                                                      std::function<void(double)>) override {
        // The number is taken before the wait, so the ids "up1", "up2" follow the order in which
        // uploads began and not the order in which they end.
        const int number = ++uploads;
        // The coroutine holds its own share of the gate, which keeps the signal alive across the
        // wait even if the field changes.
        auto gate = uploadGate;
        co_await gate->wait();
        co_return AssistantAttachmentUpload{"up" + std::to_string(number), "https://files/" + file.filename,
                                            file.mimeType, file.filename,
                                            static_cast<std::int64_t>(file.data.size())};
    }
    Async<std::optional<std::vector<AssistantUIMessage>>> decodeMessages(std::string json) override {
        co_return AssistantUIMessage::decodeList(json);
    }

    // A turn that was not started makes `at` throw, so a wrong index fails the test instead of
    // writing out of bounds.
    void send(std::size_t turn, Event event) { turns.at(turn).channel.send(std::move(event)); }
    // Sends an error in place of an event, as when a connection breaks or the service refuses the
    // turn.
    void fail(std::size_t turn, std::exception_ptr error) { turns.at(turn).channel.send(std::move(error)); }
    // Closes the channel with no error and no last event, which the session has to tell apart from
    // a finished turn.
    void end(std::size_t turn) { turns.at(turn).channel.finish(); }
};

// The service's chat queries: catalogs answer at once from the fields (or fail when unset);
// stored chats wait for `answerChat`.
class StoredChats : public ChatDataSource {
public:
    // Both members are shared pointers so that the copy held by the waiting `chat` call and the
    // entry in `chatCalls` see the same gate and the same answer.
    struct ChatCall {
        std::string id;
        std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
        // None fails the call.
        std::shared_ptr<std::optional<StoredChat>> answer = std::make_shared<std::optional<StoredChat>>();
    };
    std::deque<ChatCall> chatCalls;
    std::optional<std::vector<AssistantModelOption>> modelList;
    std::optional<std::vector<AssistantImageModelOption>> imageModelList;
    std::optional<std::vector<AssistantSkillOption>> skillList;
    std::optional<std::int64_t> balance;
    // Counts queries even when they fail, so a test can prove that no refresh was asked for.
    int creditCalls = 0;
    bool refuseChanges = false;
    std::vector<std::string> deleted;
    std::vector<std::pair<std::string, std::string>> renamed;

    // The answer must be in place before the gate opens, since the waiting call reads it as soon
    // as it goes on.
    void answerChat(std::size_t index, std::optional<StoredChat> answer) {
        *chatCalls.at(index).answer = std::move(answer);
        chatCalls.at(index).gate->open();
    }

    Async<StoredChat> chat(std::string id) override {
        chatCalls.push_back({std::move(id)});
        // The call works on its own copy, so it does not depend on the list while it waits.
        auto call = chatCalls.back();
        co_await call.gate->wait();
        if (!*call.answer) {
            throw std::runtime_error("The chat service is down");
        }
        co_return **call.answer;
    }
    // Throws from the call itself, as this is not a coroutine. A session that asked for the chat
    // list would fail at once.
    Async<ChatPage> chats(std::int32_t, std::int32_t) override { throw std::logic_error("not asked"); }
    Async<void> deleteChat(std::string id) override {
        // The refusal comes before the recording, so `deleted` and `renamed` hold accepted changes
        // alone.
        if (refuseChanges) {
            throw std::runtime_error("Delete refused");
        }
        deleted.push_back(std::move(id));
        co_return;
    }
    Async<AssistantChatSummary> renameChat(std::string id, std::string title) override {
        if (refuseChanges) {
            throw std::runtime_error("Rename refused");
        }
        renamed.emplace_back(id, title);
        co_return AssistantChatSummary{id, title, {}};
    }
    Async<std::vector<AssistantModelOption>> models() override { co_return answer(modelList); }
    Async<std::vector<AssistantSkillOption>> skills() override { co_return answer(skillList); }
    Async<std::int64_t> credits() override {
        ++creditCalls;
        co_return answer(balance);
    }
    Async<std::vector<AssistantImageModelOption>> imageModels() override { co_return answer(imageModelList); }
    Async<std::optional<PhotoCardDetails>> photoCard(std::int64_t) override { co_return std::nullopt; }

private:
    // An unset field stands for a query that is down, which differs from an empty list or a
    // balance of 0. Tests that set one field and connect therefore rely on the session coping with
    // the failure of the others.
    template <class T> static T answer(const std::optional<T>& value) {
        if (!value) {
            throw std::runtime_error("The catalog is down");
        }
        return *value;
    }
};

// The assistant switch as the service keeps it.
class SwitchClient : public AIPreferenceClient {
public:
    bool enabled = false;
    bool fails = false;
    Async<bool> load() override {
        if (fails) {
            throw std::runtime_error("Preferences are down");
        }
        co_return enabled;
    }
    Async<bool> save(bool value, std::optional<std::string>) override {
        enabled = value;
        co_return enabled;
    }
};

// A data source that also keeps the assistant switch, as the session may be handed one.
class StoredChatsWithSwitch final : public StoredChats, public SwitchClient {};

inline AssistantUIMessage reply(std::string id, std::string text,
                                std::optional<AssistantMessageMetadata> metadata = std::nullopt) {
    AssistantUIMessage message{std::move(id), AssistantUIMessage::Role::assistant, {}, std::move(metadata)};
    // Empty text gives a message with no parts at all, not one with an empty text part. Tests use
    // this for a reply that has nothing to show yet.
    if (!text.empty()) {
        message.parts.push_back(AssistantMessagePart(AssistantTextPart{std::move(text)}));
    }
    return message;
}

// Builds what the service reports beside a reply. Both values are optional, so a test can name a
// chat without stating a balance.
inline AssistantMessageMetadata chatMetadata(std::optional<std::string> chatId,
                                             std::optional<std::int64_t> credits = std::nullopt) {
    AssistantMessageMetadata metadata;
    metadata.chatId = std::move(chatId);
    metadata.creditsRemaining = credits;
    return metadata;
}

inline AssistantSkillOption skill(std::int64_t id, std::string slug) {
    return {id, slug, "Skill " + slug, ""};
}

// The same id gives an equal reference every time, which lets tests compare against a freshly made
// one.
inline AssistantContextRefData photoRef(std::int64_t id) {
    return {AssistantEntityKind::photo, id, "Photo " + std::to_string(id), std::nullopt};
}

// The order of the members matters: they are destroyed in reverse, so the session, declared last,
// goes before the store, loop, clock and preferences it points to.
struct ChatSessionTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    // The store lives in a temporary folder made for the case, so no setting carries over from
    // another one.
    PreferenceStore defaults{"session", folder.path()};
    TestLoop loop;
    ScopedMainExecutor main{loop};
    // Tied to the loop's settler, so that work woken by `advance` has run by the time a test
    // checks its effect.
    ManualClock clock{loop.settler()};
    // The wall clock of the session. It stands still until a test moves it, and it is separate
    // from `clock`: advancing the retry waits does not change the time since a stop.
    ChatSessionModel::Date date = ChatSessionModel::Date(std::chrono::seconds(1'800'000'000));
    std::shared_ptr<PlayedTurns> service = std::make_shared<PlayedTurns>();
    std::shared_ptr<StoredChats> source = std::make_shared<StoredChats>();
    AIPreferences preferences;
    bool aiOn = true;
    bool active = true;
    std::vector<int> begun;
    std::vector<int> ended;
    std::shared_ptr<ChatSessionModel> session;

    // The functions capture the fixture and read its fields on each call, so a test can flip
    // `aiOn`, `active` or `date` under a running session. The result may be changed before it is
    // passed to `make`.
    ChatSessionModel::Dependencies dependencies(bool withOverride = true) {
        ChatSessionModel::Dependencies d;
        d.service = service;
        d.aiPreferences = &preferences;
        if (withOverride) {
            d.aiEnabledOverride = [this] { return aiOn; };
        }
        d.lifecycle.isActive = [this] { return active; };
        d.lifecycle.beginBackgroundTask = [this](std::function<void()>) {
            // Ids count from 1, so the first activity gives 1 and the next 2. The callback passed
            // in is dropped, so no activity expires here.
            begun.push_back(int(begun.size()) + 1);
            return ChatBackgroundActivityID{begun.back()};
        };
        d.lifecycle.endBackgroundTask = [this](ChatBackgroundActivityID id) { ended.push_back(id.rawValue); };
        d.sleep = [this](Clock::Duration duration) { return clock.sleep(duration); };
        d.now = [this] { return date; };
        d.prepare = ChatAttachmentStore::passThroughPrepare();
        d.defaults = &defaults;
        return d;
    }
    void SetUp() override { session = ChatSessionModel::make(dependencies()); }
    // Nothing the session started is left in flight when the case ends.
    void TearDown() override {
        // A case may have given its session up; then there is nothing to wait for.
        if (!session) {
            return;
        }
        // Order matters here: the gate is opened and the stored chat calls are answered before
        // `waitForTasks`, as a task still held at one of them could not finish.
        service->uploadGate->open();
        session->shutdown();
        for (std::size_t i = 0; i < source->chatCalls.size(); ++i) {
            // Answering with nothing makes the waiting call throw, which ends it without loading a
            // chat into the closed session.
            source->answerChat(i, std::nullopt);
        }
        loop.run(session->waitForTasks());
        loop.runUntilIdle();
        // The attachment store counts its running and stopping uploads itself, so they are waited
        // for separately.
        EXPECT_TRUE(loop.runUntil([&] {
            return session->attachments().runningCount() == 0 && session->attachments().stoppingCount() == 0;
        }));
    }

    void connect() { loop.run(session->connect(source)); }
    // Goes through the composer as a user would, so a blocked or blank draft starts no turn.
    // Running the loop lets the stream request reach `turns` before the test looks.
    void sendDraft(std::string text) {
        session->setDraft(std::move(text));
        session->submitDraft();
        loop.runUntilIdle();
    }
    // Delivers one event and lets the session handle it fully. To queue several before the session
    // sees the first, call `service->send` directly.
    void play(std::size_t turn, Event event) {
        service->send(turn, std::move(event));
        loop.runUntilIdle();
    }
    void finish(std::size_t turn, AssistantUIMessage message) {
        play(turn, {Event::Finished{std::move(message), std::nullopt}});
    }
};

} // namespace korvane::chatsession
