/*
 * Checks both directions between decoded camera answers and ordered JSON: typed events and
 * shooting settings are written out as objects in the writer's own key order, and such objects are
 * read back into notices and setting snapshots. Inputs are raw JSON literals, and results are
 * compared as compact text or as whole values, so key order and the difference between an absent
 * key and a null one both count. The readers are held to be lenient: a part of the wrong type is
 * left out while the parts around it are still read, and nothing is thrown.
 */
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

// With an indent of 0 the text has no line breaks or spaces, so one literal pins down the values,
// the key order and the absence of further keys at once.
std::string compact(const OrderedJSON& json) {
    return OrderedJSON::text(json, 0);
}

// Takes the typed route: a member that does not fit its type is already lost here, before any
// object is built from the event.
CCAPIEvent event(std::string_view json) {
    return CCAPICoding::decodeBytes<CCAPIEvent>(json);
}

// Skips the typed decoding that event() does, so malformed shapes reach the notice directly.
CameraEventNotice notice(std::string_view json) {
    return CameraEventNotice(OrderedJSON::parse(json));
}

CameraValue text(std::string value) {
    return CameraValue::string(std::move(value));
}

// The input names shuttermode before av, yet the object has av first: the order is the writer's,
// not the one the camera sent. A key that was reported but gave no usable value is written as null
// instead of being dropped, so that a reader still learns it changed.
TEST(CameraJSONReaders, EventObjectHoldsExactlyTheChangedKeysInOrder) {
    const auto object = makeCameraEventObject(event(R"({"shuttermode": {"value": "mech"},
        "av": {"value": "f5.6", "ability": ["f4.0", "f5.6"]}})"));
    EXPECT_EQ(compact(object), R"({"av":{"value":"f5.6","ability":["f4.0","f5.6"]},"shuttermode":null})");
    const CameraEventNotice read(object);
    // Both keys count as changed, but only av becomes a setting, because a null member has no
    // value key to read.
    EXPECT_EQ(read.changedKeys, (std::vector<std::string>{"av", "shuttermode"}));
    ASSERT_EQ(read.settings.size(), 1u);
    EXPECT_EQ(read.settings.at("av"), (CameraSettingSnapshot{text("f5.6"), {text("f4.0"), text("f5.6")}}));

    // An event without changes has to give an empty object and not one full of nulls, since each
    // key that is present counts as a change.
    const auto empty = makeCameraEventObject(event("{}"));
    EXPECT_EQ(compact(empty), "{}");
    EXPECT_EQ(CameraEventNotice(empty), CameraEventNotice{});
}

TEST(CameraJSONReaders, EventObjectWritesEachMemberInTheCameraShape) {
    // The battery's numeric level does not decode, so "battery" is written as null and the level
    // comes from the list's "camera" entry, not its first.
    const auto object = makeCameraEventObject(event(R"({
        "battery": {"name": "LP-E6NH", "kind": "battery", "level": 80, "quality": "good"},
        "batterylist": {"batterylist": [
            {"position": "grip1", "name": "a", "kind": "battery", "level": "full", "quality": "good"},
            {"position": "camera", "name": "b", "kind": "battery", "level": "half", "quality": "good"}]},
        "temperature": {"status": "normal"},
        "lens": {},
        "cardformat": null,
        "moviemode": {"status": "on"},
        "recbutton": {"status": "off"},
        "zoom": {"value": 3},
        "colortemperature": {"value": 5200, "ability": {"min": 2500, "max": 10000, "step": 100}},
        "iso": {"value": "auto", "ability": []},
        "recordable": {"recordableshots": 999},
        "addedcontents": ["/ccapi/ver110/contents/sd/100CANON/IMG_0002.JPG"]})"));
    // The difference between an empty and a missing ability is kept: iso reported an empty list
    // and keeps it, zoom reported none and gets no such key. The status of moviemode is copied
    // into a value key beside it, which is what lets it be read as a setting below; recbutton and
    // temperature keep their status alone.
    EXPECT_EQ(compact(object),
              R"({"addedcontents":["/ccapi/ver110/contents/sd/100CANON/IMG_0002.JPG"],)"
              R"("battery":null,)"
              R"("batterylist":{"batterylist":[)"
              R"({"position":"grip1","name":"a","kind":"battery","level":"full","quality":"good"},)"
              R"({"position":"camera","name":"b","kind":"battery","level":"half","quality":"good"}]},)"
              R"("cardformat":null,)"
              R"("colortemperature":{"value":5200,"ability":{"min":2500,"max":10000,"step":100}},)"
              R"("iso":{"value":"auto","ability":[]},)"
              R"("lens":{},)"
              R"("moviemode":{"status":"on","value":"on"},)"
              R"("recbutton":{"status":"off"},)"
              R"("recordable":{"recordableshots":999},)"
              R"("temperature":{"status":"normal"},)"
              R"("zoom":{"value":3}})");

    const CameraEventNotice read(object);
    EXPECT_EQ(read.batteryLevel, "half");
    // Off is false and not an empty optional, which would mean that the event said nothing about
    // recording.
    EXPECT_EQ(read.recordingActive, false);
    // The key alone decides this: its value here is null.
    EXPECT_TRUE(read.cardFormatted);
    EXPECT_EQ(read.addedContents,
              (std::vector<std::string>{"/ccapi/ver110/contents/sd/100CANON/IMG_0002.JPG"}));
    EXPECT_TRUE(read.deletedContents.empty());
    EXPECT_EQ(read.settings.at("moviemode"), (CameraSettingSnapshot{text("on"), {}}));
    // A range setting's ability is an object, not a list: the value stays, the ability is empty.
    EXPECT_EQ(read.settings.at("colortemperature"), (CameraSettingSnapshot{CameraValue::number(5200), {}}));
    EXPECT_EQ(read.settings.at("zoom"), (CameraSettingSnapshot{CameraValue::number(3), {}}));
    EXPECT_EQ(read.settings.at("iso"), (CameraSettingSnapshot{text("auto"), {}}));
    // The four are moviemode, colortemperature, zoom and iso. The other members have no value key
    // of their own and show up among the changed keys only.
    EXPECT_EQ(read.settings.size(), 4u);
}

TEST(CameraJSONReaders, NoticeReadsWhatItCanAndLeavesTheRestOut) {
    struct Case {
        const char* name;
        const char* json;
        // An empty optional means that nothing readable was reported, here as well as for
        // recordingActive.
        std::optional<std::string> batteryLevel;
        std::optional<bool> recordingActive;
        bool cardFormatted;
    };
    // The battery level is sought in steps: the text level of battery itself, then the list entry
    // whose position is camera, then the first entry. The entry is chosen before its level is
    // looked at, so a camera entry with the level 3 gives nothing, although grip1 before it says
    // full. For recording, the exact text "on" is true, other texts are false, and a status that
    // is no text leaves the answer empty.
    const Case cases[] = {
        {"battery level wins over the list", R"({"battery": {"level": "low"},
            "batterylist": {"batterylist": [{"position": "camera", "level": "full"}]}})",
         "low", std::nullopt, false},
        {"list without a camera entry gives its first", R"({"batterylist": {"batterylist": [
            {"position": "grip1", "level": "full"}, {"position": "grip2", "level": "half"}]}})",
         "full", std::nullopt, false},
        {"chosen entry with a numeric level", R"({"batterylist": {"batterylist": [
            {"position": "grip1", "level": "full"}, {"position": "camera", "level": 3}]}})",
         std::nullopt, std::nullopt, false},
        {"elements that are no objects",
         R"({"batterylist": {"batterylist": [7, {"position": "camera", "level": "half"}]}})", "half",
         std::nullopt, false},
        {"empty list", R"({"batterylist": {"batterylist": []}})", std::nullopt, std::nullopt, false},
        {"list that is not wrapped", R"({"batterylist": [{"position": "camera", "level": "full"}]})",
         std::nullopt, std::nullopt, false},
        {"recording", R"({"recbutton": {"status": "on"}})", std::nullopt, true, false},
        {"status of another word", R"({"recbutton": {"status": "ON"}})", std::nullopt, false, false},
        {"status that is not a text", R"({"recbutton": {"status": true}})", std::nullopt, std::nullopt,
         false},
        {"card formatted with any value", R"({"cardformat": 0})", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto read = notice(c.json);
        EXPECT_EQ(read.batteryLevel, c.batteryLevel) << c.name;
        EXPECT_EQ(read.recordingActive, c.recordingActive) << c.name;
        EXPECT_EQ(read.cardFormatted, c.cardFormatted) << c.name;
    }

    // A setting needs a value that is a text, a number or null. So tv with true, iso without a
    // value and drive with a bare text give none, while wb with null does. The ability list is
    // stricter and keeps texts and numbers only: of the five elements under Av, "on" and 1 remain.
    const auto mixed = notice(R"({"Av": {"value": "f8", "ability": ["on", 1, null, true, {"x": 1}]},
        "tv": {"value": true}, "iso": {"ability": ["100"]}, "wb": {"value": null}, "drive": "single",
        "addedcontents": ["a", 1, null, "b"], "deletedcontents": "c"})");
    // Whether a value can be read plays no part here: all seven keys are named, spelled and
    // ordered as in the document.
    EXPECT_EQ(mixed.changedKeys, (std::vector<std::string>{"Av", "tv", "iso", "wb", "drive", "addedcontents",
                                                           "deletedcontents"}));
    EXPECT_EQ(mixed.settings, (std::map<std::string, CameraSettingSnapshot>{
                                  {"Av", {text("f8"), {text("on"), CameraValue::number(1)}}},
                                  {"wb", {CameraValue::null(), {}}},
                              }));
    // Elements that are no texts are skipped one by one. A member that is no list at all gives
    // nothing, so the bare "c" is not taken for a list of one.
    EXPECT_EQ(mixed.addedContents, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(mixed.deletedContents.empty());

    // A top level that is no object gives the default notice instead of an error.
    EXPECT_EQ(notice(R"(["av"])"), CameraEventNotice{});
    EXPECT_EQ(notice("null"), CameraEventNotice{});
}

// AV and av fold to one key, and the later one replaces the whole snapshot: f5.6 with its two
// abilities, and nothing left of f4.0. This folding happens here only; a notice keeps Av as it was
// written.
TEST(CameraJSONReaders, SettingSnapshotsAreKeyedLowerCasedAndTheLaterWins) {
    const auto snapshots = cameraSettingSnapshots(OrderedJSON::parse(R"({
        "AV": {"value": "f4.0"}, "av": {"value": "f5.6", "ability": ["f5.6", 8]},
        "colortemperature": {"value": 5200, "ability": {"min": 2500, "max": 10000, "step": 100}},
        "exposure": {"value": [1]}, "metering": {"ability": ["evaluative"]}, "flash": "on",
        "soundrecording_level": {"value": null}})"));
    // Null counts as a value, so soundrecording_level stays. The list under exposure does not,
    // metering has no value, and flash is no object, so these three are dropped.
    EXPECT_EQ(snapshots, (std::map<std::string, CameraSettingSnapshot>{
                             {"av", {text("f5.6"), {text("f5.6"), CameraValue::number(8)}}},
                             {"colortemperature", {CameraValue::number(5200), {}}},
                             {"soundrecording_level", {CameraValue::null(), {}}},
                         }));
    EXPECT_TRUE(cameraSettingSnapshots(OrderedJSON::parse(R"([{"value": "x"}])")).empty());
}

// The input runs nearly backwards, so the expected text can only come from an order fixed in the
// writer.
TEST(CameraJSONReaders, ShootingSettingsObjectKeepsItsFixedOrder) {
    const auto settings = CCAPICoding::decodeBytes<CCAPIShootingSettings>(R"({
        "moviecropping": {"value": "off"},
        "stillimagecompression_raw": {"value": 2, "ability": {"min": 1}},
        "stillimagecompression_jpeg": {"value": 1},
        "picturestyle_userdef1_basepicturestyle": {"value": "standard", "ability": ["standard", "portrait"]},
        "picturestyle_auto_basepicturestyle": {"value": "auto"},
        "picturestyle_standard": {"value": {"contrast": 0}},
        "stillimagequality": {"value": {"raw": "raw", "jpeg": "large_fine"}},
        "wbshift": {"value": {"ba": 0, "mg": 0}},
        "soundrecording_level": {"value": 10, "ability": {"min": 0, "max": 63, "step": 1}},
        "colortemperature": {"value": 5200},
        "tv": {"value": "1/250"},
        "av": {"value": "f2.8", "ability": []},
        "shootingmode": {"value": "m"}})");
    // Thirteen members go in and ten come out: picturestyle_standard, stillimagequality and
    // wbshift hold objects as values and are left out. A range ability is written with all three
    // bounds once it is there, so the lone min of stillimagecompression_raw gains a null max and
    // step.
    EXPECT_EQ(
        compact(makeShootingSettingsObject(settings)),
        R"({"shootingmode":{"value":"m"},"av":{"value":"f2.8","ability":[]},"tv":{"value":"1/250"},)"
        R"("colortemperature":{"value":5200},)"
        R"("picturestyle_auto_basepicturestyle":{"value":"auto"},)"
        R"("picturestyle_userdef1_basepicturestyle":{"value":"standard","ability":["standard","portrait"]},)"
        R"("soundrecording_level":{"value":10,"ability":{"min":0,"max":63,"step":1}},)"
        R"("stillimagecompression_jpeg":{"value":1},)"
        R"("stillimagecompression_raw":{"value":2,"ability":{"min":1,"max":null,"step":null}},)"
        R"("moviecropping":{"value":"off"}})");
}

TEST(CameraJSONReaders, SettingShapesAndListsFromTheirParts) {
    // Without a value there is no text setting at all, even when an ability is known. A range
    // setting differs: it is written in any case, with a null value if need be.
    EXPECT_EQ(cameraStringSettingJSON(std::nullopt, std::vector<std::string>{"a"}), std::nullopt);
    EXPECT_EQ(compact(*cameraStringSettingJSON("a", std::nullopt)), R"({"value":"a"})");
    EXPECT_EQ(compact(*cameraStringSettingJSON("a", std::vector<std::string>{})),
              R"({"value":"a","ability":[]})");
    EXPECT_EQ(compact(cameraRangeSettingJSON(std::nullopt, std::nullopt)), R"({"value":null})");
    EXPECT_EQ(
        compact(cameraRangeSettingJSON(std::nullopt, CCAPIRangeAbility{std::nullopt, 10, std::nullopt})),
        R"({"value":null,"ability":{"min":null,"max":10,"step":null}})");
    EXPECT_EQ(jsonStringArray(std::nullopt), std::nullopt);

    const auto list = OrderedJSON::parse(R"(["a", 2, "b", null])");
    // A list gives its texts, whereas something that is no list, or a null pointer, gives an empty
    // optional, so callers can tell "no texts" from "no list".
    EXPECT_EQ(jsonStringList(&list), (std::vector<std::string>{"a", "b"}));
    const auto notList = OrderedJSON::parse(R"({"0": "a"})");
    EXPECT_EQ(jsonStringList(&notList), std::nullopt);
    EXPECT_EQ(jsonStringList(nullptr), std::nullopt);
    EXPECT_EQ(batteryLevelFromList(nullptr), std::nullopt);

    // A snapshot does not keep that difference: a missing ability becomes an empty list.
    EXPECT_EQ(CameraSettingSnapshot::stringSetting("x", std::nullopt),
              (CameraSettingSnapshot{text("x"), {}}));
    EXPECT_EQ(CameraSettingSnapshot::stringSetting("x", std::vector<std::string>{"x", "y"}),
              (CameraSettingSnapshot{text("x"), {text("x"), text("y")}}));
}

} // namespace
} // namespace korvane
