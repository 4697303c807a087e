/*
 * Checks the shooting settings logic and its section views without a camera or a page: which event
 * keys call for which reads, how values become text, what a section shows for a given state, and
 * what its controls ask for. The view tests fill a page state, build one section from it and work
 * its controls, whose callbacks put their arguments into lists that the test compares. Nothing
 * flows back into the state, so a view keeps showing what it was built from until the test builds
 * it again.
 */
#include "CameraScreenTesting.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraShootingSettings.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::viewOf;
using testing::viewsOf;

// Without `ability` the setting has a value but nothing to choose from, which the views show as
// read-only.
CameraSettingSnapshot choices(std::string value, std::vector<std::string> ability = {}) {
    return CameraSettingSnapshot::stringSetting(std::move(value), ability);
}

// Returns a reference into the list from `cameraShootingSections()`, so that list has to outlive
// the call. An unknown title throws; a misspelt one would otherwise look like a section that shows
// nothing.
const CameraShootingSection& section(const std::string& title) {
    for (const auto& section : cameraShootingSections()) {
        if (section.title == title) {
            return section;
        }
    }
    throw std::logic_error("no section " + title);
}

// Keeps the order in which the labels were found, which tests rely on when they look at the first
// and the last text.
std::vector<std::string> texts(const std::vector<Label*>& labels) {
    std::vector<std::string> out;
    for (const Label* label : labels) {
        out.push_back(label->text());
    }
    return out;
}

// Gives null when there is no such button, which is how a test checks that one is left out. The
// two finders below behave the same way.
CameraButton* buttonTitled(QWidget* root, const std::string& title) {
    for (CameraButton* button : viewsOf<CameraButton>(root)) {
        if (button->title() == title) {
            return button;
        }
    }
    return nullptr;
}

// A stepper's title is the text of its label, so this finder compares that instead of a `title()`.
CameraStepper* stepperTitled(QWidget* root, const std::string& title) {
    for (CameraStepper* stepper : viewsOf<CameraStepper>(root)) {
        if (stepper->label()->text() == title) {
            return stepper;
        }
    }
    return nullptr;
}

CameraSettingPill* pillTitled(QWidget* root, const std::string& title) {
    for (CameraSettingPill* pill : viewsOf<CameraSettingPill>(root)) {
        if (pill->title() == title) {
            return pill;
        }
    }
    return nullptr;
}

TEST(CameraShootingReloadsTest, EventsReadAgainOnlyWhatTheirKeysBelongTo) {
    // The first flag asks for the full settings read, the second for the extras. The flags of
    // several keys add up: a microphone level together with `wbshift` sets both, and an empty list
    // sets neither.
    const struct {
        std::vector<std::string> keys;
        CameraShootingReloads reloads;
    } cases[] = {
        {{"wbshift"}, {true, false}},
        {{"stillimagequality", "av"}, {true, false}},
        {{"moviequality/framerate"}, {false, true}},
        {{"colortemperature3"}, {false, true}},
        {{"soundrecording/level/extmic", "wbshift"}, {true, true}},
        // The plain colour temperature is read on its own, and the words count only at the start.
        {{"colortemperature"}, {false, false}},
        {{"colortemperature5"}, {false, false}},
        {{"tv", "xfocusbracketing"}, {false, false}},
        {{}, {false, false}},
    };
    for (const auto& c : cases) {
        // The first key names the case in a failure message. The empty list needs its own branch,
        // since `front()` on an empty vector is undefined.
        EXPECT_EQ(cameraShootingReloads(c.keys), c.reloads) << (c.keys.empty() ? "" : c.keys.front());
    }
}

TEST(CameraShootingTextsTest, ShiftsIncrementsAndQualitiesReadAsTheCameraMeansThem) {
    // A negative shift takes the first letter, a positive one the second, and the number follows
    // without a sign. Zero has no direction and so no letter.
    EXPECT_EQ(cameraShiftText(-3, 'B', 'A'), "B3");
    EXPECT_EQ(cameraShiftText(2, 'B', 'A'), "A2");
    EXPECT_EQ(cameraShiftText(0, 'M', 'G'), "0");
    // The smallest 64-bit value has no positive counterpart in that type, whose largest is
    // 9223372036854775807. Negating it would overflow, so the magnitude has to be formed some
    // other way.
    EXPECT_EQ(cameraShiftText(INT64_MIN, 'M', 'G'), "M9223372036854775808");

    // No increments give no footnote at all, not a line with the bare word Steps.
    EXPECT_EQ(cameraIncrementsFootnote({}), std::nullopt);
    EXPECT_EQ(cameraIncrementsFootnote({{CameraIncrementKind::iso, "1/3"}}), "Steps: ISO 1/3");
    // Given as ISO, Av, Flash and shown as Av, Flash, ISO: the order in the text comes from the
    // kinds and not from how they are listed here.
    EXPECT_EQ(cameraIncrementsFootnote({{CameraIncrementKind::iso, "1"},
                                        {CameraIncrementKind::av, "1/3"},
                                        {CameraIncrementKind::flashexposure, "1/2"}}),
              "Steps: Av 1/3 \u00B7 Flash 1/2 \u00B7 ISO 1");

    // An empty text is no quality of that format; a format without choices is the camera's.
    const std::vector<CameraQualityPill> pills = cameraQualityPills(
        {{{CameraQualityFormat::jpeg, "large_fine"}, {CameraQualityFormat::raw, ""}},
         {{CameraQualityFormat::jpeg, {"large_fine", "small"}}, {CameraQualityFormat::heif, {"large"}}}});
    // HEIF has choices but no current value, so it gets no pill. RAW has a value, if an empty one,
    // and gets a pill that explains itself.
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[0], (CameraQualityPill{CameraQualityFormat::raw,
                                           "RAW",
                                           {CameraValue::null(), {}},
                                           "RAW quality is set by the camera in this mode"}));
    // The camera offers choices for JPEG, so the pill carries them and needs no text on why it is
    // fixed.
    EXPECT_EQ(pills[1], (CameraQualityPill{CameraQualityFormat::jpeg, "JPEG",
                                           choices("large_fine", {"large_fine", "small"}), std::nullopt}));
}

TEST(CameraShootingSectionPlanTest, ASectionShowsOnlyWhatTheCameraReports) {
    CameraShootingSettingsData data;
    // `movieformat` is reported here as mp4 and among the extras as mov, so the merged state tells
    // which of the two was taken.
    data.settings = {{"av", choices("f4.0", {"f4.0", "f5.6"})},
                     {"picturestyle", choices("userdef1", {"standard", "userdef1"})},
                     {"movieformat", choices("mp4")}};
    data.whiteBalanceShift = std::nullopt;
    CameraShootingExtrasData extras;
    // The external microphone appears only through a setting and the `acc` input below only
    // through a level. Either one alone has to be enough to list the input.
    extras.settings = {{"movieformat", choices("mov", {"mov", "mp4"})},
                       {"soundrecording/windfilter/extmic", choices("on", {"on", "off"})}};
    // The numbers are value, minimum, maximum and step.
    extras.ranges = {{"focusbracketing/numberofshots", {10, 2, 999, 1}},
                     {"soundrecording/level/acc", {3, 0, 9, 1}}};
    extras.increments = {{CameraIncrementKind::av, "1/3"}};
    // False means the camera reports the override as off. It is still a value, so the Exposure
    // plan has to carry it; an empty optional would mean not reported.
    extras.modeDialOverride = false;
    const CameraRangeSetting temperature{5200, 2500, 10000, 100};

    const struct {
        std::string section;
        bool extrasRead;
        bool yields;
        std::vector<std::string> keys;
        std::vector<std::string> ranges;
        std::vector<std::string> sound;
    } cases[] = {
        {"Exposure", true, true, {"av"}, {}, {}},
        {"Exposure", false, true, {"av"}, {}, {}},
        {"Focus", true, true, {}, {"focusbracketing/numberofshots"}, {}},
        {"Focus", false, false, {}, {}, {}},
        // Only the picture style among the colour keys, and the colour temperature beside it.
        {"Colour", true, true, {"picturestyle"}, {}, {}},
        {"Image", true, false, {}, {}, {}},
        {"Drive", true, false, {}, {}, {}},
        {"Movie", true, true, {"movieformat"}, {}, {}},
        // A level alone lists its input; the wind filter lists its own.
        {"Sound", true, true, {}, {}, {"extmic", "acc"}},
        {"Sound", false, false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Stands for the time before the extras have arrived. Focus and Sound live on the extras
        // alone here and vanish, while Exposure stays and loses its override and footnote.
        const std::optional<CameraShootingExtrasData> read =
            c.extrasRead ? std::optional(extras) : std::nullopt;
        const CameraShootingPageState state = cameraShootingPageState(data, read, temperature);
        const CameraShootingSectionPlan plan = cameraShootingSectionPlan(section(c.section), state);
        const std::string label = c.section + (c.extrasRead ? "" : " without extras");
        EXPECT_EQ(plan.yields(), c.yields) << label;
        EXPECT_EQ(plan.keys, c.keys) << label;
        EXPECT_EQ(plan.ranges, c.ranges) << label;
        std::vector<std::string> sound;
        for (const auto& input : plan.soundInputs) {
            sound.push_back(input.key);
        }
        EXPECT_EQ(sound, c.sound) << label;
        EXPECT_EQ(plan.modeDialOverride.has_value(), c.section == "Exposure" && c.extrasRead) << label;
        EXPECT_EQ(plan.incrementsFootnote.has_value(), c.section == "Exposure" && c.extrasRead) << label;
        // The temperature is passed in for every case, so its absence from the other plans is the
        // section's choice and not a lack of data.
        EXPECT_EQ(plan.colorTemperature.has_value(), c.section == "Colour") << label;
        EXPECT_EQ(plan.pictureStyle, c.section == "Colour") << label;
        // The full read wins over the extras for a key both report.
        EXPECT_EQ(state.settings.at("movieformat"), choices("mp4")) << label;
    }

    // A colour temperature alone does not show the Colour section.
    data.settings.erase("picturestyle");
    EXPECT_FALSE(
        cameraShootingSectionPlan(section("Colour"), cameraShootingPageState(data, extras, temperature))
            .yields());
}

// What the section's controls asked for.
struct Asked {
    // The key and value of each single-setting write, in the order asked. Pills and steppers both
    // end up here, with text and number values.
    std::vector<std::pair<std::string, CameraSettingWrite>> settings;
    // One map per change, holding the formats the section wants written together.
    std::vector<std::map<CameraQualityFormat, std::string>> qualities;
    // Pairs of `ba` and `mg`. Both axes are given even when one was stepped, because the shift is
    // written as a whole.
    std::vector<std::pair<std::int64_t, std::int64_t>> shifts;
    std::vector<bool> overrides;
    int styles = 0;

    // The callbacks are given by position, so their order has to follow the fields of the struct.
    // They capture `this`: the object must stay where it is and outlive the views built with its
    // actions.
    CameraShootingSectionActions actions() {
        return {
            [this](const std::string& key, CameraSettingWrite value) { settings.emplace_back(key, value); },
            [this](std::map<CameraQualityFormat, std::string> quality) { qualities.push_back(quality); },
            [this](std::int64_t ba, std::int64_t mg) { shifts.emplace_back(ba, mg); },
            [this](bool on) { overrides.push_back(on); },
            [this] { ++styles; },
            &lifetime,
        };
    }
    // Declared last and so destroyed first, while the lists the callbacks write to still exist.
    Lifetime lifetime;
};

class CameraShootingSectionTest : public ::testing::Test {
protected:
    // The section's view as the page shows it, laid out.
    QWidget* make(const std::string& title) {
        // Builds from the state as it is now and deletes the former view, so pointers to controls
        // of an earlier call are dead afterwards and must be looked up again. Null means the
        // section has nothing to show. The view is sized and shown so that clicks meet controls
        // that are laid out.
        view.reset(makeCameraShootingSection(section(title), state, asked.actions()));
        if (view) {
            view->resize(700, view->sizeHint().height());
            view->show();
        }
        return view.get();
    }

    CameraShootingPageState state;
    Asked asked;
    // Declared after `asked` and so destroyed before it: the controls go while the object behind
    // their callbacks is still alive.
    std::unique_ptr<QWidget> view;
};

TEST_F(CameraShootingSectionTest, TheWhiteBalanceShiftStepsOneAxisAndResetsBoth) {
    state.settings = {{"wb", choices("auto", {"auto", "daylight"})}};
    // Each axis is value, minimum, maximum and step, the blue/amber one first.
    state.whiteBalanceShift = CameraWhiteBalanceShift{{-2, -9, 9, 1}, {0, -9, 9, 1}};
    state.colorTemperature = CameraRangeSetting{5200, 2500, 10000, std::nullopt};
    ASSERT_TRUE(make("Colour"));
    CameraStepper* ba = stepperTitled(view.get(), "Blue \u2194 Amber");
    CameraStepper* mg = stepperTitled(view.get(), "Magenta \u2194 Green");
    CameraStepper* temperature = stepperTitled(view.get(), "Colour temperature");
    ASSERT_TRUE(ba && mg && temperature);
    EXPECT_EQ(ba->valueLabel()->text(), "B2");
    EXPECT_EQ(mg->valueLabel()->text(), "0");
    EXPECT_EQ(temperature->valueLabel()->text(), "5200 K");
    // The steppers sit in one card, in order.
    ASSERT_EQ(viewsOf<CameraCardView>(view.get()).size(), 1u);

    QTest::mouseClick(ba->plus(), Qt::LeftButton);
    QTest::mouseClick(mg->minus(), Qt::LeftButton);
    CameraButton* reset = buttonTitled(view.get(), "Reset WB shift");
    ASSERT_TRUE(reset);
    QTest::mouseClick(reset, Qt::LeftButton);
    // The state stays at -2 and 0 through all three clicks. Plus on the first axis asks for -1 and
    // 0, minus on the second for -2 and -1, since the first click was not applied, and the reset
    // for 0 and 0.
    EXPECT_EQ(asked.shifts, (std::vector<std::pair<std::int64_t, std::int64_t>>{{-1, 0}, {-2, -1}, {0, 0}}));
    // Without a step of its own the colour temperature moves by 100.
    QTest::mouseClick(temperature->plus(), Qt::LeftButton);
    ASSERT_EQ(asked.settings.size(), 1u);
    EXPECT_EQ(asked.settings[0].first, "colortemperature");
    EXPECT_EQ(asked.settings[0].second, CameraSettingWrite::number(5300));

    // No shift: no reset. A busy shift holds every shift control.
    state.whiteBalanceShift = CameraWhiteBalanceShift{{0, -9, 9, 1}, {0, -9, 9, 1}};
    make("Colour");
    EXPECT_FALSE(buttonTitled(view.get(), "Reset WB shift"));
    state.whiteBalanceShift = CameraWhiteBalanceShift{{1, -9, 9, 1}, {0, -9, 9, 1}};
    state.shiftBusy = true;
    make("Colour");
    // The reset button is present because the shift is 1 and not zero; being busy disables it
    // without removing it.
    EXPECT_FALSE(buttonTitled(view.get(), "Reset WB shift")->isEnabled());
    EXPECT_FALSE(stepperTitled(view.get(), "Blue \u2194 Amber")->plus()->isEnabled());
    // The colour temperature is written as an ordinary setting, so a running shift write does not
    // hold it.
    EXPECT_TRUE(stepperTitled(view.get(), "Colour temperature")->plus()->isEnabled());

    // A shift the camera gives no value of is the camera's.
    state.whiteBalanceShift = CameraWhiteBalanceShift{{1, -9, 9, 1}, {}};
    // One axis without a value is enough: neither can be written alone, so both steppers give way
    // to a single read-only row with a dash.
    make("Colour");
    EXPECT_FALSE(stepperTitled(view.get(), "Blue \u2194 Amber"));
    const std::vector<Label*> labels = viewsOf<Label>(view.get());
    const auto titled = std::ranges::find_if(labels, [](Label* l) { return l->text() == "WB shift"; });
    const auto dash = std::ranges::find_if(labels, [](Label* l) { return l->text() == "\u2014"; });
    ASSERT_NE(titled, labels.end());
    ASSERT_NE(dash, labels.end());
    EXPECT_EQ((*dash)->toolTip(), "WB shift is set by the camera in this mode");
}

TEST_F(CameraShootingSectionTest, TheExposureSectionCarriesTheOverrideAndTheSteps) {
    state.settings = {{"tv", choices("1/250")}};
    state.modeDialOverride = true;
    state.increments = {{CameraIncrementKind::av, "1/3"}, {CameraIncrementKind::iso, "1"}};
    ASSERT_TRUE(make("Exposure"));
    auto* row = viewOf<CameraSwitchRow>(view.get());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label()->text(), "Control the mode from the app");
    EXPECT_TRUE(row->toggle()->isOn());
    EXPECT_TRUE(row->toggle()->isEnabled());
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    // The switch was on, so the click asks for off. The section passes on the wanted value and
    // leaves the state as it was.
    EXPECT_EQ(asked.overrides, std::vector<bool>{false});
    const std::vector<std::string> shown = texts(viewsOf<Label>(view.get()));
    // The title comes first and the footnote last, after the controls. Flash has no increment here
    // and is left out of the line.
    EXPECT_EQ(shown.front(), "Exposure");
    EXPECT_EQ(shown.back(), "Steps: Av 1/3 \u00B7 ISO 1");
    // A fixed shutter speed shows read-only.
    CameraSettingPill* tv = pillTitled(view.get(), "Shutter");
    ASSERT_TRUE(tv);
    EXPECT_TRUE(tv->popUp()->isHidden());
    EXPECT_EQ(tv->readOnly()->text(), "1/250");

    state.overrideBusy = true;
    make("Exposure");
    EXPECT_FALSE(viewOf<CameraSwitchRow>(view.get())->toggle()->isEnabled());
}

TEST_F(CameraShootingSectionTest, QualityPillsComeFirstAndWriteTheWholeQuality) {
    state.settings = {{"stillimageaspectratio", choices("3:2", {"3:2", "16:9"})}};
    // The first map holds the current qualities, the second the choices for each format.
    state.stillImageQuality = CameraStillImageQuality{
        {{CameraQualityFormat::raw, "raw"}, {CameraQualityFormat::jpeg, "large_fine"}},
        {{CameraQualityFormat::raw, {"raw", "craw"}}, {CameraQualityFormat::jpeg, {"large_fine", "small"}}}};
    ASSERT_TRUE(make("Image"));
    const std::vector<CameraSettingPill*> pills = viewsOf<CameraSettingPill>(view.get());
    std::vector<std::string> titles;
    for (CameraSettingPill* pill : pills) {
        titles.push_back(pill->title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"RAW", "JPEG", "Aspect ratio"}));
    // Checked before it is called, since a callback that was not set could not be run.
    ASSERT_TRUE(pills[1]->onChange);
    pills[1]->onChange("small");
    ASSERT_EQ(asked.qualities.size(), 1u);
    // The untouched raw quality goes along with the new JPEG one, taken from the state. Without it
    // the request would not say what is to become of the other format.
    EXPECT_EQ(asked.qualities[0],
              (std::map<CameraQualityFormat, std::string>{{CameraQualityFormat::raw, "raw"},
                                                          {CameraQualityFormat::jpeg, "small"}}));
    // The aspect ratio sits among the quality pills but is a plain setting, so it takes the
    // settings callback and adds nothing to `qualities`.
    pills[2]->onChange("16:9");
    ASSERT_EQ(asked.settings.size(), 1u);
    EXPECT_EQ(asked.settings[0].first, "stillimageaspectratio");
    EXPECT_EQ(asked.settings[0].second, CameraSettingWrite::string("16:9"));

    // A running quality write holds the quality pills only.
    state.qualityBusy = true;
    make("Image");
    EXPECT_FALSE(pillTitled(view.get(), "RAW")->popUp()->isEnabled());
    EXPECT_TRUE(pillTitled(view.get(), "Aspect ratio")->popUp()->isEnabled());
}

TEST_F(CameraShootingSectionTest, ASoundInputShowsItsSettingsAndLevel) {
    // The last part of a key names its input. The bare `soundrecording` belongs to the section as
    // a whole, the others to the built-in microphone.
    state.settings = {{"soundrecording", choices("auto", {"auto", "manual"})},
                      {"soundrecording/mode/intmic", choices("auto", {"auto", "manual"})},
                      {"soundrecording/attenuator/intmic", choices("off")}};
    state.ranges = {{"soundrecording/level/intmic", {30, 0, 63, 1}}};
    ASSERT_TRUE(make("Sound"));
    const std::vector<std::string> shown = texts(viewsOf<Label>(view.get()));
    EXPECT_NE(std::ranges::find(shown, "Built-in mic"), shown.end());
    // No key or level of the external microphone is in the state, so its heading must not appear.
    EXPECT_EQ(std::ranges::find(shown, "External mic"), shown.end());
    CameraSettingPill* mode = pillTitled(view.get(), "Mode");
    ASSERT_TRUE(mode && pillTitled(view.get(), "Attenuator"));
    mode->onChange("manual");
    CameraStepper* level = stepperTitled(view.get(), "Level");
    ASSERT_TRUE(level);
    QTest::mouseClick(level->plus(), Qt::LeftButton);
    ASSERT_EQ(asked.settings.size(), 2u);
    // The titles Mode and Level do not name the input; the full key in the write does. The level
    // goes up one step from 30 to 31 and is sent as a number, the mode as text.
    EXPECT_EQ(asked.settings[0].first, "soundrecording/mode/intmic");
    EXPECT_EQ(asked.settings[0].second, CameraSettingWrite::string("manual"));
    EXPECT_EQ(asked.settings[1].first, "soundrecording/level/intmic");
    EXPECT_EQ(asked.settings[1].second, CameraSettingWrite::number(31));
}

TEST_F(CameraShootingSectionTest, ASectionWithNothingReportedIsNoView) {
    state.settings = {{"av", choices("f4.0")}};
    // Set on purpose beside an aperture: Colour still has to stay away, as the temperature alone
    // does not bring it up.
    state.colorTemperature = CameraRangeSetting{5200, 2500, 10000, 100};
    for (const char* title : {"Focus", "Colour", "Image", "Drive", "Movie", "Sound"}) {
        EXPECT_FALSE(make(title)) << title;
    }
    // The same state does give a view here, so the nulls above come from what each section looks
    // for and not from an empty state.
    EXPECT_TRUE(make("Exposure"));
}

} // namespace
} // namespace korvane
