/*
 * Checks what is derived for display from a tool call: a failure, a typed payload record,
 * entities, a map or an article. AssistantToolRendering::make works this out from the tool's name,
 * its dynamic flag, the state, the input, the output and the error text, and a part carries the
 * result along as it is read and updated. A call that is still running, involved in an approval or
 * denied has no rendering at all, which is different from an empty one.
 */
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/AssistantToolRendering.h"
#include "KorvaneCore/assistant/ToolUpdate.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

using State = AssistantToolState::Case;

std::optional<AssistantToolRendering> render(const std::string& name, bool dynamic, State state,
                                             std::optional<std::string_view> output,
                                             std::optional<std::string> error = {},
                                             std::optional<std::string_view> input = {}) {
    std::optional<JSONValue> in, out;
    // JSON text is parsed only when it is given, so a missing input reaches make as an empty
    // optional and not as JSON null.
    if (input) {
        in = JSONValue::fromJSONData(*input);
    }
    if (output) {
        out = JSONValue::fromJSONData(*output);
    }
    return AssistantToolRendering::make(name, dynamic, AssistantToolState(state), in, out, error);
}

constexpr const char* photo =
    R"({"kind":"photo","id":5,"name":"p","thumbnail":{"url":"t"},"original":{"url":"o"},"latitude":48.1,"longitude":11.5})";

} // namespace

TEST(AssistantToolRendering, FailuresByStateAndOutput) {
    // A blank error text counts as none: the call is still a failure, but one without a message.
    for (auto error : {std::optional<std::string>(" \n "), std::optional<std::string>()}) {
        auto failed = render("searchImages", false, State::outputError, std::nullopt, error);
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->isFailure());
        EXPECT_EQ(failed->failure->message, std::nullopt);
    }
    EXPECT_EQ(render("searchImages", false, State::outputError, {}, " boom\n")->failure->message, "boom");

    // The output reports a failure and also holds a photo, so the same text can show how static
    // and dynamic calls treat it differently.
    std::string failing =
        std::string(R"({"success":false,"error":"  no album\n","entities":[)") + photo + "]}";
    // For a static tool, success false makes the call a failure, the trimmed error becomes its
    // message and the photo is not shown.
    auto staticCall = render("createAlbum", false, State::outputAvailable, failing);
    ASSERT_TRUE(staticCall && staticCall->failure);
    EXPECT_EQ(staticCall->failure->message, "no album");
    EXPECT_TRUE(staticCall->entities.empty());
    EXPECT_EQ(staticCall->payload, std::nullopt); // no albumId, so the record does not read
    // A failure does not suppress the payload. With an album id and a name the record reads, and
    // the rendering holds both.
    auto withRecord =
        render("createAlbum", false, State::outputAvailable, R"({"success":false,"albumId":1,"name":"n"})");
    ASSERT_TRUE(withRecord && withRecord->payload);
    EXPECT_TRUE(withRecord->isFailure());
    EXPECT_TRUE(withRecord->payload->as<CreateAlbumOutput>());

    // A success of false means nothing for a dynamic tool, so its photo is still shown; its
    // failures are announced by isError.
    auto dynamicCall = render("mcp__x__y", true, State::outputAvailable, failing);
    ASSERT_TRUE(dynamicCall);
    EXPECT_FALSE(dynamicCall->isFailure());
    EXPECT_EQ(dynamicCall->entities.size(), 1u);
    auto isError = render("mcp__x__y", true, State::outputAvailable, R"({"isError":true})");
    EXPECT_EQ(isError->failure, AssistantToolFailure{});
    // The string "false" is not the boolean, and isError is not consulted for a static tool, so
    // neither output counts as a failure.
    EXPECT_FALSE(render("createAlbum", false, State::outputAvailable, R"({"success":"false"})")->isFailure());
    EXPECT_FALSE(render("createAlbum", false, State::outputAvailable, R"({"isError":true})")->isFailure());

    for (State state : {State::inputStreaming, State::inputAvailable, State::approvalRequested,
                        State::approvalResponded, State::outputDenied}) {
        EXPECT_EQ(render("createAlbum", false, state, R"({"success":false})"), std::nullopt);
    }
    // A finished call whose output is missing or holds nothing usable gets an empty rendering, not
    // an absent one.
    EXPECT_EQ(render("createAlbum", false, State::outputAvailable, std::nullopt), AssistantToolRendering{});
    EXPECT_EQ(render("searchImages", false, State::outputAvailable, "[1]"), AssistantToolRendering{});
}

TEST(AssistantToolRendering, PayloadsMapsAndArticlesByTool) {
    std::string mapOutput = std::string(R"({"map":{"photos":[)") + photo + "]}}";
    // The map belongs to the built-in tool: a dynamic tool of the same name gets none from the
    // same output.
    EXPECT_TRUE(render("showMap", false, State::outputAvailable, mapOutput)->map);
    EXPECT_FALSE(render("showMap", true, State::outputAvailable, mapOutput)->map);

    // The preview combines both sides of the call, since the title and the text are found in the
    // input and not in the output. The excerpt loses its emphasis marks, so "Salt and *wind*"
    // becomes "Salt and wind".
    auto saved = render("saveAlbumArticle", false, State::outputAvailable,
                        R"({"success":true,"albumId":3,"albumName":"Coast","articleId":8})", {},
                        R"({"title":"Sea","content":"Salt and *wind*"})");
    ASSERT_TRUE(saved && saved->payload && saved->article);
    EXPECT_TRUE(saved->payload->as<SaveAlbumArticleOutput>());
    EXPECT_EQ(saved->article->title, "Sea");
    EXPECT_EQ(saved->article->excerpt, "Salt and wind");
    auto read = render("getAlbumArticle", false, State::outputAvailable,
                       R"({"success":true,"data":{"albumId":3,"hasArticle":true,"title":"T"}})");
    ASSERT_TRUE(read && read->article);
    EXPECT_TRUE(read->payload->as<GetAlbumArticleOutput>());
    // The output of a read does not say whether the article was newly created, so that is left
    // open.
    EXPECT_EQ(read->article->created, std::nullopt);

    for (const char* name : {"generateImage", "editImage"}) {
        EXPECT_TRUE(render(name, false, State::outputAvailable, "{}")->payload->as<ImageEditToolOutput>())
            << name;
    }
    struct Named {
        const char* name;
        const char* output;
        std::size_t index;
    };
    std::string ref = R"({"kind":"photo","id":7,"label":"x"})";
    std::string update = R"({"imageId":7,"field":"title","photo":)" + ref + "}";
    // The number is the position of the record's type among the alternatives the payload can hold.
    // Reordering those alternatives breaks these cases even if each tool still gets the right
    // record.
    for (const auto& c : {Named{"generateAlbumCover", "{}", 1},
                          {"listAlbumCoverCandidates", "{}", 2},
                          {"setAlbumCover", "{}", 3},
                          {"getAlbumPublicLink", R"({"url":"u"})", 4},
                          {"recollectAlbum", "{}", 5},
                          {"updatePhoto", update.c_str(), 6},
                          {"tagPhotos", "{}", 14},
                          {"forgetMemory", R"({"memoryId":1})", 16}}) {
        auto rendering = render(c.name, false, State::outputAvailable, c.output);
        ASSERT_TRUE(rendering && rendering->payload) << c.name;
        EXPECT_EQ(rendering->payload->record.index(), c.index) << c.name;
    }
    // These tools get a rendering but no payload, so a missing payload alone does not mean that
    // something failed.
    for (const char* name : {"askQuestions", "chooseItem", "searchImages", "editArticleDraft"}) {
        EXPECT_EQ(render(name, false, State::outputAvailable, "{}")->payload, std::nullopt) << name;
    }
    EXPECT_EQ(render("generateImage", true, State::outputAvailable, "{}")->payload, std::nullopt);
}

TEST(AssistantToolRendering, EveryConstructionOfAPartCarriesIt) {
    auto part = AssistantToolPart::fromJSON(JSONValue::fromJSONData(
        R"({"type":"tool-createAlbum","toolCallId":"c1","state":"output-available","output":{"albumId":2,"name":"n"}})"));
    ASSERT_TRUE(part && part->rendering && part->rendering->payload);

    // The rendering follows the state: there is none while input streams, the output brings one
    // with a payload, and the error then gives it a failure with the message.
    auto start = ToolUpdate::inputStart("c2", "createAlbum", std::nullopt).makePart(false);
    EXPECT_EQ(start.rendering, std::nullopt);
    ToolUpdate::outputAvailable(start, JSONValue::object({{"albumId", 2}, {"name", "n"}}), false)
        .apply(start);
    ASSERT_TRUE(start.rendering && start.rendering->payload);
    ToolUpdate::outputError(start, "gone").apply(start);
    ASSERT_TRUE(start.rendering);
    EXPECT_EQ(start.rendering->failure->message, "gone");
    // Asking for approval moves the part to a state without a rendering, so the earlier one has to
    // go instead of staying visible.
    start.requestApproval("a1");
    EXPECT_EQ(start.rendering, std::nullopt);

    // A stored part whose rendering is stale is refreshed from its fields.
    AssistantToolPart stale = *part;
    // Assigning a field directly does not touch the rendering, which still describes the old
    // output until refreshRendering runs. Code that sets fields by hand has to call it afterwards.
    stale.output = JSONValue::object({{"success", false}});
    EXPECT_NE(stale.rendering, AssistantToolRendering::make(stale.toolName, false, stale.state, stale.input,
                                                            stale.output, stale.errorText));
    stale.refreshRendering();
    EXPECT_TRUE(stale.rendering->isFailure());
}
