/*
 * Takes network-setting records through a round trip from JSON text to a record and back, and
 * checks the text as well as the members. decodeText builds the record, the expectations read it,
 * encodedText writes it again, and failsToDecode covers input that must be refused. The
 * comparisons of text are exact, so key order and the leaving out of absent members are part of
 * what is held fixed. The tests share no state and can run in any order.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPICORSOrigin.h"
#include "KorvaneCCAPI/models/CCAPICommSetting.h"
#include "KorvaneCCAPI/models/CCAPICommonName.h"
#include "KorvaneCCAPI/models/CCAPIConnectSetting.h"
#include "KorvaneCCAPI/models/CCAPIConnectionSetting.h"
#include "KorvaneCCAPI/models/CCAPINetworkConnectionAction.h"
#include "KorvaneCCAPI/models/CCAPIWiFiConnectionAction.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSettingList.h"

#include <gtest/gtest.h>
#include <map>

namespace korvane {
namespace {

using namespace testing_ccapi;

TEST(CCAPIWiFiSetting, KeepsBothSetsOfIPv4KeysAndWritesBothBack) {
    auto text = R"({"ssid":"cam","password":"secret","ipaddress":"192.168.0.2","ipv4_ipaddress":"10.0.0.2"})";
    auto wifi = decodeText<CCAPIWiFiSetting>(text);
    // The two addresses differ on purpose: if one key filled in for the other, one of these two
    // checks would fail.
    EXPECT_EQ(wifi.ipaddress, "192.168.0.2");
    EXPECT_EQ(wifi.ipv4IPAddress, "10.0.0.2");
    EXPECT_EQ(encodedText(wifi), text);
    CCAPIWiFiSetting empty;
    auto blank = empty;
    blank.gateway = "";
    // An absent gateway and an empty one are different values, so equality must not treat "" as
    // unset.
    EXPECT_NE(empty, blank);
}

TEST(CCAPIConnectSetting, DropsTheKeysItDoesNotHold) {
    auto setting = decodeText<CCAPIConnectSetting>(
        R"({"lantype":"wifi","encryption":"aes","keyindex":"1","ipaddress":"1.2.3.4","ipv4_gateway":"1.2.3.1","ipv6_prefixlength":"64"})");
    // Of the six keys read, encryption, keyindex and the unprefixed ipaddress are gone from the
    // result; the other three come back in the order they were read.
    EXPECT_EQ(encodedText(setting),
              R"({"lantype":"wifi","ipv4_gateway":"1.2.3.1","ipv6_prefixlength":"64"})");
}

TEST(CCAPICommSetting, EveryMemberIsOptionalTextPassedThrough) {
    auto empty = decodeText<CCAPICommSetting>("{}");
    EXPECT_EQ(empty, CCAPICommSetting{});
    EXPECT_EQ(encodedText(empty), "{}");
    EXPECT_EQ(decodeText<CCAPICommSetting>(R"({"ipv6_prefixlength":"64"})").ipv6PrefixLength, "64");
    // A number and a list are both refused where text is expected, so 64 is not turned into "64";
    // the last case is a body that is not an object at all.
    for (auto json : {R"({"ipv6_prefixlength":64})", R"({"ssid":["a"]})", R"([])"}) {
        EXPECT_TRUE(failsToDecode<CCAPICommSetting>(json)) << json;
    }
    EXPECT_TRUE(failsToDecode<CCAPIWiFiSetting>(R"({"channel":6})"));
}

TEST(CCAPIWiFiSettingList, OnlyTheSetsPresentAreWritten) {
    auto list = decodeText<CCAPIWiFiSettingList>(R"({"wifisetting_set2":{"ssid":"b"}})");
    EXPECT_FALSE(list.set1.has_value());
    EXPECT_FALSE(list.set3.has_value());
    ASSERT_TRUE(list.set2.has_value());
    // The absent sets leave no key behind, neither as null nor as an empty object.
    EXPECT_EQ(encodedText(list), R"({"wifisetting_set2":{"ssid":"b"}})");
    EXPECT_TRUE(failsToDecode<CCAPIWiFiSettingList>(R"({"wifisetting_set1":"b"})"));
}

TEST(CCAPIConnectionSetting, AnEmptyListIsKeptAndWritten) {
    auto setting = decodeText<CCAPIConnectionSetting>(R"({"commsetting":[]})");
    ASSERT_TRUE(setting.commsetting.has_value());
    // A list with nothing in it is still a present list, so it differs from a record that never
    // had one and is written as [].
    EXPECT_NE(setting, CCAPIConnectionSetting{});
    EXPECT_EQ(encodedText(setting), R"({"commsetting":[]})");
    auto listing = CCAPICoding::decodeBytes<std::map<std::string, CCAPIConnectionSetting>>(
        R"({"1":{"commsetting":["a"],"functionsetting":["b"]},"2":{}})");
    EXPECT_EQ(listing.at("1").functionsetting, std::vector<std::string>{"b"});
    // One element of the wrong kind fails the whole record; the good "a" before it is not kept.
    EXPECT_TRUE(failsToDecode<CCAPIConnectionSetting>(R"({"commsetting":["a",1]})"));
}

TEST(CCAPISingleTextRecords, RequireTheirOneText) {
    EXPECT_EQ(decodeText<CCAPICommonName>(R"({"commonname":"cam.local"})").commonname, "cam.local");
    // These records have no absent state for their text: a missing key and a null both fail.
    EXPECT_TRUE(failsToDecode<CCAPICommonName>("{}"));
    EXPECT_TRUE(failsToDecode<CCAPICORSOrigin>(R"({"origin":null})"));
    EXPECT_EQ(encodedText(CCAPICORSOrigin{"http://a"}), R"({"origin":"http://a"})");
    EXPECT_EQ(encodedText(CCAPINetworkConnectionAction{"connect"}), R"({"action":"connect"})");
    EXPECT_EQ(encodedText(CCAPIWiFiConnectionAction{"disconnect"}), R"({"action":"disconnect"})");
}

} // namespace
} // namespace korvane
