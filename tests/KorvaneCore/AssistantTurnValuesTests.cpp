/*
 * Checks two small values sent with a turn: the mode, read from stored preferences or JSON, and
 * the location, made from a position fix. Reading a stored mode never fails in these cases and
 * falls back to edit, while decoding one from JSON throws on an unknown word. A fix with
 * coordinates out of range or not finite gives no location, whereas a bad accuracy is merely
 * dropped.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneCore/assistant/AssistantMode.h"
#include "KorvaneCore/assistant/AssistantTurnLocation.h"
#include "testing/TemporaryDirectory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

TEST(AssistantTurnMode, TheStoredModeIsPlanOnlyForExactlyPlan) {
    // The store lives in a temporary folder, so the first check really starts with nothing stored.
    korvane::testing::TemporaryDirectory folder;
    PreferenceStore defaults("standard", folder.path());
    EXPECT_EQ(AssistantMode::stored(defaults), AssistantMode::Case::edit) << "nothing stored";
    struct Case {
        const char* stored;
        AssistantMode::Case mode;
    };
    // The match is exact: neither another case nor a leading space is forgiven, and what does not
    // match means edit.
    const Case cases[] = {
        {"plan", AssistantMode::Case::plan},  {"edit", AssistantMode::Case::edit},
        {"PLAN", AssistantMode::Case::edit},  {"", AssistantMode::Case::edit},
        {" plan", AssistantMode::Case::edit},
    };
    for (const auto& c : cases) {
        defaults.setString(AssistantMode::defaultsKey, c.stored);
        EXPECT_EQ(AssistantMode::stored(defaults), c.mode) << c.stored;
    }
    defaults.set(AssistantMode::defaultsKey, true);
    EXPECT_EQ(AssistantMode::stored(defaults), AssistantMode::Case::edit) << "a Boolean is no mode";
    // Another suite is another store.
    defaults.setString(AssistantMode::defaultsKey, "plan");
    // The folder is the same and the key holds plan in the standard suite, so just the suite's
    // name separates the two stores.
    EXPECT_EQ(AssistantMode::stored(PreferenceStore("other", folder.path())), AssistantMode::Case::edit);

    EXPECT_EQ(JSONValue("plan").decode<AssistantMode>(), AssistantMode::Case::plan);
    EXPECT_THROW(JSONValue("sketch").decode<AssistantMode>(), JSONValue::DecodingError);
    EXPECT_EQ(JSONValue::encoding(AssistantMode(AssistantMode::Case::edit)), JSONValue("edit"));
    EXPECT_EQ(AssistantMode::allCases[0], AssistantMode::Case::plan);
    EXPECT_EQ(AssistantMode::fromRawValue("Edit"), std::nullopt);
}

TEST(AssistantTurnLocation, FixesAreCheckedAndRounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double latitude;
        double longitude;
        std::optional<double> accuracy;
        std::optional<AssistantTurnLocation> expected;
    };
    // The range is checked before rounding: 90.00001 is refused although it would round to 90, and
    // the limits themselves pass. Coordinates keep four decimals, with halves going away from
    // zero, so -0.00005 becomes -0.0001. Accuracy becomes a whole number of at most 1,000,000:
    // 12.5 gives 13 and 0.4 gives 0. A negative or non-finite accuracy becomes absent, and the fix
    // survives.
    const Case cases[] = {
        {90, -180, std::nullopt, AssistantTurnLocation{90, -180, std::nullopt}},
        {-90, 180, 5, AssistantTurnLocation{-90, 180, 5}},
        {90.00001, 0, std::nullopt, std::nullopt},
        {0, 180.5, std::nullopt, std::nullopt},
        {nan, 0, std::nullopt, std::nullopt},
        {0, infinity, std::nullopt, std::nullopt},
        {0, -infinity, std::nullopt, std::nullopt},
        {48.85837, -33.868819, 2'000'000, AssistantTurnLocation{48.8584, -33.8688, 1'000'000}},
        {1, 2, 999'999.5, AssistantTurnLocation{1, 2, 1'000'000}},
        {1, 2, 12.5, AssistantTurnLocation{1, 2, 13}},
        {1, 2, 0.4, AssistantTurnLocation{1, 2, 0}},
        {1, 2, 0, AssistantTurnLocation{1, 2, 0}},
        {1, 2, -1, AssistantTurnLocation{1, 2, std::nullopt}},
        {1, 2, infinity, AssistantTurnLocation{1, 2, std::nullopt}},
        {1, 2, nan, AssistantTurnLocation{1, 2, std::nullopt}},
        {-0.00005, 0.00005, std::nullopt, AssistantTurnLocation{-0.0001, 0.0001, std::nullopt}},
    };
    for (const auto& c : cases) {
        // The -99 merely marks an absent accuracy in the failure text.
        EXPECT_EQ(AssistantTurnLocation::fromFix(c.latitude, c.longitude, c.accuracy), c.expected)
            << c.latitude << " " << c.longitude << " " << c.accuracy.value_or(-99);
    }
}

TEST(AssistantTurnLocation, AnUnknownAccuracyIsLeftOut) {
    // Rounded coordinates print in their short form, with no trailing digits from binary
    // fractions.
    EXPECT_EQ(JSONValue::encoding(AssistantTurnLocation{48.8584, 2.2945, std::nullopt}).compactJSONString(),
              R"({"latitude":48.8584,"longitude":2.2945})");
    EXPECT_EQ(JSONValue::encoding(AssistantTurnLocation{48.8584, 2.2945, 13}).compactJSONString(),
              R"({"accuracyMeters":13,"latitude":48.8584,"longitude":2.2945})");
}
