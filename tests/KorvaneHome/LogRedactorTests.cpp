/*
 * Checks that secret values are masked, both in structured fields and in JSON that sits inside a
 * text. A value is secret because of its key, which is normalised and then compared as a whole
 * with the redactor's set of keys. The walk through structured values also bounds their size by
 * cutting long arrays and deep nesting. Strings met on that walk get the text masking too, so the
 * two paths meet in redactObject.
 */
#include "KorvaneHome/logging/LogFields.h"
#include "KorvaneHome/logging/LogRedactor.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Goes from JSON text to JSON text so that expectations can be written as literals. The input has
// to be an object, because the result of objectValue is dereferenced without a check.
std::string redacted(const LogRedactor& redactor, const std::string& fieldsJSON) {
    return OrderedJSON::text(
        OrderedJSON(redactor.redactObject(*OrderedJSON::parse(fieldsJSON).objectValue())), 0);
}

TEST(LogRedactor, MatchesNormalisedKeysExactlyNeverBySubstring) {
    // The extra names are untidy on purpose: they need trimming, a no-break space included, and
    // the loss of case, hyphens and underscores before they can match.
    LogRedactor redactor({" X-Trace-Id\t", "   ", "\u00a0session_Key"});
    // Case, hyphens, underscores and surrounding quotes, even escaped ones, do not count, so
    // "Set-Cookie" and "SETCOOKIE" are one key. "X-Api-Key" still differs from "API_KEY", because
    // its leading x stays part of the compared name.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Set-Cookie", true},   {"set_cookie", true},    {"SETCOOKIE", true},     {"Authorization", true},
        {"access_token", true}, {"Refresh-Token", true}, {"API_KEY", true},       {"x-trace-id", true},
        {"X_TRACE_ID", true},   {"xtraceid", true},      {"sessionkey", true},    {"X-Api-Key", false},
        {"userToken", false},   {"tokens", false},       {"passwordHint", false}, {"", false},
        {"\"password\"", true}, {"\\\"token\\\"", true},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(redactor.shouldRedact(key), expected) << key;
    }
    EXPECT_EQ(redactor.keys.size(), 18u) << "a name that is empty after trimming is dropped";
}

TEST(LogRedactor, ReplacesSecretValuesWholeAndLeavesEverythingElseInPlace) {
    LogRedactor redactor;
    EXPECT_EQ(redacted(redactor,
                       R"({"Authorization":"Bearer x","nested":{"access_token":"t","list":[1,2]},"n":1})"),
              R"({"Authorization":"[REDACTED]","nested":{"access_token":"[REDACTED]","list":[1,2]},"n":1})");
    // An object under a secret key is replaced by one string, so not even its member names remain.
    // Objects inside arrays are searched as well.
    EXPECT_EQ(redacted(redactor, R"({"password":{"old":"a","new":"b"},"items":[{"secret":1},null,true]})"),
              R"({"password":"[REDACTED]","items":[{"secret":"[REDACTED]"},null,true]})");
    EXPECT_EQ(redacted(redactor, R"({"a":{},"b":[]})"), R"({"a":{},"b":[]})");
}

TEST(LogRedactor, CutsArraysAfterFiftyElements) {
    LogRedactor redactor;
    // 50 is the longest array kept whole and 51 the shortest one cut. For 120 numbers the result
    // has 51 elements: the first 50, then a text that counts the other 70.
    for (int count : {50, 51, 120}) {
        OrderedJSON::Array numbers;
        for (int i = 0; i < count; ++i) {
            numbers.push_back(OrderedJSON(i));
        }
        OrderedJSON result = redactor.redact(OrderedJSON(numbers), 1);
        const auto& array = *result.arrayValue();
        if (count <= 50) {
            EXPECT_EQ(array, numbers);
            continue;
        }
        ASSERT_EQ(array.size(), 51u);
        EXPECT_EQ(array[49], OrderedJSON(49));
        EXPECT_EQ(*array[50].stringValue(), "[\u2026" + std::to_string(count - 50) + " more]");
    }
}

TEST(LogRedactor, TruncatesContainersSixDeep) {
    LogRedactor redactor;
    // With the fields object as depth 0, the object under "e" is at depth 6 and gives way to the
    // marker. A plain number in the same place is kept, as the next case shows, and arrays count
    // like objects.
    EXPECT_EQ(redacted(redactor, R"({"f":{"a":{"b":{"c":{"d":{"e":{"g":1}}}}}}})"),
              R"({"f":{"a":{"b":{"c":{"d":{"e":"[Truncated]"}}}}}})");
    EXPECT_EQ(redacted(redactor, R"({"f":{"a":{"b":{"c":{"d":{"e":1}}}}}})"),
              R"({"f":{"a":{"b":{"c":{"d":{"e":1}}}}}})");
    EXPECT_EQ(redacted(redactor, R"({"f":[[[[[[1]]]]]]})"), R"({"f":[[[[["[Truncated]"]]]]]})");
}

TEST(LogRedactor, MasksSecretKeysQuotedInsideTexts) {
    LogRedactor redactor({"otp"});
    // A quoted secret key followed by a colon is what triggers masking, so the bare word
    // "password" in a sentence stays. Numbers, null and booleans become a quoted marker, which
    // keeps the text valid JSON. A nested value is skipped to its real end: the "}" inside a
    // string does not close it. A value cut off before its closing quote is masked up to the end
    // of the text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"email":"a@b.c","password":"hunter2"})", R"({"email":"a@b.c","password":"[REDACTED]"})"},
        {R"(body: { "refresh_token" : "r-1", "expiresIn": 3600 })",
         R"(body: { "refresh_token" : "[REDACTED]", "expiresIn": 3600 })"},
        {R"({"otp":123456,"token":null,"apiKey":true})",
         R"({"otp":"[REDACTED]","token":"[REDACTED]","apiKey":"[REDACTED]"})"},
        {R"({"secret":{"a":"}","b":[1,{"c":2}]},"ok":1})", R"({"secret":"[REDACTED]","ok":1})"},
        {R"({"token":"a\"b","x":"y"})", R"({"token":"[REDACTED]","x":"y"})"},
        // A JSON text that was itself put into a JSON string: keys one escape level deeper.
        {R"({"body":"{\"password\":\"hunter2\",\"user\":\"ann\"}"})",
         R"({"body":"{\"password\":\"[REDACTED]\",\"user\":\"ann\"}"})"},
        {R"({"note":"say \"hi\"","password":"x"})", R"({"note":"say \"hi\"","password":"[REDACTED]"})"},
        {R"({"userToken":"kept","note":"password: not json"})",
         R"({"userToken":"kept","note":"password: not json"})"},
        {R"(say "password" twice)", R"(say "password" twice)"},
        {R"({"password":"unterminated)", R"({"password":"[REDACTED]")"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(redactor.redactText(text), expected) << text;
    }

    // The same through a field, where the text is one string value among others.
    LogFields fields{{"body", R"({"password":"hunter2"})"}};
    // "body" is not a secret key itself; its string value is masked because of the key inside it.
    EXPECT_EQ(*redactor.redactObject(fields.object).string("body"), R"({"password":"[REDACTED]"})");
}

} // namespace
} // namespace korvane
