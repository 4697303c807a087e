#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIActionRequest.h"
#include "KorvaneCCAPI/models/CCAPICardFormat.h"
#include "KorvaneCCAPI/models/CCAPIControlStatus.h"
#include "KorvaneCCAPI/models/CCAPICopyright.h"
#include "KorvaneCCAPI/models/CCAPIDateTime.h"
#include "KorvaneCCAPI/models/CCAPIDirectoryName.h"
#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionRequest.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIMovieFileNameIndex.h"
#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomControl.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSetting.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"
#include "KorvaneCCAPI/models/CCAPIRTPRequest.h"
#include "KorvaneCCAPI/models/CCAPIRTPStatus.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPIRecordable.h"
#include "KorvaneCCAPI/models/CCAPISensorCleaning.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/models/CCAPIShutterButton.h"
#include "KorvaneCCAPI/models/CCAPIShutterButtonManual.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;

TEST(CCAPIRecordable, ReadsTheCamerasKeysNotTheMemberNames) {
    EXPECT_EQ(decodeText<CCAPIRecordable>(R"({"recordableshots":999,"remainingtime":3600})"),
              (CCAPIRecordable{999, 3600}));
    EXPECT_EQ(decodeText<CCAPIRecordable>(R"({"stillImage":999})"), CCAPIRecordable{});
    EXPECT_TRUE(failsToDecode<CCAPIRecordable>(R"({"recordableshots":"999"})"));
}

TEST(CCAPIRangeSetting, EachBoundMayComeAloneButKindsAreStrict) {
    EXPECT_EQ(
        decodeText<CCAPIRangeSetting>(R"({"value":5200,"ability":{"min":2500,"max":10000,"step":100}})"),
        (CCAPIRangeSetting{5200, CCAPIRangeAbility{2500, 10000, 100}}));
    EXPECT_EQ(decodeText<CCAPIRangeSetting>(R"({"ability":{"min":0}})"),
              (CCAPIRangeSetting{std::nullopt, CCAPIRangeAbility{0, std::nullopt, std::nullopt}}));
    EXPECT_EQ(decodeText<CCAPIZoomControl>(R"({"value":null,"ability":null})"), CCAPIZoomControl{});
    for (auto json : {R"({"value":"5200"})", R"({"ability":[1,2]})", R"({"ability":{"min":"0"}})"}) {
        EXPECT_TRUE(failsToDecode<CCAPIRangeSetting>(json)) << json;
    }
    EXPECT_NE((CCAPIRangeSetting{1, std::nullopt}), (CCAPIRangeSetting{1, CCAPIRangeAbility{}}));
    EXPECT_EQ(encodedText(CCAPIRangeSetting{1, CCAPIRangeAbility{std::nullopt, 9, std::nullopt}}),
              R"({"value":1,"ability":{"max":9}})");
    // What the camera sent is written back as it was, integers beyond 2^53 included.
    for (auto json : {R"({"value":-200,"ability":{"min":511111105552527777,"step":100}})",
                      R"({"value":9007199254740993,"ability":{"max":9223372036854775807}})",
                      R"({"value":-9223372036854775808})"}) {
        EXPECT_EQ(encodedText(decodeText<CCAPIRangeSetting>(json)), json);
    }
}

TEST(CCAPIStillImageQualitySetting, AbsentFormatsStayOut) {
    auto setting = decodeText<CCAPIStillImageQualitySetting>(
        R"({"value":{"raw":"raw_small","jpeg":"large_fine"},"ability":{"raw":["off","raw_small"]}})");
    ASSERT_TRUE(setting.value.has_value());
    EXPECT_EQ(setting.value->heif, std::nullopt);
    EXPECT_TRUE(failsToDecode<CCAPIStillImageQualitySetting>(
        R"({"value":{"raw":"raw_small"},"ability":{"raw":["off",1]}})"));
    EXPECT_EQ(encodedText(CCAPIStillImageQuality{std::nullopt, "large_fine", std::nullopt}),
              R"({"jpeg":"large_fine"})");
}

TEST(CCAPIWhiteBalanceShift, WritesOnlyTheAxesPresent) {
    auto setting = decodeText<CCAPIWhiteBalanceShiftSetting>(R"({"value":{"ba":-3,"mg":2}})");
    EXPECT_EQ(setting, (CCAPIWhiteBalanceShiftSetting{CCAPIWhiteBalanceShift{-3, 2}, std::nullopt}));
    EXPECT_EQ(encodedText(CCAPIWhiteBalanceShift{-3, std::nullopt}), R"({"ba":-3})");
    EXPECT_EQ(encodedText(CCAPISettingPut<CCAPIWhiteBalanceShift>{{-3, 2}}), R"({"value":{"ba":-3,"mg":2}})");
}

TEST(CCAPIPowerZoomSettingValue, NestedMembersMayEachBeAbsent) {
    auto setting = decodeText<CCAPIPowerZoomSettingValue>(
        R"({"value":{"speed":"fast"},"ability":{"speed":["slow","fast"],"level":{"min":0,"max":100}}})");
    EXPECT_EQ(setting.value, (CCAPIPowerZoomSetting{"fast", std::nullopt}));
    ASSERT_TRUE(setting.ability && setting.ability->level);
    EXPECT_EQ(setting.ability->level->step, std::nullopt);
    EXPECT_EQ(
        encodedText(setting),
        R"({"value":{"speed":"fast"},"ability":{"speed":["slow","fast"],"level":{"min":0,"max":100}}})");
    EXPECT_EQ(decodeText<CCAPIPowerZoomControl>(R"({"value":"stop","ability":["stop","tele"]})").value,
              "stop");
}

TEST(CCAPIControlAnswers, StatusesAndFlickerResults) {
    EXPECT_EQ(decodeText<CCAPIControlStatus>(R"({"status":"on"})").status, "on");
    EXPECT_EQ(decodeText<CCAPIControlStatus>("{}").status, std::nullopt);
    EXPECT_TRUE(failsToDecode<CCAPIControlStatus>(R"({"status":1})"));
    EXPECT_EQ(decodeText<CCAPIHFFlickerDetectionResult>(R"({"result":"ok","frequency":"120","tv":"1/120"})"),
              (CCAPIHFFlickerDetectionResult{"ok", "120", "1/120"}));
    EXPECT_EQ(decodeText<CCAPIFlickerDetectionResult>("{}").result, std::nullopt);
    EXPECT_EQ(decodeText<CCAPIRTPStatus>(R"({"status":"off","ipaddress":"1.2.3.4"})").ipaddress, "1.2.3.4");
}

TEST(CCAPIControlBodies, RequiredMembersAlwaysOptionalOnesOnlyWhenPresent) {
    EXPECT_EQ(encodedText(CCAPIShutterButton{false}), R"({"af":false})");
    EXPECT_EQ(encodedText(CCAPIShutterButtonManual{"release", false}), R"({"action":"release","af":false})");
    EXPECT_EQ(encodedText(CCAPIActionRequest{"start"}), R"({"action":"start"})");
    EXPECT_EQ(encodedText(CCAPIHFFlickerDetectionRequest{"start", std::nullopt}), R"({"action":"start"})");
    EXPECT_EQ(encodedText(CCAPIHFFlickerDetectionRequest{"cancel", false}),
              R"({"action":"cancel","apply_result":false})");
    EXPECT_EQ(encodedText(CCAPIRTPRequest{"stop", ""}), R"({"action":"stop","ipaddress":""})");
    EXPECT_EQ(encodedText(CCAPIRTPRequest{"start", std::nullopt}), R"({"action":"start"})");
}

TEST(CCAPICameraFunctions, OneTextRecordsAndTheClock) {
    EXPECT_EQ(decodeText<CCAPICopyright>(R"({"copyright":"","x":1})").copyright, "");
    for (auto json : {"{}", R"({"copyright":null})", R"({"copyright":5})"}) {
        EXPECT_TRUE(failsToDecode<CCAPICopyright>(json)) << json;
    }
    EXPECT_EQ(encodedText(CCAPICardFormat{"card1"}), R"({"name":"card1"})");
    EXPECT_EQ(encodedText(CCAPIDirectoryName{""}), R"({"directoryname":""})");
    EXPECT_EQ(encodedText(CCAPISensorCleaning{true}), R"({"autopoweroff":true})");
    EXPECT_EQ(decodeText<CCAPIDateTime>(R"({"datetime":"Tue, 05 Mar 2024 14:07:09 +0100","dst":false})"),
              (CCAPIDateTime{"Tue, 05 Mar 2024 14:07:09 +0100", false}));
    EXPECT_TRUE(
        failsToDecode<CCAPIDateTime>(R"({"datetime":"Tue, 05 Mar 2024 14:07:09 +0100","dst":"false"})"));
    EXPECT_EQ(decodeText<CCAPIMovieFileNameIndex>(R"({"index":"001"})").index, "001");
    EXPECT_TRUE(failsToDecode<CCAPIMovieFileNameIndex>(R"({"index":1})"));
}

TEST(CCAPIMovieNumber, APresentAbilityMustBeAWholeRange) {
    EXPECT_EQ(decodeText<CCAPIMovieNumber>(R"({"value":3})"), (CCAPIMovieNumber{3, std::nullopt}));
    EXPECT_EQ(decodeText<CCAPIMovieNumber>(R"({"value":3,"ability":null})"),
              (CCAPIMovieNumber{3, std::nullopt}));
    EXPECT_TRUE(failsToDecode<CCAPIMovieNumber>(R"({"value":3,"ability":{"min":1,"max":999}})"));
    auto withRange = decodeText<CCAPIMovieNumber>(R"({"value":3,"ability":{"min":1,"max":999,"step":1}})");
    EXPECT_NE(withRange, (CCAPIMovieNumber{3, std::nullopt}));
    EXPECT_EQ(encodedText(withRange), R"({"value":3,"ability":{"min":1,"max":999,"step":1}})");
    EXPECT_EQ(encodedText(CCAPIMovieNumber{3, std::nullopt}), R"({"value":3})");
    EXPECT_EQ(encodedText(CCAPIMovieNumber{511111105552527777, std::nullopt}),
              R"({"value":511111105552527777})");
}

} // namespace
} // namespace korvane
