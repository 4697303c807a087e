#include "KorvaneHome/config/YAMLValue.h"
#include "YAMLPrinting.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <pthread.h>

namespace korvane {
namespace {

using Entries = std::vector<YAMLValue::Entry>;

YAMLValue map(Entries entries) {
    return YAMLValue::mapping({std::move(entries)});
}
YAMLValue str(const char* text) {
    return YAMLValue::string(text);
}

std::string parseFailure(std::string_view text) {
    try {
        YAMLValue::parse(text);
    } catch (const YAMLValue::ParseError& error) {
        return error.description();
    }
    return "(parsed)";
}

TEST(YAMLValue, EmptyAndCommentOnlyTextsAreNull) {
    EXPECT_EQ(YAMLValue::parse(""), YAMLValue::null());
    EXPECT_EQ(YAMLValue::parse("# only a note\n\n   # another\n"), YAMLValue::null());
    EXPECT_EQ(YAMLValue::renderDocument(YAMLValue::null()), "{}\n");
    EXPECT_EQ(YAMLValue::renderDocument(map({})), "{}\n");
}

TEST(YAMLValue, PlainScalarsAreTypedByOwnRulesAndQuotedOrTaggedOnesStayText) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* text;
        YAMLValue expected;
    };
    const Row rows[] = {
        {"007", YAMLValue::integer(7)},
        {"+5", YAMLValue::integer(5)},
        {"-12", YAMLValue::integer(-12)},
        {"0o17", YAMLValue::integer(15)},
        {"0x1F", YAMLValue::integer(31)},
        {"9223372036854775807", YAMLValue::integer(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", YAMLValue::integer(std::numeric_limits<std::int64_t>::min())},
        {"1e3", YAMLValue::number(1000)},
        {".5", YAMLValue::number(0.5)},
        {"-.5", YAMLValue::number(-0.5)},
        {"1.", YAMLValue::number(1)},
        {"+2.5e-1", YAMLValue::number(0.25)},
        {"9223372036854775808", YAMLValue::number(9223372036854775808.0)},
        {"0x10000000000000000", str("0x10000000000000000")},
        {".inf", YAMLValue::number(inf)},
        {"+.Inf", YAMLValue::number(inf)},
        {"-.INF", YAMLValue::number(-inf)},
        {"true", YAMLValue::boolean(true)},
        {"False", YAMLValue::boolean(false)},
        {"~", YAMLValue::null()},
        {"NULL", YAMLValue::null()},
        {"1_000", str("1_000")},
        {"yes", str("yes")},
        {"on", str("on")},
        {"tRUE", str("tRUE")},
        {"0X1F", str("0X1F")},
        {"-0x10", str("-0x10")},
        {"0b101", str("0b101")},
        {"1:30", str("1:30")},
        {"e3", str("e3")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(YAMLValue::parse(std::string("v: ") + row.text), map({{"v", row.expected}}));
        EXPECT_EQ(YAMLValue::parse(std::string("v: '") + row.text + "'"), map({{"v", str(row.text)}}));
        EXPECT_EQ(YAMLValue::parse(std::string("v: \"") + row.text + "\""), map({{"v", str(row.text)}}));
        EXPECT_EQ(YAMLValue::parse(std::string("v: !!str ") + row.text), map({{"v", str(row.text)}}));
    }
    const YAMLValue nan = YAMLValue::parse(".NaN");
    ASSERT_NE(nan.doubleValue(), nullptr);
    EXPECT_TRUE(std::isnan(*nan.doubleValue()));
    // A tag other than the string tag does not change the typing; block scalars are text.
    EXPECT_EQ(YAMLValue::parse("v: !custom 12"), map({{"v", YAMLValue::integer(12)}}));
    EXPECT_EQ(YAMLValue::parse("v: |\n  12\n"), map({{"v", str("12\n")}}));
}

TEST(YAMLValue, KeysAreUntypedTextAndALaterDuplicateReplacesTheValueInPlace) {
    EXPECT_EQ(YAMLValue::parse("a: 1\nb: 2\na: 3\n"),
              map({{"a", YAMLValue::integer(3)}, {"b", YAMLValue::integer(2)}}));
    EXPECT_EQ(YAMLValue::parse("1: x\ntrue: y\n~: z\n"),
              map({{"1", str("x")}, {"true", str("y")}, {"~", str("z")}}));
    EXPECT_EQ(YAMLValue::parse("list:\n  - a\n  - {k: [1, null]}\nempty:\n"),
              map({{"list",
                    YAMLValue::sequence(
                        {str("a"), map({{"k", YAMLValue::sequence({YAMLValue::integer(1), YAMLValue()})}})})},
                   {"empty", YAMLValue()}}));
}

TEST(YAMLValue, RefusesNonScalarKeysAliasesAndBrokenOrMultipleDocuments) {
    EXPECT_EQ(parseFailure("? [a, b]\n: 1\n"), "Only scalar keys are supported in config.yml");
    EXPECT_EQ(parseFailure("? {a: 1}\n: 1\n"), "Only scalar keys are supported in config.yml");
    EXPECT_EQ(parseFailure("base: &b 1\ncopy: *b\n"), "YAML aliases are not supported in config.yml");
    // An anchor alone is fine.
    EXPECT_EQ(YAMLValue::parse("base: &b 1\n"), map({{"base", YAMLValue::integer(1)}}));
    // The reader's own errors: a syntax error (even after a refused construct) and a second document.
    EXPECT_NE(parseFailure("a: *b\nc: [1, 2\n").find("line"), std::string::npos);
    EXPECT_NE(parseFailure("a: *b\nc: [1, 2\n"), "YAML aliases are not supported in config.yml");
    EXPECT_NE(parseFailure("a: 1\n---\nb: 2\n"), "(parsed)");
    EXPECT_NE(parseFailure("a: b: c\n"), "(parsed)");
}

// Runs the call on a thread with a small stack, as the deepest texts below would need far
// more than that if every level of nesting cost a call.
void onSmallStack(const std::function<void()>& call) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&call)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(YAMLValue, RefusesNestingTooDeepToHoldInsteadOfCrashing) {
    // A damaged or hostile file: taking its value tree apart, comparing or rendering it would go
    // one call deeper for every level.
    const std::size_t depth = 5000;
    std::string sequences, mappings;
    onSmallStack([&] {
        sequences = parseFailure(std::string(depth, '[') + std::string(depth, ']'));
        std::string nested;
        for (std::size_t i = 0; i < depth; ++i) {
            nested += "{k: ";
        }
        mappings = parseFailure("a:\n  b: " + nested + "1" + std::string(depth, '}') + "\n");
    });
    EXPECT_EQ(sequences, "YAML nesting is too deep for config.yml");
    EXPECT_EQ(mappings, "YAML nesting is too deep for config.yml");
    // Far deeper than any configuration still reads: 500 levels of blocks, 32 of them flow.
    std::string blocks;
    for (std::size_t level = 0; level < 468; ++level) {
        blocks += std::string(level * 2, ' ') + "k:\n";
    }
    blocks += std::string(468 * 2, ' ') + "k: " + std::string(32, '[') + std::string(32, ']') + "\n";
    EXPECT_NO_THROW(YAMLValue::parse(blocks));
    EXPECT_EQ(parseFailure(std::string(33, '[') + std::string(33, ']')),
              "YAML nesting is too deep for config.yml");
    // Sequences and mappings count alike.
    auto mixed = [](std::size_t inner) {
        return "a: " + std::string(20, '[') + "{b: " + std::string(inner, '[') + "1" +
               std::string(inner, ']') + "}" + std::string(20, ']');
    };
    EXPECT_NO_THROW(YAMLValue::parse(mixed(11)));
    EXPECT_EQ(parseFailure(mixed(12)), "YAML nesting is too deep for config.yml");
}

TEST(YAMLValue, SetValueMakesMappingsOnTheWayAndReplacesScalarsInTheirPlace) {
    YAMLValue value;
    value.setValue({"sftp", "password"}, str("p"));
    EXPECT_EQ(value, map({{"sftp", map({{"password", str("p")}})}}));

    YAMLValue document = YAMLValue::parse("a: 1\nsftp: off\nz: 2\n");
    document.setValue({"sftp", "password"}, str("p"));
    EXPECT_EQ(document, map({{"a", YAMLValue::integer(1)},
                             {"sftp", map({{"password", str("p")}})},
                             {"z", YAMLValue::integer(2)}}));

    document.setValue({"a"}, str("x"));
    document.setValue({"new"}, YAMLValue::boolean(true));
    EXPECT_EQ(document.mappingValue()->entries.front().value, str("x"));
    EXPECT_EQ(document.mappingValue()->entries.back().key, "new");

    document.setValue({}, YAMLValue::integer(4));
    EXPECT_EQ(document, YAMLValue::integer(4));

    YAMLValue::Mapping mapping =
        *map({{"a", YAMLValue::integer(1)}, {"b", YAMLValue::integer(2)}}).mappingValue();
    mapping.set("a", std::nullopt);
    mapping.set("missing", std::nullopt);
    EXPECT_EQ(YAMLValue::mapping(mapping), map({{"b", YAMLValue::integer(2)}}));
}

TEST(YAMLValue, PlainSafetyRule) {
    for (const char* text :
         {"",   " lead", "trail ", "-dash", "@at",       "%pct",  "?q",          "'a",      "\"a",
          "`a", "ends:", "a: b",   "a #b",  "tab\there", "nl\nx", "bell\x07",    "del\x7f", "null",
          "~",  "true",  "12",     "0x1F",  ".5",        ".inf",  "\xC2\xA0nbsp"}) {
        EXPECT_FALSE(YAMLValue::isPlainSafe(text)) << text;
    }
    for (const char* text :
         {"sftp://host.example:23168", "staging", "a#b", "p@ss", "1_000", "yes", "caf\xC3\xA9", "a:b"}) {
        EXPECT_TRUE(YAMLValue::isPlainSafe(text)) << text;
    }
}

TEST(YAMLValue, QuotedEscapesControlsQuotesAndBackslashes) {
    EXPECT_EQ(YAMLValue::quoted("a\tb\"c\\d\x1b"
                                "e\n\r\x7f"
                                "caf\xC3\xA9"),
              "\"a\\tb\\\"c\\\\d\\x1Be\\n\\r\\x7Fcaf\xC3\xA9\"");
    EXPECT_EQ(YAMLValue::quoted(""), "\"\"");
    // Whatever we quote reads back as the same text.
    const std::string awkward = "x: \"y\" \\ #z\t\x01";
    EXPECT_EQ(YAMLValue::parse("k: " + YAMLValue::quoted(awkward)), map({{"k", YAMLValue::string(awkward)}}));
}

// Every place a text can stand in a rendered document: a value, a key at the start of a line
// (where a byte order mark would be skipped and "..." ends the document), a nested key, an
// item, and the whole document.
std::vector<YAMLValue> placesFor(const std::string& text) {
    const YAMLValue value = YAMLValue::string(text);
    return {
        map({{"k", value}}),
        map({{text, str("v")}}),
        map({{"outer", map({{text, YAMLValue::integer(1)}})}}),
        map({{"items", YAMLValue::sequence({value, map({{text, value}})})}}),
        value,
    };
}

TEST(YAMLValue, CharactersAReaderRefusesOrTakesForLineBreaksAreWrittenEscaped) {
    struct Row {
        std::string text;
        std::string quoted;
    };
    const Row rows[] = {
        {"a\xC2\x80z", "\"a\\x80z\""},         // first C1 control
        {"a\xC2\x8Fz", "\"a\\x8Fz\""},         // single shift three
        {"a\xC2\x9F", "\"a\\x9F\""},           // last C1 control
        {"a\xC2\x85z", "\"a\\Nz\""},           // next line
        {"a\xE2\x80\xA8z", "\"a\\Lz\""},       // line separator
        {"a\xE2\x80\xA9z", "\"a\\Pz\""},       // paragraph separator
        {"\xE2\x80\xA8lead", "\"\\Llead\""},   // line separator first
        {"a\xEF\xBF\xBEz", "\"a\\uFFFEz\""},   // noncharacter
        {"a\xEF\xBF\xBF", "\"a\\uFFFF\""},     // noncharacter
        {"\xEF\xBB\xBFkey", "\"\\uFEFFkey\""}, // byte order mark first
        {"a\xEF\xBB\xBFz", "\"a\\uFEFFz\""},   // byte order mark inside
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(YAMLValue::isPlainSafe(row.text)) << row.quoted;
        EXPECT_EQ(YAMLValue::quoted(row.text), row.quoted);
        for (const YAMLValue& document : placesFor(row.text)) {
            const std::string text = YAMLValue::renderDocument(document);
            EXPECT_EQ(readBack(text), document) << text;
        }
    }
}

TEST(YAMLValue, TextsThatStartLikeADocumentMarkerAreQuoted) {
    for (const char* text : {"...", "... x", "...x", "---x", "--- x", "---"}) {
        EXPECT_FALSE(YAMLValue::isPlainSafe(text)) << text;
        EXPECT_EQ(YAMLValue::renderDocument(str(text)), YAMLValue::quoted(text) + "\n");
        for (const YAMLValue& document : placesFor(text)) {
            const std::string rendered = YAMLValue::renderDocument(document);
            EXPECT_EQ(readBack(rendered), document) << rendered;
        }
    }
    // Dots further in are ordinary text.
    EXPECT_TRUE(YAMLValue::isPlainSafe("a..."));
    EXPECT_TRUE(YAMLValue::isPlainSafe("..x"));
}

TEST(YAMLValue, RenderScalarForms) {
    struct Row {
        YAMLValue value;
        const char* text;
    };
    const Row rows[] = {
        {YAMLValue::boolean(false), "false"},
        {YAMLValue::integer(-42), "-42"},
        {YAMLValue::number(2.0), "2"},
        {YAMLValue::number(0.1), "0.1"},
        {YAMLValue::number(1e21), "1e+21"},
        {YAMLValue::number(1.5e-7), "1.5e-7"},
        {YAMLValue::number(std::numeric_limits<double>::infinity()), ".inf"},
        {YAMLValue::number(-std::numeric_limits<double>::infinity()), "-.inf"},
        {YAMLValue::number(std::numeric_limits<double>::quiet_NaN()), ".nan"},
        {str("plain"), "plain"},
        {str("12"), "\"12\""},
        {str(""), "\"\""},
        {YAMLValue::sequence({}), "[]"},
        {map({}), "{}"},
        {YAMLValue(), "null"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(YAMLValue::renderScalar(row.value), row.text);
    }
    // 2.0 is written as 2 and comes back as an int, which is a different value.
    EXPECT_EQ(YAMLValue::parse(YAMLValue::renderScalar(YAMLValue::number(2.0))), YAMLValue::integer(2));
    EXPECT_NE(YAMLValue::integer(2), YAMLValue::number(2.0));
    EXPECT_NE(YAMLValue::number(std::nan("")), YAMLValue::number(std::nan("")));
    EXPECT_NE(map({{"a", YAMLValue()}, {"b", YAMLValue()}}), map({{"b", YAMLValue()}, {"a", YAMLValue()}}));
}

TEST(YAMLValue, NestingBeyondTheLimitIsRefusedBeforeTheRestOfTheTextIsRead) {
    // The reader's work per token grows with the nesting: a file of two million "[" kept it
    // busy for over an hour when the depth was judged only after reading the whole text. A
    // syntax error after the limit is never reached.
    const std::string opened(2'000'000, '[');
    EXPECT_EQ(parseFailure(opened), "YAML nesting is too deep for config.yml");
    EXPECT_EQ(parseFailure("a:\n  b: " + opened + "\n"), "YAML nesting is too deep for config.yml");
    // A refusal the builder makes earlier (a sequence as a key) does not stop the depth count.
    EXPECT_EQ(parseFailure("? [k]\n: " + opened), "YAML nesting is too deep for config.yml");
}

// Each of these took the reader or the tree's building minutes at most a few megabytes in: time
// quadratic in the text's length (the items) times its flow nesting, or in a mapping's keys. A
// text within the store's size limit ends at once, with its outcome.
TEST(YAMLValue, LargeTextsCostTimeInProportionToTheirLength) {
    std::string items;
    while (items.size() < 2'000'000) {
        items += "1,";
    }
    EXPECT_EQ(parseFailure(std::string(200, '[') + items + "1" + std::string(200, ']')),
              "YAML nesting is too deep for config.yml");
    const YAMLValue flat =
        YAMLValue::parse("a: [" + std::string(31, '[') + items + "1" + std::string(31, ']') + "]");
    ASSERT_NE(flat.value("a"), nullptr);

    // 200,000 distinct keys, then the first written again: it keeps its place, with the last value.
    std::string keys;
    for (int i = 0; i < 200'000; ++i) {
        keys += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    }
    keys += "k0: last\n";
    const YAMLValue mapping = YAMLValue::parse(keys);
    ASSERT_NE(mapping.mappingValue(), nullptr);
    const auto& entries = mapping.mappingValue()->entries;
    ASSERT_EQ(entries.size(), 200'000u);
    EXPECT_EQ(entries.front(), (YAMLValue::Entry{"k0", str("last")}));
    EXPECT_EQ(entries.back(), (YAMLValue::Entry{"k199999", YAMLValue::integer(199'999)}));
}

// A reader finds the ":" of an implicit key only within 1,024 characters of its start.
TEST(YAMLValue, KeysLongerThanAReaderTakesImplicitlyAreRenderedExplicitAndReadBack) {
    const std::string longest(1024, 'k');
    const std::string tooLong(1025, 'k');
    // 1,024 characters in 2,048 bytes still fit the implicit form.
    std::string wide;
    for (int i = 0; i < 1024; ++i) {
        wide += "\xC3\xA9";
    }
    const std::string quotedLong = std::string(1100, 'q') + ": x";
    for (const std::string& key : {longest, tooLong, wide, wide + "e", quotedLong}) {
        const YAMLValue::Sequence list{str("a"), map({{key, str("in a list")}})};
        const YAMLValue document = map({
            {key, str("scalar")},
            {"nested", map({{key, map({{key, YAMLValue::integer(1)}, {"b", YAMLValue()}})}})},
            {"list", map({{key, YAMLValue::sequence(list)}})},
            {"empty", map({{key, map({})}, {"after", YAMLValue::sequence({})}})},
        });
        const std::string text = YAMLValue::renderDocument(document);
        std::optional<YAMLValue> read = readBack(text);
        EXPECT_EQ(read, document) << key.size();
        EXPECT_EQ(text.find("? ") != std::string::npos, key.size() > 1024 && key != wide) << key.size();
    }
}

TEST(YAMLValue, RenderDocumentBlockLayoutReadsBack) {
    const YAMLValue items =
        map({{"items", YAMLValue::sequence({map({{"a", YAMLValue::integer(1)}, {"b", YAMLValue::integer(2)}}),
                                            map({{"c", YAMLValue::integer(3)}})})}});
    EXPECT_EQ(YAMLValue::renderDocument(items), "items:\n  - a: 1\n    b: 2\n  - c: 3\n");

    const YAMLValue rich = map({
        {"current", str("staging")},
        {"odd key: x", str("needs \"quotes\"")},
        {"logging",
         map({{"redact", YAMLValue::sequence({str("token"), YAMLValue(), map({}), YAMLValue::sequence({})})},
              {"level", str("debug")}})},
        {"nested",
         YAMLValue::sequence(
             {YAMLValue::sequence({YAMLValue::integer(1), YAMLValue::sequence({str("deep")})}),
              map({{"k", map({{"x", YAMLValue::number(0.5)}})}, {"l", YAMLValue::sequence({str("m")})}})})},
        {"empty", map({})},
    });
    const std::string text = YAMLValue::renderDocument(rich);
    EXPECT_EQ(YAMLValue::parse(text), rich) << text;
    EXPECT_EQ(YAMLValue::renderDocument(str("top")), "top\n");
}

} // namespace
} // namespace korvane
