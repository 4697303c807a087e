/*
 * Checks how small JSON models are decoded and encoded, one model at a time and with no state
 * shared between tests. Decoding goes through decodeText, or failsToDecode where the text must be
 * refused; encoding is compared as raw text, so the order of the members counts too. An absent
 * ability or path may also be written as null, while a known member of the wrong kind fails the
 * whole value. The last tests cover the method names and the comparison of binary answers.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIBinaryResponse.h"
#include "KorvaneCCAPI/models/CCAPIEmptyResponse.h"
#include "KorvaneCCAPI/models/CCAPIHTTPMethod.h"
#include "KorvaneCCAPI/models/CCAPIPathList.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;
using TextSetting = CCAPISettingValue<std::string>;
using IntSetting = CCAPISettingValue<std::int64_t>;

TEST(CCAPISettingValue, AnEmptyAbilityIsPresentAndDiffersFromNone) {
    auto plain = decodeText<TextSetting>(R"({"value":"5.6"})");
    EXPECT_EQ(plain, (TextSetting{"5.6", std::nullopt}));
    EXPECT_EQ(decodeText<TextSetting>(R"({"value":"5.6","ability":null})"), plain);
    // An empty list says something of its own: the setting came with a list of choices and there
    // are none. A missing ability and null both give nullopt.
    auto empty = decodeText<TextSetting>(R"({"value":"5.6","ability":[]})");
    ASSERT_TRUE(empty.ability.has_value());
    EXPECT_TRUE(empty.ability->empty());
    EXPECT_NE(empty, plain);
    EXPECT_EQ(decodeText<TextSetting>(R"({"value":"","ability":["a","b"],"other":1})"),
              (TextSetting{"", std::vector<std::string>{"a", "b"}}));
}

TEST(CCAPISettingValue, AValueOrAbilityOfAnotherKindFailsTheWholeValue) {
    // value must be there, must not be null and is not converted from a number or a boolean. The
    // last text holds no JSON at all and fails too.
    for (auto json : {R"({"value":5})", R"({"ability":["1"]})", R"({"value":null})",
                      R"({"value":"1","ability":{"min":"1","max":"9","step":"1"}})",
                      R"({"value":"1","ability":["1",2]})", R"({"value":true})", R"(["value"])", R"()"}) {
        EXPECT_TRUE(failsToDecode<TextSetting>(json)) << json;
    }
    // 1e30 is a whole number but far beyond 64 bits, whose largest signed value is about 9.2e18,
    // so it must fail rather than wrap or be clipped.
    for (auto json : {R"({"value":"3"})", R"({"value":3.5})", R"({"value":true})",
                      R"({"value":3,"ability":["1"]})", R"({"value":1e30})"}) {
        EXPECT_TRUE(failsToDecode<IntSetting>(json)) << json;
    }
}

TEST(CCAPISettingValue, IntegerSettingsReadTheirAbilityInOrder) {
    EXPECT_EQ(decodeText<IntSetting>(R"({"value":3,"ability":[1,2,3]})"),
              (IntSetting{3, std::vector<std::int64_t>{1, 2, 3}}));
}

TEST(CCAPISettingValue, EncodingWritesValueFirstAndLeavesAnAbsentAbilityOut) {
    EXPECT_EQ(encodedText(TextSetting{"av", std::nullopt}), R"({"value":"av"})");
    // Encoding keeps the difference that decoding makes: nullopt leaves the member out, an empty
    // list is written as [].
    EXPECT_EQ(encodedText(TextSetting{"av", std::vector<std::string>{}}), R"({"value":"av","ability":[]})");
    EXPECT_EQ(encodedText(IntSetting{7, std::vector<std::int64_t>{5, 7}}), R"({"value":7,"ability":[5,7]})");
}

TEST(CCAPISettingPut, WritesTheLoneValueInItsOwnForm) {
    EXPECT_EQ(encodedText(CCAPISettingPut<std::int64_t>{12}), R"({"value":12})");
    EXPECT_EQ(encodedText(CCAPISettingPut<std::string>{"on"}), R"({"value":"on"})");
    EXPECT_EQ(decodeText<CCAPISettingPut<std::string>>(R"({"value":"on"})"),
              CCAPISettingPut<std::string>{"on"});
    EXPECT_TRUE(failsToDecode<CCAPISettingPut<std::int64_t>>(R"({"value":"12"})"));
}

TEST(CCAPIPathList, PathWinsOverURLAndAMalformedPathFails) {
    struct Case {
        const char* json;
        std::vector<std::string> paths;
    };
    // path wins by being there, not by having entries: [] beats url and gives an empty list, while
    // null counts as missing and lets url through.
    for (const auto& c : std::initializer_list<Case>{{R"({"url":["a"]})", {"a"}},
                                                     {R"({})", {}},
                                                     {R"({"path":null,"url":["a"]})", {"a"}},
                                                     {R"({"path":[],"url":["a"]})", {}},
                                                     {R"({"path":["p","q"],"url":["a"]})", {"p", "q"}}}) {
        EXPECT_EQ(decodeText<CCAPIPathList>(c.json).paths, c.paths) << c.json;
    }
    // A path of the wrong kind does not fall back to url, even where url is well formed.
    for (auto json : {R"({"path":"a"})", R"({"path":"a","url":["a"]})", R"({"path":[1]})", R"([])"}) {
        EXPECT_TRUE(failsToDecode<CCAPIPathList>(json)) << json;
    }
    EXPECT_EQ(encodedText(CCAPIPathList{}), R"({"path":[]})");
    EXPECT_EQ(encodedText(CCAPIPathList{{"/ccapi/ver100/contents/sd"}}),
              R"({"path":["/ccapi/ver100/contents/sd"]})");
}

TEST(CCAPIEmptyResponse, AnyObjectDecodesAndNothingElse) {
    EXPECT_NO_THROW(decodeText<CCAPIEmptyResponse>("{}"));
    EXPECT_NO_THROW(decodeText<CCAPIEmptyResponse>(R"({"message":"x"})"));
    for (auto json : {"", "[]", "null", "\"x\"", "1", "true", "{"}) {
        EXPECT_TRUE(failsToDecode<CCAPIEmptyResponse>(json)) << json;
    }
    EXPECT_EQ(encodedText(CCAPIEmptyResponse{}), "{}");
}

TEST(CCAPIHTTPMethod, OnlyTheFourUpperCaseTextsAreMethods) {
    // The enumerator carries an underscore because delete is a C++ keyword; the text it stands for
    // is plain DELETE.
    EXPECT_EQ(httpMethodFromRawValue("DELETE"), CCAPIHTTPMethod::delete_);
    EXPECT_EQ(httpMethodFromRawValue("GET"), CCAPIHTTPMethod::get);
    for (auto text : {"delete", "Get", "", "PATCH"}) {
        EXPECT_EQ(httpMethodFromRawValue(text), std::nullopt) << text;
    }
    EXPECT_EQ(rawValue(CCAPIHTTPMethod::put), "PUT");
    EXPECT_EQ(rawValue(CCAPIHTTPMethod::post), "POST");
}

TEST(CCAPIBinaryResponse, ComparesDataAndEachHeader) {
    // The explicit length is needed: the text begins with a zero byte, and the constructor without
    // a length would stop there and give an empty string.
    CCAPIBinaryResponse a{std::string("\x00\xff", 2), "image/jpeg", std::nullopt, "bytes"};
    EXPECT_EQ(a, a);
    auto b = a;
    b.contentRange = "bytes 0-1/2";
    EXPECT_NE(a, b);
}

} // namespace
} // namespace korvane
