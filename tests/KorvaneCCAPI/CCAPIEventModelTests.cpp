/*
 * Checks how JSON text decodes into a CCAPIEvent. Each test passes text to decodeText or
 * failsToDecode and compares the typed fields and changedKeys with what the text holds. The cases
 * share one rule: a member that cannot be read costs only its own field, while its name still
 * enters changedKeys.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIEvent.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;
using Setting = CCAPISettingValue<std::string>;
using Keys = std::set<std::string>;

TEST(CCAPIEvent, TheEmptyObjectIsAnEmptyEvent) {
    auto event = decodeText<CCAPIEvent>("{}");
    EXPECT_TRUE(event.isEmpty());
    EXPECT_EQ(event, CCAPIEvent{});
}

TEST(CCAPIEvent, AnythingButAnObjectFailsWithNothingPartial) {
    // The second entry wraps a valid member in an array, so the decoder must reject the outer
    // array and not look inside it.
    for (auto json : {"[]", R"([{"av":{"value":"5.6"}}])", "\"av\"", "null", "1", "true", ""}) {
        EXPECT_TRUE(failsToDecode<CCAPIEvent>(json)) << json;
    }
}

TEST(CCAPIEvent, AnUnknownSoleMemberIsOnlyNamed) {
    auto event = decodeText<CCAPIEvent>(R"({"newthing":{"value":"x"}})");
    EXPECT_FALSE(event.isEmpty());
    EXPECT_EQ(event.changedKeys, Keys{"newthing"});
    // With the names cleared from a copy, the default event must remain, which shows that the
    // unknown member set no other compared field.
    auto bare = event;
    bare.changedKeys.clear();
    EXPECT_EQ(bare, CCAPIEvent{});
    // These two events differ only in an unknown name, so equality has to take in changedKeys.
    EXPECT_NE(event, decodeText<CCAPIEvent>(R"({"otherthing":{"value":"x"}})"));
}

TEST(CCAPIEvent, AMemberThatDoesNotFitLeavesOnlyItsOwnFieldAbsent) {
    // Four members do not fit: iso is a bare string, tv is null, addedcontents mixes a number into
    // its strings, and lens holds only a numeric mount. Good members stand between and after them,
    // so a decoder that stopped at the first bad one would be caught.
    auto event = decodeText<CCAPIEvent>(
        R"({"iso":"100","av":{"value":"5.6","ability":["4.0","5.6"]},"tv":null,"addedcontents":["/a",1],)"
        R"("deletedcontents":["/b"],"lens":{"mount":1},"battery":{"name":"pack","kind":"k","level":"50","quality":"good"},)"
        R"("zoom":{"value":10,"ability":{"min":0,"max":100,"step":1}},"recbutton":{"status":"on"},"cardformat":["card1"]})");
    EXPECT_EQ(event.iso, std::nullopt);
    EXPECT_EQ(event.tv, std::nullopt);
    EXPECT_EQ(event.addedContents, std::nullopt);
    EXPECT_EQ(event.lens, std::nullopt);
    EXPECT_EQ(event.av, (Setting{"5.6", std::vector<std::string>{"4.0", "5.6"}}));
    EXPECT_EQ(event.deletedContents, std::vector<std::string>{"/b"});
    EXPECT_EQ(event.battery->level, "50");
    EXPECT_EQ(event.zoom->value, 10);
    EXPECT_EQ(event.recButton->status, "on");
    EXPECT_EQ(event.cardFormat, std::vector<std::string>{"card1"});
    // All ten names are expected, the four unreadable ones included.
    EXPECT_EQ(event.changedKeys, (Keys{"iso", "av", "tv", "addedcontents", "deletedcontents", "lens",
                                       "battery", "zoom", "recbutton", "cardformat"}));
    // Here the good member comes before the bad one, and a missing ability gives nullopt, not an
    // empty list.
    EXPECT_EQ(decodeText<CCAPIEvent>(R"({"av":{"value":"5.6"},"iso":"100"})").av,
              (Setting{"5.6", std::nullopt}));
}

TEST(CCAPIEvent, KeysAreMatchedExactly) {
    auto event = decodeText<CCAPIEvent>(
        R"({"shootingmodedial":{"value":"m"},"shootingmodedial_movie":{"value":"p"},"effective_value_iso":{"value":"400"},)"
        R"("ISO":{"value":"1"},"Av":{"value":"2"},"colortemperature":{"value":5200},"recordable":{"recordableshots":9}})");
    EXPECT_EQ(event.shootingModeDial->value, "m");
    EXPECT_EQ(event.shootingModeDialMovie->value, "p");
    EXPECT_EQ(event.effectiveISO->value, "400");
    EXPECT_EQ(event.iso, std::nullopt);
    EXPECT_EQ(event.av, std::nullopt);
    EXPECT_EQ(event.colorTemperature->value, 5200);
    // The JSON name recordableshots fills the field called stillImage.
    EXPECT_EQ(event.recordable->stillImage, 9);
    EXPECT_TRUE(event.changedKeys.contains("ISO"));
    EXPECT_TRUE(event.changedKeys.contains("Av"));
    EXPECT_EQ(
        event,
        decodeText<CCAPIEvent>(
            R"({"shootingmodedial":{"value":"m"},"shootingmodedial_movie":{"value":"p"},"effective_value_iso":{"value":"400"},)"
            R"("ISO":{"value":"1"},"Av":{"value":"2"},"colortemperature":{"value":5200},"recordable":{"recordableshots":9}})"));
}

} // namespace
} // namespace korvane
