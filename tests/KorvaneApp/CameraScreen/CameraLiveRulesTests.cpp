/*
 * Checks the rules behind the live-view controls as plain functions: which choice is next, what a
 * click on the picture does, where the zoom lands, what the flicker controls show, and how texts
 * and colours are made. Values go in and a result comes out, so no widget, event loop or emulated
 * camera is needed and no state passes from one test to the next. Rules with many combinations run
 * from a table, with SCOPED_TRACE naming the case that fails. A neighbour or an event zoom that
 * does not exist comes back as nullopt.
 */
#include "KorvaneApp/CameraScreen/CameraLiveRules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace korvane {
namespace {

using CameraPresentation::TapMode;

TEST(CameraLiveRulesTest, AChoiceNeighbourStandsBesideTheFirstMatchAndNeverWraps) {
    const std::vector<std::string> texts{"1/60", "1/125", "1/250", "1/125"};
    struct Case {
        std::string match;
        int offset;
        std::optional<std::string> expected;
    };
    // The offset counts from the index of the first match. "1/125" is at 1, so +3 asks for index
    // 4, one past the end, and gives nothing rather than starting over; "1/250" at 2 still reaches
    // the second "1/125" at 3.
    const Case cases[] = {
        {"1/60", -1, std::nullopt},   {"1/60", +1, "1/125"},
        {"1/125", -1, "1/60"},        {"1/125", +1, "1/250"}, // the first occurrence decides
        {"1/250", +1, "1/125"},       {"1/125", +3, std::nullopt},
        {"1/8000", -1, std::nullopt}, {"1/8000", +1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match + " " + std::to_string(c.offset));
        EXPECT_EQ(cameraChoiceNeighbour(c.match, texts, c.offset), c.expected);
    }
    // "null" is matched like any other text, which lets a null setting have neighbours too.
    EXPECT_EQ(cameraChoiceNeighbour("null", {"null", "auto"}, +1), "auto");
    // Offset 0 would be the match itself, but in an empty list there is no match to return.
    EXPECT_EQ(cameraChoiceNeighbour("auto", {}, 0), std::nullopt);
}

TEST(CameraLiveRulesTest, AClickAndTheTapControlFollowWhatTheCameraOffers) {
    struct Case {
        const char* what;
        bool clickWb;
        bool afPoint;
        TapMode preference;
        CameraPickAction action;
        int segment;
    };
    // The preference counts only when both actions are offered; otherwise the one on offer wins.
    // With neither, the segment is 0 although white balance is preferred, so it must not be
    // derived from the preference alone.
    const Case cases[] = {
        {"both, focus preferred", true, true, TapMode::focus, CameraPickAction::focusPoint, 0},
        {"both, white balance preferred", true, true, TapMode::whiteBalance, CameraPickAction::whiteBalance,
         1},
        {"white balance only, focus preferred", true, false, TapMode::focus, CameraPickAction::whiteBalance,
         1},
        {"focus only, white balance preferred", false, true, TapMode::whiteBalance,
         CameraPickAction::focusPoint, 0},
        {"neither", false, false, TapMode::whiteBalance, CameraPickAction::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraCapabilities capabilities;
        capabilities.clickWb = c.clickWb;
        capabilities.afFramePosition = c.afPoint;
        EXPECT_EQ(cameraPickAction(capabilities, c.preference), c.action);
        EXPECT_EQ(cameraTapSegment(capabilities, c.preference), c.segment);
    }
}

TEST(CameraLiveRulesTest, TheZoomSnapsToStepsFromTheLeastPositionAndAStepOfZeroOrLessDoesNotSnap) {
    struct Case {
        double slider;
        std::int64_t min;
        std::optional<std::int64_t> step;
        std::int64_t expected;
    };
    // Steps are counted from min: 9 with min 3 and step 5 is 1.2 steps, rounded to 1, giving 3 + 5
    // = 8, where counting from 0 would give 10. The int limit has the last word over the step, as
    // 2147483647 is not a multiple of 5.
    const Case cases[] = {
        {12.4, 0, 5, 10},   {12.5, 0, 5, 15},                            // halves away from zero
        {-12.5, 0, 5, -15}, {9, 3, 5, 8},     {7.6, 0, std::nullopt, 8}, // no step: whole positions
        {7.6, 0, 0, 8},     {7.4, 0, -3, 7},  {1e12, 0, 5, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        EXPECT_EQ(cameraZoomSnap(c.slider, c.min, c.step), c.expected);
    }
}

TEST(CameraLiveRulesTest, AnEventZoomDropsItsFractionAndIsHeldToInt) {
    // Truncates towards zero, unlike the slider's rounding: 12.9 becomes 12 and -2.5 becomes -2.
    EXPECT_EQ(cameraEventZoom(CameraValue::number(12.9)), 12);
    EXPECT_EQ(cameraEventZoom(CameraValue::number(-2.5)), -2);
    EXPECT_EQ(cameraEventZoom(CameraValue::number(1e12)), std::numeric_limits<int>::max());
    EXPECT_EQ(cameraEventZoom(CameraValue::number(-1e12)), std::numeric_limits<int>::min());
    // NaN has to be caught before the conversion, because casting it to an integer is undefined
    // and comparisons with the limits do not catch it.
    EXPECT_EQ(cameraEventZoom(CameraValue::number(std::nan(""))), std::nullopt);
    // A text is refused even when it spells a number.
    EXPECT_EQ(cameraEventZoom(CameraValue::string("12")), std::nullopt);
    EXPECT_EQ(cameraEventZoom(CameraValue::null()), std::nullopt);
}

TEST(CameraLiveRulesTest, TheFlickerControlsFollowTheCapabilitiesAndWhatRuns) {
    CameraCapabilities none;
    CameraCapabilities all;
    all.flickerDetection = all.hfFlickerDetection = all.hfFlickerTv = true;

    // Empty flags mean that nothing is running, so what is visible and enabled here follows from
    // the capabilities alone.
    const CameraFlickerView idle = CameraFlickerView::of(all, {});
    EXPECT_TRUE(idle.flickerGroup && idle.hfGroup && idle.detectVisible && idle.nudgeVisible);
    EXPECT_EQ(idle.detectTitle, "Detect flicker");
    EXPECT_EQ(idle.hfTitle, "Detect HF flicker");
    EXPECT_TRUE(idle.detectEnabled && idle.hfEnabled && idle.applyEnabled && idle.nudgeEnabled);

    // Only the anti-flicker setting: the group shows for its pill, without the detect button.
    const CameraFlickerView pillOnly = CameraFlickerView::of(none, {.hasAntiFlicker = true});
    EXPECT_TRUE(pillOnly.flickerGroup);
    EXPECT_FALSE(pillOnly.detectVisible || pillOnly.hfGroup || pillOnly.nudgeVisible);
    // With neither the capability nor the setting, the group would be empty and is hidden.
    EXPECT_FALSE(CameraFlickerView::of(none, {}).flickerGroup);

    const CameraFlickerView detecting = CameraFlickerView::of(all, {.detecting = true});
    EXPECT_EQ(detecting.detectTitle, "Detecting\u2026");
    EXPECT_FALSE(detecting.detectEnabled);

    // A scan keeps its button to cancel it, until a cancel is under way.
    const CameraFlickerView scanning = CameraFlickerView::of(all, {.scanning = true});
    EXPECT_EQ(scanning.hfTitle, "Cancel scan");
    EXPECT_TRUE(scanning.hfEnabled);
    EXPECT_FALSE(scanning.applyEnabled);
    // The scan still runs while its cancel is under way, so the title stays and only the button is
    // disabled.
    const CameraFlickerView cancelling =
        CameraFlickerView::of(all, {.scanning = true, .cancelling = true, .cancelled = true});
    EXPECT_EQ(cancelling.hfTitle, "Cancel scan");
    EXPECT_FALSE(cancelling.hfEnabled);

    EXPECT_FALSE(CameraFlickerView::of(all, {.nudging = true}).nudgeEnabled);
}

TEST(CameraLiveRulesTest, BadgeTextsAndOverlayColours) {
    // One decimal is shown even for a whole number, so 0 reads as "0.0".
    EXPECT_EQ(cameraLevelText(-2.5), "Level -2.5\u00B0");
    EXPECT_EQ(cameraLevelText(0), "Level 0.0\u00B0");
    // The limit is the same on both sides and excludes 1.0 itself.
    EXPECT_TRUE(cameraIsLevel(0.95));
    EXPECT_TRUE(cameraIsLevel(-0.95));
    EXPECT_FALSE(cameraIsLevel(1.0));

    EXPECT_EQ(cameraAfFrameColor(1, false), "#22c55e");
    EXPECT_EQ(cameraAfFrameColor(2, false), "#ef4444");
    EXPECT_EQ(cameraAfFrameColor(4, false), "#38bdf8");
    EXPECT_EQ(cameraAfFrameColor(32, false), "#facc15");
    // The status goes before the flag: 48 gets the colour of 32 although the flag is set, while 8
    // with the flag turns white.
    EXPECT_EQ(cameraAfFrameColor(48, true), "#facc15");
    EXPECT_EQ(cameraAfFrameColor(8, true), "#ffffff");
    EXPECT_EQ(cameraAfFrameColor(std::nullopt, false), "rgba(255, 255, 255, 0.6)");

    EXPECT_EQ(cameraColor("#22c55e"), QColor(0x22, 0xc5, 0x5e));
    const QColor translucent = cameraColor("rgba(239, 68, 68, 0.35)");
    EXPECT_EQ(translucent.red(), 239);
    EXPECT_EQ(translucent.green(), 68);
    // Compared with a tolerance, as QColor keeps alpha as a 16-bit integer and cannot hold 0.35
    // exactly.
    EXPECT_NEAR(translucent.alphaF(), 0.35, 0.01);
    // Parts that are not numbers are skipped and spaces ignored: without the "x", the remaining 1,
    // 2, 3 and 0.5 are the four components.
    EXPECT_EQ(cameraColor("rgba( 1 , x, 2, 3, 0.5)"),
              QColor::fromRgbF(1 / 255.f, 2 / 255.f, 3 / 255.f, 0.5f));
    // White is the fallback for whatever cannot be read. Colour names are not looked up either:
    // "white" passes only because it equals that fallback.
    for (const char* unreadable : {"#12345", "#zzzzzz", "rgb(1, 2, 3)", "white", ""}) {
        EXPECT_EQ(cameraColor(unreadable), QColor(Qt::white)) << unreadable;
    }
}

} // namespace
} // namespace korvane
