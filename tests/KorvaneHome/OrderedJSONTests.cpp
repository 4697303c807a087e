#include "KorvaneHome/OrderedJSON.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace korvane;

namespace {

std::string compact(const OrderedJSON& value) {
    return OrderedJSON::text(value, 0);
}

// MARK: - Parser rejections

TEST(OrderedJSONParse, RejectsWithOffsetAndReason) {
    struct Case {
        std::string input;
        std::int64_t offset;
        std::string reason;
    };
    const std::string deepArray = std::string(512, '[') + "1" + std::string(512, ']');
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
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.input);
        } catch (const OrderedJSON::ParseError& error) {
            EXPECT_EQ(error.offset, c.offset) << ::testing::PrintToString(c.input);
            EXPECT_EQ(error.reason, c.reason) << ::testing::PrintToString(c.input);
            EXPECT_EQ(std::string(error.what()),
                      "Invalid JSON at byte " + std::to_string(c.offset) + ": " + c.reason);
        }
    }
}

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
        OrderedJSON::parse(open + " null" + close);
        FAIL();
    } catch (const OrderedJSON::ParseError& error) {
        EXPECT_EQ(error.offset, static_cast<std::int64_t>(open.size() + 1));
        EXPECT_EQ(error.reason, "nesting too deep");
    }
}

// MARK: - Values the parser produces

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
        ASSERT_NE(value.stringValue(), nullptr) << c.input;
        EXPECT_EQ(*value.stringValue(), c.text) << c.input;
    }
}

TEST(OrderedJSONParse, NumbersAndLiterals) {
    struct Case {
        std::string input;
        double value;
    };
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
    EXPECT_TRUE(std::signbit(*OrderedJSON::parse("-0").numberValue()));
    EXPECT_EQ(compact(OrderedJSON::parse("-0")), "0");
    EXPECT_EQ(compact(OrderedJSON::parse("1E+2")), "100");
    // Beyond the range of a double: read as infinite, which writes as null.
    EXPECT_EQ(compact(OrderedJSON::parse("-1e400")), "null");
    EXPECT_EQ(OrderedJSON::parse(" true ").boolValue(), std::optional<bool>(true));
    EXPECT_EQ(OrderedJSON::parse("false").boolValue(), std::optional<bool>(false));
    EXPECT_TRUE(OrderedJSON::parse("null").isNull());
}

TEST(OrderedJSONParse, RepeatedKeysKeepFirstPositionAndLastValue) {
    EXPECT_EQ(compact(OrderedJSON::parse(R"({"a":1,"a":2})")), R"({"a":2})");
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
    big += "\"k3\":\"again\",\"cafe\xcc\x81\":1,\"caf\xc3\xa9\":2}";
    OrderedJSON bigValue = OrderedJSON::parse(big);
    const auto& entries = bigValue.objectValue()->entries;
    ASSERT_EQ(entries.size(), 41u);
    EXPECT_EQ(entries[3].key, "k3");
    EXPECT_EQ(*entries[3].value.stringValue(), "again");
    EXPECT_EQ(entries[40].key, "cafe\xcc\x81");
    EXPECT_EQ(*entries[40].value.numberValue(), 2);
}

// MARK: - Writer

TEST(OrderedJSONWrite, NumberText) {
    struct Case {
        double value;
        std::string text;
    };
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
        {4294967295.0, "4294967295"},
        {1e100, "1e+100"},
        {2.5e-300, "2.5e-300"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrderedJSON::formatNumber(c.value), c.text);
        EXPECT_EQ(compact(OrderedJSON(c.value)), c.text);
    }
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
        std::string out = "prefix";
        OrderedJSON::writeString(c.text, out);
        EXPECT_EQ(out, "prefix" + c.literal) << ::testing::PrintToString(c.text);
    }
}

TEST(OrderedJSONWrite, IndexKeysComeFirstInAscendingOrder) {
    OrderedJSON::Object object;
    for (const char* key : {"b", "10", "2", "01"}) {
        object.setValue(key, true);
    }
    EXPECT_EQ(compact(object), R"({"2":true,"10":true,"b":true,"01":true})");
    // Writing does not change the stored order.
    EXPECT_EQ(object.keys(), (std::vector<std::string>{"b", "10", "2", "01"}));

    OrderedJSON::Object limits{{"4294967295", 1}, {"x", 2},           {"4294967294", 3}, {"0", 4}, {"00", 5},
                               {"-1", 6},         {"12345678901", 7}, {"1.0", 8},        {" 1", 9}};
    EXPECT_EQ(compact(limits), R"({"0":4,"4294967294":3,"4294967295":1,"x":2,"00":5,"-1":6,"12345678901":7,)"
                               R"("1.0":8," 1":9})");
}

TEST(OrderedJSONWrite, IndentedLayout) {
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
    OrderedJSON::write(out, 2, 1, OrderedJSON::Array{true});
    EXPECT_EQ(out, "[[\n    true\n  ]");
}

TEST(OrderedJSONWrite, ParsedTextWritesBack) {
    const std::string file =
        "{\n  \"version\": 2,\n  \"unknown\": {\n    \"z\": [\n      null,\n      false,\n"
        "      -0.5,\n      \"t\\u0001\"\n    ],\n    \"a\": {}\n  },\n  \"id\": \"x\"\n}\n";
    EXPECT_EQ(OrderedJSON::fileData(OrderedJSON::parse(file)), file);
}

// MARK: - Objects

TEST(OrderedJSONObject, SettingKeys) {
    OrderedJSON::Object object{{"a", 1}, {"b", 2}, {"a", 3}};
    EXPECT_EQ(compact(object), R"({"a":3,"b":2})");

    object.setValue("c", "x");                  // new key appends
    object.setValue("a", OrderedJSON::Array()); // existing key is replaced in place
    EXPECT_EQ(compact(object), R"({"a":[],"b":2,"c":"x"})");
    object.setValue("b", std::nullopt); // nothing removes
    EXPECT_EQ(compact(object), R"({"a":[],"c":"x"})");
    object.setValue("missing", std::nullopt);
    object.removeValue("missing");
    object.setValue("n", nullptr); // JSON null is a value, not a removal
    EXPECT_EQ(compact(object), R"({"a":[],"c":"x","n":null})");
    object.removeValue("a");
    EXPECT_EQ(object.keys(), (std::vector<std::string>{"c", "n"}));

    // Read-modify-write through the mutable lookup keeps the position.
    object.setValue("list", OrderedJSON::Array());
    object.value("c")->operator=(OrderedJSON(5));
    object.value("list")->arrayValue()->push_back("y");
    EXPECT_EQ(compact(object), R"({"c":5,"n":null,"list":["y"]})");
}

TEST(OrderedJSONObject, LookupsUseCanonicalEquivalence) {
    OrderedJSON::Object object{{"caf\u00e9", "composed"}, {"id", "rec-1"}, {"n", 3}};
    ASSERT_NE(object.value("cafe\u0301"), nullptr);
    EXPECT_EQ(object.string("cafe\u0301"), std::optional<std::string>("composed"));
    object.setValue("cafe\u0301", "replaced");
    EXPECT_EQ(object.keys(), (std::vector<std::string>{"caf\u00e9", "id", "n"}));
    EXPECT_EQ(object.stringOrEmpty("caf\u00e9"), "replaced");

    EXPECT_EQ(object.string("n"), std::nullopt); // not a string
    EXPECT_EQ(object.stringOrEmpty("n"), "");
    EXPECT_EQ(object.string("absent"), std::nullopt);
    EXPECT_EQ(object.idString(), "rec-1");
    EXPECT_EQ(OrderedJSON::Object().idString(), "");

    OrderedJSON value = object;
    ASSERT_NE(value.member("id"), nullptr);
    EXPECT_EQ(*value.member("id")->stringValue(), "rec-1");
    EXPECT_EQ(OrderedJSON("text").member("id"), nullptr);
    EXPECT_EQ(OrderedJSON(1).stringValue(), nullptr);
    EXPECT_EQ(OrderedJSON("1").numberValue(), std::nullopt);
    EXPECT_EQ(OrderedJSON(1).arrayValue(), nullptr);
    EXPECT_EQ(OrderedJSON(OrderedJSON::Array()).objectValue(), nullptr);
}

TEST(OrderedJSONObject, CopiesAreIndependent) {
    OrderedJSON original = OrderedJSON::Object{{"list", OrderedJSON::Array{1}}};
    OrderedJSON copy = original;
    copy.objectValue()->value("list")->arrayValue()->push_back(2);
    EXPECT_EQ(compact(original), R"({"list":[1]})");
    EXPECT_EQ(compact(copy), R"({"list":[1,2]})");
}

// MARK: - Equality

TEST(OrderedJSONEquality, Cases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        OrderedJSON a, b;
        bool equal;
    };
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << compact(c.a) << " vs " << compact(c.b);
        EXPECT_EQ(c.b == c.a, c.equal) << compact(c.b) << " vs " << compact(c.a);
    }
}

} // namespace
