/*
 * Checks how stored chat messages and their parts are read from JSON and written back, and how
 * much damage the readers tolerate. Reading is strict at the level of one value and lenient around
 * it: a bad part is dropped from its message and a bad message from its list, while a direct
 * decode throws. Most cases parse a literal and inspect the result or its rewritten text. The last
 * test runs a whole recorded chat through the same path and compares it with a golden file.
 */
#include "KorvaneCore/assistant/AssistantMessagePart.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/assistant/LenientReading.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using namespace korvane;

namespace {

JSONValue parse(std::string_view text) {
    return JSONValue::fromJSONData(text);
}

// Empty when the JSON cannot be read as a part, so a refusal can be tested without catching
// anything.
std::optional<AssistantMessagePart> part(std::string_view text) {
    return AssistantMessagePart::fromJSON(parse(text));
}

std::string written(const AssistantMessagePart& p) {
    return p.json().compactJSONString();
}

// A missing file gives an empty string without any report here; the message count or the
// comparison with the golden text then fails in the caller.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Throws when the message is malformed, unlike decodeList, which leaves such a message out.
AssistantUIMessage message(std::string_view text) {
    return decoded<AssistantUIMessage>(parse(text));
}

} // namespace

TEST(AssistantMessageParts, EachTypeReadsAndWritesByItsOwnRules) {
    // The state "done" is read as not streaming and is not written back; only "streaming" appears
    // in the output.
    auto streaming = part(R"({"type":"text","text":"hi","state":"done"})");
    ASSERT_TRUE(streaming);
    EXPECT_FALSE(streaming->as<AssistantTextPart>()->isStreaming);
    EXPECT_EQ(written(*streaming), R"({"text":"hi","type":"text"})");
    EXPECT_EQ(written(*part(R"({"type":"text","text":"hi","state":"streaming"})")),
              R"({"state":"streaming","text":"hi","type":"text"})");
    // A missing text or one of the wrong type refuses the part; it is not read as an empty text.
    EXPECT_FALSE(part(R"({"type":"text"})"));
    EXPECT_FALSE(part(R"({"type":"reasoning","text":3})"));

    // Start and end times are not written to the JSON, so rereading gives the same text and
    // streaming flag without them. Equality takes the times into account, hence the reread part
    // differs from the original.
    AssistantReasoningPart reasoning{"why", true,
                                     std::chrono::system_clock::time_point(std::chrono::seconds(1)),
                                     std::chrono::system_clock::time_point(std::chrono::seconds(2))};
    auto reread = AssistantMessagePart::fromJSON(AssistantMessagePart(reasoning).json());
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread->as<AssistantReasoningPart>(), (AssistantReasoningPart{"why", true, {}, {}}));
    EXPECT_NE(*reread, AssistantMessagePart(reasoning));

    // A filename of the wrong type is treated as absent because it is optional, while a missing
    // media type refuses the part.
    auto file = part(R"({"type":"file","mediaType":"image/png","url":"u","filename":3})");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->as<AssistantFilePart>()->filename, std::nullopt);
    EXPECT_FALSE(part(R"({"type":"file","url":"u"})"));
    EXPECT_TRUE((AssistantFilePart{"image/png", "u", {}}).isImage());
    EXPECT_FALSE((AssistantFilePart{"application/pdf", "u", {}}).isImage());
    // The media type is compared with exact case.
    EXPECT_FALSE((AssistantFilePart{"Image/PNG", "u", {}}).isImage());

    // An id of 0 is not accepted for a reference, and neither is a reference without data.
    EXPECT_FALSE(part(R"({"type":"data-contextRef","data":{"kind":"photo","id":0,"label":"x"}})"));
    EXPECT_FALSE(part(R"({"type":"data-contextRef"})"));
    // The unknown member is accepted on reading but lost on writing, since only known members are
    // kept.
    auto ref = part(R"({"type":"data-contextRef","data":{"kind":"photo","id":7,"label":"x","extra":1}})");
    ASSERT_TRUE(ref && ref->as<AssistantContextRefData>());
    EXPECT_EQ(written(*ref), R"({"data":{"id":7,"kind":"photo","label":"x"},"type":"data-contextRef"})");

    // The numeric id is ignored because it is not a string. Missing data becomes null and is then
    // written out explicitly.
    auto data = part(R"({"type":"data-x","id":4})");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data->as<AssistantDataPart>(), (AssistantDataPart{"x", {}, JSONValue()}));
    EXPECT_EQ(written(*data), R"({"data":null,"type":"data-x"})");
    EXPECT_EQ(data->wireType(), "data-x");

    // Parts of an unknown type keep their whole JSON and must be written back equal to what was
    // read, or saving a chat would lose them. A data- type without a name and a capitalised Text
    // are handled the same way.
    const char* unknown = R"({"type":"source-url","url":"https://k.example/a","nested":{"b":[1,2.5,null]}})";
    for (const char* text : {unknown, R"({"type":"data-"})", R"({"type":"Text","text":"x"})"}) {
        auto other = part(text);
        ASSERT_TRUE(other && other->as<AssistantOtherPart>()) << text;
        EXPECT_EQ(other->json(), parse(text)) << text;
    }
    // A tool type without a name is refused; it is not kept as an unknown part like data- above.
    EXPECT_FALSE(part(R"({"type":"tool-","toolCallId":"c","state":"input-available"})"));
    EXPECT_EQ(written(*part(R"({"type":"step-start","extra":1})")), R"({"type":"step-start"})");
    // Not an object, no type, and a type that is not a string: without a type there is nothing to
    // keep the part under.
    for (const char* text : {"3", R"({"text":"x"})", R"({"type":4})"}) {
        EXPECT_FALSE(part(text)) << text;
    }

    auto tool = part(R"({"type":"tool-search","toolCallId":"c","state":"input-available"})");
    ASSERT_TRUE(tool && tool->toolPart());
    EXPECT_EQ(tool->wireType(), "tool-search");
    // The wire type is worked out at each call, so changing the flag on an existing part changes
    // the answer at once.
    tool->as<AssistantToolPart>()->isDynamic = true;
    EXPECT_EQ(tool->wireType(), "dynamic-tool");

    // The throwing form of the same reading, for a value that fromJSON would answer with an empty
    // result.
    try {
        (void)decoded<AssistantMessagePart>(parse(R"("text")"));
        ADD_FAILURE() << "a string read as a part";
    } catch (const JSONValue::DecodingError& error) {
        EXPECT_STREQ(error.what(), "Malformed message part");
    }
}

TEST(AssistantMessages, StoredChatListsNeverFail) {
    // Other JSON values, empty text and truncated JSON all give an empty list, never an exception.
    for (const char* text : {"[]", "{}", "null", "42", "", "not json", "[1,"}) {
        EXPECT_TRUE(AssistantUIMessage::decodeList(text).empty()) << text;
    }
    // Only m survives: the others are a number, a message without an id and one with the unknown
    // role tool.
    auto kept = AssistantUIMessage::decodeList(
        R"([3,{"role":"user"},{"id":"t","role":"tool"},{"id":"m","role":"assistant","parts":[{"type":"text","text":"a"}]}])");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "m");

    // A parts member that is not a list costs the parts, not the message.
    for (const char* parts : {"{}", R"("x")", "null"}) {
        EXPECT_TRUE(message(std::string(R"({"id":"m","role":"user","parts":)") + parts + "}").parts.empty());
    }
    // The file part lacks its media type and is dropped, and the two texts around it are joined by
    // a blank line.
    auto some = message(
        R"({"id":"m","role":"user","parts":[{"type":"text","text":"a"},{"type":"file"},{"type":"text","text":"b"}]})");
    EXPECT_EQ(some.text(), "a\n\nb");

    try {
        (void)message(R"({"id":"m"})");
        ADD_FAILURE() << "a message without a role read";
    } catch (const JSONValue::DecodingError& error) {
        EXPECT_STREQ(error.what(), "Malformed UIMessage");
    }
    auto system = message(R"({"id":"m","role":"system","parts":[{"text":"no type"}]})");
    EXPECT_EQ(system.role, AssistantUIMessage::Role::system);
    EXPECT_TRUE(system.parts.empty());
    EXPECT_EQ(system.metadata, std::nullopt);
}

TEST(AssistantMessages, MetadataReadsMemberByMember) {
    auto meta = [](const std::string& members) {
        return message(R"({"id":"m","role":"assistant","metadata":)" + members + "}").metadata;
    };
    // Metadata that is not an object counts as none.
    for (const char* bad : {R"("x")", "[]", "null"}) {
        EXPECT_EQ(meta(bad), std::nullopt) << bad;
    }
    // The numeric chatId is lost alone; the model beside it still reads.
    auto mixed = meta(R"({"chatId":5,"model":"k"})");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->chatId, std::nullopt);
    EXPECT_EQ(mixed->model, "k");
    struct Credits {
        const char* value;
        std::optional<std::int64_t> expected;
    };
    // 12.0 is accepted because its value is whole. 12.5 is not rounded, the string "12" is not
    // converted, and 1e20 does not fit a 64-bit integer.
    for (const auto& c :
         {Credits{"12", 12}, {"12.0", 12}, {"12.5", {}}, {R"("12")", {}}, {"true", {}}, {"1e20", {}}}) {
        auto read = meta(std::string(R"({"model":"k","mode":"plan","createdAt":5,"creditsRemaining":)") +
                         c.value + "}");
        // A bad credit value must not take the neighbouring members with it.
        ASSERT_TRUE(read) << c.value;
        EXPECT_EQ(read->creditsRemaining, c.expected) << c.value;
        EXPECT_EQ(read->model, "k") << c.value;
        EXPECT_EQ(read->createdAt, 5.0) << c.value;
    }

    // Empty metadata is written as an empty object, while absent metadata leaves the member out,
    // so the two remain distinct.
    AssistantUIMessage bare{"m", AssistantUIMessage::Role::user, {}, AssistantMessageMetadata{}};
    EXPECT_EQ(bare.json().compactJSONString(), R"({"id":"m","metadata":{},"parts":[],"role":"user"})");
    bare.metadata.reset();
    EXPECT_EQ(bare.json().compactJSONString(), R"({"id":"m","parts":[],"role":"user"})");

    AssistantMessageMetadata older{"chat", {}, 9, {}, {}};
    // A value in the argument replaces the older one, 7 over 9, and an empty one leaves it alone,
    // so chat stays.
    EXPECT_EQ(older.merging({{}, {}, 7, {}, {}}), (AssistantMessageMetadata{"chat", {}, 7, {}, {}}));
    // The stored number counts milliseconds since the epoch: 500.0 is half a second.
    EXPECT_EQ((AssistantMessageMetadata{{}, {}, {}, 500.0, {}}).createdDate(),
              std::chrono::system_clock::time_point(std::chrono::milliseconds(500)));
    EXPECT_EQ(AssistantMessageMetadata{}.createdDate(), std::nullopt);
}

TEST(AssistantMessages, DerivedReadings) {
    auto reply = [](const char* mode, const char* role) {
        return message(std::string(R"({"id":"m","role":")") + role + R"(","metadata":{"mode":")" + mode +
                       R"("}})");
    };
    // Both the exact mode plan and the assistant role are needed.
    EXPECT_TRUE(reply("plan", "assistant").isPlanMessage());
    EXPECT_FALSE(reply("Plan", "assistant").isPlanMessage());
    EXPECT_FALSE(reply("plan", "user").isPlanMessage());
    EXPECT_FALSE(message(R"({"id":"m","role":"assistant"})").isPlanMessage());

    EXPECT_EQ(message(R"({"id":"m","role":"assistant","parts":[{"type":"reasoning","text":"r"}]})").text(),
              "");
    // Neither a file nor an empty text counts as content in a user message. A single space does,
    // and so does a tool call whose input is still streaming.
    EXPECT_FALSE(message(R"({"id":"m","role":"user","parts":[{"type":"file","mediaType":"a/b","url":"u"},
        {"type":"text","text":""}]})")
                     .hasContent());
    EXPECT_TRUE(message(R"({"id":"m","role":"user","parts":[{"type":"text","text":" "}]})").hasContent());
    EXPECT_TRUE(
        message(
            R"({"id":"m","role":"assistant","parts":[{"type":"tool-x","toolCallId":"c","state":"input-streaming"}]})")
            .hasContent());
}

// A stored chat recorded as the service writes it: every part type, tool calls in every state,
// a part of a type this program does not know, and messages that cannot be read.
TEST(AssistantMessages, AStoredChatReadsAndWritesBackAsItsGoldenFile) {
    std::filesystem::path source(KORVANE_TEST_SOURCE_DIR);
    auto messages =
        AssistantUIMessage::decodeList(fileText(source / "fixtures" / "assistant-stored-chat.json"));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].parts.size(), 17u); // the text without "text" and the bare "tool-" are left out
    JSONValue::Array written;
    for (const auto& m : messages) {
        written.push_back(m.json());
    }
    // The newline matches the end of the golden file, which is compared here without any trimming.
    std::string actual = JSONValue(written).prettyJSONString() + "\n";
    std::string golden = fileText(source / "golden" / "assistant-stored-chat.json");
    // On a mismatch the new text is saved in the build directory, where it can be compared with
    // the golden file.
    if (actual != golden) {
        std::ofstream(std::filesystem::path(KORVANE_TEST_BINARY_DIR) / "assistant-stored-chat.actual.json")
            << actual;
    }
    EXPECT_EQ(actual, golden);
    // Reading the written text again must give equal messages, so writing loses nothing that
    // message equality looks at.
    EXPECT_EQ(AssistantUIMessage::decodeList(actual), messages);

    // Indexes count the parts that were kept, so adding or removing a readable part earlier in the
    // fixture shifts 6, 7 and 11. The pointer refers into messages and is valid only while that
    // list is unchanged.
    const auto* saved = messages[1].parts[11].toolPart();
    ASSERT_TRUE(saved && saved->rendering && saved->rendering->article);
    EXPECT_EQ(saved->rendering->article->excerpt, "Sea Salt and wind.");
    EXPECT_EQ(messages[1].parts[6].toolPart()->rendering->failure->message, "Album limit reached");
    EXPECT_EQ(messages[1].parts[7].toolPart()->rendering, std::nullopt);
}
