/*
 * Checks that JSON objects following one another in a byte stream come out the same however the
 * stream is cut. Each finished object becomes an Outcome, either a decoded Object (Items or
 * Message) or the CCAPIError it failed with. The feeds object evens out the two overloads: the
 * byte feed throws the error, the run feed returns it in its list. A failure ends just its own
 * object, and the parser stays usable for the next.
 */
#include "KorvaneCCAPI/streams/CCAPIChunkParser.h"
#include "ParserFeeds.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Parser = CCAPIChunkParser;
using Outcome = Parser::Outcome;

// Byte by byte, a failing object is thrown and the parser goes on; both feeds record it the same
// way.
const testing::ParserFeeds<Parser, Outcome> feeds{
    [](Parser& parser, std::uint8_t byte, std::vector<Outcome>& out) {
        try {
            if (auto object = parser.feed(byte)) {
                out.emplace_back(std::move(*object));
            }
        } catch (const CCAPIError& error) {
            out.emplace_back(error);
        }
    },
    [](Parser& parser, std::string_view run, std::vector<Outcome>& out) {
        for (auto& outcome : parser.feed(run)) {
            out.push_back(std::move(outcome));
        }
    },
};

Outcome items(std::vector<std::string> list) {
    return Parser::Object(Parser::Items{std::move(list)});
}
Outcome message(std::string text) {
    return Parser::Object(Parser::Message{std::move(text)});
}
bool isDecodingFailure(const Outcome& outcome) {
    const auto* error = std::get_if<CCAPIError>(&outcome);
    return error && error->kind() == CCAPIError::Kind::decoding && !error->description().empty();
}

struct Case {
    const char* name;
    std::string input;
    std::vector<Outcome> expected;
};

TEST(CCAPIChunkParser, EveryCutOfTheStreamGivesTheSameObjects) {
    // Braces count only outside strings, so the parser has to follow quotes and escapes. In the
    // backslash case the second backslash is itself escaped and the next quote closes the string;
    // read as an escaped quote, it would swallow the closing brace. Of the keys, message wins over
    // Message and url, and path wins over url. An empty object gives empty Items.
    const std::vector<Case> cases{
        {"two objects in a row",
         R"({"url":["a/1.JPG"]}{"url":["a/2.JPG","a/3.CR3"]})",
         {items({"a/1.JPG"}), items({"a/2.JPG", "a/3.CR3"})}},
        {"braces inside strings", R"({"url":["x}y","{z{"]})", {items({"x}y", "{z{"})}},
        {"an escaped quote followed by a brace", R"({"url":["a\"}b"]})", {items({"a\"}b"})}},
        {"a string ending in an escaped backslash",
         R"({"url":["c:\\"]}{"url":["d"]})",
         {items({"c:\\"}), items({"d"})}},
        {"path before url", R"({"url":["u"],"path":["p"]})", {items({"p"})}},
        {"message before Message", R"({"Message":"M","message":"m","url":["u"]})", {message("m")}},
        {"Message alone", R"({"Message":"busy"})", {message("busy")}},
        {"an empty object", "{}", {items({})}},
        {"nested objects and brackets", R"({"url":["a"],"more":{"x":[{"y":"}"}]}})", {items({"a"})}},
        {"bytes between objects",
         " \r\n[,x"
         R"({"url":["a"]})"
         ",\n "
         R"({"path":[]})"
         "]\n",
         {items({"a"}), items({})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feeds.expectEveryCutGives(c.input, c.expected);
    }
}

TEST(CCAPIChunkParser, AnObjectThatDoesNotDecodeFailsAndTheNextOneIsRead) {
    // Each text has balanced braces, so its end is found and just the decoding fails. In the last
    // one the malformed Message is an error even though message is there and would win.
    for (const char* bad : {R"({"url":1})", R"({"path":["a",2]})", R"({"message":true})", R"({"url":["a"],})",
                            R"({"Message":["x"],"message":"y"})"}) {
        SCOPED_TRACE(bad);
        const std::string input = std::string(bad) + R"({"url":["next"]})";
        for (const auto& outcomes :
             {feeds.byByte(input), feeds.inRuns(input, {}), feeds.randomly(input, 9, 5)}) {
            ASSERT_EQ(outcomes.size(), 2U);
            EXPECT_TRUE(isDecodingFailure(outcomes[0]));
            EXPECT_EQ(outcomes[1], items({"next"}));
        }
    }
    // The byte feed throws on the closing brace and nowhere else.
    Parser parser;
    const std::string bad = R"({"url":1})";
    for (std::size_t i = 0; i + 1 < bad.size(); ++i) {
        EXPECT_FALSE(parser.feed(std::uint8_t(bad[i])));
    }
    EXPECT_THROW(parser.feed(std::uint8_t(bad.back())), CCAPIError);
    // The parser has to start afresh after the throw: left inside the failed object, it would
    // count this brace as nested and return nothing for the next one.
    EXPECT_FALSE(parser.feed(std::uint8_t('{')));
    EXPECT_EQ(parser.feed(std::uint8_t('}')), Parser::Object(Parser::Items{}));
}

TEST(CCAPIChunkParser, RunsAgreeWithSingleBytesOnStreamsOfObjectFragments) {
    const std::size_t objects = feeds.expectRunsAgreeOnRandomStreams(
        {"{", "}", "\"", "\\", "\"url\"", ":", "[", "]", "\"a\"", ",", "x", R"({"url":["}"]})"}, 300, 40);
    EXPECT_GT(objects, 300U);
}

} // namespace
} // namespace korvane
