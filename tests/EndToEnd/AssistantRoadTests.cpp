// Assistant turns of a signed-in run against the local service's assistant: the application's own
// turn service posts the turn with the run's bearer, reads the scripted stream through its transport,
// parser, reducer and emitter, and the service keeps what it was sent.
#include "Crypto/Crypto.h"
#include "EndToEndTesting.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/assistant/AssistantAttachmentPreparer.h"
#include "KorvaneCore/assistant/AssistantTurnError.h"

using namespace korvane;
using namespace korvane::endtoend;

namespace {

constexpr const char* turnPath = "/api/assistant";

// Builds a request with one user message of one text part and the optional fields unset. The
// message id is fixed, which is enough because no test here sends more than one turn.
AssistantTurnRequest turn(std::string text) {
    return AssistantTurnRequest("model-a", std::string(AssistantTurnRequest::defaultPath), std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt,
                                AssistantUIMessage{"u1",
                                                   AssistantUIMessage::Role::user,
                                                   {AssistantMessagePart(AssistantTextPart{text})},
                                                   std::nullopt});
}

struct AssistantRoadTest : RunFixture {
    std::shared_ptr<AssistantAPIService> assistant;

    void SetUp() override {
        RunFixture::SetUp();
        // A skip in the base SetUp only returns to here, so the rest must be left out by hand.
        // TearDown still runs afterwards, which is why it checks assistant and service before
        // using them.
        if (IsSkipped()) {
            return;
        }
        serve({.assistantPauseScale = 0.01, .aiFeaturesEnabled = true});
        start();
        signIn();
        // The turns' strand runs on this test's loop, so that the take-down below can wait for them.
        assistant = AssistantAPIService::make({.base = &loop});
    }
    void TearDown() override {
        // Every turn a test started ends, its connection closed, before the service and run go.
        if (assistant) {
            loop.run(assistant->dispose(), 20s);
        }
        // The test that leaves mid-turn never releases its hold, and a failed ASSERT can skip the
        // release in the other, so it is done here before the base fixture goes.
        if (service) {
            service->releaseAssistantPauses();
        }
        // Work still queued may belong to the assistant's strand, which uses this loop, so it runs
        // before the assistant is dropped.
        loop.runUntilIdle();
        assistant.reset();
        RunFixture::TearDown();
    }

    std::vector<LocalServiceEntry> turnRequests() const { return requestsTo(turnPath); }
};

// Gives the text of the message an event carries, and an empty string for an event without one,
// such as Started.
std::string textOf(const AssistantTurnEvent& event) {
    if (const auto* s = std::get_if<AssistantTurnEvent::Snapshot>(&event.value)) {
        return s->message.text();
    }
    if (const auto* f = std::get_if<AssistantTurnEvent::Finished>(&event.value)) {
        return f->message.text();
    }
    return {};
}

} // namespace

TEST_F(AssistantRoadTest, AScriptedTurnArrivesGrowingAndFinishesWithTheChatAndTheCredits) {
    // The balance the account is expected to start with. The turn costs one credit, so the closing
    // metadata must say 249.
    const std::int64_t creditsBefore = 250;
    const AssistantTurnRequest request = turn("Where is the light best tonight?");
    // Held before the consumer starts: with pauses this short the turn could otherwise be over
    // before ended is checked.
    service->holdAssistantPauses();
    std::vector<AssistantTurnEvent> events;
    bool ended = false;
    // The consumer runs on the test's own loop, so events and ended change only while the loop is
    // being run below.
    auto consumer = spawn(loop, [&]() -> Async<void> {
        AssistantTurnStream stream = assistant->streamTurn(request);
        while (auto event = co_await stream.next()) {
            events.push_back(std::move(*event));
        }
        ended = true;
    });
    // The service holds the turn at its first pause: what came before it is shown while the body
    // is still open.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return std::any_of(events.begin(), events.end(), [](const AssistantTurnEvent& e) {
                return std::holds_alternative<AssistantTurnEvent::Snapshot>(e.value);
            });
        },
        20s));
    EXPECT_FALSE(ended);
    service->releaseAssistantPauses();
    loop.run(consumer, 20s);

    // Started, Finished and at least one event between them. Stopping here also keeps front, back
    // and events[1] valid.
    ASSERT_GE(events.size(), 3u);
    ASSERT_TRUE(std::holds_alternative<AssistantTurnEvent::Started>(events.front().value));
    const auto* finished = std::get_if<AssistantTurnEvent::Finished>(&events.back().value);
    ASSERT_TRUE(finished);
    const std::string whole = finished->message.text();
    EXPECT_TRUE(whole.starts_with("## Golden hour")) << whole;
    EXPECT_TRUE(whole.ends_with("You asked: “Where is the light best tonight?”")) << whole;
    // Each snapshot holds what the one before it held and more: the message only grows.
    std::string previous;
    std::size_t snapshots = 0;
    // Visits what lies strictly between the first and last event: with five events, i takes 1, 2
    // and 3, and all three must be snapshots.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        ASSERT_TRUE(std::holds_alternative<AssistantTurnEvent::Snapshot>(events[i].value)) << i;
        const std::string text = textOf(events[i]);
        EXPECT_TRUE(text.starts_with(previous)) << i << ": " << text;
        previous = text;
        ++snapshots;
    }
    EXPECT_GE(snapshots, 2u);
    // starts_with also holds for equal texts, so this is what proves growth: the first snapshot
    // must be shorter than the whole, and the last must equal it.
    EXPECT_LT(textOf(events[1]).size(), whole.size());
    EXPECT_EQ(previous, whole);

    const std::vector<korvane::testing::LocalServiceChat> chats = service->assistantChats();
    ASSERT_EQ(chats.size(), 1u);
    ASSERT_TRUE(finished->metadata);
    EXPECT_EQ(finished->metadata->chatId, chats[0].id);
    EXPECT_EQ(finished->metadata->creditsRemaining, creditsBefore - 1);
    EXPECT_EQ(chats[0].model, "model-a");

    const std::vector<LocalServiceEntry> requests = turnRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(requests[0].operation, "assistant links");
    // The service must have received exactly the JSON the request makes of itself, with nothing
    // changed on the way.
    EXPECT_EQ(requests[0].body, request.jsonBody());
    EXPECT_TRUE(service->entries(Kind::disconnect).empty());
    expectNothingUnexpected();
}

TEST_F(AssistantRoadTest, AConsumerThatStopsMidTurnLeavesAndTheServiceJournalsIt) {
    // This hold is not released in the test, so the turn cannot finish by itself and the
    // disconnect must come from the consumer leaving.
    service->holdAssistantPauses();
    std::vector<std::string> seen;
    loop.run(
        [&]() -> Async<void> {
            AssistantTurnStream stream = assistant->streamTurn(turn("Tell me more"));
            while (auto event = co_await stream.next()) {
                if (std::holds_alternative<AssistantTurnEvent::Snapshot>(event->value)) {
                    // Leaves only the reading loop. The stream is still open here, until the
                    // cancel below.
                    break;
                }
            }
            stream.cancel();
            // A cancelled stream ends as a finished one does: next gives nullopt and does not
            // throw.
            EXPECT_EQ(co_await stream.next(), std::nullopt);
        },
        20s);
    // The service notices the closed connection in its own time, so the journal is waited for
    // instead of being read at once.
    ASSERT_TRUE(service->waitFor(
        [](const std::vector<LocalServiceEntry>& journal) {
            return std::any_of(journal.begin(), journal.end(),
                               [](const LocalServiceEntry& e) { return e.kind == Kind::disconnect; });
        },
        10s));
    const std::vector<LocalServiceEntry> requests = turnRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].operation, "assistant links");
    const std::vector<LocalServiceEntry> left = service->entries(Kind::disconnect);
    ASSERT_EQ(left.size(), 1u);
    // The connection id ties the departure to this turn and not to some other connection of the
    // run.
    EXPECT_EQ(left[0].connectionID, requests[0].connectionID);
    expectNothingUnexpected();
}

TEST_F(AssistantRoadTest, TheCreditsScriptEndsInInsufficientCreditsBeforeAnythingStreams) {
    std::vector<AssistantTurnEvent> events;
    std::optional<AssistantTurnError> error;
    loop.run(
        [&]() -> Async<void> {
            // streamTurn stands outside the try, so the refusal has to come out of next. One
            // thrown by streamTurn itself would not be caught here.
            AssistantTurnStream stream = assistant->streamTurn(turn("Out of credits?"));
            try {
                while (auto event = co_await stream.next()) {
                    events.push_back(std::move(*event));
                }
            } catch (const AssistantTurnError& e) {
                // ASSERT macros leave by a plain return, which a coroutine may not contain, so the
                // error is carried out and checked after the run.
                error = e;
            }
        },
        20s);
    // Not even Started may arrive: the refusal comes in place of the stream, not after its
    // beginning.
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason, AssistantTurnError::Reason::insufficientCredits);
    EXPECT_EQ(error->status, 402);
    EXPECT_FALSE(error->isRetryable());
    const std::vector<LocalServiceEntry> requests = turnRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].status, 402);
    // A refused turn must leave no chat behind in the service.
    EXPECT_TRUE(service->assistantChats().empty());
}

TEST_F(AssistantRoadTest, AnAttachmentLandsByteExact) {
    const std::string path = makeNoiseJPEG(folder.path(), "IMG_7.jpg", 96, "2024:05:01 10:00:00");
    // The name is given with a folder, while the upload and the journal must both show IMG_7.jpg
    // alone.
    const AssistantAttachmentFile file =
        AssistantAttachmentPreparer::prepare(korvane::testing::readText(path), "Pictures/IMG_7.jpg");
    ASSERT_EQ(file.mimeType, "image/jpeg");
    const AssistantAttachmentUpload uploaded =
        loop.run(assistant->uploadAttachment(file, [](double) {}), 20s);
    EXPECT_EQ(uploaded.filename, "IMG_7.jpg");
    EXPECT_EQ(uploaded.mediaType, "image/jpeg");
    EXPECT_EQ(uploaded.sizeBytes, static_cast<std::int64_t>(file.data.size()));
    EXPECT_FALSE(uploaded.id.empty());

    const std::vector<LocalServiceEntry> landed = service->entries(Kind::attachment);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].name, "IMG_7.jpg");
    EXPECT_EQ(landed[0].size, file.data.size());
    // The yardstick is the prepared file's bytes, not those read from disk, so the check holds
    // whatever preparing does to the picture.
    EXPECT_EQ(landed[0].digest, Crypto::hexString(Crypto::sha256(file.data)));
    // Compared inside EXPECT_TRUE, so a mismatch reports false where EXPECT_EQ would print the
    // bytes of both pictures.
    EXPECT_TRUE(korvane::testing::readText(landed[0].storedPath) == file.data);
    expectNothingUnexpected();
}
