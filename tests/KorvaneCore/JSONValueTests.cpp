/*
 * Fixes the behaviour of the JSON value type from parsing through reading, comparing and hashing
 * to printing and conversion to C++ types, and ends with a short check of the journey names.
 * Integers and floating numbers are separate kinds: parsing turns whole numbers into integers
 * where they fit, while a value built from a double stays a double. The typed reads return an
 * empty result on a mismatch, whereas decode() throws.
 */
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/library/JourneyKind.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

using korvane::JourneyKind;
using korvane::JSONValue;
using Kind = JSONValue::Kind;

// The value decides the kind, not the spelling: "4.0" fits a signed 64-bit integer and becomes
// one, while 1e300 is whole but far too large and stays a double. Both ends of the signed range
// must still parse as integers without losing a digit.
TEST(JSONValue, ParsesNumbersIntoTheRightKind) {
    struct Case {
        const char* text;
        Kind kind;
    };
    const Case cases[] = {
        {"42", Kind::int_},
        {"4.0", Kind::int_}, // a whole floating number becomes an integer
        {"4.5", Kind::double_},
        {"true", Kind::bool_},
        {"1e300", Kind::double_},
        {"18446744073709551615", Kind::double_}, // beyond the signed 64-bit range
        {"9223372036854775807", Kind::int_},
        {"-9223372036854775808", Kind::int_},
        {"\"x\"", Kind::string},
        {"null", Kind::null},
        {"[]", Kind::array},
        {"{}", Kind::object},
    };
    for (const auto& c : cases) {
        auto value = JSONValue::fromJSONString(c.text);
        // ASSERT rather than EXPECT, since the next line dereferences the result.
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->kind(), c.kind) << c.text;
    }
    EXPECT_EQ(*JSONValue::fromJSONString("4.0"), JSONValue(4));
    EXPECT_EQ(*JSONValue::fromJSONString("7.25"), JSONValue(7.25));
    EXPECT_EQ(JSONValue::fromJSONString("18446744073709551615")->doubleValue(), 18446744073709551615.0);
}

// Text after the first value, a trailing comma and bytes that are not UTF-8 are refused along with
// plain syntax errors. fromJSONString reports this as an empty result, fromJSONData as a
// ParseError.
TEST(JSONValue, RefusesWhatIsNotOneValue) {
    for (const char* text : {"{", "", "[1,]", "{\"a\" 1}", "1 2", "\"\xff\"", "tru"}) {
        EXPECT_FALSE(JSONValue::fromJSONString(text)) << text;
    }
    EXPECT_THROW(JSONValue::fromJSONData("{"), JSONValue::ParseError);
    // Nesting far beyond any real payload is refused instead of exhausting the stack.
    EXPECT_FALSE(JSONValue::fromJSONString(std::string(100000, '[') + std::string(100000, ']')));
    std::string deepButFine = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(JSONValue::fromJSONString(deepButFine));
}

// What a value holds counts its values, members and texts; a bounded read counts the same way as
// it goes and stops at the bound, however few bytes the text took.
TEST(JSONValue, CountsWhatItHoldsAndReadsWithinABound) {
    // These are the fixed costs per value and per object member. The expectations are built from
    // the constants, so they hold whatever the two amounts are.
    const std::size_t value = JSONValue::valueRoom, member = JSONValue::memberRoom;
    EXPECT_EQ(JSONValue().heldBytes(), value);
    EXPECT_EQ(JSONValue("abc").heldBytes(), value + 3);
    EXPECT_EQ(JSONValue::fromJSONData(R"([1,"xy"])").heldBytes(), 3 * value + 2);
    const JSONValue object = JSONValue::fromJSONData(R"({"key":[true],"k":null})");
    // The object itself, then "key" with 3 bytes of name and two values (the array and the true
    // inside it), then "k" with 1 byte of name and its null.
    EXPECT_EQ(object.heldBytes(), value + (member + 3 + 2 * value) + (member + 1 + value));

    // The bound is inclusive: exactly the held size must parse to the same value, and one byte
    // less must throw. The second text puts nearly its whole size into a single string, so the
    // count has to cover text as well as the number of values.
    for (const std::string& text :
         {std::string(R"({"key":[true],"k":null})"), std::string("\"") + std::string(5000, 's') + "\""}) {
        const std::size_t held = JSONValue::fromJSONData(text).heldBytes();
        EXPECT_EQ(JSONValue::fromJSONData(text, held), JSONValue::fromJSONData(text)) << text.substr(0, 20);
        EXPECT_THROW(JSONValue::fromJSONData(text, held - 1), JSONValue::TooLarge) << text.substr(0, 20);
    }
    // A million zeros: two megabytes of text, far more in memory.
    std::string zeros = "[0";
    for (int i = 1; i < 1'000'000; ++i) {
        zeros += ",0";
    }
    zeros += "]";
    // The bound allows about 8 bytes for each of the million elements, less than they take up, so
    // the read must give up even though the text itself is four times smaller than the bound.
    EXPECT_THROW(JSONValue::fromJSONData(zeros, 4 * zeros.size()), JSONValue::TooLarge);
    // Broken text well inside the bound is still a ParseError, so callers can tell bad input from
    // large input.
    EXPECT_THROW(JSONValue::fromJSONData("[1,", 1000), JSONValue::ParseError);
}

// Lookup by key or index returns a pointer that is null when nothing is there, which includes a
// negative index, an index past the end and a key used on an array. The pointers refer to parts of
// value, so value must outlive them.
TEST(JSONValue, ReadsNestedMembersAndElements) {
    auto value = JSONValue::fromJSONData(R"({"tool":{"args":[1,"two",null,{"x":2.5}]},"ok":true})");
    const JSONValue* args = (*value["tool"])["args"];
    ASSERT_TRUE(args);
    EXPECT_EQ((*args)[0]->intValue(), 1);
    EXPECT_EQ(*(*args)[1]->stringValue(), "two");
    EXPECT_TRUE((*args)[2]->isNull());
    EXPECT_EQ((*(*args)[3])["x"]->doubleValue(), 2.5);
    EXPECT_EQ((*args)[-1], nullptr);
    EXPECT_EQ((*args)[4], nullptr);
    EXPECT_EQ(value["missing"], nullptr);
    EXPECT_EQ((*args)["x"], nullptr); // by key on an array
    EXPECT_EQ(value["ok"]->boolValue(), true);
    // A boolean is not read as 0 or 1.
    EXPECT_EQ(value["ok"]->intValue(), std::nullopt);
}

// Reading as an integer works just when nothing is lost: 3.0 gives 3, but 3.5 is not cut to 3,
// 1e19 exceeds the signed 64-bit maximum of about 9.2e18, and a text of digits is not parsed.
TEST(JSONValue, ConvertsBetweenIntegerAndFloatingReads) {
    EXPECT_EQ(JSONValue(3).doubleValue(), 3.0);
    EXPECT_EQ(JSONValue(3.0).intValue(), 3);
    EXPECT_EQ(JSONValue(3.5).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(1e19).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue("3").intValue(), std::nullopt);
}

// Equality includes the kind, so 1 and 1.0 differ even though they read as the same number. Both
// zeros are equal and must hash alike, while NaN is unequal even to itself.
TEST(JSONValue, ComparesAndHashesByValue) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_EQ(JSONValue(0.0).hash(), JSONValue(-0.0).hash());
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(JSONValue(nan), JSONValue(nan));

    // The same members inserted in opposite order must be equal and hash the same; for arrays the
    // order counts.
    JSONValue::Object a, b;
    a.emplace("first", 1);
    a.emplace("second", JSONValue::array({true, "x"}));
    b.emplace("second", JSONValue::array({true, "x"}));
    b.emplace("first", 1);
    EXPECT_EQ(JSONValue(a), JSONValue(b));
    EXPECT_EQ(JSONValue(a).hash(), JSONValue(b).hash());
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));

    // The two equal objects collapse into one entry and the other three stay distinct, so five
    // values leave four.
    std::unordered_set<JSONValue> set{JSONValue(a), JSONValue(b), JSONValue(), JSONValue(false),
                                      JSONValue("")};
    EXPECT_EQ(set.size(), 4u);
}

// Keys are printed in sorted order whatever the order of building, which keeps the text stable.
// The three printers differ in more than spacing: jsonString() escapes slashes, the compact and
// pretty forms leave them alone. JSON has no NaN or infinity, and one such number turns the whole
// output into null, not just its own element.
TEST(JSONValue, PrintsCompactAndPretty) {
    auto value = JSONValue::object(
        {{"url", "https://a/b"}, {"b", JSONValue::array({1, 2.5, nullptr})}, {"a", "q\"\n"}});
    EXPECT_EQ(value.compactJSONString(), R"({"a":"q\"\n","b":[1,2.5,null],"url":"https://a/b"})");
    EXPECT_EQ(value.jsonString(), R"({"a":"q\"\n","b":[1,2.5,null],"url":"https:\/\/a\/b"})");
    EXPECT_EQ(value.prettyJSONString(),
              "{\n  \"a\" : \"q\\\"\\n\",\n  \"b\" : [\n    1,\n    2.5,\n    null\n  ],\n"
              "  \"url\" : \"https://a/b\"\n}");
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::infinity()).jsonString(), "null");
    EXPECT_EQ(JSONValue::array({1, std::nan("")}).compactJSONString(), "null");
    // What is printed parses back to the same value.
    EXPECT_EQ(JSONValue::fromJSONData(value.prettyJSONString()), value);
}

// Whole doubles such as timestamps must appear as plain digits without an exponent or ".0";
// 9007199254740992 is 2^53. Very large and small numbers use the exponent form. Because "100"
// parses as an integer, a whole double does not come back as the same kind after printing and
// parsing.
TEST(JSONValue, WritesWholeDoublesAsTheirDigits) {
    struct Case {
        double number;
        const char* text;
    };
    const Case cases[] = {
        {1700000000.0, "1700000000"},
        {-1600000000.0, "-1600000000"},
        {100.0, "100"},
        {0.0, "0"},
        {1700000000.25, "1700000000.25"},
        {1e20, "1e+20"},
        {0.0001, "1e-04"},
        {9007199254740992.0, "9007199254740992"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONValue(c.number).compactJSONString(), c.text) << c.number;
    }
}

// The limit counts characters as a reader sees them, not bytes, and 0 means no limit. The line
// break and ellipsis are added on top of the limit. Comparing with substr(0, 10) works because the
// first ten characters are ASCII, one byte each.
TEST(JSONValue, CutsPrettyTextToALengthInCharacters) {
    JSONValue value = JSONValue::object({{"name", "Zoë 👩‍👩‍👧 and more text"}});
    std::string whole = value.prettyJSONString();
    EXPECT_EQ(value.prettyJSONString(0), whole);
    EXPECT_EQ(value.prettyJSONString(100000), whole);
    EXPECT_EQ(value.prettyJSONString(10), whole.substr(0, 10) + "\n…");
    // The family emoji is one character and is never split: "{\n  "name" : "Zoë " is 18 characters.
    std::string cut = value.prettyJSONString(19);
    EXPECT_EQ(cut, "{\n  \"name\" : \"Zoë 👩‍👩‍👧\n…");
}

// decode() converts a number when the target can hold it exactly: 7.0 becomes 7, but 7.25 has a
// fraction and 300 does not fit into 8 bits, so both throw. Null decodes to an empty optional. The
// largest unsigned 64-bit number exceeds the signed range and is therefore stored as a double.
TEST(JSONValue, DecodesAndEncodesThroughCoders) {
    auto value = JSONValue::encoding(std::map<std::string, std::vector<int>>{{"a", {1, 2}}});
    EXPECT_EQ(value.compactJSONString(), R"({"a":[1,2]})");
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // in the template and the braces.
    EXPECT_EQ((value.decode<std::map<std::string, std::vector<int>>>()["a"]), (std::vector<int>{1, 2}));
    EXPECT_EQ(JSONValue(7.0).decode<int>(), 7);
    EXPECT_THROW(JSONValue(7.25).decode<int>(), JSONValue::DecodingError);
    EXPECT_THROW(JSONValue(300).decode<std::int8_t>(), JSONValue::DecodingError);
    EXPECT_EQ(JSONValue().decode<std::optional<std::string>>(), std::nullopt);
    EXPECT_EQ(JSONValue::encoding(std::numeric_limits<std::uint64_t>::max()).kind(), Kind::double_);
}

// "album" is accepted as a second name and mapped to "journey". Matching is case-sensitive, and
// canonical() hands back names it does not know unchanged, so "Album" stays "Album" and is no
// journey.
TEST(JourneyKind, RecognisesBothNamesExactly) {
    EXPECT_TRUE(JourneyKind::isJourney("journey"));
    EXPECT_TRUE(JourneyKind::isJourney("album"));
    EXPECT_FALSE(JourneyKind::isJourney("Album"));
    EXPECT_FALSE(JourneyKind::isJourney(std::nullopt));
    EXPECT_EQ(JourneyKind::canonical("album"), "journey");
    EXPECT_EQ(JourneyKind::canonical("Album"), "Album");
    EXPECT_EQ(JourneyKind::canonical("trip"), "trip");
}
