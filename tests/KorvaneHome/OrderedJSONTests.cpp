/*
 * Pins the parser, the writer, object editing and equality of OrderedJSON with tables of exact
 * results, then compares parser and writer with Node.js. The comparison tests collect their cases
 * in a batch, let ReferenceEngine run node once over it and match the answers to the cases by
 * position. Their random inputs come from Generator, whose seed is testSeed plus an offset, so a
 * failing run can be repeated. Without node on the machine those tests are skipped and the tables
 * still run.
 */
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/Text.h"
#include "testing/TemporaryDirectory.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Indent 0 writes everything on one line without spaces. Comparing this text is stricter than
// comparing values: equality treats the two spellings of "é" as the same string, the text shows
// which one is stored.
std::string compact(const OrderedJSON& value) {
    return OrderedJSON::text(value, 0);
}

// ---- Parser rejections ----

TEST(OrderedJSONParse, RejectsWithOffsetAndReason) {
    struct Case {
        std::string input;
        std::int64_t offset;
        std::string reason;
    };
    // The 1 sits inside 512 arrays, one level more than a value may have. Its offset is 512, the
    // first byte after the opening brackets.
    const std::string deepArray = std::string(512, '[') + "1" + std::string(512, ']');
    // Offsets count bytes from zero, without a leading byte order mark: in the mark followed by "
    // [1,]" the bad "]" is at 4, not 7. A broken literal is reported at its start, a broken number
    // where a digit was due. Ill-formed UTF-8 is found when a raw run ends, so the offset is that
    // of the next escape or the one after the closing quote. If the quote is missing, that error
    // wins. Whatever starts no other kind of value is tried as a number, hence "invalid number"
    // for "]".
    const Case cases[] = {
        {"", 0, "unexpected end of input"},
        {" \t\r\n", 4, "unexpected end of input"},
        {"\xEF\xBB", 0, "invalid number"},
        {"\xEF\xBB\xBF", 0, "unexpected end of input"},
        {"\xEF\xBB\xBF [1,]", 4, "invalid number"},
        {"[1,]", 3, "invalid number"},
        {"{\"a\":1,}", 7, "expected a key"},
        {"truex", 4, "unexpected trailing characters"},
        {"1 2", 2, "unexpected trailing characters"},
        {"[", 1, "unexpected end of input"},
        {"[1", 2, "unexpected end of array"},
        {"[1 2]", 3, "expected ',' or ']'"},
        {"{", 1, "expected a key"},
        {"{1:2}", 1, "expected a key"},
        {"{\"a\"", 4, "expected ':'"},
        {"{\"a\" 1}", 5, "expected ':'"},
        {"{\"a\":", 5, "unexpected end of input"},
        {"{\"a\":1", 6, "unexpected end of object"},
        {"{\"a\":1 \"b\"}", 7, "expected ',' or '}'"},
        {"tru", 0, "expected true"},
        {"[fals]", 1, "expected false"},
        {"nul", 0, "expected null"},
        {"nulL", 0, "expected null"},
        {"+1", 0, "invalid number"},
        {"-", 1, "invalid number"},
        {"-a", 1, "invalid number"},
        {"1.", 2, "invalid number"},
        {"1.e5", 2, "invalid number"},
        {"1e", 2, "invalid number"},
        {"1e+", 3, "invalid number"},
        {".5", 0, "invalid number"},
        {"]", 0, "invalid number"},
        {"01x", 2, "unexpected trailing characters"},
        {"\"abc", 4, "unterminated string"},
        {"\"a\tb\"", 2, "control character in string"},
        {"\"a\nb", 2, "control character in string"},
        {"\"a\\", 3, "unterminated escape"},
        {"\"\\x\"", 3, "invalid escape"},
        {"\"ab\\'\"", 5, "invalid escape"},
        {"\"\\u12\"", 3, "invalid unicode escape"},
        {"\"\\u12", 3, "invalid unicode escape"},
        {"\"\\u12G4\"", 3, "invalid unicode escape"},
        {"\"\xff\"", 3, "invalid UTF-8"},
        {"\"ok\xc3\"", 5, "invalid UTF-8"},
        {"\"\xed\xa0\x80\"", 5, "invalid UTF-8"},
        {"\"a\xc0\x80\\n\"", 4, "invalid UTF-8"},
        {"\"\xff", 2, "unterminated string"},
        {deepArray, 512, "nesting too deep"},
        {std::string(600, '['), 512, "nesting too deep"},
    };
    for (const auto& c : cases) {
        try {
            OrderedJSON::parse(c.input);
            // Reached only if parse returned; it records the failure and lets the rest of the
            // table run.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.input);
        } catch (const OrderedJSON::ParseError& error) {
            EXPECT_EQ(error.offset, c.offset) << ::testing::PrintToString(c.input);
            EXPECT_EQ(error.reason, c.reason) << ::testing::PrintToString(c.input);
            EXPECT_EQ(std::string(error.what()),
                      "Invalid JSON at byte " + std::to_string(c.offset) + ": " + c.reason);
        }
    }
}

// A caller that catches the common Error type gets the full message, offset and reason included,
// without knowing ParseError.
TEST(OrderedJSONParse, ErrorIsACommonError) {
    try {
        OrderedJSON::parse("[1,]");
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Invalid JSON at byte 3: invalid number");
    }
}

TEST(OrderedJSONParse, DepthLimitCountsEnclosingContainers) {
    // 512 nested empty arrays: the innermost is at depth 511 and holds nothing.
    const std::string empties = std::string(512, '[') + std::string(512, ']');
    OrderedJSON value = OrderedJSON::parse(empties);
    int depth = 0;
    // Steps into the first element until an empty array is met, so 512 nested arrays take 511
    // steps.
    for (const OrderedJSON* v = &value; v->arrayValue() && !v->arrayValue()->empty();
         v = &v->arrayValue()->front()) {
        ++depth;
    }
    EXPECT_EQ(depth, 511);
    EXPECT_EQ(OrderedJSON::text(value, 0), empties);

    // Objects count like arrays: 256 arrays, an object and 255 arrays put the innermost
    // array at depth 511, so it may be empty but may not hold a value.
    const std::string open = std::string(256, '[') + "{\"a\":" + std::string(255, '[');
    const std::string close = std::string(255, ']') + "}" + std::string(256, ']');
    EXPECT_NO_THROW(OrderedJSON::parse(open + close));
    try {
        // The null would be inside 256 + 1 + 255 = 512 containers. White space is skipped before
        // the depth is checked, which is why the offset is one past the opening text and not right
        // after it.
        OrderedJSON::parse(open + " null" + close);
        FAIL();
    } catch (const OrderedJSON::ParseError& error) {
        EXPECT_EQ(error.offset, static_cast<std::int64_t>(open.size() + 1));
        EXPECT_EQ(error.reason, "nesting too deep");
    }
}

// ---- Values the parser produces ----

TEST(OrderedJSONParse, StringsDecodeEscapesAndSurrogates) {
    struct Case {
        std::string input;
        std::string text;
    };
    const Case cases[] = {
        {R"("\ud83d\ude00")", "\U0001F600"},
        {R"("\uD83D\uDE00")", "\U0001F600"},
        {R"("\ud83d")", "\ufffd"},
        {R"("\ude00")", "\ufffd"},
        {R"("\ude00\ud83d")", "\ufffd\ufffd"},
        {R"("\ud83d\ud83d\ude00")", "\ufffd\U0001F600"},
        {R"("\ud83dx\ude00")", "\ufffdx\ufffd"},
        {R"("\ud83d\n")", "\ufffd\n"},
        {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {R"("\u0000\u00e9\u20AC")", std::string("\0", 1) + "\u00e9\u20ac"},
        {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\x7f\"", "caf\u00e9 \U0001F600\x7f"},
        {"\xEF\xBB\xBF\"x\"", "x"},
    };
    for (const auto& c : cases) {
        OrderedJSON value = OrderedJSON::parse(c.input);
        // stringValue returns null for any other kind, so this has to hold before the next line
        // dereferences it.
        ASSERT_NE(value.stringValue(), nullptr) << c.input;
        EXPECT_EQ(*value.stringValue(), c.text) << c.input;
    }
}

TEST(OrderedJSONParse, LongStringsStopAtEveryPosition) {
    // Long runs are scanned a word at a time; a stop byte must be found at any position.
    for (std::size_t at = 0; at < 24; ++at) {
        // Positions 0 to 23 take the stop byte through the offsets of an eight-byte word three
        // times over. The tail of 17 bytes leaves at least two more such words to read after it.
        const std::string before(at, 'x');
        const std::string after(17, 'y');
        EXPECT_EQ(*OrderedJSON::parse("\"" + before + "\\n" + after + "\"").stringValue(),
                  before + "\n" + after);
        // Here the closing quote is the stop byte, with one more byte of the document behind it.
        EXPECT_EQ(*OrderedJSON::parse("[\"" + before + "\"]").arrayValue()->front().stringValue(), before);
        try {
            OrderedJSON::parse("\"" + before + "\x1f" + after + "\"");
            ADD_FAILURE() << at;
        } catch (const OrderedJSON::ParseError& error) {
            // The opening quote is byte 0, so the control character after "at" letters is at
            // offset at + 1.
            EXPECT_EQ(error.offset, static_cast<std::int64_t>(at + 1));
            EXPECT_EQ(error.reason, "control character in string");
        }
    }
}

TEST(OrderedJSONParse, NumbersAndLiterals) {
    struct Case {
        std::string input;
        double value;
    };
    // Leading zeros are accepted, so "007" is 7. 9007199254740993 is 2^53 + 1, which no double
    // holds, and rounds to the even neighbour 2^53. "1e-400" is too small for a double and reads
    // as 0, while "5e-324" is the smallest one above 0.
    const Case cases[] = {
        {"0", 0},
        {"-0", -0.0},
        {"007", 7},
        {"1E+2", 100},
        {"1.5e-3", 1.5e-3},
        {"-12.25", -12.25},
        {"9007199254740993", 9007199254740992.0},
        {"5e-324", 5e-324},
        {"1e-400", 0},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
    };
    for (const auto& c : cases) {
        OrderedJSON value = OrderedJSON::parse(c.input);
        ASSERT_TRUE(value.numberValue()) << c.input;
        EXPECT_EQ(*value.numberValue(), c.value) << c.input;
    }
    // The table cannot show this, because -0.0 and 0.0 compare equal. The parser keeps the sign
    // and the writer drops it.
    EXPECT_TRUE(std::signbit(*OrderedJSON::parse("-0").numberValue()));
    EXPECT_EQ(compact(OrderedJSON::parse("-0")), "0");
    EXPECT_EQ(compact(OrderedJSON::parse("1E+2")), "100");
    // Beyond the range of a double: read as infinite, which writes as null.
    EXPECT_EQ(compact(OrderedJSON::parse("-1e400")), "null");
    EXPECT_EQ(OrderedJSON::parse(" true ").boolValue(), std::optional<bool>(true));
    EXPECT_EQ(OrderedJSON::parse("false").boolValue(), std::optional<bool>(false));
    EXPECT_TRUE(OrderedJSON::parse("null").isNull());
    OrderedJSON marked = OrderedJSON::parse("\xEF\xBB\xBF{}");
    ASSERT_NE(marked.objectValue(), nullptr);
    EXPECT_TRUE(marked.objectValue()->empty());
}

TEST(OrderedJSONParse, ContainersAreSizedExactly) {
    // Siblings at one depth share the parser's scratch room; each container still gets its
    // own entries, exactly as many as it holds, at every nesting level.
    for (int count : {1, 2, 5, 16, 17, 100}) {
        // For a count of 2 the texts are {"k0":{"inner":[0]},"k1":{"inner":[1]}} and
        // [[0,{"v":0}],[1,{"v":1}]]. The number of an entry is repeated inside it, so an entry
        // that ended up in the wrong container would show.
        std::string objectText = "{";
        std::string arrayText = "[";
        for (int i = 0; i < count; ++i) {
            objectText +=
                (i ? ",\"k" : "\"k") + std::to_string(i) + "\":{\"inner\":[" + std::to_string(i) + "]}";
            arrayText += (i ? ",[" : "[") + std::to_string(i) + ",{\"v\":" + std::to_string(i) + "}]";
        }
        OrderedJSON object = OrderedJSON::parse(objectText + "}");
        const auto& entries = object.objectValue()->entries;
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(count));
        // Equal capacity and size prove that no spare room from growing is kept. Counts such as 5
        // and 17 matter here: a vector that doubles would have room for 8 and 32.
        EXPECT_EQ(entries.capacity(), entries.size());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(entries[i].key, "k" + std::to_string(i));
            const OrderedJSON::Array& inner = *entries[i].value.member("inner")->arrayValue();
            ASSERT_EQ(inner.size(), 1u);
            EXPECT_EQ(inner.capacity(), 1u);
            EXPECT_EQ(*inner[0].numberValue(), i);
        }
        OrderedJSON array = OrderedJSON::parse(arrayText + "]");
        const OrderedJSON::Array& elements = *array.arrayValue();
        ASSERT_EQ(elements.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(elements.capacity(), elements.size());
        for (int i = 0; i < count; ++i) {
            const OrderedJSON::Array& pair = *elements[i].arrayValue();
            ASSERT_EQ(pair.size(), 2u);
            EXPECT_EQ(pair.capacity(), 2u);
            EXPECT_EQ(*pair[0].numberValue(), i);
            EXPECT_EQ(*pair[1].member("v")->numberValue(), i);
        }
    }
}

TEST(OrderedJSONParse, RepeatedKeysKeepFirstPositionAndLastValue) {
    EXPECT_EQ(compact(OrderedJSON::parse(R"({"a":1,"a":2})")), R"({"a":2})");
    // "b" stays in front, where it first appeared, but carries the later value 3.
    OrderedJSON value = OrderedJSON::parse(R"({"b":1,"a":2,"b":3})");
    EXPECT_EQ(value.objectValue()->keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(compact(value), R"({"b":3,"a":2})");
    // Canonically equivalent keys are the same key; the first spelling stays.
    OrderedJSON composed = OrderedJSON::parse("{\"caf\xc3\xa9\":1,\"x\":0,\"cafe\xcc\x81\":2}");
    EXPECT_EQ(compact(composed), "{\"caf\xc3\xa9\":2,\"x\":0}");

    // Large objects take the indexed path; the rule must not change there.
    std::string big = "{";
    for (int i = 0; i < 40; ++i) {
        big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    // Adds one repeat of k3 and two spellings of one new key to the 40 keys, so 41 entries remain.
    // The repeat changes entry 3 in place. Entry 40 keeps the decomposed spelling, which came
    // first, with the value 2, which came last.
    big += "\"k3\":\"again\",\"cafe\xcc\x81\":1,\"caf\xc3\xa9\":2}";
    OrderedJSON bigValue = OrderedJSON::parse(big);
    const auto& entries = bigValue.objectValue()->entries;
    ASSERT_EQ(entries.size(), 41u);
    EXPECT_EQ(entries[3].key, "k3");
    EXPECT_EQ(*entries[3].value.stringValue(), "again");
    EXPECT_EQ(entries[40].key, "cafe\xcc\x81");
    EXPECT_EQ(*entries[40].value.numberValue(), 2);
}

// The elements of the streamed member go to the caller in order, "-" standing for the call that
// forgets them; the document reads as the whole parse would with that member an empty array.
TEST(OrderedJSONParse, AStreamedMemberHandsOverEachElementAsItIsRead) {
    // Returns the compact document together with the elements handed over, joined by spaces, so
    // one comparison covers both. This form of parse takes bytes, hence the cast from char.
    const auto streamed = [](const std::string& text) {
        std::string handed;
        const OrderedJSON document = OrderedJSON::parse(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            "tasks", [&](std::optional<OrderedJSON> element) {
                handed += (handed.empty() ? "" : " ") + (element ? compact(*element) : std::string("-"));
            });
        return std::pair{compact(document), handed};
    };
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {R"({"version":1,"tasks":[{"a":[1,{}]},2,"x",[]],"paused":false})",
         R"({"version":1,"tasks":[],"paused":false})", R"({"a":[1,{}]} 2 "x" [])"},
        {R"( { "tasks" : [ ] } )", R"({"tasks":[]})", ""},
        {R"({"tasks":{"a":1}})", R"({"tasks":{"a":1}})", ""},
        {R"({"tasks":[1],"x":{"tasks":[2]},"tasks":[3]})", R"({"tasks":[],"x":{"tasks":[2]}})", "1 - 3"},
        {R"({"tasks":[1],"tasks":null})", R"({"tasks":null})", "1 -"},
        {"\xef\xbb\xbf{\"tas\\u006bs\":[true]}", R"({"tasks":[]})", "true"},
        {R"([{"tasks":[1]}])", R"([{"tasks":[1]}])", ""},
        {R"({"other":[1,2]})", R"({"other":[1,2]})", ""},
    };
    for (const auto& [text, document, handed] : cases) {
        EXPECT_EQ(streamed(text), std::pair(document, handed)) << text;
    }
    // Failures are the whole parse's, at the same offset, also after elements were handed over.
    for (const std::string text : {R"({"tasks":[1,2)", R"({"tasks":[1 2]})", R"({"tasks":[1,]})",
                                   R"({"tasks":[1]} x)", R"({"tasks":[[[)"}) {
        // No offset is negative, so if -1 is still there after the plain parse, the text was valid
        // and could not test a failure.
        std::int64_t expected = -1;
        try {
            OrderedJSON::parse(text);
        } catch (const OrderedJSON::ParseError& error) {
            expected = error.offset;
        }
        ASSERT_NE(expected, -1) << text;
        try {
            streamed(text);
            ADD_FAILURE() << text << " parsed";
        } catch (const OrderedJSON::ParseError& error) {
            EXPECT_EQ(error.offset, expected) << text;
        }
    }
}

// ---- Writer ----

TEST(OrderedJSONWrite, NumberText) {
    struct Case {
        double value;
        std::string text;
    };
    // The plain form covers sizes from 1e-6 up to, but not including, 1e21; outside it an exponent
    // is used. The digits are the fewest that read back as the same double: 0.1 + 0.2 needs
    // seventeen, while 2^63 needs sixteen and is filled up with zeros to 9223372036854776000.
    // Infinity and NaN have no JSON form and become null.
    const Case cases[] = {
        {100, "100"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-6, "0.000001"},
        {1.5e-6, "0.0000015"},
        {1e-7, "1e-7"},
        {-1.25e-7, "-1.25e-7"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.456, "123.456"},
        {9007199254740992.0, "9007199254740992"},
        // Integers below 2^53 are written as integers; from 2^53 on, by the shortest digits.
        {9007199254740991.0, "9007199254740991"},
        {-9007199254740991.0, "-9007199254740991"},
        {-9007199254740992.0, "-9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
        {9223372036854775808.0, "9223372036854776000"},
        {-9223372036854775808.0, "-9223372036854776000"},
        {18446744073709551616.0, "18446744073709552000"},
        {-1.0, "-1"},
        {-42.0, "-42"},
        {-2147483648.0, "-2147483648"},
        {4503599627370495.5, "4503599627370495.5"},
        {0.9999999999999999, "0.9999999999999999"},
        {-0.1, "-0.1"},
        {4294967295.0, "4294967295"},
        {1e100, "1e+100"},
        {2.5e-300, "2.5e-300"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrderedJSON::formatNumber(c.value), c.text);
        // The same text has to come out when the number is written as a document.
        EXPECT_EQ(compact(OrderedJSON(c.value)), c.text);
    }
}

TEST(OrderedJSONWrite, IntegersAreWrittenDigitForDigit) {
    struct Case {
        OrderedJSON value;
        std::string text;
    };
    // Values built from integer types keep their digits, unlike those built from a double. An
    // unsigned value that fits the signed range is kept exactly as well. The largest one does not
    // fit; it becomes the double 2^64 and is written with that double's shortest digits.
    const Case cases[] = {
        {0, "0"},
        {-200, "-200"},
        {std::int64_t{9007199254740991}, "9007199254740991"},
        {std::int64_t{-9007199254740992}, "-9007199254740992"},
        // Beyond 2^53 the nearest double is another number: these are not rounded.
        {std::int64_t{9007199254740993}, "9007199254740993"},
        {std::int64_t{511111105552527777}, "511111105552527777"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::uint64_t{9223372036854775807}, "9223372036854775807"},
        // Past the signed range an unsigned value is a double, written as one.
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709552000"},
        {std::int8_t{-128}, "-128"},
        {std::uint32_t{4294967295}, "4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compact(c.value), c.text);
        EXPECT_EQ(compact(OrderedJSON::Array{c.value}), "[" + c.text + "]");
        // The indented form with its final newline has to write the same digits as the compact
        // one.
        std::string file = OrderedJSON::fileData(OrderedJSON::Object{{"n", c.value}});
        EXPECT_EQ(file, "{\n  \"n\": " + c.text + "\n}\n");
    }
    // Where a double holds the integer exactly, both forms write the same text, as before.
    for (std::int64_t integer : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 53,
                                 -(std::int64_t{1} << 53), std::int64_t{1700000000123}}) {
        // These integers are at most 2^53 in size, so converting them to double loses nothing.
        EXPECT_EQ(compact(OrderedJSON(integer)), OrderedJSON::formatNumber(static_cast<double>(integer)));
        EXPECT_EQ(OrderedJSON(integer).numberValue(), static_cast<double>(integer));
    }
    // integerValue answers only for a value built from an integer. A double gives nullopt even
    // when it is whole, and so does a parsed 7, since the parser stores numbers as doubles.
    // numberValue works for both.
    EXPECT_EQ(OrderedJSON(std::int64_t{511111105552527777}).integerValue(), 511111105552527777);
    EXPECT_EQ(OrderedJSON(2.0).integerValue(), std::nullopt);
    EXPECT_EQ(OrderedJSON::parse("7").integerValue(), std::nullopt);
    EXPECT_EQ(OrderedJSON(std::int64_t{5}).kind(), OrderedJSON::Kind::number);
}

TEST(OrderedJSONWrite, StringEscapes) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"/\x7f", "\"/\x7f\""},
        {"\u2028\u2029", "\"\u2028\u2029\""},
        {"caf\u00e9 \U0001F600", "\"caf\u00e9 \U0001F600\""},
        // Ill-formed bytes never reach the output: each bad sequence becomes one U+FFFD.
        {"a\xff"
         "b\xe2\x82"
         "c",
         "\"a\ufffdb\ufffdc\""},
    };
    for (const auto& c : cases) {
        // writeString appends, so what is already in the output has to survive.
        std::string out = "prefix";
        OrderedJSON::writeString(c.text, out);
        EXPECT_EQ(out, "prefix" + c.literal) << ::testing::PrintToString(c.text);
        EXPECT_EQ(compact(OrderedJSON(c.text)), c.literal) << ::testing::PrintToString(c.text);
    }
}

TEST(OrderedJSONWrite, EscapesAtEveryPosition) {
    // Plain text is copied a word at a time and a short tail as the last word; an escape or
    // a non-ASCII character must be found at any position of any length.
    for (std::size_t length = 1; length < 26; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const auto& [special, literal] :
                 std::vector<std::pair<std::string, std::string>>{{"\n", "\\n"},
                                                                  {"\x1f", "\\u001f"},
                                                                  {"\"", "\\\""},
                                                                  {"\xc3\xa9", "\xc3\xa9"},
                                                                  {"\xff", "\ufffd"}}) {
                // For length 5 and position 2 this is "aa", the special text and "bb". The special
                // text counts as one unit, so with "é" the string is one byte longer than length.
                std::string text = std::string(at, 'a') + special + std::string(length - at - 1, 'b');
                std::string expected =
                    "\"" + std::string(at, 'a') + literal + std::string(length - at - 1, 'b') + "\"";
                // The 1 behind the string shows that writing goes on at the right place after the
                // literal.
                EXPECT_EQ(compact(OrderedJSON::Array{text, 1}), "[" + expected + ",1]")
                    << ::testing::PrintToString(text);
            }
        }
        // The same lengths with nothing to escape.
        EXPECT_EQ(compact(std::string(length, 'c')), "\"" + std::string(length, 'c') + "\"");
    }
}

TEST(OrderedJSONWrite, MixedStringsInsideDocuments) {
    // ASCII escapes before and after text that is not ASCII, ill-formed bytes, and keys of
    // both kinds, appended after text already in the string.
    OrderedJSON value = OrderedJSON::Array{
        "x\"\xff",
        "\t caf\u00e9 \n",
        std::string(40, 'a') + "\x01" + std::string(3, 'b') + "\xe2\x82" + "\\",
        OrderedJSON::Object{{"k\u00e9\"", 1}, {"\n", "\U0001F600\""}},
        "",
        "\u00e9",
    };
    std::string out = "prefix ";
    // The output is appended to, so the prefix stays. Keys are escaped and repaired just like
    // values: the newline key comes out as \n in quotes.
    OrderedJSON::write(out, 0, 0, value);
    EXPECT_EQ(out, "prefix [\"x\\\"\ufffd\",\"\\t caf\u00e9 \\n\",\"" + std::string(40, 'a') +
                       "\\u0001bbb\ufffd\\\\\","
                       "{\"k\u00e9\\\"\":1,\"\\n\":\"\U0001F600\\\"\"},\"\",\"\u00e9\"]");
}

TEST(OrderedJSONWrite, LongTextsGrowTheOutput) {
    // Strings and documents far longer than the room the writer makes at a time, escapes
    // falling on every alignment, each string checked against its own expected literal.
    // Every third string also holds non-ASCII text, which takes the checking path.
    std::mt19937_64 random(5);
    // A fixed seed, so that every run checks the same strings.
    OrderedJSON::Array elements;
    std::string expected = "[";
    for (int i = 0; i < 60; ++i) {
        std::string text;
        std::string literal = "\"";
        // Every tenth string has at least 150000 characters, the others fewer than 3000, so long
        // and short ones follow each other in one document.
        std::size_t length = i % 10 == 0 ? 150000 + random() % 1000 : random() % 3000;
        for (std::size_t n = 0; n < length; ++n) {
            // The remainder by 39 is at most 38, so case 39 can only occur in the strings that use
            // 40. Text and expected literal grow side by side, which keeps the expectation
            // independent of the writer.
            switch (random() % (i % 3 == 2 ? 40 : 39)) {
            case 0:
                text += '"';
                literal += "\\\"";
                break;
            case 1:
                text += '\x02';
                literal += "\\u0002";
                break;
            case 39:
                text += "\xc3\xa9";
                literal += "\xc3\xa9";
                break;
            default: {
                char c = static_cast<char>('a' + random() % 26);
                text += c;
                literal += c;
            }
            }
        }
        literal += "\"";
        expected += (i ? "," : "") + literal;
        elements.push_back(text);
    }
    expected += "]";
    OrderedJSON value(std::move(elements));
    EXPECT_EQ(compact(value), expected);
    // The second run has to give the same text, whatever the writer may keep from the first.
    EXPECT_EQ(compact(value), expected);
    // The indented text must read back as an equal value, long strings included.
    EXPECT_EQ(OrderedJSON::parse(OrderedJSON::text(value, 2)), value);
}

TEST(OrderedJSONWrite, SmallTextAfterALargeOneIsNotOversized) {
    // Each element takes 41 bytes in the indented file: 35 characters, two quotes, two spaces, a
    // comma and a newline. That makes over 800000 bytes.
    OrderedJSON large = OrderedJSON::Array(20000, OrderedJSON("some text to make the document long"));
    std::string largeText = OrderedJSON::fileData(large);
    ASSERT_GT(largeText.size(), 500000u);
    std::string small = OrderedJSON::fileData(OrderedJSON::Object{{"a", 1}});
    EXPECT_EQ(small, "{\n  \"a\": 1\n}\n");
    // The small text must not hold on to room sized for the large one before it.
    EXPECT_LT(small.capacity(), 64u * 1024);
    EXPECT_EQ(OrderedJSON::fileData(large), largeText);
}

TEST(OrderedJSONWrite, IndexKeysComeFirstInAscendingOrder) {
    OrderedJSON::Object object;
    // "2" and "10" are index keys and are written first, ordered by number and not as text. "01"
    // is none because of its leading zero, so it stays behind "b" as stored.
    for (const char* key : {"b", "10", "2", "01"}) {
        object.setValue(key, true);
    }
    EXPECT_EQ(compact(object), R"({"2":true,"10":true,"b":true,"01":true})");
    // Writing does not change the stored order.
    EXPECT_EQ(object.keys(), (std::vector<std::string>{"b", "10", "2", "01"}));

    // 4294967295 is not an index key, so it keeps its stored place after x.
    OrderedJSON::Object limits{{"x", 1},  {"4294967295", 2},  {"4294967294", 3}, {"0", 4},  {"00", 5},
                               {"-1", 6}, {"12345678901", 7}, {"1.0", 8},        {" 1", 9}, {"7", 10}};
    // 0, 7 and 4294967294 come first by value. The rest follow in the order they were added: a
    // sign, a space, a fraction, extra zeros or a number above 4294967294 makes a key an ordinary
    // one.
    EXPECT_EQ(compact(limits), R"({"0":4,"7":10,"4294967294":3,"x":1,"4294967295":2,"00":5,"-1":6,)"
                               R"("12345678901":7,"1.0":8," 1":9})");
}

TEST(OrderedJSONWrite, IndentedLayout) {
    // Empty containers are written without a line break at any indent, and a negative indent acts
    // like 0. fileData is the form with indent 2 and a final newline.
    OrderedJSON value = OrderedJSON::Object{{"a", OrderedJSON::Array{1, OrderedJSON::Object()}}};
    EXPECT_EQ(OrderedJSON::text(value, 2), "{\n  \"a\": [\n    1,\n    {}\n  ]\n}");
    EXPECT_EQ(OrderedJSON::text(value, 0), R"({"a":[1,{}]})");
    EXPECT_EQ(OrderedJSON::text(value, -3), R"({"a":[1,{}]})");
    EXPECT_EQ(OrderedJSON::text(value, 4), "{\n    \"a\": [\n        1,\n        {}\n    ]\n}");
    EXPECT_EQ(OrderedJSON::fileData(OrderedJSON::Object()), "{}\n");
    EXPECT_EQ(OrderedJSON::fileData(OrderedJSON::Array()), "[]\n");
    EXPECT_EQ(OrderedJSON::fileData(OrderedJSON::Object{{"k", "v"}}), "{\n  \"k\": \"v\"\n}\n");

    // Appending at a depth lays the value out as if it stood inside a larger document.
    std::string out = "[";
    // With indent 2 at depth 1 the element gets (1 + 1) * 2 = 4 spaces and the closing bracket 2.
    // The first bracket gets none, because the caller has already placed it.
    OrderedJSON::write(out, 2, 1, OrderedJSON::Array{true});
    EXPECT_EQ(out, "[[\n    true\n  ]");
}

TEST(OrderedJSONWrite, ParsedTextWritesBack) {
    const std::string file =
        "{\n  \"version\": 2,\n  \"unknown\": {\n    \"z\": [\n      null,\n      false,\n"
        "      -0.5,\n      \"t\\u0001\"\n    ],\n    \"a\": {}\n  },\n  \"id\": \"x\"\n}\n";
    // Reading and writing back must not change a byte of such a file, so its members keep their
    // order, including ones a caller knows nothing about.
    EXPECT_EQ(OrderedJSON::fileData(OrderedJSON::parse(file)), file);
}

// ---- Objects ----

TEST(OrderedJSONObject, SettingKeys) {
    // A repeated key in the list follows the parser's rule: "a" keeps its first place and takes
    // the last value.
    OrderedJSON::Object object{{"a", 1}, {"b", 2}, {"a", 3}};
    EXPECT_EQ(compact(object), R"({"a":3,"b":2})");

    object.setValue("c", "x");                  // new key appends
    object.setValue("a", OrderedJSON::Array()); // existing key is replaced in place
    EXPECT_EQ(compact(object), R"({"a":[],"b":2,"c":"x"})");
    object.setValue("b", std::nullopt); // nothing removes
    EXPECT_EQ(compact(object), R"({"a":[],"c":"x"})");
    // Removing a key that is not there, in either way, changes nothing.
    object.setValue("missing", std::nullopt);
    object.removeValue("missing");
    object.setValue("n", nullptr); // JSON null is a value, not a removal
    EXPECT_EQ(compact(object), R"({"a":[],"c":"x","n":null})");
    object.removeValue("a");
    EXPECT_EQ(object.keys(), (std::vector<std::string>{"c", "n"}));

    // Read-modify-write through the mutable lookup keeps the position.
    object.setValue("list", OrderedJSON::Array());
    // value returns a pointer to the stored value, so assigning through it edits the object
    // itself.
    object.value("c")->operator=(OrderedJSON(5));
    object.value("list")->arrayValue()->push_back("y");
    EXPECT_EQ(compact(object), R"({"c":5,"n":null,"list":["y"]})");
}

TEST(OrderedJSONObject, LookupsUseCanonicalEquivalence) {
    OrderedJSON::Object object{{"caf\u00e9", "composed"}, {"id", "rec-1"}, {"n", 3}};
    // "e" with a combining accent finds the key stored as a single "é". Setting through that
    // spelling replaces the value but leaves the key as it was first written.
    ASSERT_NE(object.value("cafe\u0301"), nullptr);
    EXPECT_EQ(object.string("cafe\u0301"), std::optional<std::string>("composed"));
    object.setValue("cafe\u0301", "replaced");
    EXPECT_EQ(object.keys(), (std::vector<std::string>{"caf\u00e9", "id", "n"}));
    EXPECT_EQ(object.stringOrEmpty("caf\u00e9"), "replaced");

    EXPECT_EQ(object.string("n"), std::nullopt); // not a string
    EXPECT_EQ(object.stringOrEmpty("n"), "");
    EXPECT_EQ(object.string("absent"), std::nullopt);
    // Reads the member "id"; without one the result is empty.
    EXPECT_EQ(object.idString(), "rec-1");
    EXPECT_EQ(OrderedJSON::Object().idString(), "");

    OrderedJSON value = object;
    ASSERT_NE(value.member("id"), nullptr);
    EXPECT_EQ(*value.member("id")->stringValue(), "rec-1");
    // Asking a value for a kind it does not have gives null or nullopt. Nothing is converted, so
    // the text "1" is not a number.
    EXPECT_EQ(OrderedJSON("text").member("id"), nullptr);
    EXPECT_EQ(OrderedJSON(1).stringValue(), nullptr);
    EXPECT_EQ(OrderedJSON("1").numberValue(), std::nullopt);
    EXPECT_EQ(OrderedJSON(1).arrayValue(), nullptr);
    EXPECT_EQ(OrderedJSON(OrderedJSON::Array()).objectValue(), nullptr);
}

TEST(OrderedJSONObject, CopiesAreIndependent) {
    OrderedJSON original = OrderedJSON::Object{{"list", OrderedJSON::Array{1}}};
    OrderedJSON copy = original;
    // The change goes into a nested list, so a copy that shared its inner containers would change
    // the original too.
    copy.objectValue()->value("list")->arrayValue()->push_back(2);
    EXPECT_EQ(compact(original), R"({"list":[1]})");
    EXPECT_EQ(compact(copy), R"({"list":[1,2]})");
}

// ---- Equality ----

TEST(OrderedJSONEquality, Cases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        OrderedJSON a, b;
        bool equal;
    };
    // Strings and keys compare by canonical equivalence, and the order of members counts. NaN
    // differs from itself, so two objects that hold it differ as well. Integers are not rounded
    // for a comparison: doubles near 511111105552527777 are 64 apart, so that literal as a double
    // is 511111105552527808 and not equal to the integer. The smallest 64-bit integer is exactly
    // -2^63 and equals its double; the largest is one below 2^63 and does not.
    const Case cases[] = {
        {nullptr, nullptr, true},
        {nullptr, false, false},
        {true, true, true},
        {true, false, false},
        {0.0, -0.0, true},
        {nan, nan, false},
        {1, "1", false},
        {"caf\u00e9", "cafe\u0301", true},
        {"a", "b", false},
        {OrderedJSON::Array{1, 2}, OrderedJSON::Array{1, 2}, true},
        {OrderedJSON::Array{1, 2}, OrderedJSON::Array{2, 1}, false},
        {OrderedJSON::Array{1}, OrderedJSON::Array{1, 1}, false},
        {OrderedJSON::Object{{"caf\u00e9", 1}}, OrderedJSON::Object{{"cafe\u0301", 1}}, true},
        {OrderedJSON::Object{{"a", 1}, {"b", 2}}, OrderedJSON::Object{{"b", 2}, {"a", 1}}, false},
        {OrderedJSON::Object{{"a", 1}}, OrderedJSON::Object{{"a", 1}, {"b", 2}}, false},
        {OrderedJSON::Object{{"a", nan}}, OrderedJSON::Object{{"a", nan}}, false},
        {OrderedJSON::Array(), OrderedJSON::Object(), false},
        // Integers and doubles compare by their exact values.
        {1, 1.0, true},
        {0, -0.0, true},
        {1, 1.5, false},
        {0, nan, false},
        {std::int64_t{511111105552527777}, std::int64_t{511111105552527777}, true},
        {std::int64_t{511111105552527777}, std::int64_t{511111105552527776}, false},
        {std::int64_t{511111105552527777}, 511111105552527777.0, false},
        {std::int64_t{511111105552527744}, 511111105552527744.0, true},
        {std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0, false},
        {std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0, true},
        {OrderedJSON::Array{1, 2}, OrderedJSON::parse("[1,2]"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << compact(c.a) << " vs " << compact(c.b);
        // Equality has to hold in both directions, above all between an integer and a double.
        EXPECT_EQ(c.b == c.a, c.equal) << compact(c.b) << " vs " << compact(c.a);
    }
}

// ---- Agreement with a real ECMAScript engine ----

// The reference side: JSON.parse, then every string and key made well-formed the way our
// parser makes them (an unpaired surrogate becomes U+FFFD), then JSON.stringify. Inputs and
// outputs travel as hexadecimal so that any byte survives the line protocol. Written for the
// Node.js of Debian 12 (no String.prototype.toWellFormed there).
const char* const referenceScript = R"JS(
'use strict';
const lone = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const wellFormed = (s) => s.replace(lone, '\uFFFD');
function clean(v) {
  if (typeof v === 'string') return wellFormed(v);
  if (Array.isArray(v)) return v.map(clean);
  if (v !== null && typeof v === 'object') {
    const o = Object.create(null);
    for (const k of Object.keys(v)) o[wellFormed(k)] = clean(v[k]);
    return o;
  }
  return v;
}
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
const out = [];
for (const line of require('fs').readFileSync(0, 'utf8').split('\n')) {
  if (line === '') continue;
  const [kind, arg, data] = line.split(' ');
  if (kind === 'N') {
    out.push(JSON.stringify(Buffer.from(arg, 'hex').readDoubleBE(0)));
  } else {
    let value;
    try {
      value = clean(JSON.parse(Buffer.from(data || '', 'hex').toString('utf8')));
    } catch (e) {
      out.push('ERR');
      continue;
    }
    out.push(hex(JSON.stringify(value, null, Number(arg))));
  }
}
process.stdout.write(out.join('\n') + '\n');
)JS";

// Writes two lower-case digits per byte, so "é" becomes "c3a9". Taking the bytes as unsigned keeps
// those from 0x80 on from giving a negative index.
std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

// Puts the highest byte first whatever the byte order of the machine, because the script reads it
// with readDoubleBE. 1.0 gives "3ff0000000000000".
std::string hexOfDouble(double value) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::string out;
    for (int shift = 56; shift >= 0; shift -= 8) {
        out += hexOf(std::string(1, static_cast<char>((bits >> shift) & 0xFF)));
    }
    return out;
}

// One Node.js process answers a whole batch of cases, one output line per input line.
class ReferenceEngine {
public:
    // The shell returns a status other than 0 when it finds no node command.
    static bool available() { return std::system("node --version >/dev/null 2>&1") == 0; }

    // A line is "N" and the bytes of a double, or "P", an indent and a document, both in
    // hexadecimal. If node fails, fewer answers than lines may come back, so callers compare the
    // sizes before they index.
    static std::vector<std::string> run(const std::vector<std::string>& lines) {
        korvane::testing::TemporaryDirectory temporary;
        std::filesystem::path folder(temporary.path());
        std::ofstream(folder / "reference.js") << referenceScript;
        {
            // The inner block closes the stream, which puts the cases on disk before node starts
            // to read them.
            std::ofstream input(folder / "cases.txt");
            for (const auto& line : lines) {
                input << line << '\n';
            }
        }
        std::string command = "node " + (folder / "reference.js").string() + " < " +
                              (folder / "cases.txt").string() + " > " + (folder / "answers.txt").string();
        int status = std::system(command.c_str());
        std::vector<std::string> answers;
        std::ifstream output(folder / "answers.txt");
        for (std::string line; std::getline(output, line);) {
            answers.push_back(line);
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_EQ(status, 0) << "node failed";
        EXPECT_EQ(answers.size(), lines.size());
        return answers;
    }
};

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave just the helper and the test would go on.
#define REQUIRE_REFERENCE_ENGINE()                                                                           \
    do {                                                                                                     \
        if (!ReferenceEngine::available())                                                                   \
            GTEST_SKIP() << "node is not installed (scripts/install-deps installs nodejs)";                  \
    } while (0)

// Builds JSON texts for the comparison: documents are written by hand here, not by the writer
// under test, with random whitespace, repeated keys and the awkward characters.
class Generator {
public:
    explicit Generator(std::uint64_t seed)
        : random_(seed) {}

    // The result is from 0 to n - 1, and n must be at least 1, since n - 1 would wrap around for
    // 0. The standard does not fix the numbers a distribution draws, so a seed repeats a run only
    // with the same standard library.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    std::uint64_t bits() { return random_(); }

    std::string whitespace() {
        // Three of the eight pieces are empty, so documents without white space are common too.
        static const char* const pieces[] = {"", "", "", " ", "\t", "\n", "\r\n", "  "};
        return pieces[below(std::size(pieces))];
    }

    std::string numberText() {
        std::string text;
        if (chance(0.4)) {
            text += '-';
        }
        // Leading zeros are left out: we accept them on purpose, the engine does not.
        std::size_t digits = 1 + below(chance(0.2) ? 30 : 8);
        for (std::size_t i = 0; i < digits; ++i) {
            // The first of several digits is drawn from 1 to 9, a single digit from 0 to 9. So "0"
            // and "0.5" can occur, but "05" cannot.
            text +=
                static_cast<char>((i == 0 && digits > 1 ? '1' : '0') + below(i == 0 && digits > 1 ? 9 : 10));
        }
        if (chance(0.5)) {
            text += '.';
            std::size_t fraction = 1 + below(chance(0.2) ? 25 : 6);
            for (std::size_t i = 0; i < fraction; ++i) {
                text += static_cast<char>('0' + below(10));
            }
        }
        if (chance(0.5)) {
            text += chance(0.5) ? 'e' : 'E';
            static const char* const signs[] = {"", "+", "-"};
            text += signs[below(3)];
            // One time in ten the exponent can go up to 399, past the range of a double at both
            // ends. Such numbers turn into 0 or infinity, and infinity is written as null.
            text += std::to_string(below(chance(0.1) ? 400 : 30));
        }
        return text;
    }

    // The body of a string literal, escapes and raw UTF-8 mixed.
    std::string stringBody(bool forKey) {
        // Pieces are joined at random, so neighbours can form something new: a lone high surrogate
        // followed by a lone low one makes a pair. Several pieces are the raw and the escaped form
        // of one character, which have to lead to the same output.
        static const char* const pieces[] = {
            "a",
            "Z",
            "0",
            " ",
            "/",
            "\\/",
            "\\\"",
            "\\\\",
            "\\b",
            "\\f",
            "\\n",
            "\\r",
            "\\t",
            "\x7f",
            "\\u007f",
            "\\u0000",
            "\\u001f",
            "\\u001F",
            "\\u0020",
            "\\u00e9",
            "\xc3\xa9",
            "\xe2\x80\xa8",
            "\xe2\x80\xa9",
            "\\u2028",
            "\\u2029",
            "\xf0\x9f\x98\x80",
            "\\ud83d\\ude00",
            "\\uD83D\\uDE00",
            "\\ud83d",
            "\\ude00",
            "\\udbff\\udfff",
            "\\ud800",
            "\\udfff",
            "\xe4\xb8\xad",
            "\\uFFFD",
            "\xef\xbf\xbf",
            "\\uffff",
            "\"",
            "e\xcc\x81",
            "\xcc\x81",
        };
        std::string body;
        std::size_t count = below(8);
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t pick = below(std::size(pieces));
            std::string_view piece = pieces[pick];
            // A bare quote would end the literal, so it is escaped here.
            if (piece == "\"") {
                piece = "\\\"";
            }
            // Keys stay clear of combining marks so that no two different keys are
            // canonically equivalent, which the engine would keep apart.
            if (forKey && (piece == "e\xcc\x81" || piece == "\xcc\x81")) {
                continue;
            }
            if (!forKey && chance(0.05)) {
                body += "\\u00" + hexOf(std::string(1, static_cast<char>(below(0x20))));
                continue;
            }
            body += piece;
        }
        return body;
    }

    std::string key() {
        // Numbers on both sides of the index key limit, near misses such as "01", and few enough
        // names that one object often repeats a key. "__proto__" is why the script copies into
        // objects without a prototype, where it is a key like the others.
        static const char* const special[] = {
            "0",  "01",  "4294967294", "4294967295", "10",        "2",          "1", "00",
            "-1", "1.5", "id",         "name",       "__proto__", "4294967296", "9", ""};
        if (chance(0.5)) {
            return special[below(std::size(special))];
        }
        if (chance(0.3)) {
            // The larger bound lies above 4294967295, so these keys fall on both sides of the
            // index key limit.
            return std::to_string(bits() % (chance(0.5) ? 100 : 5000000000ULL));
        }
        return stringBody(true);
    }

    std::string value(int depth) {
        // From depth 5 on, the choice is limited to 0 to 4, which are the plain values, so the
        // recursion ends. Above that, three choices in eight open a container.
        std::size_t choice = below(depth >= 5 ? 5 : 8);
        switch (choice) {
        case 0:
            return "null";
        case 1:
            return chance(0.5) ? "true" : "false";
        case 2:
        case 3:
            return numberText();
        case 4:
            return "\"" + stringBody(false) + "\"";
        case 5:
        case 6: {
            std::string text = "{" + whitespace();
            std::size_t count = below(7);
            for (std::size_t i = 0; i < count; ++i) {
                if (i > 0) {
                    text += "," + whitespace();
                }
                text +=
                    "\"" + key() + "\"" + whitespace() + ":" + whitespace() + value(depth + 1) + whitespace();
            }
            return text + "}";
        }
        default: {
            std::string text = "[" + whitespace();
            std::size_t count = below(6);
            for (std::size_t i = 0; i < count; ++i) {
                if (i > 0) {
                    text += "," + whitespace();
                }
                text += value(depth + 1) + whitespace();
            }
            return text + "]";
        }
        }
    }

private:
    // Each draw advances this one state, so a draw added anywhere changes everything generated
    // after it from the same seed.
    std::mt19937_64 random_;
};

// True when a number outside string literals has a leading zero before further digits
// (007), which we read as 7 and the engine refuses.
bool hasLeadingZero(std::string_view text) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the character after a backslash, so that an escaped quote does not end the
                // string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // Only a 0 with another digit right behind it can be a leading zero.
        if (c != '0' || i + 1 >= text.size() || text[i + 1] < '0' || text[i + 1] > '9') {
            continue;
        }
        char before = i > 0 ? text[i - 1] : ' ';
        // Zeros further inside a number are fine: in 100 a digit comes before, in 1.00 a point, in
        // 1e05 an "e" and in 1e-05 a sign that follows an "e". In -05 the sign follows no "e", so
        // that zero counts. The test i > 1 keeps i - 2 inside the text.
        bool inExponentOrFraction =
            (before >= '0' && before <= '9') || before == '.' || before == 'e' || before == 'E' ||
            ((before == '+' || before == '-') && i > 1 && (text[i - 2] == 'e' || text[i - 2] == 'E'));
        if (!inExponentOrFraction) {
            return true;
        }
    }
    return false;
}

std::uint64_t testSeed() {
    // Setting the variable runs the comparisons on other inputs; a text that is no number gives
    // the seed 0.
    if (const char* seed = std::getenv("KORVANE_TEST_SEED")) {
        return std::strtoull(seed, nullptr, 10);
    }
    return 20240611;
}

TEST(OrderedJSONReference, NumberTextMatchesTheEngine) {
    REQUIRE_REFERENCE_ENGINE();
    Generator generate(testSeed());
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        // Random bits spread over all exponents, infinities and NaN included, where drawing from a
        // range would mostly give numbers of similar size.
        values.push_back(std::bit_cast<double>(generate.bits()));
    }
    for (int i = 0; i < 2000; ++i) { // subnormals
        // The mask keeps the sign and the 52 fraction bits and clears the exponent, which is what
        // makes a double subnormal, or zero if no fraction bit is set.
        double value = std::bit_cast<double>(generate.bits() & 0x800FFFFFFFFFFFFFULL);
        values.push_back(value);
    }
    for (double special :
         {0.0, -0.0, 5e-324, 2.2250738585072014e-308, 2.2250738585072009e-308, 1.7976931348623157e308,
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        values.push_back(special);
    }
    // Every power of ten and its neighbours, which covers the switches between the plain
    // and exponent forms at 1e-7 and 1e21.
    for (int exponent = -325; exponent <= 309; ++exponent) {
        for (const char* mantissa : {"1", "1.5", "9.999999999999999", "5", "1.2345678901234567"}) {
            std::string text = std::string(mantissa) + "e" + std::to_string(exponent);
            double value = std::strtod(text.c_str(), nullptr);
            // The neighbours differ in the last bit, so their shortest texts must differ too. At
            // the ends of the range strtod returns 0 or infinity, which are cases as well.
            for (double v : {value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL)}) {
                values.push_back(v);
                values.push_back(-v);
            }
        }
    }
    // Integers near 2^53, where doubles stop holding every integer, and near 2^32.
    for (double base : {9007199254740992.0, 4294967296.0, 18446744073709551616.0}) {
        for (int delta = -40; delta <= 40; ++delta) {
            // Just above 2^53 the odd sums round to even ones. Around 2^64 doubles are at least
            // 2048 apart, so there the sums are all 2^64 again; the repeats do no harm.
            values.push_back(base + delta);
            values.push_back(-(base + delta));
        }
    }

    std::vector<std::string> lines;
    for (double value : values) {
        lines.push_back("N " + hexOfDouble(value));
    }
    std::vector<std::string> answers = ReferenceEngine::run(lines);
    ASSERT_EQ(answers.size(), values.size());
    int failures = 0;
    // Stops after about twenty failures, so that one general mistake does not fill the log with
    // thousands of lines.
    for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
        std::string ours = OrderedJSON::formatNumber(values[i]);
        if (ours != answers[i]) {
            ++failures;
            ADD_FAILURE() << "bits " << hexOfDouble(values[i]) << ": ours " << ours << ", engine "
                          << answers[i];
            continue;
        }
        // The text reads back as the same double (zero's sign aside).
        if (std::isfinite(values[i])) {
            // Matching the engine's text is not enough: our own parser has to turn it back into
            // the number. Infinity and NaN are left out because they are written as null.
            double back = *OrderedJSON::parse(ours).numberValue();
            if (back != values[i]) {
                ++failures;
                ADD_FAILURE() << ours << " reads back as " << OrderedJSON::formatNumber(back);
            }
        }
    }
}

void expectSameAsEngine(const std::vector<std::pair<std::string, int>>& cases);

TEST(OrderedJSONReference, IntegerEdgesMatchTheEngine) {
    REQUIRE_REFERENCE_ENGINE();
    // Where whole numbers stop being written digit for digit (2^53), where the plain form
    // ends (1e21), negative zero and negative integers, and fractions right beside them.
    std::vector<double> values;
    for (double base : {0.0, 1.0, 42.0, 2147483648.0, 4294967296.0, 4503599627370496.0, 9007199254740992.0,
                        1e15, 1e16, 1e20, 1e21, 9223372036854775808.0}) {
        for (double v :
             {base, std::nextafter(base, 0.0), std::nextafter(base, HUGE_VAL), base + 2, base - 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (double v : {0.1, 0.5, 1e-7, 4503599627370495.5, 9007199254740991.0, 9007199254740993.0}) {
        values.push_back(v);
        values.push_back(-v);
    }

    std::vector<std::string> lines;
    std::string array = "[";
    std::string object = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        lines.push_back("N " + hexOfDouble(values[i]));
        char text[40];
        // Seventeen significant digits identify any double, so the parser has to arrive at exactly
        // values[i]; 0.1 becomes 0.10000000000000001. The values are all finite, as "inf" would
        // not be JSON, and the longest text fits the buffer.
        std::snprintf(text, sizeof text, "%.17g", values[i]);
        array += (i ? "," : "") + std::string(text);
        object += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + text;
    }
    std::vector<std::string> answers = ReferenceEngine::run(lines);
    ASSERT_EQ(answers.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(OrderedJSON::formatNumber(values[i]), answers[i]) << "bits " << hexOfDouble(values[i]);
    }
    // The same numbers read from text and written inside documents, compact and indented.
    expectSameAsEngine({{array + "]", 0}, {array + "]", 2}, {object + "}", 0}, {object + "}", 2}});
}

// Sends inputs and indents through both sides and wants the same text back, or a refusal from
// both. Answers belong to cases by position, so the sizes are checked first. As with the numbers,
// it gives up after twenty differences.
void expectSameAsEngine(const std::vector<std::pair<std::string, int>>& cases) {
    std::vector<std::string> lines;
    for (const auto& [input, indent] : cases) {
        lines.push_back("P " + std::to_string(indent) + " " + hexOf(input));
    }
    std::vector<std::string> answers = ReferenceEngine::run(lines);
    ASSERT_EQ(answers.size(), cases.size());
    int failures = 0;
    for (std::size_t i = 0; i < cases.size() && failures < 20; ++i) {
        const auto& [input, indent] = cases[i];
        std::string ours;
        try {
            // Our text is encoded like the engine's answer, so bytes are compared with bytes.
            // "ERR" cannot be mistaken for a text, since R is no hexadecimal digit.
            ours = hexOf(OrderedJSON::text(OrderedJSON::parse(input), indent));
        } catch (const OrderedJSON::ParseError& error) {
            ours = "ERR";
        }
        if (ours != answers[i]) {
            ++failures;
            ADD_FAILURE() << "input " << ::testing::PrintToString(input) << " indent " << indent
                          << "\n ours   " << ours << "\n engine " << answers[i];
        }
    }
}

TEST(OrderedJSONReference, StringsMatchTheEngine) {
    REQUIRE_REFERENCE_ENGINE();
    std::vector<std::pair<std::string, int>> cases;
    const char* const hexDigits = "0123456789abcdef";
    auto escape = [&](unsigned unit) {
        return std::string("\\u") + hexDigits[(unit >> 12) & 0xF] + hexDigits[(unit >> 8) & 0xF] +
               hexDigits[(unit >> 4) & 0xF] + hexDigits[unit & 0xF];
    };
    // Every control character, DEL and the line and paragraph separators, escaped in the
    // input, as values and as keys.
    for (unsigned unit : {0x2028u, 0x2029u, 0x7Fu, 0x2Fu, 0x22u, 0x5Cu, 0xFEFFu}) {
        cases.push_back({"\"" + escape(unit) + "\"", 0});
    }
    for (unsigned unit = 0; unit < 0x20; ++unit) {
        // As a value the character stands between two letters, as a key it stands alone, and the
        // key is written with indent 2.
        cases.push_back({"[\"x" + escape(unit) + "y\"]", 0});
        cases.push_back({"{\"" + escape(unit) + "\":1}", 2});
    }
    // Surrogates: paired, alone, reversed, doubled, broken by a raw character or an escape.
    Generator generate(testSeed() + 1);
    for (int i = 0; i < 400; ++i) {
        // High surrogates are the 0x400 units from 0xD800, low ones the 0x400 units from 0xDC00,
        // so the random offset cannot leave its range.
        unsigned high = 0xD800 + static_cast<unsigned>(generate.below(0x400));
        unsigned low = 0xDC00 + static_cast<unsigned>(generate.below(0x400));
        for (const std::string& body :
             {escape(high) + escape(low), escape(high), escape(low), escape(low) + escape(high),
              escape(high) + escape(high) + escape(low), escape(high) + "x" + escape(low),
              escape(high) + "\\n" + escape(low), "a" + escape(high), escape(low) + escape(low)}) {
            cases.push_back({"\"" + body + "\"", 0});
        }
    }
    for (int i = 0; i < 2000; ++i) {
        cases.push_back({"\"" + generate.stringBody(false) + "\"", 0});
    }
    expectSameAsEngine(cases);
}

TEST(OrderedJSONReference, DocumentsMatchTheEngine) {
    REQUIRE_REFERENCE_ENGINE();
    std::vector<std::pair<std::string, int>> cases;
    // Index keys and their near misses, mixed with other keys, in every stored order.
    std::vector<std::string> keys = {"0", "01", "4294967294", "4294967295", "10", "b", "2", "a"};
    // next_permutation starts from the order it is given and ends after the last one, so it needs
    // the sorted order to begin with. Eight keys have 40320 orders, of which the loop takes the
    // first 2000.
    std::sort(keys.begin(), keys.end());
    do {
        std::string text = "{";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The value is the position at which the key was stored, so a difference shows where a
            // key came from.
            text += (i ? ",\"" : "\"") + keys[i] + "\":" + std::to_string(i);
        }
        cases.push_back({text + "}", 0});
    } while (std::next_permutation(keys.begin(), keys.end()) && cases.size() < 2000);

    Generator generate(testSeed() + 2);
    for (int i = 0; i < 3000; ++i) {
        std::string text = generate.whitespace() + generate.value(0) + generate.whitespace();
        // The indents take turns: 0, 2 and 4 for remainders 0, 1 and 2.
        cases.push_back({text, static_cast<int>(i % 3 == 2 ? 4 : (i % 3) * 2)});
    }
    // Number texts of every shape, read and written back.
    for (int i = 0; i < 3000; ++i) {
        cases.push_back({"[" + generate.numberText() + "," + generate.numberText() + "]", 0});
    }
    expectSameAsEngine(cases);
}

TEST(OrderedJSONReference, AcceptsAndRejectsWhatTheEngineDoes) {
    REQUIRE_REFERENCE_ENGINE();
    // Small documents with a few bytes deleted, inserted or replaced: both sides must agree
    // on acceptance, and on the text when they accept. Inputs stay well-formed UTF-8 and free
    // of a byte order mark, the two places where the engine's input is not raw bytes.
    static const char alphabet[] = ",:[]{}\"\\ \t0123456789abcdefnrtuluxE+-.eE/";
    Generator generate(testSeed() + 3);
    std::vector<std::pair<std::string, int>> cases;
    // Counts accepted texts, not attempts, so the filter below does not make the batch smaller.
    while (cases.size() < 6000) {
        // Starting at depth 3 leaves room for containers at depths 3 and 4 only, which keeps the
        // texts small enough for a few edits to matter.
        std::string text = generate.value(3);
        std::size_t edits = 1 + generate.below(3);
        for (std::size_t e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = generate.below(text.size() + 1);
            // The length of the array less one leaves out the terminating NUL. The letters are
            // mostly those of the literals and escapes, so an edit can also produce something
            // valid.
            char c = alphabet[generate.below(sizeof alphabet - 1)];
            switch (generate.below(3)) {
            case 0:
                // The position may be the end of the text, where inserting is possible but there
                // is no byte to delete or replace.
                if (at < text.size()) {
                    text.erase(at, 1);
                }
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            default:
                if (at < text.size()) {
                    text[at] = c;
                }
            }
        }
        // An edit can split a multi-byte character. The script decodes its input with toString,
        // which replaces ill-formed bytes and would accept what our parser refuses, so such texts
        // are dropped. Numbers like 007 are dropped for the opposite reason: our parser accepts
        // them.
        if (Text::isValidUTF8(text) && !hasLeadingZero(text)) {
            cases.push_back({text, 0});
        }
    }
    expectSameAsEngine(cases);
}

} // namespace
