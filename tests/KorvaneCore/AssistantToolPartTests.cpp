/*
 * Follows a tool call from its name to its stored form: sorting names into kinds, mapping wire
 * words to states, reading and writing parts as JSON, and moving a part along with updates,
 * streamed input and approvals. An update or a partial call can create a part or change an
 * existing one. Stored parts are compared as compact JSON with sorted keys, and the text gathered
 * while input streams lives in the part but is not written out.
 */
#include "KorvaneCore/assistant/AssistantToolKind.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/PartialToolCall.h"
#include "KorvaneCore/assistant/ToolUpdate.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace korvane;

namespace {

JSONValue parse(std::string_view text) {
    return JSONValue::fromJSONData(text);
}

} // namespace

TEST(AssistantToolKinds, NamesSortIntoKinds) {
    using C = AssistantToolKind::Case;
    struct Case {
        const char* name;
        bool dynamic;
        C expected;
        const char* baseName;
        const char* server;
    };
    // The dynamic flag decides which rules apply: a built-in name is recognised when the call is
    // not dynamic, an mcp__server__tool name when it is. The server ends at the first double
    // underscore after the prefix, so mcp__a__b__c is server a with tool b__c. If the server or
    // the tool would be empty, the kind is unknown and the base name stays the full name.
    const Case cases[] = {
        {"showMap", false, C::library, "showMap", ""},
        {"showMap", true, C::unknown, "showMap", ""},
        {"editImage", false, C::editImage, "editImage", ""},
        {"editImage", true, C::unknown, "editImage", ""},
        {"EditImage", false, C::unknown, "EditImage", ""},
        {"chooseItem", false, C::chooseItem, "chooseItem", ""},
        {"setAlbumCover", false, C::albumAction, "setAlbumCover", ""},
        {"updatePhoto", false, C::refAction, "updatePhoto", ""},
        {"forgetMemory", false, C::libraryWriter, "forgetMemory", ""},
        {"translateArticle", false, C::articleOnly, "translateArticle", ""},
        {"mcp__photos__search", true, C::mcp, "search", "photos"},
        {"mcp__a__b__c", true, C::mcp, "b__c", "a"},
        {"mcp____search", true, C::unknown, "mcp____search", ""},
        {"mcp__photos__", true, C::unknown, "mcp__photos__", ""},
        {"mcp__photos", true, C::unknown, "mcp__photos", ""},
        {"mcp__photos__search", false, C::unknown, "mcp__photos__search", ""},
        {"", true, C::unknown, "", ""},
        {"", false, C::unknown, "", ""},
    };
    for (const auto& c : cases) {
        AssistantToolKind kind(c.name, c.dynamic);
        EXPECT_EQ(kind.kind(), c.expected) << c.name << " " << c.dynamic;
        EXPECT_EQ(kind.baseName(), c.baseName) << c.name;
        EXPECT_EQ(kind.server(), c.server) << c.name;
    }
    EXPECT_EQ(AssistantToolKind("updatePhoto", false), AssistantToolKind("updatePhoto", false));
    EXPECT_NE(AssistantToolKind("updatePhoto", false), AssistantToolKind("createAlbum", false));

    // The lists are disjoint and hold none of the fixed names.
    std::set<std::string_view> all;
    std::size_t count = 0;
    auto add = [&](const auto& names) {
        for (auto name : names) {
            all.insert(name);
            ++count;
            EXPECT_EQ(AssistantToolKind(name, false).baseName(), name);
        }
    };
    add(AssistantToolKind::libraryTools);
    add(AssistantToolKind::albumActionTools);
    add(AssistantToolKind::refActionTools);
    add(AssistantToolKind::libraryWriterTools);
    add(AssistantToolKind::articleOnlyTools);
    // A name held by two lists would enter the set once but be counted twice, so equal totals
    // prove that the lists share nothing.
    EXPECT_EQ(all.size(), count);
    // The total is pinned, so adding or removing a listed tool means changing this number too.
    EXPECT_EQ(count, 41u);
}

TEST(AssistantToolStates, UnknownWordsAreKeptAndNeverEqualANamedState) {
    using C = AssistantToolState::Case;
    for (auto [word, named] : {std::pair{"input-streaming", C::inputStreaming},
                               {"output-denied", C::outputDenied},
                               {"approval-responded", C::approvalResponded}}) {
        EXPECT_EQ(AssistantToolState::fromWireValue(word).kind(), named);
        EXPECT_EQ(AssistantToolState::fromWireValue(word).wireValue(), word);
    }
    // Case matters: the word is not folded into the named state, but kept as received so that it
    // can be written back unchanged.
    auto shouted = AssistantToolState::fromWireValue("Output-Available");
    EXPECT_EQ(shouted.kind(), C::unknown);
    EXPECT_EQ(shouted.wireValue(), "Output-Available");
    // Carrying the text of a named state does not make an unknown state equal to it, so comparison
    // has to look at the case and not just at the word.
    EXPECT_NE(AssistantToolState::unknown("output-error"), AssistantToolState(C::outputError));
    EXPECT_TRUE(AssistantToolState(C::outputDenied).isFinished());
    EXPECT_TRUE(AssistantToolState(C::inputAvailable).isRunning());
    // Waiting for approval is neither finished nor running. The two questions are not opposites,
    // and negating one does not answer the other.
    EXPECT_FALSE(AssistantToolState(C::approvalRequested).isFinished());
    EXPECT_FALSE(AssistantToolState(C::approvalRequested).isRunning());
    EXPECT_FALSE(shouted.isFinished() || shouted.isRunning());
}

TEST(AssistantToolParts, WrittenAndReadBack) {
    struct Case {
        const char* json;
        const char* written; // "" when there is no part
    };
    // A static part takes its name from what follows "tool-" in the type, so the stray toolName x
    // vanishes. A preliminary that is not the boolean true and a title that is not a string are
    // left out, while an unknown state survives. The entries without a part lack a usable tool
    // name, a state or a string call id, or have a type that names no tool.
    const Case cases[] = {
        {R"({"type":"tool-showMap","toolCallId":"c1","state":"output-available","toolName":"x","output":{"map":{}}})",
         R"({"output":{"map":{}},"state":"output-available","toolCallId":"c1","type":"tool-showMap"})"},
        {R"({"type":"dynamic-tool","toolName":"mcp__p__s","toolCallId":"c2","state":"input-available","input":null})",
         R"({"input":null,"state":"input-available","toolCallId":"c2","toolName":"mcp__p__s","type":"dynamic-tool"})"},
        {R"({"type":"tool-a","toolCallId":"c3","state":"Output-Available","preliminary":"true","title":3,"errorText":"no"})",
         R"({"errorText":"no","state":"Output-Available","toolCallId":"c3","type":"tool-a"})"},
        {R"({"type":"tool-a","toolCallId":"c4","state":"output-available","preliminary":true,"rawInput":"{","approval":{"id":"p"}})",
         R"({"approval":{"id":"p"},"preliminary":true,"rawInput":"{","state":"output-available","toolCallId":"c4","type":"tool-a"})"},
        {R"({"type":"dynamic-tool","toolCallId":"c","state":"input-available"})", ""},
        {R"({"type":"dynamic-tool","toolName":"","toolCallId":"c","state":"input-available"})", ""},
        {R"({"type":"tool-","toolCallId":"c","state":"input-available"})", ""},
        {R"({"type":"text","toolCallId":"c","state":"input-available"})", ""},
        {R"({"type":"tool-a","toolCallId":"c"})", ""},
        {R"({"type":"tool-a","toolCallId":7,"state":"input-available"})", ""},
    };
    for (const auto& c : cases) {
        auto part = AssistantToolPart::fromJSON(parse(c.json));
        if (!*c.written) {
            EXPECT_FALSE(part) << c.json;
            continue;
        }
        ASSERT_TRUE(part) << c.json;
        EXPECT_TRUE(part->inputText.empty());
        EXPECT_EQ(JSONValue(part->json()).compactJSONString(), c.written) << c.json;
        // Reading the written text must give an equal part, which fails as soon as the writer
        // loses a compared field or the reader alters one.
        EXPECT_EQ(AssistantToolPart::fromJSON(JSONValue(part->json())), part) << c.json;
    }
    // An input of JSON null is present and holds null, which is not the same as having no input.
    // The optional therefore has to be tested before the value in it.
    auto nullInput = AssistantToolPart::fromJSON(parse(cases[1].json));
    ASSERT_TRUE(nullInput && nullInput->input);
    EXPECT_TRUE(nullInput->input->isNull());
    EXPECT_EQ(nullInput->kind().kind(), AssistantToolKind::Case::mcp);

    AssistantToolPart a = *AssistantToolPart::fromJSON(parse(cases[0].json));
    // The parts differ just in the streamed text, which the JSON does not show, so equality has to
    // include that text for a change during streaming to be noticed. The hash check relies on
    // these two values not colliding.
    AssistantToolPart b = a;
    b.inputText = "{";
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<AssistantToolPart>{}(a), std::hash<AssistantToolPart>{}(b));
}

TEST(AssistantToolParts, UpdatesMoveAPartThroughItsStates) {
    using C = AssistantToolState::Case;
    // A call the stream starts, streams, completes and answers.
    AssistantToolPart part = ToolUpdate::inputStart("c1", "searchImages", "Searching").makePart(false);
    EXPECT_EQ(part.state, AssistantToolState(C::inputStreaming));
    EXPECT_EQ(part.title, "Searching");
    // The partial call starts with empty text, and each delta passed along with the part also
    // reaches the part's inputText: {"q": followed by 1} gives {"q":1}.
    PartialToolCall partial{"", "searchImages", false, "Searching"};
    partial.appendDelta("{\"q\":", part);
    partial.appendDelta("1}", part);
    EXPECT_EQ(part.inputText, "{\"q\":1}");
    // Planted so that the next update can show a static part losing its raw input once the parsed
    // input arrives.
    part.rawInput = JSONValue("{");
    ToolUpdate::inputAvailable("c1", "searchImages", std::nullopt, parse(R"({"q":1})")).apply(part);
    EXPECT_EQ(part.state, AssistantToolState(C::inputAvailable));
    EXPECT_EQ(part.title, "Searching"); // an update without a title keeps it
    EXPECT_EQ(part.rawInput, std::nullopt);
    EXPECT_EQ(part.inputText, "{\"q\":1}");
    // A preliminary output may be followed by another one. The second call replaces the output and
    // passes false, which clears the flag, while the input set earlier stays in place.
    ToolUpdate::outputAvailable(part, parse(R"({"entities":[]})"), true).apply(part);
    EXPECT_TRUE(part.preliminary);
    ToolUpdate::outputAvailable(part, parse(R"({"entities":[1]})"), false).apply(part);
    EXPECT_EQ(part.state, AssistantToolState(C::outputAvailable));
    EXPECT_FALSE(part.preliminary);
    EXPECT_EQ(part.input, parse(R"({"q":1})"));
    // Applying an error removes the output that was there, so the old result does not linger
    // beside the error text.
    ToolUpdate::outputError(part, "Timed out").apply(part);
    EXPECT_EQ(part.output, std::nullopt);
    EXPECT_EQ(part.errorText, "Timed out");

    // A dynamic part keeps an earlier raw input and takes the update's name.
    AssistantToolPart dynamic = ToolUpdate::inputStart("c2", "mcp__a__b", std::nullopt).makePart(true);
    dynamic.rawInput = JSONValue("{");
    ToolUpdate::inputAvailable("c2", "mcp__a__c", std::nullopt, JSONValue()).apply(dynamic);
    EXPECT_EQ(dynamic.rawInput, JSONValue("{"));
    EXPECT_EQ(dynamic.toolName, "mcp__a__c");
    EXPECT_EQ(dynamic.input, JSONValue());

    // The rejected value ends up in a different place for each sort of call: a static one keeps it
    // as raw input and has no input, a dynamic one takes it as its input.
    auto rejected = ToolUpdate::inputError("c3", "updatePhoto", JSONValue("bad"), "Invalid input", false);
    EXPECT_EQ(rejected.rawInput, JSONValue("bad"));
    EXPECT_EQ(rejected.input, std::nullopt);
    EXPECT_EQ(ToolUpdate::inputError("c3", "x", JSONValue("bad"), "e", true).input, JSONValue("bad"));

    // Given a call id instead of a part, appendDelta builds a new part, which takes its tool name
    // from the partial call and starts in the streaming state.
    PartialToolCall fresh{"", "askQuestions", false, std::nullopt};
    AssistantToolPart created = fresh.appendDelta("{", "c4");
    EXPECT_EQ(created.state, AssistantToolState(C::inputStreaming));
    EXPECT_EQ(created.inputText, "{");
    EXPECT_EQ(created.toolName, "askQuestions");

    // The answer repeats the id of the request, and the approval object ends up holding the id,
    // the decision and the reason together. The state becomes approval-responded even though the
    // answer is a refusal.
    created.requestApproval("ap1");
    EXPECT_EQ(created.approval, parse(R"({"id":"ap1"})"));
    created.respondToApproval("ap1", false, "Not now");
    EXPECT_EQ(created.state, AssistantToolState(C::approvalResponded));
    EXPECT_EQ(created.approval, parse(R"({"id":"ap1","approved":false,"reason":"Not now"})"));
}

TEST(AssistantToolParts, TheWriterMatchesItsGoldenFileAndReadsBack) {
    // If the file cannot be opened, the string stays empty and the comparison with the written
    // part fails, so a missing golden file does not pass unnoticed.
    std::ifstream in(std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / "assistant-tool-part.json");
    std::ostringstream s;
    s << in.rdbuf();
    std::string golden = s.str();
    // Text files usually end with a newline, which the writer does not produce, so trailing ones
    // are removed before comparing.
    while (!golden.empty() && golden.back() == '\n') {
        golden.pop_back();
    }

    // An output and an error text are set together, which the error update does not leave behind,
    // so that one comparison covers both keys.
    AssistantToolPart part;
    part.toolCallId = "call_1";
    part.toolName = "mcp__photos__search";
    part.isDynamic = true;
    part.title = "Search";
    part.state = AssistantToolState::Case::outputError;
    part.input = parse(R"({"path":"/photos/2024"})");
    part.output = JSONValue();
    part.rawInput = JSONValue("{\"q\":");
    part.errorText = "Timed out";
    part.preliminary = true;
    part.approval = parse(R"({"id":"ap1","approved":true})");
    part.inputText = "{\"q\":";
    part.refreshRendering(); // a part built from its fields carries its rendering like one read
    EXPECT_EQ(JSONValue(part.json()).compactJSONString(), golden);
    auto read = AssistantToolPart::fromJSON(parse(golden));
    part.inputText.clear(); // never written
    EXPECT_EQ(read, part);
}
