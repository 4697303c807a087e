/*
 * Checks how the contents models turn into JSON and back, with no camera or client involved. JSON
 * text is decoded and compared with a built value, values are encoded and compared with exact
 * text, and malformed input must fail. The GPS tests share one position in two forms, nested in
 * paris() and flat in flat(), and toGPS() is checked by converting the second into the first.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIContentInfo.h"
#include "KorvaneCCAPI/models/CCAPIContentType.h"
#include "KorvaneCCAPI/models/CCAPIContentsNumber.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"
#include "KorvaneCCAPI/models/CCAPIGPSInfo.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentGPSBody.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentGPSRequest.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentValueRequest.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;

TEST(CCAPIContentType, OnlyTheExactLowerCaseTextsAreCases) {
    EXPECT_EQ(contentTypeFromRawValue("cr3"), CCAPIContentType::cr3);
    for (auto text : {"CR3", "heif", "", "JPEG"}) {
        EXPECT_EQ(contentTypeFromRawValue(text), std::nullopt) << text;
    }
    std::vector<std::string> raws;
    for (auto type : allContentTypes()) {
        raws.push_back(rawValue(type));
    }
    // Compared as a list, so this fixes the order of allContentTypes() as well as the texts.
    EXPECT_EQ(raws,
              (std::vector<std::string>{"all", "jpeg", "hif", "cr2", "cr3", "wav", "mp4", "mov", "crm"}));
    EXPECT_EQ(rawValue(CCAPIContentsKind::chunked), "chunked");
    EXPECT_EQ(contentsOrderFromRawValue("desc"), CCAPIContentsOrder::desc);
    EXPECT_EQ(contentDataKindFromRawValue("Thumbnail"), std::nullopt);
    EXPECT_EQ(allContentDataKinds().front(), CCAPIContentDataKind::main);
}

TEST(CCAPIContentsNumber, BothCountsAreRequiredIntegers) {
    EXPECT_EQ(decodeText<CCAPIContentsNumber>(R"({"contentsnumber":250,"pagenumber":3})"),
              (CCAPIContentsNumber{250, 3}));
    // A missing key, a text, a null and a fraction each fail: "250" is not turned into a number
    // and 2.5 is not rounded.
    for (auto json :
         {R"({"contentsnumber":250})", R"({"contentsnumber":"250","pagenumber":3})",
          R"({"contentsnumber":250,"pagenumber":null})", R"({"contentsnumber":2.5,"pagenumber":3})"}) {
        EXPECT_TRUE(failsToDecode<CCAPIContentsNumber>(json)) << json;
    }
}

// Left without its closing brace, so that a test can append further members before closing the
// object.
constexpr const char* sixKeys =
    R"({"filesize":123,"protect":"disable","archive":"disable","rotate":"0","rating":"off","lastmodifieddate":"x")";

TEST(CCAPIContentInfo, OptionalMembersMissingOrNullAreAbsentAndNeverWritten) {
    auto info = decodeText<CCAPIContentInfo>(std::string(sixKeys) + "}");
    EXPECT_EQ(info,
              (CCAPIContentInfo{123, "disable", "disable", "0", "off", "x", std::nullopt, std::nullopt}));
    EXPECT_EQ(decodeText<CCAPIContentInfo>(std::string(sixKeys) + R"(,"playtime":null,"hdr":null})"), info);
    EXPECT_EQ(encodedText(info), std::string(sixKeys) + "}");
    // hdr comes before playtime in the input and after it in the output: the encoder keeps its own
    // order.
    auto movie = decodeText<CCAPIContentInfo>(std::string(sixKeys) + R"(,"hdr":"on","playtime":12})");
    EXPECT_EQ(movie.playTime, 12);
    EXPECT_EQ(encodedText(movie), std::string(sixKeys) + R"(,"playtime":12,"hdr":"on"})");
    // rating is the key left out here. Optional members still need the right type: a playtime of
    // "12" fails and is not treated as absent.
    EXPECT_TRUE(failsToDecode<CCAPIContentInfo>(
        R"({"filesize":123,"protect":"disable","archive":"disable","rotate":"0","lastmodifieddate":"x"})"));
    EXPECT_TRUE(failsToDecode<CCAPIContentInfo>(std::string(sixKeys) + R"(,"playtime":"12"})"));
}

TEST(CCAPIModifyContentValueRequest, EncodesActionThenValue) {
    EXPECT_EQ(encodedText(CCAPIModifyContentValueRequest{"rotate", "270"}),
              R"({"action":"rotate","value":"270"})");
    // Decoding goes by key, so value may come first.
    EXPECT_EQ(decodeText<CCAPIModifyContentValueRequest>(R"({"value":"5","action":"rating"})"),
              (CCAPIModifyContentValueRequest{"rating", "5"}));
}

// Each pair is a numerator and a denominator: 30240/1000 is 30.24 seconds, and 3500/100 is an
// altitude of 35.
CCAPIGPS paris() {
    return {"N",
            {{48, 1}, {51, 1}, {30240, 1000}},
            "E",
            {{2, 1}, {17, 1}, {40200, 1000}},
            "P",
            {3500, 100},
            {{12, 1}, {0, 1}, {5, 1}},
            "WGS-84",
            "A",
            "2024:05:06"};
}

TEST(CCAPIGPS, TheChangeBodyNestsAllTenKeysInOrder) {
    EXPECT_EQ(
        encodedText(CCAPIModifyContentGPSBody(paris())),
        R"({"action":"gps","gps":{"latitude_ref":"N","latitude":{"degree":[48,1],"minute":[51,1],"second":[30240,1000]},)"
        R"("longitude_ref":"E","longitude":{"degree":[2,1],"minute":[17,1],"second":[40200,1000]},"altitude_ref":"P",)"
        R"("altitude":[3500,100],"timestamp":{"hour":[12,1],"minute":[0,1],"second":[5,1]},"mapdatum":"WGS-84",)"
        R"("status":"A","datestamp":"2024:05:06"}})");
    EXPECT_EQ(decodeText<CCAPIGPS>(encodedText(paris())), paris());
    auto other = paris();
    // Changes a single denominator, to show that equality reaches into the nested lists.
    other.longitude.second[1] = 100;
    EXPECT_NE(other, paris());
}

TEST(CCAPIGPS, RationalListsAreKeptAsTheyComeButAllMembersAreRequired) {
    // Decoding checks that the members are there and hold integers, not that they form pairs, so a
    // degree of just [48] is kept.
    EXPECT_EQ(decodeText<CCAPIGPSRational>(R"({"degree":[48],"minute":[51,1],"second":[30240,1000]})").degree,
              std::vector<std::int64_t>{48});
    EXPECT_TRUE(failsToDecode<CCAPIGPSRational>(R"({"degree":[48,1],"minute":[51,1]})"));
    EXPECT_TRUE(failsToDecode<CCAPIGPSRational>(R"({"degree":["48"],"minute":[51,1],"second":[1,1]})"));
    EXPECT_TRUE(failsToDecode<CCAPIGPS>(R"({"latitude_ref":"N"})"));
}

// The position of paris() in flat form, except that the altitude has one integer instead of a
// pair.
CCAPIGPSInfo flat() {
    return {"N",
            {48, 1, 51, 1, 30240, 1000},
            "E",
            {2, 1, 17, 1, 40200, 1000},
            "P",
            {3500},
            {12, 1, 0, 1, 5, 1},
            "WGS-84",
            "A",
            "2024:05:06"};
}

TEST(CCAPIGPSInfo, ToGPSNeedsSixIntegersPerCoordinateAndTime) {
    auto gps = flat().toGPS();
    ASSERT_TRUE(gps.has_value());
    auto expected = paris();
    // The altitude has no required length and is carried over as it is, so the expected value
    // takes the single integer.
    expected.altitude = {3500};
    EXPECT_EQ(*gps, expected);
    // The count must be exactly six: five for the latitude fail, and so do seven for the time.
    auto shortLatitude = flat();
    shortLatitude.latitude.pop_back();
    EXPECT_EQ(shortLatitude.toGPS(), std::nullopt);
    auto longTime = flat();
    longTime.timestamp.push_back(1);
    EXPECT_EQ(longTime.toGPS(), std::nullopt);
    auto zero = flat();
    // Index 5 is the denominator of the seconds. Zero passes, since the conversion regroups the
    // integers and does not divide.
    zero.longitude[5] = 0;
    EXPECT_EQ(zero.toGPS()->longitude.second, (std::vector<std::int64_t>{40200, 0}));
}

TEST(CCAPIModifyContentGPSRequest, CarriesTheFlatFormUnderValue) {
    // Here the coordinates stay flat lists under "value", while CCAPIModifyContentGPSBody nests
    // degree, minute and second under "gps".
    CCAPIModifyContentGPSRequest request(flat());
    EXPECT_EQ(request.action, "gps");
    auto text = encodedText(request);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(
        text.rfind(R"({"action":"gps","value":{"latitude_ref":"N","latitude":[48,1,51,1,30240,1000],)", 0),
        0u);
    EXPECT_EQ(decodeText<CCAPIModifyContentGPSRequest>(text), request);
}

} // namespace
} // namespace korvane
