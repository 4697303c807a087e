/*
 * Checks what a chat session lets the user do with a picture: ask for it again, or attach it to
 * the next turn. Both depend on the session's present state, such as a running turn, the newest
 * message, the balance, and the references already in the composer. Finished pictures are made
 * through the same card code that reads a real tool call.
 */
#include "ChatSessionTesting.h"

using namespace korvane;
using namespace korvane::chatsession;

namespace {

// A finished picture; with an id it can be attached to the next turn.
ChatPictureCard::Result madePicture(std::int64_t id) {
    // The id goes into the output as messageId, and the card takes its reference from there. With
    // 0 the card is still a finished picture but has no reference to attach.
    AssistantToolPart part;
    part.toolName = "generateImage";
    part.toolCallId = "call-" + std::to_string(id);
    part.state = AssistantToolState::Case::outputAvailable;
    part.input = JSONValue::fromJSONData(R"({"prompt":"a fox"})");
    part.output =
        JSONValue::fromJSONData(R"({"success":true,"imageUrl":"https://img.example/fox.png","messageId":)" +
                                std::to_string(id) + "}");
    part.refreshRendering();
    const auto card = ChatPictureCard::from(part, {});
    EXPECT_TRUE(card && card->result());
    return card && card->result() ? *card->result() : ChatPictureCard::Result{};
}

TEST_F(ChatSessionTest, APictureIsRetriedOnlyInTheNewestMessageWhileATurnCouldStart) {
    connect();
    EXPECT_FALSE(session->canRetryPicture("")) << "no messages";
    sendDraft("a fox");
    EXPECT_FALSE(session->canRetryPicture(session->messages().back().id)) << "while the turn runs";
    finish(0, reply("r1", "", chatMetadata("c1")));
    // The user's message is the first in the list and the reply r1 the last, so this id stands for
    // an older message.
    const std::string asked = session->messages().front().id;
    EXPECT_TRUE(session->canRetryPicture("r1"));
    EXPECT_FALSE(session->canRetryPicture(asked)) << "not the newest message";
    aiOn = false;
    EXPECT_FALSE(session->canRetryPicture("r1")) << "the assistant is off";
    aiOn = true;

    // The retry is a turn of its own; the composer's references stay for the next one.
    ASSERT_TRUE(session->contextRefs().add(photoRef(7)));
    session->sendRetryPrompt("Try that picture again.");
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 2u);
    EXPECT_EQ(service->turns[1].request.messages.back().text(), "Try that picture again.");
    EXPECT_TRUE(service->turns[1].request.messages.back().contextRefs().empty());
    EXPECT_TRUE(session->contextRefs().contains(photoRef(7).key()));
    // The retry has added a message after r1 and its turn is running, and either one is enough to
    // refuse another.
    EXPECT_FALSE(session->canRetryPicture("r1"));

    // Spent credits end retries.
    finish(1, reply("r2", "", chatMetadata("c1", 0)));
    EXPECT_FALSE(session->canRetryPicture("r2"));
}

TEST_F(ChatSessionTest, KeepEditingAttachesThePictureLetsItGoAndIsRefusedWhenFull) {
    const auto picture = madePicture(42);
    EXPECT_FALSE(session->isPictureAttached(picture));
    // The result tells whether the picture is attached after the call, so false can mean that it
    // was removed or that it was refused.
    EXPECT_TRUE(session->togglePictureAttachment(picture));
    EXPECT_TRUE(session->isPictureAttached(picture));
    EXPECT_FALSE(session->togglePictureAttachment(picture)) << "a second press lets it go";
    EXPECT_FALSE(session->isPictureAttached(picture));
    EXPECT_TRUE(session->contextRefs().isEmpty());

    // Six references fill the list, so the picture would be the seventh.
    for (int id = 1; id <= 6; ++id) {
        ASSERT_TRUE(session->contextRefs().add(photoRef(id)));
    }
    EXPECT_FALSE(session->togglePictureAttachment(picture)) << "a seventh reference is refused";
    EXPECT_FALSE(session->isPictureAttached(picture));
    EXPECT_EQ(session->contextRefs().refs().size(), 6u);

    // A picture the service gave no id cannot be attached.
    const auto unnamed = madePicture(0);
    // Makes room first, so the refusal below comes from the missing id and not from a full list.
    session->contextRefs().clear();
    EXPECT_FALSE(session->togglePictureAttachment(unnamed));
    EXPECT_TRUE(session->contextRefs().isEmpty());
}

} // namespace
