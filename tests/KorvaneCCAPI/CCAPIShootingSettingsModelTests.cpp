#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIShootingSettings.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;
using Setting = CCAPISettingValue<std::string>;
using Keys = std::set<std::string>;

constexpr const char* answer =
    R"({"tv":{"value":"1/125","ability":["1/60","1/125"]},"iso":{"value":"auto"},)"
    R"("colortemperature":{"value":5200,"ability":{"min":2500,"max":10000,"step":100}},)"
    R"("wbshift":{"value":{"ba":1,"mg":0}},"picturestyle":{"value":"standard"},)"
    R"("picturestyle_standard":{"value":{"contrast":0}},"picturestyle_userdef1_basepicturestyle":{"value":"portrait"},)"
    R"("stillimagecompression_jpeg":{"value":8,"ability":{"min":1,"max":10,"step":1}},"somethingnew":[1])";

CCAPIShootingSettings decodeWith(std::string_view members) {
    std::string text(answer);
    if (!members.empty()) {
        text += ",";
    }
    return decodeText<CCAPIShootingSettings>(text + std::string(members) + "}");
}

TEST(CCAPIShootingSettings, TheEmptyObjectIsAnEmptyRecord) {
    EXPECT_EQ(decodeText<CCAPIShootingSettings>("{}"), CCAPIShootingSettings{});
    for (auto json : {"[]", "null", "\"x\""}) {
        EXPECT_TRUE(failsToDecode<CCAPIShootingSettings>(json)) << json;
    }
}

TEST(CCAPIShootingSettings, ReadsEveryFamilyOfMembers) {
    auto s = decodeWith("");
    EXPECT_EQ(s.tv, (Setting{"1/125", std::vector<std::string>{"1/60", "1/125"}}));
    EXPECT_EQ(s.iso, (Setting{"auto", std::nullopt}));
    EXPECT_EQ(s.colorTemperature->ability->step, 100);
    EXPECT_EQ(s.wbShift->value, (CCAPIWhiteBalanceShift{1, 0}));
    EXPECT_EQ(s.pictureStyle->value, "standard");
    EXPECT_EQ(s.pictureStyleDetails.at("standard").value.contrast, 0);
    EXPECT_EQ(s.pictureStyleBases.at("userdef1"), (Setting{"portrait", std::nullopt}));
    EXPECT_FALSE(s.pictureStyleDetails.contains("userdef1_basepicturestyle"));
    EXPECT_EQ(s.stillImageCompression.at("jpeg").value, 8);
    EXPECT_TRUE(s.keys.contains("somethingnew"));
    EXPECT_EQ(s.keys.size(), 9u);
}

TEST(CCAPIShootingSettings, ANullOrMalformedMemberLeavesOnlyItsOwnField) {
    auto plain = decodeWith("");
    auto nullAv = decodeWith(R"("av":null)");
    EXPECT_EQ(nullAv.av, std::nullopt);
    EXPECT_TRUE(nullAv.keys.contains("av"));
    for (auto member :
         {R"("av":{"ability":["4.0","5.6"]})", R"("av":"5.6")", R"("av":{"value":"5.6","ability":[5.6]})"}) {
        auto s = decodeWith(member);
        EXPECT_EQ(s.av, std::nullopt) << member;
        s.keys.erase("av");
        EXPECT_EQ(s, plain) << member;
    }
    EXPECT_NE(decodeWith(R"("unknown1":1)"), decodeWith(R"("unknown2":1)"));
    EXPECT_EQ(decodeWith(R"("unknown1":1)"), decodeWith(R"("unknown1":1)"));
}

TEST(CCAPIShootingSettings, StillImageQualityFillsTheFormItHas) {
    auto legacy = decodeWith(R"("stillimagequality":{"value":"large_fine","ability":["large_fine"]})");
    EXPECT_EQ(legacy.legacyStillImageQuality->value, "large_fine");
    EXPECT_EQ(legacy.stillImageQualitySetting, std::nullopt);
    auto perFormat = decodeWith(R"("stillimagequality":{"value":{"raw":"raw","jpeg":"large_fine"}})");
    EXPECT_EQ(perFormat.legacyStillImageQuality, std::nullopt);
    EXPECT_EQ(perFormat.stillImageQualitySetting->value->jpeg, "large_fine");
}

TEST(CCAPIShootingSettings, FamilyKeysAreMatchedExactly) {
    auto s = decodeText<CCAPIShootingSettings>(
        R"({"picturestyle_basepicturestyle":{"value":"auto"},"picturestyle_userdef2_basepicturestyle":{"value":1},)"
        R"("picturestyle_fine":{"ability":{}},"Picturestyle_x":{"value":{}},"AV":{"value":"1"},)"
        R"("stillimagecompression_raw":{"value":"8"}})");
    EXPECT_EQ(s.pictureStyleBases, (std::map<std::string, Setting>{{"", Setting{"auto", std::nullopt}}}));
    EXPECT_TRUE(s.pictureStyleDetails.empty());
    EXPECT_TRUE(s.stillImageCompression.empty());
    EXPECT_EQ(s.av, std::nullopt);
    EXPECT_EQ(s.keys, (Keys{"picturestyle_basepicturestyle", "picturestyle_userdef2_basepicturestyle",
                            "picturestyle_fine", "Picturestyle_x", "AV", "stillimagecompression_raw"}));
}

} // namespace
} // namespace korvane
