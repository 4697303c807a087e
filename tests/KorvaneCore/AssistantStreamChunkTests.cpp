/*
 * Pins how one server-sent event becomes a typed AssistantStreamChunk, and what equality and
 * hashing mean for chunks and signals. A table of JSON texts covers the strict and the lenient
 * members, and a second test sets the entry points that return an empty optional against those
 * that throw. The last test follows the path of a live stream: bytes go through SSEParser, each
 * event's data is first checked for the end marker, and what is left is read as a chunk. The tests
 * share no state beyond the small parse helpers.
 */
#include "KorvaneCore/assistant/AssistantStreamChunk.h"
#include "KorvaneCore/assistant/AssistantStreamSignal.h"
#include "KorvaneCore/stream/SSEParser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using Chunk = AssistantStreamChunk;
using C = Chunk::Case;

JSONValue parse(std::string_view text) {
    return JSONValue::fromJSONData(text);
}

// Goes through fromJSON on a parsed value, so JSON without a string type comes back as an empty
// optional. Text that is not JSON at all has to be tested through the entry points further down.
std::optional<Chunk> chunk(std::string_view text) {
    return Chunk::fromJSON(parse(text));
}

} // namespace

// Each wire type reads into its case with its members; a known type that lacks what it needs,
// or holds it as another JSON type, is `other` with the whole object.
TEST(AssistantStreamChunks, EveryTypeReadsByItsRules) {
    // An empty `expected` means no chunk at all, which is a different outcome from an `other`
    // chunk: the first needs a missing or non-string type, the second has a readable type.
    struct Case {
        const char* json;
        std::optional<Chunk> expected;
    };
    const AssistantMessageMetadata credits{.creditsRemaining = 7};
    // Builds the expected fallback from the same text as the row. The text must be an object with
    // a string type, because both lookups are dereferenced without a check.
    auto other = [](const char* json) {
        return Chunk(Chunk::Other{*parse(json)["type"]->stringValue(), parse(json)});
    };
    // Optional members of the wrong JSON type are dropped and the case is kept: messageId 5 gives
    // a plain Start, and dynamic "true" or 1 reads as false. Required members have no such
    // default, so approved "false" turns the whole chunk into `other`. Type names match exactly,
    // which is why "Start" and " start" are not start, and "data-" needs a name after the dash:
    // "data-a-b" gives "a-b".
    const Case cases[] = {
        {R"({"type":"start"})", Chunk(Chunk::Start{})},
        {R"({"type":"start","messageId":"m","messageMetadata":{"creditsRemaining":7}})",
         Chunk(Chunk::Start{"m", credits})},
        {R"({"type":"start","messageId":5,"messageMetadata":[1]})", Chunk(Chunk::Start{})},
        {R"({"type":"finish","finishReason":"stop","messageMetadata":{"creditsRemaining":7}})",
         Chunk(Chunk::Finish{"stop", credits})},
        {R"({"type":"abort","reason":"user"})", Chunk(Chunk::Abort{"user"})},
        {R"({"type":"abort","reason":false})", Chunk(Chunk::Abort{})},
        {R"({"type":"error","errorText":"boom"})", Chunk(Chunk::Error{"boom"})},
        {R"({"type":"error"})", other(R"({"type":"error"})")},
        {R"({"type":"message-metadata"})", Chunk(Chunk::MessageMetadata{})},
        {R"({"type":"message-metadata","messageMetadata":{"creditsRemaining":7}})",
         Chunk(Chunk::MessageMetadata{credits})},
        {R"({"type":"start-step"})", Chunk(Chunk::StartStep{})},
        {R"({"type":"finish-step"})", Chunk(Chunk::FinishStep{})},
        {R"({"type":"reset-step"})", Chunk(Chunk::ResetStep{})},
        {R"({"type":"text-start","id":"t"})", Chunk(Chunk::TextStart{"t"})},
        {R"({"type":"text-start","id":1})", other(R"({"type":"text-start","id":1})")},
        {R"({"type":"text-delta","id":"t","delta":"hi"})", Chunk(Chunk::TextDelta{"t", "hi"})},
        {R"({"type":"text-delta","id":"t"})", other(R"({"type":"text-delta","id":"t"})")},
        {R"({"type":"text-end","id":"t"})", Chunk(Chunk::TextEnd{"t"})},
        {R"({"type":"reasoning-start","id":"r"})", Chunk(Chunk::ReasoningStart{"r"})},
        {R"({"type":"reasoning-delta","id":"r","delta":"so"})", Chunk(Chunk::ReasoningDelta{"r", "so"})},
        {R"({"type":"reasoning-end","id":"r"})", Chunk(Chunk::ReasoningEnd{"r"})},
        {R"({"type":"tool-input-start","toolCallId":"c","toolName":"n","dynamic":"true"})",
         Chunk(Chunk::ToolInputStart{"c", "n", false, std::nullopt})},
        {R"({"type":"tool-input-start","toolCallId":"c","toolName":"n","dynamic":true,"title":"T"})",
         Chunk(Chunk::ToolInputStart{"c", "n", true, "T"})},
        {R"({"type":"tool-input-start","toolCallId":"c"})",
         other(R"({"type":"tool-input-start","toolCallId":"c"})")},
        {R"({"type":"tool-input-delta","toolCallId":"c","inputTextDelta":"{\"q"})",
         Chunk(Chunk::ToolInputDelta{"c", "{\"q"})},
        {R"({"type":"tool-input-available","toolCallId":"c","toolName":"n","input":{"q":1},"dynamic":1})",
         Chunk(Chunk::ToolInputAvailable{"c", "n", parse(R"({"q":1})"), false, std::nullopt})},
        {R"({"type":"tool-input-error","toolCallId":"c","toolName":"n","errorText":"bad","title":"T"})",
         Chunk(Chunk::ToolInputError{"c", "n", JSONValue(), "bad", false, "T"})},
        {R"({"type":"tool-input-error","toolCallId":"c","toolName":"n"})",
         other(R"({"type":"tool-input-error","toolCallId":"c","toolName":"n"})")},
        {R"({"type":"tool-output-available","toolCallId":"c"})",
         Chunk(Chunk::ToolOutputAvailable{"c", JSONValue(), false})},
        {R"({"type":"tool-output-available","toolCallId":"c","output":null,"preliminary":true})",
         Chunk(Chunk::ToolOutputAvailable{"c", JSONValue(), true})},
        {R"({"type":"tool-output-error","toolCallId":"c","errorText":"e"})",
         Chunk(Chunk::ToolOutputError{"c", "e"})},
        {R"({"type":"tool-output-denied","toolCallId":"c"})", Chunk(Chunk::ToolOutputDenied{"c"})},
        {R"({"type":"tool-approval-request","approvalId":"a","toolCallId":"c"})",
         Chunk(Chunk::ToolApprovalRequest{"a", "c"})},
        {R"({"type":"tool-approval-response","approvalId":"a","approved":"false"})",
         other(R"({"type":"tool-approval-response","approvalId":"a","approved":"false"})")},
        {R"({"type":"tool-approval-response","approvalId":"a"})",
         other(R"({"type":"tool-approval-response","approvalId":"a"})")},
        {R"({"type":"tool-approval-response","approvalId":"a","approved":false})",
         Chunk(Chunk::ToolApprovalResponse{"a", false, std::nullopt})},
        {R"({"type":"tool-approval-response","approvalId":"a","approved":true,"reason":"ok"})",
         Chunk(Chunk::ToolApprovalResponse{"a", true, "ok"})},
        {R"({"type":"file","url":"https://x/a.png","mediaType":"image/png"})",
         Chunk(Chunk::File{"https://x/a.png", "image/png"})},
        {R"({"type":"file","url":"https://x/a.png"})", other(R"({"type":"file","url":"https://x/a.png"})")},
        {R"({"type":"data-weather","data":{"t":1}})",
         Chunk(Chunk::Data{"weather", std::nullopt, parse(R"({"t":1})"), false})},
        {R"({"type":"data-a-b","id":"x","transient":true})",
         Chunk(Chunk::Data{"a-b", "x", JSONValue(), true})},
        {R"({"type":"data-a","id":3,"transient":"yes"})",
         Chunk(Chunk::Data{"a", std::nullopt, JSONValue(), false})},
        {R"({"type":"data-contextRef","data":{}})",
         Chunk(Chunk::Data{"contextRef", std::nullopt, parse("{}"), false})},
        {R"({"type":"data-"})", other(R"({"type":"data-"})")},
        {R"({"type":"source-url","url":"u"})", other(R"({"type":"source-url","url":"u"})")},
        {R"({"type":"Start"})", other(R"({"type":"Start"})")},
        {R"({"type":" start"})", other(R"({"type":" start"})")},
        {R"({"type":5})", std::nullopt},
        {R"({"id":"t"})", std::nullopt},
        {R"([{"type":"start"}])", std::nullopt},
        {R"("start")", std::nullopt},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the JSON in the message tells which
    // row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(chunk(c.json), c.expected) << c.json;
    }
}

TEST(AssistantStreamChunks, EntryPointsAndTypeNames) {
    EXPECT_EQ(Chunk::fromJSONString(R"({"type":"finish-step"})"), Chunk(Chunk::FinishStep{}));
    // The string entry point turns malformed JSON into an empty optional, while fromJSONData
    // throws ParseError for the same text. It still returns empty for valid JSON that is no chunk.
    EXPECT_EQ(Chunk::fromJSONString("{not json"), std::nullopt);
    EXPECT_EQ(Chunk::fromJSONData(R"("a string")"), std::nullopt);
    EXPECT_THROW(Chunk::fromJSONData("{not json"), JSONValue::ParseError);
    EXPECT_EQ(parse(R"({"type":"text-end","id":"t"})").decode<Chunk>(), Chunk(Chunk::TextEnd{"t"}));
    try {
        (void)parse(R"({"type":1})").decode<Chunk>();
        // Reached only when decode returns normally. Without it the test would pass even if
        // nothing was thrown.
        ADD_FAILURE() << "no error";
    } catch (const JSONValue::DecodingError& e) {
        // Compares the characters; EXPECT_EQ on two C strings would compare pointers.
        EXPECT_STREQ(e.what(), "A stream chunk needs a string type");
    }

    // Every chunk read from its wire type gives that type back.
    const char* types[] = {"start",       "finish",     "abort",    "message-metadata", "start-step",
                           "finish-step", "reset-step", "data-x-y", "source-url",       "text-delta"};
    // Only the type is sent, so "text-delta" lacks its id and is read as `other`, which must still
    // report its wire type. "data-x-y" checks that the prefix cut off while reading is put back.
    for (const char* type : types) {
        auto read = chunk(std::string(R"({"type":")") + type + R"("})");
        // Must be ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(read) << type;
        EXPECT_EQ(read->typeName(), type);
    }
    // These are built directly because a bare type would read as `other` and so would not reach
    // the names of the cases themselves.
    EXPECT_EQ(Chunk(Chunk::ToolApprovalResponse{"a", true, {}}).typeName(), "tool-approval-response");
    EXPECT_EQ(Chunk(Chunk::ReasoningEnd{"r"}).typeName(), "reasoning-end");
    EXPECT_EQ(Chunk(Chunk::TextEnd{"r"}).typeName(), "text-end");
}

TEST(AssistantStreamChunks, EqualityAndHashingFollowCaseAndPayload) {
    const std::hash<Chunk> hash;
    auto a = chunk(R"({"type":"tool-output-available","toolCallId":"c","output":{"n":1}})");
    // The same members as `a` in another order: neither equality nor the hash may depend on key
    // order.
    auto b = chunk(R"({"toolCallId":"c","output":{"n":1},"type":"tool-output-available"})");
    auto c = chunk(R"({"type":"tool-output-available","toolCallId":"c","output":{"n":2}})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(hash(*a), hash(*b));
    EXPECT_NE(a, c);
    // std::hash allows collisions, so the unequal hashes here ask for more than its contract. They
    // show that payload and case both enter the hash, and a change to the hashing could break them
    // by chance.
    EXPECT_NE(hash(*a), hash(*c));
    // Same payload, different case.
    EXPECT_NE(Chunk(Chunk::TextStart{"x"}), Chunk(Chunk::ReasoningStart{"x"}));
    EXPECT_NE(hash(Chunk(Chunk::TextStart{"x"})), hash(Chunk(Chunk::ReasoningStart{"x"})));
    // Neither case has a payload, so only the case itself can tell these hashes apart.
    EXPECT_NE(hash(Chunk(Chunk::StartStep{})), hash(Chunk(Chunk::FinishStep{})));

    using S = AssistantStreamSignal;
    const std::hash<S> signalHash;
    EXPECT_EQ(S::changed(true), S(S::Changed{true}));
    EXPECT_NE(S::changed(true), S::changed(false));
    EXPECT_NE(signalHash(S::changed(true)), signalHash(S::changed(false)));
    EXPECT_NE(S(S::Finished{}), S(S::Aborted{}));
    // The two errors are built separately, so this holds only if a failure is compared by its
    // content.
    EXPECT_EQ(S(S::Failed{AssistantTurnError::fromStreamError("x")}),
              S(S::Failed{AssistantTurnError::fromStreamError("x")}));
    EXPECT_NE(S(S::Failed{AssistantTurnError::fromStreamError("x")}),
              S(S::Failed{AssistantTurnError::fromStreamError("y")}));
}

// The end marker is the whole data of one event, blanks around it allowed; the turn's owner
// stops at it and reads nothing after.
TEST(AssistantStreamChunks, DoneWithBlanksEndsTheStream) {
    struct Case {
        std::string_view body;
        std::vector<std::string> typesBeforeEnd;
        bool ended;
    };
    const Case cases[] = {
        {"data: {\"type\":\"start\"}\n\ndata: [DONE]\n\ndata: {\"type\":\"finish\"}\n\n", {"start"}, true},
        {"data: \t [DONE] \u00A0\t\n\ndata: {\"type\":\"finish\"}\n\n", {}, true},
        {"data:[DONE]", {}, true},
        // A marker on the second data line is no marker: its data is not JSON either, so it is skipped.
        {"data:\ndata: [DONE]\n\ndata: {\"type\":\"finish\"}\n\n", {"finish"}, false},
        {"data: [done]\n\n", {}, false},
        {"data: \"[DONE]\"\n\n", {}, false},
        // Data that is JSON but no object is skipped.
        {"data: 5\n\ndata: {\"type\":\"abort\"}\n\n", {"abort"}, false},
    };
    for (const auto& c : cases) {
        SSEParser parser;
        auto events = parser.feed(c.body);
        // "data:[DONE]" has no line end and no blank line to close its event, so events still
        // pending at the end of input must be collected here too.
        for (auto& e : parser.finish()) {
            events.push_back(std::move(e));
        }
        std::vector<std::string> types;
        bool ended = false;
        for (const auto& event : events) {
            // The marker has to be tested before the JSON reading. It is not valid JSON, so
            // fromJSONString would merely skip it and the loop would go on to read the "finish"
            // that follows.
            if (Chunk::isEndMarker(event.data)) {
                ended = true;
                break;
            }
            if (auto read = Chunk::fromJSONString(event.data)) {
                types.push_back(read->typeName());
            }
        }
        EXPECT_EQ(types, c.typesBeforeEnd) << c.body;
        // Checked apart from the types because an empty list fits both outcomes: the padded marker
        // ends the stream and [done] does not, yet neither row yields a type.
        EXPECT_EQ(ended, c.ended) << c.body;
    }
}
