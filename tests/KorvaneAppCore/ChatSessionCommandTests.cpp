/*
 * Drives a chat session through its commands, such as loading, renaming and deleting chats,
 * retrying, answering questions and running plans, against a scripted data source and turn
 * service. A load is spawned and the loop run until idle, which leaves it waiting; the test then
 * answers that call by its index and runs the load to its end. Turns work alike: a command starts
 * one in service->turns, and the test plays events, finishes or fails it by index. This lets the
 * tests fix the order in which answers arrive, and check that late ones change nothing.
 */
#include "ChatSessionTesting.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/service/NetworkError.h"

using namespace korvane;
using namespace korvane::chatsession;

namespace {

// Builds what the data source returns for one chat: a single user message, written out as a JSON
// list because a chat stores its messages as text. The message id is made from the chat id before
// that id is moved into the result.
ChatDataSource::StoredChat stored(std::string id, std::string title, std::string text,
                                  std::optional<std::int64_t> credits = std::nullopt) {
    AssistantUIMessage message = AssistantUIMessage::user("m-" + id, std::move(text), {}, {});
    const std::string json = "[" + message.json().compactJSONString() + "]";
    return {AssistantChatDetail{std::move(id), std::move(title), "model", json, {}}, credits};
}

// Leaves the output unset, so a call in the inputAvailable state stands as one still waiting for
// its answer.
AssistantToolPart toolCall(std::string name, std::string callId, AssistantToolState state, JSONValue input) {
    AssistantToolPart part;
    part.toolName = std::move(name);
    part.toolCallId = std::move(callId);
    part.state = state;
    part.input = std::move(input);
    return part;
}

} // namespace

TEST_F(ChatSessionTest, OfTwoOpenChatCallsOnlyTheSecondsAnswerApplies) {
    connect();
    // Each load is spawned, not run to its end, because it cannot finish before the test answers
    // its call. Both calls are therefore open at once, with indexes 0 and 1.
    auto first = spawn(loop, [&]() -> Async<void> { co_await session->openChat("c1"); });
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::loadingChat);
    auto second = spawn(loop, [&]() -> Async<void> { co_await session->openChat("c2"); });
    loop.runUntilIdle();
    ASSERT_EQ(source->chatCalls.size(), 2u);

    // The calls are answered in reverse order. The second one's chat, trimmed title and balance
    // take effect while the first is still waiting.
    source->answerChat(1, stored("c2", " Second ", "two", 30));
    loop.run(second);
    EXPECT_EQ(session->chatId(), "c2");
    EXPECT_EQ(session->serverTitle(), "Second");
    EXPECT_EQ(session->credits(), 30);
    // The overtaken answer arrives last and has to be dropped whole: had its balance been applied,
    // credits would read 99 instead of 30.
    source->answerChat(0, stored("c1", "First", "one", 99));
    loop.run(first);
    EXPECT_EQ(session->chatId(), "c2");
    EXPECT_EQ(session->credits(), 30);
    ASSERT_EQ(session->messages().size(), 1u);
    EXPECT_EQ(session->messages()[0].text(), "two");
    EXPECT_EQ(session->phase(), Phase::idle);
}

TEST_F(ChatSessionTest, AMissingChatIsNotRetriedAndAFailedOneIs) {
    connect();
    auto load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("gone"); });
    loop.runUntilIdle();
    // An answer that arrives but holds no chat means the chat does not exist, which differs from a
    // call that fails.
    source->answerChat(0, ChatDataSource::StoredChat{std::nullopt, std::nullopt});
    loop.run(load);
    EXPECT_EQ(session->loadError(), ChatSessionModel::LoadError::missing());
    EXPECT_EQ(session->failedChatId(), std::nullopt);
    // A missing chat leaves no failed id behind, so retryLoad has nothing to load and the number
    // of calls stays at one.
    loop.run(session->retryLoad());
    EXPECT_EQ(source->chatCalls.size(), 1u);

    load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("c1"); });
    loop.runUntilIdle();
    // Starting another load clears the earlier error at once, before any answer is in.
    EXPECT_EQ(session->loadError(), std::nullopt);
    // Answering with nothing at all makes the call itself fail. The error then carries the
    // failure's text, and the id is kept for a retry.
    source->answerChat(1, std::nullopt);
    loop.run(load);
    EXPECT_EQ(session->loadError(), ChatSessionModel::LoadError::failed("The chat service is down"));
    EXPECT_EQ(session->failedChatId(), "c1");
    EXPECT_EQ(session->phase(), Phase::idle);

    auto retry = spawn(loop, [&]() -> Async<void> { co_await session->retryLoad(); });
    loop.runUntilIdle();
    ASSERT_EQ(source->chatCalls.size(), 3u);
    EXPECT_EQ(source->chatCalls[2].id, "c1");
    source->answerChat(2, stored("c1", "First", "one"));
    loop.run(retry);
    EXPECT_EQ(session->chatId(), "c1");
    EXPECT_EQ(session->loadError(), std::nullopt);

    // Without a data source the load fails with no detail.
    auto alone = ChatSessionModel::make(dependencies());
    loop.run(alone->openChat("c1"));
    EXPECT_EQ(alone->loadError(), ChatSessionModel::LoadError::failed());
    alone->shutdown();
}

TEST_F(ChatSessionTest, OpeningAChatEndsAnotherChatsTurnWithoutKeepingItsReply) {
    connect();
    sendDraft("hello");
    // The snapshot's metadata gives the running turn its chat id, c0. Without it the session could
    // not tell that the next call asks for the chat already open.
    play(0, {Event::Snapshot{reply("r", "Partial", chatMetadata("c0"))}});
    // The open chat while it streams: nothing happens.
    loop.run(session->openChat("c0"));
    EXPECT_EQ(session->phase(), Phase::streaming);
    EXPECT_TRUE(source->chatCalls.empty());

    auto load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("c1"); });
    loop.runUntilIdle();
    EXPECT_EQ(session->phase(), Phase::loadingChat);
    EXPECT_TRUE(session->messages().empty());
    // The id is noted as discarded as soon as the other load starts, before that load has an
    // answer.
    EXPECT_TRUE(session->discardedChatIds().contains("c0"));
    // The old turn finishes while the new chat is still loading. Its reply must not appear among
    // the loaded messages, so one message is expected at the end.
    service->send(0, {Event::Finished{reply("r", "Whole"), std::nullopt}});
    source->answerChat(0, stored("c1", "One", "one"));
    loop.run(load);
    ASSERT_EQ(session->messages().size(), 1u);
    EXPECT_EQ(session->messages()[0].text(), "one");
}

TEST_F(ChatSessionTest, ConnectFillsTheCatalogsAndAFailedRefreshKeepsThem) {
    // Both skills are chosen before the catalog is known. Once connect brings a list without skill
    // 1, that choice is dropped, while skill 2 is still listed and stays.
    session->addSkill(skill(1, "gone"));
    session->addSkill(skill(2, "kept"));
    source->modelList = std::vector<AssistantModelOption>{{"m", "M", true, {}, "openai"}};
    source->imageModelList = std::vector<AssistantImageModelOption>{{"i", "I", "openai", true}};
    source->skillList = std::vector{skill(2, "kept"), skill(3, "new")};
    source->balance = 17;
    connect();
    EXPECT_EQ(session->models().size(), 1u);
    EXPECT_EQ(session->imageModels().size(), 1u);
    EXPECT_EQ(session->skills().size(), 2u);
    EXPECT_EQ(session->invokedSkills(), std::vector{skill(2, "kept")});
    EXPECT_TRUE(session->skillsLoaded());
    EXPECT_EQ(session->credits(), 17);

    // With these values reset the source fails the matching requests.
    source->modelList.reset();
    source->skillList.reset();
    source->balance.reset();
    // A new session has no earlier lists to fall back on, so a failed load leaves them empty and
    // the balance unknown.
    auto fresh = ChatSessionModel::make(dependencies());
    loop.run(fresh->connect(source));
    EXPECT_TRUE(fresh->models().empty());
    EXPECT_TRUE(fresh->skillsLoaded()) << "a failed skill refresh still ends the wait";
    EXPECT_EQ(fresh->credits(), std::nullopt);
    // The first session already holds one model, and a failed refresh must leave it there instead
    // of emptying the list.
    loop.run(session->refreshModels());
    EXPECT_EQ(session->models().size(), 1u);
    fresh->shutdown();
}

TEST_F(ChatSessionTest, ARenameOfTheLoadingChatAppliesWhenItArrives) {
    connect();
    auto load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("c1"); });
    loop.runUntilIdle();
    // Read before the renames so the check counts their effect alone: each rename that succeeds
    // raises the revision by one, even for c7, which is neither open nor loading.
    const int revision = session->historyRevision();
    loop.run(session->renameChat("c1", " New name "));
    loop.run(session->renameChat("c7", "Other"));
    EXPECT_EQ(session->historyRevision(), revision + 2);
    source->answerChat(0, stored("c1", "Stored name", "one"));
    loop.run(load);
    // The answer carries the name stored before the rename, so the session has to remember the new
    // one, trimmed, and put it over the loaded title. The rename of c7 must not be mistaken for
    // it.
    EXPECT_EQ(session->serverTitle(), "New name");
    EXPECT_EQ(source->renamed.size(), 2u);

    // A refused rename changes nothing and reaches the caller.
    source->refuseChanges = true;
    // failure runs the task and hands back its exception, so a refusal can be checked without
    // ending the test.
    EXPECT_TRUE(loop.failure(session->renameChat("c1", "x")));
    EXPECT_EQ(session->serverTitle(), "New name");
}

TEST_F(ChatSessionTest, DeletingTheOpenOrFailedChatStartsANewOne) {
    connect();
    auto load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("c1"); });
    loop.runUntilIdle();
    source->answerChat(0, stored("c1", "One", "one"));
    loop.run(load);
    // Gives the composer some text, so the check after the delete shows that a new chat also
    // starts with an empty draft.
    session->setDraft("draft");

    const int revision = session->historyRevision();
    // Deleting some other chat leaves the open one alone, but still marks the id as discarded and
    // raises the revision.
    loop.run(session->deleteChat("c5"));
    EXPECT_EQ(session->chatId(), "c1");
    EXPECT_TRUE(session->discardedChatIds().contains("c5"));
    EXPECT_EQ(session->historyRevision(), revision + 1);

    // A refused delete must leave no trace: the chat stays open and its id is not marked, since
    // the chat still exists.
    source->refuseChanges = true;
    EXPECT_TRUE(loop.failure(session->deleteChat("c1")));
    EXPECT_EQ(session->chatId(), "c1");
    EXPECT_FALSE(session->discardedChatIds().contains("c1"));

    source->refuseChanges = false;
    loop.run(session->deleteChat("c1"));
    EXPECT_EQ(session->chatId(), std::nullopt);
    EXPECT_TRUE(session->messages().empty());
    EXPECT_EQ(session->draft(), "");

    // Without a data source: noData.
    auto alone = ChatSessionModel::make(dependencies());
    // The exception is kept as a pointer and thrown again below, so its type and kind can be
    // examined.
    const auto failure = loop.failure(alone->deleteChat("c1"));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.kind(), NetworkError::Case::noData);
    }
    alone->shutdown();
}

TEST_F(ChatSessionTest, RetryingTheLastTurnSendsItAgainWithTheCurrentModel) {
    source->modelList = std::vector<AssistantModelOption>{{"m1", "One", true, {}, "openai"},
                                                          {"m2", "Two", false, {}, "google"}};
    connect();
    session->addSkill(skill(4, "s"));
    sendDraft("try this");
    // This failure brings a partial reply, so the list holds two messages: the user's and the
    // piece of answer. The retry has to remove the second one.
    play(0, {Event::Failed{AssistantTurnError(AssistantTurnError::Reason::providerUnavailable),
                           reply("r", "Bit")}});
    ASSERT_EQ(session->messages().size(), 2u);

    session->setSelectedModelID("m2");
    session->retryLastTurn();
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 2u);
    // The expected request is a copy of the first with the model replaced, so the comparison
    // covers the remaining fields too: the retry must repeat the message and the rest of the
    // original request, and take just the model from the current choice.
    AssistantTurnRequest expected = service->turns[0].request;
    expected.model = "m2";
    EXPECT_EQ(service->turns[1].request, expected);
    ASSERT_EQ(session->messages().size(), 1u) << "the reply after the user's message goes";

    // Failing before any answer without a snapshot: the message stays, the composer is untouched.
    service->fail(1, std::make_exception_ptr(std::runtime_error("down")));
    loop.runUntilIdle();
    EXPECT_EQ(session->messages().size(), 1u);
    EXPECT_EQ(session->draft(), "");

    // Once the message is gone, the draft is sent instead.
    session->startNewChat();
    session->setDraft("fresh");
    session->retryLastTurn();
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 3u);
    EXPECT_EQ(service->turns[2].request.messages[0].text(), "fresh");
}

TEST_F(ChatSessionTest, AnswersAreSentAsTheirRecordWithASummary) {
    const std::vector<AssistantQuestion> questions{
        {"q1", " Which light? ", AssistantQuestion::Kind::multiple, {"Dawn", "Dusk"}},
        {"q2", "Where?", AssistantQuestion::Kind::text, {}},
    };
    // Every question blank: nothing is sent.
    session->sendAnswers("call-1", questions, {{"q1", {}, "  "}, {"q2", {}, ""}});
    EXPECT_TRUE(service->turns.empty());

    // A reference waiting in the composer belongs to the user's next message, so sending answers
    // must neither use nor clear it.
    session->contextRefs().add(photoRef(3));
    session->sendAnswers("call-1", questions, {{"q1", {"Dawn", "Dusk"}, "both "}, {"q2", {}, ""}});
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 1u);
    const AssistantUIMessage& sent = service->turns[0].request.messages[0];
    // Chosen options come first, then the trimmed free text, joined by commas. The question left
    // blank still gets its line, with a dash.
    EXPECT_EQ(sent.text(), "- **Which light?** Dawn, Dusk, both\n- **Where?** —");
    const auto record = decodedQuestionAnswers(sent);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->toolCallId, "call-1");
    EXPECT_EQ(record->status, AssistantQuestionAnswers::Status::answered);
    // The record differs from the summary here: it leaves the blank question out, so two questions
    // give one answer.
    ASSERT_EQ(record->answers.size(), 1u);
    EXPECT_EQ(record->answers[0].questionId, "q1");
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(3)}) << "the composer is not touched";

    // While the turn runs, a skip sends nothing; a failure before any answer gives nothing back.
    session->skipQuestions("call-1", "Skip these questions and use your best judgement.");
    EXPECT_EQ(service->turns.size(), 1u);
    // The turn fails before any part of a reply, so its message is taken out again. The draft
    // stays empty because the text came from the question card and was not typed.
    service->fail(0, std::make_exception_ptr(std::runtime_error("down")));
    loop.runUntilIdle();
    EXPECT_TRUE(session->messages().empty());
    EXPECT_EQ(session->draft(), "");

    // The same skip that was ignored during the turn now goes through, since the session is idle
    // again. It travels as a message with a record whose status is skipped.
    session->skipQuestions("call-1", "Skip these questions and use your best judgement.");
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 2u);
    const auto skipped = decodedQuestionAnswers(service->turns[1].request.messages[0]);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->status, AssistantQuestionAnswers::Status::skipped);
}

TEST_F(ChatSessionTest, AChoiceSendsTheItemAsItsOnlyReference) {
    // A prompt of blanks is no message, so nothing is sent even though an item was chosen.
    session->choose(photoRef(8), "   ");
    EXPECT_TRUE(service->turns.empty());
    session->contextRefs().add(photoRef(3));
    session->choose(photoRef(8), " I choose “Photo 8”. ");
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 1u);
    const AssistantUIMessage& sent = service->turns[0].request.messages[0];
    EXPECT_EQ(sent.text(), "I choose “Photo 8”.");
    // The sent message refers to photo 8 alone; photo 3 was added to the composer first and stays
    // there for the user's next message.
    EXPECT_EQ(sent.contextRefs(), std::vector{photoRef(8)});
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(3)});
}

TEST_F(ChatSessionTest, APlanRunsOnlyWhenNothingIsOpenAndSwitchesToEdit) {
    session->setMode(AssistantMode::Case::plan);
    AssistantMessageMetadata plan;
    // This metadata is what marks a reply as a plan, so the replies below carry it.
    plan.mode = "plan";
    sendDraft("plan a trip");
    // The turn is still running here and there is no plan yet.
    EXPECT_FALSE(session->canRunPlan());

    // A plan that still asks a question cannot run.
    AssistantUIMessage asking = reply("r1", "Plan:", plan);
    // The call has its input but no output, so its question counts as open. That blocks the plan
    // and changes the hint in the composer.
    asking.parts.push_back(AssistantMessagePart(toolCall(
        "askQuestions", "call-1", AssistantToolState::Case::inputAvailable,
        JSONValue::object({{"questions", JSONValue::array({JSONValue::object(
                                             {{"id", "q1"}, {"question", "When?"}, {"kind", "text"}})})}}))));
    finish(0, asking);
    EXPECT_TRUE(session->hasPendingQuestion());
    EXPECT_FALSE(session->canRunPlan());
    EXPECT_EQ(session->composerPlaceholderKey(), "chat.composer.placeholder.questions");

    // An ordinary message is enough to move past the question: the next reply is a plan without
    // one, and that plan can run.
    sendDraft("tomorrow");
    finish(1, reply("r2", "1. Go early.", plan));
    EXPECT_TRUE(session->canRunPlan());
    // The switch is read on every call, so the answer changes at once in both directions without a
    // new turn.
    aiOn = false;
    EXPECT_FALSE(session->canRunPlan());
    aiOn = true;

    session->contextRefs().add(photoRef(3));
    session->runPlan("Go ahead with this plan.");
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 3u);
    // The switch to edit has to happen before the request is built, so both the session and the
    // turn it sends carry the new mode.
    EXPECT_EQ(session->mode(), AssistantMode(AssistantMode::Case::edit));
    EXPECT_EQ(service->turns[2].request.mode, AssistantMode(AssistantMode::Case::edit));
    EXPECT_TRUE(service->turns[2].request.messages[0].contextRefs().empty());
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(3)});

    // After a failed turn the plan waits until the error is cleared.
    play(2, {Event::Failed{AssistantTurnError(AssistantTurnError::Reason::streamFailed),
                           reply("r3", "", plan)}});
    EXPECT_FALSE(session->canRunPlan());
}

TEST_F(ChatSessionTest, ShutdownEndsTheTurnAndTheCompanionsWork) {
    connect();
    sendDraft("hello");
    // add hands back the reason for a refusal, so an empty result means the file was taken.
    ASSERT_EQ(session->attachments().add("%PDF-1.4 x", "a.pdf", "application/pdf"), std::nullopt);
    session->shutdown();
    loop.runUntilIdle();
    EXPECT_TRUE(session->attachments().isClosed());
    EXPECT_TRUE(session->attachments().isEmpty());
    EXPECT_EQ(session->backgroundTask().rawValue, 0);
    EXPECT_EQ(session->phase(), Phase::submitted) << "the phase is left as it was";
    // A reply that arrives after the shutdown must be ignored: one message, the user's own,
    // remains.
    service->send(0, {Event::Finished{reply("r", "late"), std::nullopt}});
    loop.runUntilIdle();
    EXPECT_EQ(session->messages().size(), 1u);
}

// A stored reply larger than a turn reads opens as far as a turn would have shown it, with the
// sentence that says it was too large; a stored chat within the limits opens whole and says nothing.
TEST_F(ChatSessionTest, AStoredReplyPastTheLimitsOpensCutAndSaysItWasTooLarge) {
    connect();
    std::string lines;
    // Goes five lines past the limit, so the cut is caused by the number of lines and falls well
    // before the end.
    for (std::size_t i = 0; i < AssistantAPIService::replyLineLimit + 5; ++i) {
        lines += "line\n";
    }
    auto load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("huge"); });
    loop.runUntilIdle();
    source->answerChat(0, stored("huge", "Huge", lines));
    loop.run(load);
    ASSERT_EQ(session->messages().size(), 1u);
    // Each full line takes five bytes with its line break. The text keeps that many full lines
    // plus the word of the next one, without its break: a limit of 10 would leave 10 times 5 plus
    // 4, or 54 bytes.
    EXPECT_EQ(session->messages()[0].text().size(), 5 * AssistantAPIService::replyLineLimit + 4);
    ASSERT_TRUE(session->turnError());
    EXPECT_EQ(session->turnError()->noticeKey(), "chat.notice.replyTooLarge");

    // Parts of every kind count towards what a reply holds: the one that takes it past, and any
    // after it, are not kept.
    AssistantUIMessage parts = AssistantUIMessage::user("m-parts", "Some words.", {}, {});
    // Four parts of 3 MiB each make 12 MiB, which is more than a reply may hold, though no single
    // part is too large.
    for (int i = 0; i < 4; ++i) {
        parts.parts.push_back(
            AssistantDataPart{"x", "d" + std::to_string(i), std::string(3 * 1024 * 1024, 'd')});
    }
    // A few bytes at the end show that the cut is final: this part is dropped because of its
    // place, not its size.
    parts.parts.push_back(AssistantTextPart{"More words."});
    // Used for the wrapping alone; its messages are replaced below by the large one.
    auto many = stored("parts", "Parts", "");
    many.chat->messagesJSON = "[" + parts.json().compactJSONString() + "]";
    load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("parts"); });
    loop.runUntilIdle();
    source->answerChat(1, many);
    loop.run(load);
    ASSERT_EQ(session->messages().size(), 1u);
    // The opening text and two data parts remain, about 6 MiB. The third data part would bring it
    // to 9 MiB and is the one that goes past the limit.
    EXPECT_EQ(session->messages()[0].parts.size(), 3u);
    EXPECT_EQ(session->messages()[0].text(), "Some words.");
    ASSERT_TRUE(session->turnError());
    EXPECT_EQ(session->turnError()->noticeKey(), "chat.notice.replyTooLarge");

    load = spawn(loop, [&]() -> Async<void> { co_await session->openChat("small"); });
    loop.runUntilIdle();
    source->answerChat(2, stored("small", "Small", "A short reply."));
    loop.run(load);
    EXPECT_EQ(session->messages()[0].text(), "A short reply.");
    // The notice from the chat opened before must not carry over to one that fits.
    EXPECT_FALSE(session->turnError());
}
