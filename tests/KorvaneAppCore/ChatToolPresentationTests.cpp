/*
 * Checks how one tool call in an assistant message becomes what the chat shows. Most tests build a
 * part with toolPart, hand it to ChatToolPresentation and compare the label, layout, status,
 * phrase and failure message it derives. ChatToolDetails takes the same part together with the
 * presentation made from it. The last two tests go round the part and feed tool outputs directly
 * to the cover status and the change summary. The tests share nothing but constant JSON text, so
 * their order does not matter.
 */
#include "KorvaneAppCore/assistant/ChatAlbumCoverStatus.h"
#include "KorvaneAppCore/assistant/ChatRefActionSummary.h"
#include "KorvaneAppCore/assistant/ChatToolDetails.h"
#include "KorvaneAppCore/assistant/ChatToolPresentation.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korvane;

namespace {

using State = AssistantToolState::Case;
using Status = ChatToolPresentation::Status;
using Layout = ChatToolPresentation::Layout;
using Label = ChatToolPresentation::Label;
using ChipStyle = ChatToolPresentation::ChipStyle;
using Phrase = ChatToolPhrase::Case;

// The output comes as JSON text and is parsed here. Leaving it out leaves the part without an
// output, which is a different case from passing "{}".
AssistantToolPart toolPart(std::string name, AssistantToolState state,
                           std::optional<std::string_view> output = {}, std::optional<std::string> error = {},
                           bool dynamic = false) {
    AssistantToolPart part;
    part.toolCallId = "call-1";
    part.toolName = std::move(name);
    part.isDynamic = dynamic;
    part.state = state;
    if (output) {
        part.output = JSONValue::fromJSONData(*output);
    }
    part.errorText = std::move(error);
    // Runs last, once name, state and output are in place, because the rendering read by the
    // entity test belongs to the finished part. Tests that set input, rawInput or inputText
    // afterwards do not refresh again.
    part.refreshRendering();
    return part;
}

// Has to stand above titleUpdate: both strings are built at run time in the order they are
// declared, so the other way round the concatenation would read a string not yet constructed.
const std::string photoRef = R"({"kind":"photo","id":7,"label":"x"})";
// An updatePhoto output with enough fields to decode into its typed form, unlike a bare
// {"success":true}. The card test relies on that difference.
const std::string titleUpdate =
    R"({"success":true,"imageId":7,"field":"title","value":"Sea","photo":)" + photoRef + "}";

TEST(ChatToolPresentation, ServerToolsAreRemoteChipsNamedByToolAndServer) {
    ChatToolPresentation server(toolPart("mcp__github__create_issue", State::inputStreaming, {}, {}, true));
    // "mcp__github__create_issue" loses its "mcp__" prefix; "github" up to the next "__" is the
    // server and the rest is the tool. The label puts the tool first.
    EXPECT_EQ(server.label, Label::verbatim("create_issue \u00b7 github"));
    EXPECT_EQ(server.layout, Layout::chip(ChipStyle::remote));
    EXPECT_EQ(server.phrase(), ChatToolPhrase{Phrase::remotePending});
    EXPECT_TRUE(server.isPending());

    // The name splits at the first "__" after the prefix.
    EXPECT_EQ(ChatToolPresentation(toolPart("mcp__gh__a__b", State::outputAvailable, "{}", {}, true)).label,
              Label::verbatim("a__b \u00b7 gh"));
    // None of these splits into a server and a tool: the first has an empty server, the second an
    // empty tool, the last two no prefix, so the whole name is the label. "searchImages" also
    // shows that the dynamic flag beats a known name: it gets neither its key nor the lookup chip.
    for (const char* whole : {"mcp____tool", "mcp__gh__", "webSearch", "searchImages"}) {
        ChatToolPresentation other(toolPart(whole, State::outputAvailable, "{}", {}, true));
        EXPECT_EQ(other.label, Label::verbatim(whole));
        EXPECT_EQ(other.layout, Layout::chip(ChipStyle::remote)) << whole;
    }
    // Named like a server's tool but not dynamic: a tool nobody knows.
    ChatToolPresentation notDynamic(toolPart("mcp__gh__x", State::outputAvailable, "{}"));
    // The flag decides, not the spelling: without it the name is not split and the chip is generic
    // instead of remote.
    EXPECT_EQ(notDynamic.label, Label::verbatim("mcp__gh__x"));
    EXPECT_EQ(notDynamic.layout, Layout::chip(ChipStyle::generic));
}

TEST(ChatToolPresentation, EachKindOfToolHasItsLabelAndBlock) {
    struct Case {
        const char* name;
        Label label;
        // The layout expected before there is an output. It can change on completion:
        // getAlbumArticle is a lookup chip while pending and an article block once its output is
        // there.
        Layout whilePending;
    };
    // Known tools are labelled by a key, unknown ones by their bare name. A known name does not
    // imply a block: editArticleDraft has a key and still gets the generic chip. editImage and
    // generateImage share one layout that carries no tool name, so only the label tells them
    // apart.
    const Case cases[] = {
        {"searchImages", Label::key("chat.lookup.searchImages"), Layout::chip(ChipStyle::lookup)},
        {"getSunPlan", Label::key("chat.lookup.getSunPlan"), Layout::chip(ChipStyle::lookup)},
        {"setAlbumCover", Label::key("chat.albumActions.setAlbumCover"),
         Layout::of(Layout::Case::albumAction, "setAlbumCover")},
        {"updateVideo", Label::key("chat.tool.updateVideo"),
         Layout::of(Layout::Case::refAction, "updateVideo")},
        {"forgetMemory", Label::key("chat.tool.forgetMemory"),
         Layout::of(Layout::Case::libraryWriter, "forgetMemory")},
        {"editArticleDraft", Label::key("chat.tool.editArticleDraft"), Layout::chip(ChipStyle::generic)},
        {"translateArticle", Label::verbatim("translateArticle"), Layout::chip(ChipStyle::generic)},
        {"editImage", Label::key("chat.tool.editImage"), Layout::of(Layout::Case::imageEdit)},
        {"generateImage", Label::key("chat.tool.generateImage"), Layout::of(Layout::Case::imageEdit)},
        {"generateAlbumCover", Label::key("chat.tool.generateAlbumCover"),
         Layout::of(Layout::Case::albumCover)},
        {"askQuestions", Label::key("chat.tool.askQuestions"), Layout::of(Layout::Case::askQuestions)},
        {"chooseItem", Label::key("chat.tool.chooseItem"), Layout::of(Layout::Case::chooseItem)},
        {"somethingNew", Label::verbatim("somethingNew"), Layout::chip(ChipStyle::generic)},
    };
    for (const auto& c : cases) {
        ChatToolPresentation presentation(toolPart(c.name, State::inputAvailable));
        EXPECT_EQ(presentation.label, c.label) << c.name;
        EXPECT_EQ(presentation.layout, c.whilePending) << c.name;
        EXPECT_EQ(presentation.status, Status::pending);
    }
    // The table above covers only some of the keyed tools; updatePhoto, for one, appears in a
    // later test. The size therefore notices a name added or dropped, though not one swapped for
    // another.
    EXPECT_EQ(ChatToolPresentation::keyedToolNames().size(), 16u);
}

// The state alone is not enough: outputAvailable is done or failed depending on "success" in the
// output. A state with unfamiliar wire text maps to unknown instead of being taken for one of the
// others.
TEST(ChatToolPresentation, StatusesFollowTheState) {
    struct Case {
        AssistantToolState state;
        std::optional<std::string_view> output;
        Status status;
    };
    // Only the first entry names its type. The list's element type is deduced from it and the
    // plain braces convert to that, so dropping the name would stop this from compiling.
    for (const auto& c : {Case{State::inputStreaming, {}, Status::pending},
                          {State::outputAvailable, R"({"success":true})", Status::done},
                          {State::outputAvailable, R"({"success":false})", Status::failed},
                          {State::outputError, {}, Status::failed},
                          {State::approvalRequested, {}, Status::awaitingApproval},
                          {State::approvalResponded, {}, Status::awaitingApproval},
                          {State::outputDenied, {}, Status::denied},
                          {AssistantToolState::unknown("output-paused"), {}, Status::unknown}}) {
        EXPECT_EQ(ChatToolPresentation(toolPart("listAlbums", c.state, c.output)).status, c.status)
            << c.state.wireValue();
    }
}

TEST(ChatToolPresentation, CardsStandOnlyWhileRunningFailedOrDoneWithATypedOutput) {
    // A call waiting for approval has not run, so it gets a chip instead of its album card, yet it
    // keeps the label of the tool. Its phrase is the same as for a pending call.
    ChatToolPresentation awaiting(toolPart("setAlbumCover", State::approvalRequested));
    EXPECT_EQ(awaiting.status, Status::awaitingApproval);
    EXPECT_EQ(awaiting.layout, Layout::chip(ChipStyle::generic));
    EXPECT_EQ(awaiting.label, Label::key("chat.albumActions.setAlbumCover"));
    EXPECT_EQ(awaiting.phrase(), ChatToolPhrase{Phrase::remotePending});

    // The call succeeded, but this output lacks the fields a photo card needs, so the layout falls
    // back to the generic chip with a "done" phrase.
    ChatToolPresentation untyped(toolPart("updatePhoto", State::outputAvailable, R"({"success":true})"));
    EXPECT_EQ(untyped.layout, Layout::chip(ChipStyle::generic));
    EXPECT_EQ(untyped.label, Label::key("chat.tool.updatePhoto"));
    EXPECT_EQ(untyped.phrase(), ChatToolPhrase{Phrase::remoteDone});

    ChatToolPresentation typed(toolPart("updatePhoto", State::outputAvailable, titleUpdate));
    EXPECT_EQ(typed.layout, Layout::of(Layout::Case::refAction, "updatePhoto"));
    // Phrases belong to chips; a layout with its own card has none.
    EXPECT_EQ(typed.phrase(), std::nullopt);

    // A failed call keeps its card even without an output, since the card can show the message.
    // That message is the error text with the blanks and the line break around it removed.
    ChatToolPresentation failed(toolPart("updatePhoto", State::outputError, {}, "  No such photo \n"));
    EXPECT_EQ(failed.layout, Layout::of(Layout::Case::refAction, "updatePhoto"));
    EXPECT_TRUE(failed.isFailed());
    EXPECT_EQ(failed.failureMessage, "No such photo");

    EXPECT_EQ(ChatToolPresentation(toolPart("updatePhoto", State::outputDenied)).layout,
              Layout::chip(ChipStyle::generic));
    // askQuestions is the exception to the rule above: its block stays in the approval and denied
    // states, where updatePhoto drops to a chip.
    for (auto state :
         {State::approvalRequested, State::approvalResponded, State::outputDenied, State::inputStreaming}) {
        EXPECT_EQ(ChatToolPresentation(toolPart("askQuestions", state)).layout,
                  Layout::of(Layout::Case::askQuestions));
    }

    const char* article = R"({"success":true,"data":{"albumId":3,"hasArticle":true,"title":"T"}})";
    EXPECT_EQ(ChatToolPresentation(toolPart("getAlbumArticle", State::outputAvailable, article)).layout,
              Layout::of(Layout::Case::article));
    EXPECT_EQ(ChatToolPresentation(toolPart("getAlbumArticle", State::inputAvailable)).layout,
              Layout::chip(ChipStyle::lookup));
}

TEST(ChatToolPresentation, FailureMessagesEntitiesAndMap) {
    // Blank error text counts as no message, but the failure itself comes from the state, so the
    // phrase is still the failed one. Code that shows a failure must therefore cope with a missing
    // message.
    ChatToolPresentation blank(toolPart("searchImages", State::outputError, {}, "   "));
    EXPECT_EQ(blank.failureMessage, std::nullopt);
    EXPECT_EQ(blank.phrase(), ChatToolPhrase{Phrase::lookupFailed});

    // Here the state reports an output and only "success":false makes it a failure. With no
    // "error" in the output there is no message; with " Quota " the message is the trimmed
    // "Quota".
    ChatToolPresentation silent(toolPart("searchImages", State::outputAvailable, R"({"success":false})"));
    EXPECT_TRUE(silent.isFailed());
    EXPECT_EQ(silent.failureMessage, std::nullopt);
    EXPECT_EQ(ChatToolPresentation(
                  toolPart("searchImages", State::outputAvailable, R"({"success":false,"error":" Quota "})"))
                  .failureMessage,
              "Quota");
    // The error text comes before the output's reason.
    auto both = toolPart("searchImages", State::outputError, R"({"success":false,"error":"from output"})",
                         "from error");
    EXPECT_EQ(ChatToolPresentation(both).failureMessage, "from error");

    ChatToolPresentation running(toolPart("searchImages", State::inputStreaming));
    EXPECT_TRUE(running.entities.empty());
    EXPECT_EQ(running.map, std::nullopt);

    auto found = toolPart(
        "searchImages", State::outputAvailable,
        R"({"success":true,"entities":[{"kind":"photo","id":5,"name":"p","thumbnail":{"url":"t"},"original":{"url":"o"}}]})");
    // Has to stop the test on failure, because the next lines dereference the rendering. The size
    // check after it keeps the final comparison from passing on two empty lists.
    ASSERT_TRUE(found.rendering);
    ASSERT_EQ(found.rendering->entities.size(), 1u);
    EXPECT_EQ(ChatToolPresentation(found).entities, found.rendering->entities);
}

TEST(ChatToolPhrase, PhrasesByChipAndStatus) {
    struct Case {
        Status status;
        Phrase lookup, other;
    };
    // Six statuses share three phrases per chip family: awaiting approval reads as pending,
    // unknown as done, denied as failed. Remote and generic chips use one family, lookup chips the
    // other.
    for (const auto& c : {Case{Status::pending, Phrase::lookupPending, Phrase::remotePending},
                          {Status::awaitingApproval, Phrase::lookupPending, Phrase::remotePending},
                          {Status::done, Phrase::lookupDone, Phrase::remoteDone},
                          {Status::unknown, Phrase::lookupDone, Phrase::remoteDone},
                          {Status::failed, Phrase::lookupFailed, Phrase::remoteFailed},
                          {Status::denied, Phrase::lookupFailed, Phrase::remoteFailed}}) {
        EXPECT_EQ(ChatToolPhrase::forChip(ChipStyle::lookup, c.status).value, c.lookup);
        EXPECT_EQ(ChatToolPhrase::forChip(ChipStyle::remote, c.status).value, c.other);
        EXPECT_EQ(ChatToolPhrase::forChip(ChipStyle::generic, c.status).value, c.other);
    }
    // The raw value includes the trailing " %@" placeholder, so turning text back into a phrase
    // needs the whole string; without the placeholder nothing matches.
    EXPECT_EQ(ChatToolPhrase{Phrase::lookupFailed}.rawValue(), "chat.lookup.failed %@");
    EXPECT_EQ(ChatToolPhrase::fromRawValue("chat.remoteTool.done %@"), ChatToolPhrase{Phrase::remoteDone});
    EXPECT_EQ(ChatToolPhrase::fromRawValue("chat.remoteTool.done"), std::nullopt);
    EXPECT_EQ(ChatToolPresentation::symbolName(ChipStyle::lookup), "magnifyingglass");
    EXPECT_EQ(ChatToolPresentation::symbolName(ChipStyle::remote), "powerplug");
    EXPECT_EQ(ChatToolPresentation::symbolName(ChipStyle::generic), "wrench.and.screwdriver");
}

TEST(ChatToolDetails, RequestAndResultByState) {
    // While the input is still streaming, the details ignore the parsed value, even though one is
    // set here, and show the text received so far, trimmed but otherwise left incomplete.
    auto streaming = toolPart("searchImages", State::inputStreaming);
    streaming.input = JSONValue::fromJSONData(R"({"q":"se"})");
    streaming.inputText = "  {\"q\":\"se \n";
    ChatToolDetails partial(streaming, ChatToolPresentation(streaming));
    EXPECT_EQ(partial.request, std::nullopt);
    EXPECT_EQ(partial.requestText, "{\"q\":\"se");

    // In the outputError state the output is withheld although the part holds one, and it even
    // says "success":true. The error text stands alone, so the details never show a result beside
    // a contradicting error.
    auto errored = toolPart("searchImages", State::outputError, R"({"success":true})", "boom");
    errored.input = JSONValue::fromJSONData(R"({"q":"sea"})");
    ChatToolDetails failed(errored, ChatToolPresentation(errored));
    EXPECT_EQ(failed.request, errored.input);
    EXPECT_EQ(failed.requestText, std::nullopt);
    EXPECT_EQ(failed.result, std::nullopt);
    EXPECT_EQ(failed.errorText, "boom");
    EXPECT_TRUE(failed.failed);
    // Takes the request from the same failed part and drops everything about the outcome, the
    // failed flag included.
    auto requestOnly = ChatToolDetails::requestOnly(errored);
    EXPECT_EQ(requestOnly.request, errored.input);
    EXPECT_EQ(requestOnly.result, std::nullopt);
    EXPECT_EQ(requestOnly.errorText, std::nullopt);
    EXPECT_FALSE(requestOnly.failed);

    // With no parsed input the request falls back to rawInput, even when that is a plain JSON
    // string. A failure reported inside the output keeps that output as the result, unlike the
    // outputError case above.
    auto decodedFailure = toolPart("searchImages", State::outputAvailable, R"({"success":false})");
    decodedFailure.rawInput = JSONValue::fromJSONData(R"("not an object")");
    ChatToolDetails output(decodedFailure, ChatToolPresentation(decodedFailure));
    EXPECT_EQ(output.request, decodedFailure.rawInput);
    EXPECT_EQ(output.result, decodedFailure.output);
    EXPECT_TRUE(output.failed);

    // No input, no output and no error leaves nothing to show, which is what isEmpty reports. A
    // failed call with a request and a result is not empty.
    auto bare = toolPart("searchImages", State::inputAvailable);
    EXPECT_TRUE(ChatToolDetails(bare, ChatToolPresentation(bare)).isEmpty());
    EXPECT_FALSE(output.isEmpty());
}

TEST(ChatAlbumCoverStatus, ApplyingAskedForAndNotDoneIsAFailure) {
    AlbumCoverToolOutput output;
    struct Case {
        std::optional<std::string_view> input;
        bool applied;
        ChatAlbumCoverStatus::Case status;
    };
    // An applied cover wins whatever was asked for. Otherwise only a boolean true under "apply"
    // makes it a failure; "yes", an array, an empty object or no input at all count as not asked
    // for and give ready.
    for (const auto& c : {Case{R"({"apply":true})", false, ChatAlbumCoverStatus::Case::failed},
                          {R"({"apply":false})", false, ChatAlbumCoverStatus::Case::ready},
                          {R"({})", false, ChatAlbumCoverStatus::Case::ready},
                          {std::nullopt, false, ChatAlbumCoverStatus::Case::ready},
                          {R"({"apply":"yes"})", false, ChatAlbumCoverStatus::Case::ready},
                          {R"([true])", false, ChatAlbumCoverStatus::Case::ready},
                          {R"({"apply":true})", true, ChatAlbumCoverStatus::Case::applied},
                          {R"({"apply":false})", true, ChatAlbumCoverStatus::Case::applied}}) {
        output.applied = c.applied;
        // Declared inside the loop so that a row without input starts empty; outside it, the value
        // of the row before would leak into that row.
        std::optional<JSONValue> input;
        if (c.input) {
            input = JSONValue::fromJSONData(*c.input);
        }
        EXPECT_EQ(ChatAlbumCoverStatus::of(output, input).value, c.status) << c.input.value_or("none");
    }
    EXPECT_EQ(ChatAlbumCoverStatus{ChatAlbumCoverStatus::Case::applied}.textKey(),
              "chat.message.coverApplied");
    EXPECT_EQ(ChatAlbumCoverStatus{ChatAlbumCoverStatus::Case::ready}.textKey(), "chat.message.coverReady");
    EXPECT_EQ(ChatAlbumCoverStatus{ChatAlbumCoverStatus::Case::failed}.textKey(),
              "chat.message.coverApplyFailed");
}

TEST(ChatRefActionSummary, WhatAReferenceActionChanged) {
    using S = ChatRefActionSummary;
    // Pastes value into the JSON as it stands, so strings bring their own quotes while 4 and null
    // go bare. Text in more must begin with a comma: the rotation case yields
    // "value":null,"rotation":270,"photo":... Decoding the result makes these cases cover the
    // typed output as well as the summary.
    auto photoUpdate = [](std::string field, std::string value, std::string more = "") {
        return JSONValue::fromJSONData(R"({"success":true,"imageId":7,"field":")" + field + R"(","value":)" +
                                       value + more + R"(,"photo":)" + photoRef + "}")
            .decode<UpdatePhotoOutput>();
    };
    // The match is exact: "public" gets a text key, while "Public" gets none and keeps only the
    // word the service sent.
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("visibility", R"("public")")),
              (S{S::Visibility{"chat.entity.visibility.public", "public"}}));
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("visibility", R"("Public")")),
              (S{S::Visibility{std::nullopt, "Public"}}));
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("title", R"("Sea")")), (S{S::Title{"Sea"}}));
    // A title is carried into the summary, but a description is reported only as changed, without
    // its text.
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("description", R"("x")")), (S{S::Description{}}));
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("rating", "4")), (S{S::Rating{4}}));
    // A rating that is not a whole number is not rounded: 4.5 becomes 0, not 4 or 5.
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("rating", "4.5")), (S{S::Rating{0}}));
    // The angle is read from the separate "rotation" member, not from "value", which is null here.
    // Without that member it is 0.
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("rotation", "null", R"(,"rotation":270)")),
              (S{S::Rotation{270}}));
    EXPECT_EQ(S::fromPhotoUpdate(photoUpdate("rotation", "null")), (S{S::Rotation{0}}));

    RenamePersonOutput rename;
    // The new name is kept with its blanks, whereas the video value below is trimmed and becomes
    // empty when only whitespace is left.
    rename.name = " Ana ";
    EXPECT_EQ(S::fromPersonRename(rename), (S{S::Renamed{" Ana "}}));

    UpdateVideoOutput video;
    video.field = UpdateVideoOutput::Field::hashtags;
    video.value = "  \n";
    EXPECT_EQ(S::fromVideoUpdate(video), (S{S::Video{UpdateVideoOutput::Field::hashtags, std::nullopt}}));
    video.value = " #sea ";
    EXPECT_EQ(S::fromVideoUpdate(video), (S{S::Video{UpdateVideoOutput::Field::hashtags, "#sea"}}));
    EXPECT_EQ(S::visibilityValues().size(), 3u);
}

} // namespace
