/*
 * Follows turns from the request to their end: what goes out with a message, how the live reply
 * moves into the transcript, and what stays after a stop, an error or a refusal. Each case sends a
 * draft, then plays events, errors or an early end into the channel of that turn by its index. The
 * main distinction is whether an event had arrived before the failure: if so, the partial reply is
 * kept, and if a send fails before that, the composer gets its contents back. Retry cases move two
 * clocks, `date` for the time since a stop and `clock` for the waits.
 */
#include "ChatSessionTesting.h"
#include "Concurrency/CancellationError.h"
#include "Text/ASCIICase.h"

using namespace korvane;
using namespace korvane::chatsession;

namespace {

// Makes a file that is already uploaded, so it can be sent without opening the upload gate. The id
// also forms the URL and the file name, which lets a test see which file ended up where.
ChatAttachmentStore::Item readyFile(std::string id) {
    return {id, id + ".pdf", "application/pdf", std::nullopt,
            ChatAttachmentStore::Status::ready(
                {id, "https://files/" + id, "application/pdf", id + ".pdf", std::nullopt})};
}

std::string textOf(const AssistantUIMessage& message) {
    return message.text();
}

// The refusal given when the service still works on an earlier turn of the chat. Whether the
// session retries it depends on how recently the user pressed stop.
AssistantTurnError inProgress() {
    return AssistantTurnError(AssistantTurnError::Reason::turnInProgress, 409);
}

} // namespace

// With no text, the skills' commands form the message, so the service does not get an empty one.
// The ids go along separately, in the order the skills were added.
TEST_F(ChatSessionTest, AnEmptyDraftWithTwoSkillsSendsTheirCommandsAndIdsAndClearsThem) {
    session->addSkill(skill(11, "a"));
    session->addSkill(skill(12, "b"));
    sendDraft("");
    ASSERT_EQ(service->turns.size(), 1u);
    const AssistantTurnRequest& request = service->turns[0].request;
    ASSERT_EQ(request.messages.size(), 1u);
    EXPECT_EQ(textOf(request.messages[0]), "/a /b");
    EXPECT_EQ(request.skillIds, (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(request.path, "/chat");
    // A first turn has no chat yet; the service names one in its reply. The effort is medium
    // because no model catalog was loaded.
    EXPECT_EQ(request.chatId, std::nullopt);
    EXPECT_EQ(request.mode, AssistantMode(AssistantMode::Case::edit));
    EXPECT_EQ(request.effort, AssistantEffort::medium);
    EXPECT_TRUE(session->invokedSkills().empty());
    EXPECT_FALSE(session->skillLimitReached());
    EXPECT_EQ(session->phase(), Phase::submitted);
    EXPECT_EQ(session->messages(), request.messages);
    EXPECT_EQ(session->liveMessage(), std::nullopt);

    // The message id is a lower-case UUID.
    const std::string& id = request.messages[0].id;
    // 36 characters are 32 hex digits and four dashes.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](char c) { return Text::isASCIIUppercase(c); }));
    // Commands come first, each with a slash, then a space and the text. Without skills the text
    // is left as it is.
    EXPECT_EQ(ChatSessionModel::turnText("hello", {skill(1, "a"), skill(2, "b")}), "/a /b hello");
    EXPECT_EQ(ChatSessionModel::turnText("hello", {}), "hello");
}

// Files must appear twice in the request, as parts of the message and as ids beside it, and both
// lists keep the order of the attachment list.
TEST_F(ChatSessionTest, TwoReadyFilesGoAsTwoFilePartsInListOrder) {
    // `restore` puts the files in place directly, so nothing is uploaded and they are ready at
    // once.
    session->attachments().restore({readyFile("one"), readyFile("two")});
    session->contextRefs().add(photoRef(4));
    sendDraft("  both files  ");
    ASSERT_EQ(service->turns.size(), 1u);
    const AssistantTurnRequest& request = service->turns[0].request;
    EXPECT_EQ(request.attachmentIds, (std::vector<std::string>{"one", "two"}));
    const AssistantUIMessage& sent = request.messages[0];
    EXPECT_EQ(textOf(sent), "both files");
    ASSERT_EQ(sent.fileParts().size(), 2u);
    EXPECT_EQ(sent.fileParts()[0].url, "https://files/one");
    EXPECT_EQ(sent.fileParts()[1].url, "https://files/two");
    EXPECT_EQ(sent.contextRefs(), std::vector{photoRef(4)});
    // Sending takes the composer's contents with it. A copy has to be kept for the turn, as a
    // failure before the first event gives them back.
    EXPECT_TRUE(session->attachments().isEmpty());
    EXPECT_TRUE(session->contextRefs().isEmpty());
    EXPECT_EQ(session->draft(), "");
}

// `send` is the way to send text that does not come from the draft, so it must leave the draft
// alone.
TEST_F(ChatSessionTest, SendTakesTheReferencesOnlyWhenAskedAndNeverWhileBusy) {
    session->contextRefs().add(photoRef(4));
    session->setDraft("kept");
    // Text of white space starts nothing, even with references allowed and one waiting.
    session->send("   ", true);
    EXPECT_TRUE(service->turns.empty());

    session->send(" Describe it ", false);
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 1u);
    EXPECT_EQ(textOf(service->turns[0].request.messages[0]), "Describe it");
    EXPECT_TRUE(service->turns[0].request.messages[0].contextRefs().empty());
    // No skills means no value here, not an empty list.
    EXPECT_EQ(service->turns[0].request.skillIds, std::nullopt);
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(4)});
    EXPECT_EQ(session->draft(), "kept");

    const auto before = session->messages();
    // A turn is running, so the call is dropped, not queued: neither the transcript nor the list
    // of turns changes.
    session->send("another", true);
    EXPECT_EQ(service->turns.size(), 1u);
    EXPECT_EQ(session->messages(), before);
    finish(0, reply("r", "Done."));

    session->send("with it", true);
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 2u);
    // Index 0 is the new message although the transcript already holds earlier ones, so the
    // request carries just what is new.
    EXPECT_EQ(service->turns[1].request.messages[0].contextRefs(), std::vector{photoRef(4)});
    EXPECT_TRUE(session->contextRefs().isEmpty());
}

// The error of the previous turn serves as a marker: a turn that really started would clear it, so
// its presence shows that the call returned early.
TEST_F(ChatSessionTest, AStartTurnWithoutMessagesChangesNothing) {
    sendDraft("first");
    play(0, {Event::Failed{AssistantTurnError(AssistantTurnError::Reason::streamFailed), reply("r", "")}});
    ASSERT_TRUE(session->turnError());
    AssistantTurnRequest empty("m", "/chat", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, std::vector<AssistantUIMessage>{});
    session->startTurn(empty, std::nullopt);
    EXPECT_TRUE(session->turnError());
    EXPECT_EQ(session->phase(), Phase::idle);
}

// Events fill a live message apart from the transcript; the last event moves it over in one step.
TEST_F(ChatSessionTest, AFinishedTurnMovesTheReplyIntoTheTranscriptWithTheChatAndCredits) {
    connect();
    // Set to 41 after connecting, while the final reply will report 42. Ending up at 41 proves
    // that the session asked again after the turn.
    source->balance = 41;
    const int revision = session->historyRevision();
    sendDraft("hello");
    // The service gave no id, so the session makes one itself. Later snapshots must use it, which
    // is why the case keeps it.
    play(0, {Event::Started{std::nullopt, std::nullopt}});
    ASSERT_TRUE(session->liveMessage());
    const std::string liveId = session->liveMessage()->id;
    EXPECT_EQ(liveId.size(), 36u);
    play(0, {Event::Started{"other", std::nullopt}});
    EXPECT_EQ(session->liveMessage()->id, liveId) << "a second start leaves the live message";
    // A snapshot replaces the live text as a whole and adds nothing to the transcript, which still
    // holds the user's message alone.
    play(0, {Event::Snapshot{reply(liveId, "Hel")}});
    EXPECT_EQ(textOf(*session->liveMessage()), "Hel");
    EXPECT_EQ(session->messages().size(), 1u);

    finish(0, reply(liveId, "Hello there.", chatMetadata("chat-9", 42)));
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->liveMessage(), std::nullopt);
    ASSERT_EQ(session->messages().size(), 2u);
    EXPECT_EQ(textOf(session->messages()[1]), "Hello there.");
    EXPECT_EQ(session->chatId(), "chat-9");
    EXPECT_EQ(session->historyRevision(), revision + 2) << "the new chat and the turn's end";
    // The refresh runs as a task of its own after the turn has ended, so it must be waited for.
    loop.run(session->waitForTasks());
    EXPECT_EQ(session->credits(), 41) << "the refresh after the turn";

    // The next turn continues the chat; a final reply with the last message's id replaces it.
    sendDraft("more");
    EXPECT_EQ(service->turns[1].request.chatId, "chat-9");
    // The last message here is the user's own "more", sent back as the reply. The same id replaces
    // it, so the count is 3 and not 4.
    finish(1, session->messages().back());
    EXPECT_EQ(session->messages().size(), 3u);
}

// A stop takes effect in the session at once, while the stream may go on talking. Whatever it
// still says must not touch the session.
TEST_F(ChatSessionTest, EventsOfAStoppedTurnAreDroppedAndItsPartialReplyStays) {
    connect();
    sendDraft("hello");
    // The chat id already counts when a snapshot names it, before the turn has finished.
    play(0, {Event::Snapshot{reply("r1", "Half", chatMetadata("chat-new"))}});
    EXPECT_EQ(session->chatId(), "chat-new");
    // The chat was named by this unfinished first turn, so the stop forgets it and remembers the
    // id as discarded. The partial reply "Half" stays in the transcript.
    session->stop();
    EXPECT_EQ(session->phase(), Phase::idle);
    ASSERT_EQ(session->messages().size(), 2u);
    EXPECT_EQ(textOf(session->messages()[1]), "Half");
    EXPECT_EQ(session->turnError(), std::nullopt);
    EXPECT_EQ(session->chatId(), std::nullopt) << "a stopped first turn leaves no chat";
    EXPECT_TRUE(session->discardedChatIds().contains("chat-new"));

    // The old stream still talks: nothing of it arrives.
    service->send(0, {Event::Snapshot{reply("r1", "Half and more", chatMetadata("chat-new"))}});
    service->send(0, {Event::Finished{reply("r1", "All", chatMetadata("chat-new")), std::nullopt}});
    loop.runUntilIdle();
    EXPECT_EQ(session->messages().size(), 2u);
    EXPECT_EQ(session->liveMessage(), std::nullopt);
    EXPECT_EQ(session->chatId(), std::nullopt);

    // A later turn whose metadata names the discarded chat does not bring it back.
    const int revision = session->historyRevision();
    sendDraft("again");
    // The id is on the discarded list, so it is ignored here. The unchanged revision shows that
    // the chat history is not told of a new chat either.
    play(1, {Event::Started{"r2", chatMetadata("chat-new")}});
    EXPECT_EQ(session->chatId(), std::nullopt);
    EXPECT_EQ(session->historyRevision(), revision);

    // Stopping before anything arrived keeps no reply and the user's message.
    session->stop();
    sendDraft("third");
    session->stop();
    EXPECT_EQ(textOf(session->messages().back()), "third");
    EXPECT_EQ(session->turnError(), std::nullopt);
}

// When nothing has arrived, the send counts as not having happened: the message leaves the
// transcript and text, file, reference and skill return to the composer.
TEST_F(ChatSessionTest, ANetworkErrorBeforeAnyEventPutsTheComposerBack) {
    session->attachments().restore({readyFile("one")});
    session->contextRefs().add(photoRef(4));
    session->addSkill(skill(11, "a"));
    sendDraft("first words");
    // Typed meanwhile.
    session->setDraft("  and these ");
    session->addSkill(skill(12, "b"));
    service->fail(0, std::make_exception_ptr(std::runtime_error("connection reset")));
    loop.runUntilIdle();

    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_TRUE(session->messages().empty()) << "the sent message is taken back";
    EXPECT_EQ(session->lastTurn(), std::nullopt);
    ASSERT_TRUE(session->turnError());
    // An error that is not an `AssistantTurnError` becomes a network error, with its own message
    // as the detail.
    EXPECT_EQ(session->turnError()->reason, AssistantTurnError::Reason::network);
    EXPECT_EQ(session->turnError()->detail, "connection reset");
    // The sent text comes first, then a line break, then the newer text, trimmed of the spaces
    // around it. The skills are joined in the same order.
    EXPECT_EQ(session->draft(), "first words\nand these");
    EXPECT_EQ(session->invokedSkills(), (std::vector{skill(11, "a"), skill(12, "b")}));
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(4)});
    ASSERT_EQ(session->attachments().items().size(), 1u);
    EXPECT_EQ(session->attachments().items()[0].id, "one");
}

// A cancellation normally follows from the session's own stop, which has already ended the turn.
// When it comes from elsewhere it must be treated as a failure, or the session would stay busy for
// good.
TEST_F(ChatSessionTest, ACancellationTheSessionDidNotAskForStillEndsTheTurn) {
    sendDraft("hello");
    service->fail(0, std::make_exception_ptr(CancellationError()));
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::idle);
    ASSERT_TRUE(session->turnError());
    EXPECT_EQ(session->turnError()->reason, AssistantTurnError::Reason::network);
    EXPECT_EQ(session->draft(), "hello");
    EXPECT_TRUE(session->canSendDraft());

    // After an event, the same ends the turn keeping what arrived.
    sendDraft("again");
    // One snapshot is enough to change the outcome: the same error now leaves "Part" in the
    // transcript.
    play(1, {Event::Snapshot{reply("r", "Part")}});
    service->fail(1, std::make_exception_ptr(CancellationError()));
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(textOf(session->messages().back()), "Part");
}

TEST_F(ChatSessionTest, AStreamEndingWithoutItsLastEventIsInterrupted) {
    sendDraft("hello");
    // The channel closes without an error. The service may have taken the message, so unlike after
    // a network error it stays in the transcript.
    service->end(0);
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::idle);
    ASSERT_TRUE(session->turnError());
    EXPECT_EQ(session->turnError()->reason, AssistantTurnError::Reason::interrupted);
    EXPECT_EQ(session->turnError()->noticeKey(), "chat.notice.interrupted");
    ASSERT_EQ(session->messages().size(), 1u) << "the sent message stays";

    sendDraft("two");
    // An aborted event reports the same reason, but brings the partial reply along, which is kept.
    play(1, {Event::Aborted{reply("r", "Cut")}});
    EXPECT_EQ(session->turnError()->reason, AssistantTurnError::Reason::interrupted);
    EXPECT_EQ(textOf(session->messages().back()), "Cut");
}

// After a stop the service may need a moment to let go of the old turn, so a refusal soon
// afterwards is not shown at once. Turn 0 is the stopped one, turn 1 the new message, and turns 2
// and 3 its retries.
TEST_F(ChatSessionTest, ARefusalInProgressSoonAfterAStopIsRetriedTwiceThenFails) {
    sendDraft("first");
    session->stop();
    // Two seconds since the stop is still soon enough for a retry.
    date += 2s;
    sendDraft("second");
    service->fail(1, std::make_exception_ptr(inProgress()));
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::submitted);
    ASSERT_EQ(clock.sleeperCount(), 1u);
    // 799 ms start nothing and one more does, so the first wait is exactly 800 ms.
    clock.advance(799ms);
    EXPECT_EQ(service->turns.size(), 2u);
    clock.advance(1ms);
    ASSERT_EQ(service->turns.size(), 3u);
    // The retry repeats the request unchanged, message id included, so it is the same message and
    // not a second one.
    EXPECT_EQ(service->turns[2].request, service->turns[1].request);

    service->fail(2, std::make_exception_ptr(inProgress()));
    loop.runUntilIdle();
    // The second wait is twice the first, 1600 ms, checked at its edge in the same way.
    clock.advance(1599ms);
    EXPECT_EQ(service->turns.size(), 3u);
    clock.advance(1ms);
    ASSERT_EQ(service->turns.size(), 4u);

    // The third refusal uses up the two retries. No event had arrived, so the text returns to the
    // composer.
    service->fail(3, std::make_exception_ptr(inProgress()));
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->turnError()->noticeKey(), "chat.notice.turnInProgress");
    EXPECT_EQ(session->draft(), "second");
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

// A retry needs a recent stop. The first half has no stop at all, the second one that is too long
// ago, and in both the refusal ends the turn without a wait.
TEST_F(ChatSessionTest, ARefusalInProgressLongAfterAStopOrWithoutOneFailsAtOnce) {
    sendDraft("first");
    service->fail(0, std::make_exception_ptr(inProgress()));
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(service->turns.size(), 1u);

    sendDraft("second");
    session->stop();
    // 3001 ms after the stop is too late, while the 2 seconds of the case above were not.
    date += 3001ms;
    sendDraft("third");
    service->fail(2, std::make_exception_ptr(inProgress()));
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(service->turns.size(), 3u);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

// The date does not move here, so the refusal comes right after the first stop and a retry wait
// begins.
TEST_F(ChatSessionTest, AStopDuringTheRetryWaitEndsIt) {
    sendDraft("first");
    session->stop();
    sendDraft("second");
    service->fail(1, std::make_exception_ptr(inProgress()));
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 1u);
    // The second stop must remove the sleeper too. Otherwise the message would go out after the
    // user had stopped it.
    session->stop();
    loop.runUntilIdle();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    // One second is beyond the 800 ms of the first wait, so a retry left behind would show as a
    // third turn.
    clock.advance(1s);
    EXPECT_EQ(service->turns.size(), 2u);
}

TEST_F(ChatSessionTest, ACreditFailureSetsCreditsToZeroAndSkipsTheRefresh) {
    connect();
    // The data source would now answer 12, so a balance of 0 after the failure shows that no
    // refresh overwrote it.
    source->balance = 12;
    const int calls = source->creditCalls;
    sendDraft("hello");
    // The status 402 alone marks a lack of credits, although the reason is unknown.
    service->fail(0, std::make_exception_ptr(AssistantTurnError(AssistantTurnError::Reason::unknown, 402)));
    loop.runUntilIdle();
    loop.run(session->waitForTasks());
    EXPECT_EQ(session->credits(), 0);
    EXPECT_EQ(source->creditCalls, calls);
    EXPECT_TRUE(session->isBlocked());

    // A failed event of insufficient credits does the same, keeping the partial reply.
    session->startNewChat();
    aiOn = true;
    // The old session is blocked at 0 credits and could not send. A new one reads the balance of
    // 12 when it connects.
    auto d = dependencies();
    session->shutdown();
    session = ChatSessionModel::make(std::move(d));
    connect();
    const int again = source->creditCalls;
    sendDraft("hi");
    // Index 1, because the new session uses the same service, which still holds the turn of the
    // old one.
    play(1, {Event::Failed{AssistantTurnError(AssistantTurnError::Reason::insufficientCredits),
                           reply("r", "So")}});
    loop.run(session->waitForTasks());
    EXPECT_EQ(session->credits(), 0);
    EXPECT_EQ(source->creditCalls, again);
    EXPECT_EQ(textOf(session->messages().back()), "So");
}

// A turn that breaks while the app is in the background may have gone on at the service, so the
// session loads the chat again on its return.
TEST_F(ChatSessionTest, AFailureWhileInactiveMarksAChatForReloading) {
    connect();
    sendDraft("hello");
    // The first turn must finish so that the session has a chat id; there would be nothing to load
    // without one.
    finish(0, reply("r1", "Hi", chatMetadata("chat-1")));
    active = false;
    sendDraft("more");
    play(1, {Event::Snapshot{reply("r2", "Par")}});
    service->fail(1, std::make_exception_ptr(std::runtime_error("gone")));
    loop.runUntilIdle();
    EXPECT_TRUE(session->reloadWhenActive());

    active = true;
    // Uses up the mark by asking for "chat-1". The data source holds the answer back, so the
    // session is seen in its loading phase, and the fixture ends the call later.
    session->didBecomeActive();
    loop.runUntilIdle();
    ASSERT_EQ(source->chatCalls.size(), 1u);
    EXPECT_EQ(source->chatCalls[0].id, "chat-1");
    EXPECT_EQ(session->phase(), Phase::loadingChat);
}
