/*
 * Checks how the device models turn camera JSON into typed values and back, and which bodies they
 * refuse. One helper decodes text to a value that can be compared, another encodes to exact text,
 * which also pins member order and left-out members, and a third reports whether decoding failed.
 * Some tests go past coding: the choice between path and URL for a listed entry, and the lens name
 * and contents total worked out from a connection snapshot. The values are built from literals, so
 * no camera or loop takes part.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIBattery.h"
#include "KorvaneCCAPI/models/CCAPIBatteryList.h"
#include "KorvaneCCAPI/models/CCAPIConnectionSnapshot.h"
#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"
#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"
#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"
#include "KorvaneCCAPI/models/CCAPILens.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"
#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"
#include "KorvaneCCAPI/models/CCAPIStorage.h"
#include "KorvaneCCAPI/models/CCAPIStorageList.h"
#include "KorvaneCCAPI/models/CCAPITemperature.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;

TEST(CCAPIDeviceInformation, OnlyMakerAndProductAreRequired) {
    // A null guid and an absent member both become nullopt, and the unknown "extra" is ignored.
    // None of them comes back when the value is encoded.
    auto info = decodeText<CCAPIDeviceInformation>(
        R"({"manufacturer":"M","productname":"P","guid":null,"serialnumber":"123","extra":1})");
    EXPECT_EQ(info, (CCAPIDeviceInformation{"M", "P", std::nullopt, "123", std::nullopt, std::nullopt}));
    EXPECT_EQ(encodedText(info), R"({"manufacturer":"M","productname":"P","serialnumber":"123"})");
    // Being optional does not loosen the kind: a numeric firmwareversion fails the decode,
    // although leaving it out would be fine.
    for (auto json : {R"({"manufacturer":"M"})", R"({"manufacturer":"M","productname":null})",
                      R"({"manufacturer":"M","productname":"P","firmwareversion":1})"}) {
        EXPECT_TRUE(failsToDecode<CCAPIDeviceInformation>(json)) << json;
    }
}

TEST(CCAPIStorageList, OneBadEntryFailsTheWholeList) {
    EXPECT_TRUE(decodeText<CCAPIStorageList>(R"({"storagelist":[]})").storageList.empty());
    // An empty array is a valid list, but an absent or null one is not. Among the entries, a
    // quoted number, a second entry without a name and 1e30, which no 64-bit integer can hold,
    // each fail the list.
    for (auto json :
         {R"({})", R"({"storagelist":null})", R"({"storagelist":[{"name":"sd1","maxsize":"128"}]})",
          R"({"storagelist":[{"name":"sd1"},{"path":"/x"}]})",
          R"({"storagelist":[{"name":"sd1","maxsize":1e30}]})"}) {
        EXPECT_TRUE(failsToDecode<CCAPIStorageList>(json)) << json;
    }
    auto list = decodeText<CCAPIStorageList>(
        R"({"storagelist":[{"name":"sd1"},{"name":"sd2","url":"http://c/sd2","maxsize":9007199254740993,"contentsnumber":4}]})");
    ASSERT_EQ(list.storageList.size(), 2u);
    EXPECT_EQ(list.storageList[0], (CCAPIStorage{"sd1", {}, {}, {}, {}, {}, {}}));
    // This is 2^53 + 1, which a double would round to 9007199254740992, so sizes must be read as
    // integers all the way.
    EXPECT_EQ(list.storageList[1].maxSize, 9007199254740993);
    EXPECT_EQ(list.storageList[1].pathOrURL(), "http://c/sd2");
}

TEST(CCAPILens, FlagsAreOnlyTrueOrFalseAndAbsentMembersAreLeftOut) {
    // No lens member is required, so an empty object is a valid lens with nothing known about it.
    EXPECT_EQ(decodeText<CCAPILens>("{}"), (CCAPILens{}));
    EXPECT_EQ(decodeText<CCAPILens>(R"({"name":"L","mount":false})"), (CCAPILens{"L", false}));
    // Neither 1 nor "true" is converted to a flag; a value of another kind is an error, not a
    // guess.
    EXPECT_TRUE(failsToDecode<CCAPILens>(R"({"mount":1})"));
    EXPECT_TRUE(failsToDecode<CCAPILens>(R"({"mount":"true"})"));
    EXPECT_EQ(encodedText(CCAPILens{"L", std::nullopt}), R"({"name":"L"})");
    EXPECT_EQ(encodedText(CCAPILens{}), "{}");
}

TEST(CCAPIEndpointListing, EveryMemberMustBeAListOfEntries) {
    // The listing maps each top-level key to a list of entries. "message" gets no special
    // treatment: its empty list passes here, and a plain string under the same key fails below.
    auto listing = CCAPICoding::decodeBytes<CCAPIEndpointListing>(
        R"({"ver100":[{"path":"/ccapi/ver100/deviceinformation","url":"http://c/x","get":true}],"message":[]})");
    ASSERT_EQ(listing.at("ver100").size(), 1u);
    // The entry has both a path and a URL, and the path wins. The URL serves when there is no
    // path, and with neither the result is nullopt.
    EXPECT_EQ(listing.at("ver100")[0].pathOrURL(), "/ccapi/ver100/deviceinformation");
    EXPECT_EQ(listing.at("ver100")[0].get, true);
    EXPECT_TRUE(listing.at("message").empty());
    EXPECT_EQ((CCAPIRootEndpoint{}).pathOrURL(), std::nullopt);
    EXPECT_EQ((CCAPIRootEndpoint{std::nullopt, "u", {}, {}, {}, {}}).pathOrURL(), "u");
    for (auto json : {R"({"ver100":[{"path":"/x","get":"true"}]})", R"({"ver100":{"path":"/x"}})",
                      R"({"ver100":[{"path":"/x"}],"message":"x"})", R"([])"}) {
        EXPECT_TRUE(failsToDecode<CCAPIEndpointListing>(json)) << json;
    }
    // False and absent stay distinct: put is written as false, while the flag between get and put
    // has no value and disappears.
    EXPECT_EQ(encodedText(CCAPIRootEndpoint{"/p", std::nullopt, true, std::nullopt, false, true}),
              R"({"path":"/p","get":true,"put":false,"delete":true})");
}

TEST(CCAPIConnectionSnapshot, LensNameAndTheTotalOfContents) {
    CCAPIStorage counted{"a", {}, {}, {}, {}, {}, 12};
    CCAPIStorage uncounted{"b", {}, {}, {}, {}, {}, {}};
    CCAPIStorage more{"c", {}, {}, {}, {}, {}, 30};
    CCAPIConnectionSnapshot snapshot{
        "ver100", {"M", "P", {}, {}, {}, {}}, {counted, uncounted, more}, CCAPILens{}};
    // 12 + 30 = 42: storage without a count adds nothing and does not make the total unknown.
    EXPECT_EQ(snapshot.totalContentsNumber(), 42);
    EXPECT_EQ(snapshot.lensName(), std::nullopt);
    snapshot.lens = CCAPILens{"", true};
    // An empty name counts as no name, the same as the lens above with no name set.
    EXPECT_EQ(snapshot.lensName(), std::nullopt);
    snapshot.lens = CCAPILens{"Lens 50", true};
    EXPECT_EQ(snapshot.lensName(), "Lens 50");
    snapshot.storage = {uncounted};
    EXPECT_EQ(snapshot.totalContentsNumber(), 0);
    // INT64_MAX + 12 would overflow a signed integer, which is undefined behaviour, so the total
    // has to stop at the maximum.
    snapshot.storage = {CCAPIStorage{"x", {}, {}, {}, {}, {}, INT64_MAX}, counted};
    EXPECT_EQ(snapshot.totalContentsNumber(), INT64_MAX);
}

TEST(CCAPIDeviceStatus, EveryMemberIsRequiredAndOfItsKind) {
    // Required means present, not filled: empty strings decode.
    EXPECT_EQ(decodeText<CCAPICurrentStorage>(R"({"name":"","path":""})"), (CCAPICurrentStorage{"", ""}));
    EXPECT_EQ(decodeText<CCAPIBattery>(R"({"name":"pack","kind":"battery","level":"80","quality":"good"})"),
              (CCAPIBattery{"pack", "battery", "80", "good"}));
    EXPECT_TRUE(decodeText<CCAPIBatteryList>(R"({"batterylist":[]})").batteryList.empty());
    auto zoom = decodeText<CCAPIPowerZoomStatus>(
        R"({"status":true,"sw":"mz","moving":false,"location":"none","equip":false,"battery":true,"lock":false,"limit":false,"temperature":"normal"})");
    EXPECT_FALSE(zoom.equip);
    EXPECT_EQ(zoom.sw, "mz");
    EXPECT_EQ(
        encodedText(zoom),
        R"({"status":true,"sw":"mz","moving":false,"location":"none","equip":false,"battery":true,"lock":false,"limit":false,"temperature":"normal"})");
    EXPECT_EQ(encodedText(CCAPITemperature{"normal"}), R"({"status":"normal"})");
    EXPECT_TRUE(failsToDecode<CCAPIBattery>(R"({"name":"pack","kind":"battery","level":"80"})"));
    // The second entry lacks "position", which a list entry needs although the single battery
    // above decodes without it.
    EXPECT_TRUE(failsToDecode<CCAPIBatteryList>(
        R"({"batterylist":[{"position":"camera","name":"a","kind":"k","level":"1","quality":"q"},{"name":"b","kind":"k","level":"1","quality":"q"}]})"));
    EXPECT_TRUE(failsToDecode<CCAPITemperature>(R"({"status":1})"));
    EXPECT_TRUE(failsToDecode<CCAPICurrentDirectory>(R"({"name":"100_0001"})"));
    // The body matches the one that decoded above except that status is a quoted "true".
    EXPECT_TRUE(failsToDecode<CCAPIPowerZoomStatus>(
        R"({"status":"true","sw":"mz","moving":false,"location":"none","equip":false,"battery":true,"lock":false,"limit":false,"temperature":"normal"})"));
}

} // namespace
} // namespace korvane
