/*
 * Checks how an assistant tool call becomes a picture card in one of three cases, pending, failure
 * or result, or yields no card at all. The tests build a tool part with a state and JSON texts,
 * hand it to ChatPictureCard::from with the turn's model label and photo, and then read the case
 * they expect. The tool name and state settle whether there is a card, while the output JSON
 * decides between failure and result. Later tests check the size a card reserves on screen, and
 * the separate rule for when a picture may be tried again.
 */
#include "KorvaneAppCore/assistant/ChatPictureCard.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"

#include <gtest/gtest.h>

using namespace korvane;
using State = AssistantToolState::Case;
using Kind = ChatPictureCard::Failure::Kind;
using Showing = ChatPictureCard::Showing;

namespace {

// Without an output text the part's output stays unset, which is how a call that is still running
// or broke off looks. refreshRendering comes last, once the name, state, input and output are in
// place.
AssistantToolPart picture(std::string name, State state, std::optional<std::string_view> output = {},
                          std::string_view input = R"({"prompt":"a fox"})") {
    AssistantToolPart part;
    part.toolName = std::move(name);
    part.toolCallId = "call-1";
    part.state = state;
    part.input = JSONValue::fromJSONData(input);
    if (output) {
        part.output = JSONValue::fromJSONData(*output);
    }
    part.refreshRendering();
    return part;
}

// Uses EXPECT instead of ASSERT because a fatal gtest assertion cannot sit in a function that
// returns a value. If the card is absent or not a failure, the check is recorded and an empty
// Failure comes back, so the caller goes on without dereferencing nothing.
ChatPictureCard::Failure failureOf(const AssistantToolPart& part) {
    const auto card = ChatPictureCard::from(part, {});
    EXPECT_TRUE(card && card->failure());
    return card && card->failure() ? *card->failure() : ChatPictureCard::Failure{};
}

// Keeps the order of the lines but drops their arguments, so comparisons made with it cover which
// sentences appear and in what order, not the names filled into them.
std::vector<std::string> keys(const std::vector<ChatPictureLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        out.push_back(line.key);
    }
    return out;
}

TEST(ChatPictureCard, OnlyPictureToolsOutsideApprovalHaveACard) {
    // The same successful output is passed in every state, input states included, so between the
    // three calls the tool name alone decides whether a card exists.
    for (const auto state :
         {State::inputStreaming, State::inputAvailable, State::outputAvailable, State::outputError}) {
        EXPECT_FALSE(ChatPictureCard::from(picture("searchImages", state, R"({"success":true})"), {}));
        EXPECT_FALSE(ChatPictureCard::from(picture("generateAlbumCover", state, R"({"success":true})"), {}));
        EXPECT_TRUE(ChatPictureCard::from(picture("editImage", state, R"({"success":true})"), {}));
    }
    for (const auto state : {State::approvalRequested, State::approvalResponded, State::outputDenied}) {
        EXPECT_FALSE(ChatPictureCard::from(picture("generateImage", state), {}));
    }
    // The state is swapped after the part is built, to one the enum has no case for. A state that
    // is not recognised gives no card, even though the tool is a picture tool.
    auto unknown = picture("generateImage", State::inputAvailable);
    unknown.state = AssistantToolState::unknown("output-paused");
    EXPECT_FALSE(ChatPictureCard::from(unknown, {}));
}

TEST(ChatPictureCard, PendingTitlesAndTheEditsSource) {
    // The photo starts with a name but no thumbnail, so the subtitle and the source picture can be
    // told apart: the first needs the name, the second the thumbnail.
    AssistantContextRefData photo{AssistantEntityKind::photo, 9, "Harbour", std::nullopt};
    const auto pending = [](std::string tool, const PictureTurn& turn) {
        const auto card = ChatPictureCard::from(picture(std::move(tool), State::inputStreaming), turn);
        EXPECT_TRUE(card && card->pending());
        return card && card->pending() ? *card->pending() : ChatPictureCard::Pending{};
    };
    // A label of blanks counts as no label, so the title is the plain sentence without a model.
    auto made = pending("generateImage", {"  ", photo});
    EXPECT_TRUE(made.isGenerated);
    EXPECT_EQ(made.title, (ChatPictureLine{"chat.picture.making", std::nullopt}));
    // A new picture ignores the photo the user last named.
    EXPECT_FALSE(made.subtitle);
    EXPECT_FALSE(made.source);
    // The label is trimmed before it goes into the sentence: " Model Z " gives the argument "Model
    // Z".
    EXPECT_EQ(pending("generateImage", {" Model Z ", std::nullopt}).title,
              (ChatPictureLine{"chat.picture.makingWith %@", "Model Z"}));

    auto edit = pending("editImage", {std::nullopt, photo});
    EXPECT_FALSE(edit.isGenerated);
    EXPECT_EQ(edit.title, (ChatPictureLine{"chat.picture.editing", std::nullopt}));
    EXPECT_EQ(edit.subtitle, (ChatPictureLine{"chat.picture.from %@", "Harbour"}));
    // Having a photo is not enough for a source; there is no address to show until it has a
    // thumbnail.
    EXPECT_FALSE(edit.source);

    // The last field, the rotation, is left unset here and has to arrive in the card as 0.
    photo.thumbnail = AssistantEntityImage{"https://img.example/9.jpg", 300, 200, "LKO2", std::nullopt};
    edit = pending("editImage", {"Model Z", photo});
    EXPECT_EQ(edit.title, (ChatPictureLine{"chat.picture.editingWith %@", "Model Z"}));
    ASSERT_TRUE(edit.source);
    EXPECT_EQ(edit.source->url, "https://img.example/9.jpg");
    EXPECT_EQ(edit.source->rotation, 0);
}

TEST(ChatPictureCard, FailureKindsHeadingsAndLines) {
    // A service that did not answer.
    auto failure = failureOf(picture("generateImage", State::outputError));
    // The call ended in an error and has no output to read, so the state alone leads to this kind.
    // Its body is a single line, without the sentence about credits that the missing picture below
    // has.
    EXPECT_EQ(failure.kind, Kind::unavailable);
    EXPECT_EQ(failure.titleKey, "chat.picture.makeFailed");
    EXPECT_EQ(keys(failure.body), std::vector<std::string>{"chat.picture.unavailable"});
    EXPECT_TRUE(failure.allowsRetry());

    // Success without a picture is no picture, unless the output names another reason.
    failure = failureOf(picture("editImage", State::outputAvailable, R"({"success":true,"imageUrl":""})"));
    // An empty address counts as no picture although success is true, so the success flag by
    // itself never makes this a result.
    EXPECT_EQ(failure.kind, Kind::noPicture);
    EXPECT_EQ(failure.titleKey, "chat.picture.editFailed");
    EXPECT_EQ(keys(failure.body),
              (std::vector<std::string>{"chat.picture.noPicture", "chat.picture.noCreditsUsed"}));
    // The same output with a failure reason added: the reason is read despite success being true
    // and replaces the noPicture kind.
    failure = failureOf(picture("editImage", State::outputAvailable,
                                R"({"success":true,"imageUrl":"","failure":"unavailable"})"));
    EXPECT_EQ(failure.kind, Kind::unavailable);

    // Out of credits has its own heading for both tools, no "no credits used" line and no retry.
    for (const char* tool : {"editImage", "generateImage"}) {
        // The output names a model too, yet the body stays at one line and does not mention it.
        failure =
            failureOf(picture(tool, State::outputAvailable,
                              R"({"success":false,"failure":"insufficient_credits","imageModelLabel":"Z"})"));
        EXPECT_EQ(failure.kind, Kind::outOfCredits);
        EXPECT_TRUE(failure.isOutOfCredits());
        EXPECT_FALSE(failure.allowsRetry());
        EXPECT_EQ(failure.titleKey, "chat.picture.outOfCredits.title");
        EXPECT_EQ(keys(failure.body), std::vector<std::string>{"chat.picture.outOfCredits"});
        // Looks the key up in the real texts, so a heading key without its entry there would fail
        // here.
        EXPECT_EQ(TobrinTexts::text(failure.titleKey), "Out of AI credits");
    }

    // A failed picture names its model; a blank label is none.
    failure = failureOf(picture("generateImage", State::outputAvailable,
                                R"({"success":false,"failure":"failed","imageModelLabel":" Model Z "})"));
    // The reason "failed" maps to the same kind as a missing picture; what the label changes is
    // the first line, which gains the trimmed model name.
    EXPECT_EQ(failure.kind, Kind::noPicture);
    EXPECT_EQ(failure.body.front(), (ChatPictureLine{"chat.picture.noPictureFrom %@", "Model Z"}));
    failure = failureOf(
        picture("generateImage", State::outputAvailable, R"({"success":false,"imageModelLabel":"  "})"));
    EXPECT_EQ(failure.body.front().key, "chat.picture.noPicture");

    // An output that does not read as a picture's.
    failure = failureOf(picture("generateImage", State::outputAvailable, R"("done")"));
    EXPECT_EQ(failure.kind, Kind::noPicture);
}

TEST(ChatPictureCard, ResultOfAnEditWithItsSource) {
    // The title comes from the call's input and everything else from its output. The turn's label
    // "Unused" must not leak in: the output's own label is blank, so modelLabel stays empty.
    const auto card = ChatPictureCard::from(
        picture("editImage", State::outputAvailable,
                R"({"success":true,"messageId":41,"imageUrl":"https://img.example/new.png","imageWidth":1024,
                    "imageHeight":768,"imageBlurhash":"B1","sourceUrl":"https://img.example/old.jpg",
                    "sourceWidth":3000,"sourceHeight":4000,"sourceRotation":90,"imageModelLabel":"  "})",
                R"({"title":"  Sunset fix "})"),
        {"Unused", std::nullopt});
    ASSERT_TRUE(card && card->result());
    const auto& result = *card->result();
    EXPECT_FALSE(result.isGenerated);
    EXPECT_EQ(result.title, "Sunset fix");
    // The fallback key is filled in even when there is a title, so a view can rely on it either
    // way.
    EXPECT_EQ(result.titleFallbackKey, "chat.tool.editImage");
    EXPECT_EQ(result.edited.url, "https://img.example/new.png");
    // The source's quarter turn belongs to the original alone; the new picture keeps rotation 0.
    EXPECT_EQ(result.edited.rotation, 0);
    EXPECT_EQ(result.edited.blurhash, "B1");
    ASSERT_TRUE(result.original);
    EXPECT_EQ(result.original->rotation, 90);
    // This edit has a source address but no source name, so the sentence has no argument to fill.
    EXPECT_EQ(result.provenance, (ChatPictureLine{"chat.picture.originalUnchanged", std::nullopt}));
    EXPECT_FALSE(result.modelLabel);

    EXPECT_EQ(result.image(Showing::original).url, "https://img.example/old.jpg");
    EXPECT_EQ(result.imageLabelKey(Showing::original), "chat.message.sourceImage");
    EXPECT_EQ(result.image(Showing::edited).url, "https://img.example/new.png");
    EXPECT_EQ(result.imageLabelKey(Showing::edited), "chat.message.editedImage");

    // The file name, the link and the reference for the next turn all derive from messageId, here
    // 41.
    EXPECT_EQ(result.fileStem(), "tobrin-41");
    EXPECT_EQ(result.link(), ChatLink(ChatLink::AiImage{41}));
    const auto ref = result.contextRef();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->kind, AssistantEntityKind::generatedImage);
    EXPECT_EQ(ref->id, 41);
}

TEST(ChatPictureCard, ResultProvenanceAndAPictureWithoutAnId) {
    // Runs a finished call with the default turn, so whatever the result holds comes from the
    // output and the tool name.
    const auto result = [](std::string tool, std::string_view output) {
        const auto card = ChatPictureCard::from(picture(std::move(tool), State::outputAvailable, output), {});
        EXPECT_TRUE(card && card->result());
        return card && card->result() ? *card->result() : ChatPictureCard::Result{};
    };
    // A named source wins, for new pictures too.
    auto made =
        result("generateImage", R"({"success":true,"imageUrl":"https://x/1.png","sourceName":" Harbour ",
                                             "sourceUrl":"https://x/0.jpg","imageModelLabel":"Model Z"})");
    // Both a name and an address are given; the trimmed name decides the sentence, although the
    // tool is the one for new pictures.
    EXPECT_EQ(made.provenance, (ChatPictureLine{"chat.picture.editedFrom %@", "Harbour"}));
    EXPECT_EQ(made.modelLabel, "Model Z");
    EXPECT_EQ(made.titleFallbackKey, "chat.tool.generateImage");
    // With the name gone the address still shows that another picture was used, so the sentence
    // falls back to one without a name.
    made = result("generateImage",
                  R"({"success":true,"imageUrl":"https://x/1.png","sourceUrl":"https://x/0.jpg"})");
    EXPECT_EQ(made.provenance, (ChatPictureLine{"chat.picture.madeFromPicture", std::nullopt}));

    // The base text in the loop lacks its closing brace on purpose, so an extra field can be
    // joined on before it. The first round has no messageId and the second has 0, and both must
    // count as having no id.
    for (const char* id : {"", R"(,"messageId":0)"}) {
        made = result("generateImage",
                      std::string(R"({"success":true,"imageUrl":"https://x/1.png")") + id + "}");
        EXPECT_FALSE(made.provenance);
        EXPECT_FALSE(made.original);
        EXPECT_FALSE(made.title);
        EXPECT_FALSE(made.entity);
        EXPECT_EQ(made.fileStem(), "tobrin-picture");
        EXPECT_FALSE(made.link());
        EXPECT_FALSE(made.contextRef());
        // Asking for a missing original shows the picture made.
        EXPECT_EQ(made.image(Showing::original).url, "https://x/1.png");
        EXPECT_EQ(made.imageLabelKey(Showing::original), "chat.message.generatedImage");
    }
}

TEST(ChatPictureCard, StageSizesInTheChatBox) {
    // The expected sizes fit the picture's shape inside 520 by 400 and round to whole numbers.
    const auto box = PictureFitBox::chat();
    const auto pending = [&](std::string tool, const PictureTurn& turn) {
        const auto card = ChatPictureCard::from(picture(std::move(tool), State::inputAvailable), turn);
        EXPECT_TRUE(card && card->pending());
        return card && card->pending() ? card->pending()->stageSize(box) : PictureStageSize{};
    };
    AssistantContextRefData photo{AssistantEntityKind::photo, 9, "Harbour", std::nullopt};
    // Nothing to go by: a new picture waits on 3:2, an edit on a square.
    EXPECT_EQ(pending("generateImage", {std::nullopt, photo}), (PictureStageSize{520, 347}));
    EXPECT_EQ(pending("editImage", {std::nullopt, photo}), (PictureStageSize{400, 400}));
    // An edit waits on its source's shape, turned as the source is.
    photo.thumbnail =
        AssistantEntityImage{"https://img.example/9.jpg", 3000, 4000, std::nullopt, std::nullopt};
    // 3000 by 4000 is a tall 3:4 shape, so the height limits it: 400 high and 300 wide.
    EXPECT_EQ(pending("editImage", {std::nullopt, photo}), (PictureStageSize{300, 400}));
    // A quarter turn swaps the sides to 4:3. At 400 high it would be 533 wide, too much for the
    // box, so the width limits it to 520 and the height becomes 390.
    photo.thumbnail->rotation = 90;
    EXPECT_EQ(pending("editImage", {std::nullopt, photo}), (PictureStageSize{520, 390}));
    // One missing side leaves the shape unknown, so the size returns to the square even though the
    // height and rotation are still set.
    photo.thumbnail->width.reset();
    EXPECT_EQ(pending("editImage", {std::nullopt, photo}), (PictureStageSize{400, 400}));

    const auto card = ChatPictureCard::from(
        picture("editImage", State::outputAvailable,
                R"({"success":true,"imageUrl":"https://x/1.png","imageWidth":1024,"imageHeight":1536,
                    "sourceUrl":"https://x/0.jpg","sourceWidth":4000,"sourceHeight":3000})"),
        {});
    ASSERT_TRUE(card && card->result());
    // 1024 by 1536 is 2:3, so at 400 high the width is 266.7, rounded to 267.
    EXPECT_EQ(card->result()->stageSize(Showing::edited, box), (PictureStageSize{267, 400}));
    // The original keeps the edit's width; only the height follows it.
    EXPECT_EQ(card->result()->stageSize(Showing::original, box), (PictureStageSize{267, 200}));
}

TEST(ChatPictureCard, RetryOnlyForTheNewestMessageWhileATurnCouldBeSent) {
    // Both messages are the user's, so the rule tested here looks at position in the list and not
    // at who wrote the message.
    const std::vector<AssistantUIMessage> messages{AssistantUIMessage::user("m1", "hi", {}, {}),
                                                   AssistantUIMessage::user("m2", "again", {}, {})};
    // Each row after the first two breaks a single condition. Unset credits mean the balance is
    // unknown and do not block a retry, while zero or a negative balance does.
    const struct {
        bool enabled;
        std::optional<std::int64_t> credits;
        bool idle;
        const char* message;
        bool retry;
    } cases[] = {
        {true, std::nullopt, true, "m2", true}, {true, 1, true, "m2", true},   {true, 0, true, "m2", false},
        {true, -2, true, "m2", false},          {false, 5, true, "m2", false}, {true, 5, false, "m2", false},
        {true, 5, true, "m1", false},
    };
    for (const auto& c : cases) {
        // The -99 appears in the failure text for an unset balance; it differs from every balance
        // in the table, so a failing row can be recognised.
        EXPECT_EQ(canRetryPicture(c.enabled, c.credits, c.idle, messages, c.message), c.retry)
            << c.enabled << " " << c.credits.value_or(-99) << " " << c.idle << " " << c.message;
    }
    // With no messages there is no newest one, so even an empty id must not match.
    EXPECT_FALSE(canRetryPicture(true, std::nullopt, true, {}, ""));
}

} // namespace
