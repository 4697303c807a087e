/*
 * Exercises the picture style editor from its model and slider up to the open sheet. The first
 * tests call the model and the slider directly; the rest run the sheet against an emulated camera.
 * There a slider move or a choice goes into the draft, applying sends the style in one PUT, and a
 * new base or a reset is written at once and the style read again. SetUp puts the endpoints and
 * answers in place before open() connects, and open() has to run before the helpers that search
 * the sheet. The sheet works asynchronously, so tests settle the loop or wait for a condition
 * before judging a result.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheet.h"
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheetModel.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/CameraScreen/CameraSlider.h"
#include "UI/Label.h"

#include <QPointer>
#include <QTest>
#include <algorithm>
#include <climits>

namespace korvane {
namespace {

using testing::CameraEmulator;
using testing::saveCameraPicture;
using testing::viewOf;
using testing::viewsOf;

// Without an ability the setting offers nothing to choose from; the rows test uses that for
// "toning", which gets no row.
CameraSettingSnapshot choice(std::string value, std::vector<std::string> ability = {}) {
    return CameraSettingSnapshot::stringSetting(std::move(value), ability);
}

TEST(CameraPictureStyleSheetModelTest, TickMarksFollowTheStepAndNeverDivideByNothing) {
    // Ranges are value, min, max, step, and the count is (max - min) / step + 1 with the remainder
    // dropped: 0 to 7 by 2 gives 3 + 1 = 4. A missing step counts as 1 and a missing min as 0. A
    // step of 0 or below gives no marks, and the last case, whose span does not fit in 64 bits, is
    // held at INT64_MAX.
    const struct {
        CameraRangeSetting range;
        std::int64_t marks;
    } cases[] = {
        {{0, -4, 4, 1}, 9},
        {{0, -4, 4, 2}, 5},
        {{0, 0, 7, 2}, 4},
        {{0, -4, 4, std::nullopt}, 9},
        {{0, std::nullopt, 3, std::nullopt}, 4},
        {{0, -4, 4, 0}, 0},
        {{0, -4, 4, -1}, 0},
        {{0, INT64_MIN, INT64_MAX, 1}, INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cameraStyleTickMarks(c.range), c.marks)
            << c.range.min.value_or(0) << "…" << c.range.max.value_or(0) << " by "
            << c.range.step.value_or(1);
    }
}

TEST(CameraPictureStyleSheetModelTest, AValueIsHandedBackAsTheCameraWritesItAndNullAsNothing) {
    EXPECT_EQ(cameraSettingText(CameraValue::number(3)), "3");
    EXPECT_EQ(cameraSettingText(CameraValue::number(0.5)), "0.5");
    EXPECT_EQ(cameraSettingText(CameraValue::null()), "");
    EXPECT_EQ(cameraSettingText(CameraValue::string("userdef1")), "userdef1");
}

TEST(CameraPictureStyleSheetModelTest, RowsShowTheDraftOverTheCamerasValues) {
    CameraPictureStyleSheetModel model;
    EXPECT_TRUE(model.showsLoading());
    EXPECT_FALSE(model.canReset());
    // Ranges again read value, min, max, step. The step of 0 leaves "colorTone" with 0 tick marks,
    // and the missing value of "sharpnessStrength" shows as 0. "mystery" has no title of its own,
    // so its row is headed by its key.
    model.detail = CameraPictureStyleDetail{{{"contrast", {1, -4, 4, 1}},
                                             {"saturation", {0, 0, 0, 1}},
                                             {"colorTone", {2, std::nullopt, 3, 0}},
                                             {"sharpnessStrength", {std::nullopt, 0, 7, 1}}},
                                            {{"filter", choice("none", {"yellow", "red"})},
                                             {"toning", choice("sepia")},
                                             {"mystery", choice("", {"a", "b"})}},
                                            choice("standard", {"standard", "portrait"})};
    EXPECT_FALSE(model.showsLoading());
    EXPECT_FALSE(model.showsNoParameters());
    EXPECT_FALSE(model.canApply());
    EXPECT_TRUE(model.canReset());

    // A range without room is left out; a missing end counts as 0.
    EXPECT_EQ(model.parameterRows(), (std::vector<CameraStyleParameterRow>{
                                         {"contrast", "Contrast", -4, 4, 1, 9},
                                         {"colorTone", "Colour tone", 0, 3, 2, 0},
                                         {"sharpnessStrength", "Sharpness", 0, 7, 0, 8},
                                     }));
    // A value the camera does not offer leads the list; an empty one is not listed.
    EXPECT_EQ(model.choiceRows(), (std::vector<CameraStyleChoiceRow>{
                                      {"filter", "Filter effect", {"none", "yellow", "red"}, "none"},
                                      {"mystery", "mystery", {"a", "b"}, ""},
                                  }));
    // The last field says whether the base can be changed; it turns false below once the model is
    // busy.
    EXPECT_EQ(model.baseRow(), (CameraStyleBaseRow{{"standard", "portrait"}, "standard", true}));

    model.setNumber("contrast", -3);
    model.setText("filter", "red");
    // An edit of the other kind does not stand for the parameter.
    model.setText("colorTone", "warm");
    // "saturation" has no row, so index 1 is "colorTone", which keeps the camera's 2 despite the
    // text drafted for it.
    EXPECT_EQ(model.parameterRows()[0].value, -3);
    EXPECT_EQ(model.parameterRows()[1].value, 2);
    // "none" was listed just because it was the current value. With "red" drafted, the list falls
    // back to what the camera offers.
    EXPECT_EQ(model.choiceRows()[0],
              (CameraStyleChoiceRow{"filter", "Filter effect", {"yellow", "red"}, "red"}));
    EXPECT_TRUE(model.canApply());
    // While busy even cancelling is barred, so the sheet cannot be left in the middle of a write.
    model.busy = true;
    EXPECT_FALSE(model.canApply());
    EXPECT_FALSE(model.canReset());
    EXPECT_FALSE(model.canCancel());
    EXPECT_FALSE(model.baseRow()->enabled);

    // A default detail has been read but holds no parameters, choices or base, which differs from
    // the loading state, where there is no detail at all.
    model.detail = CameraPictureStyleDetail{};
    EXPECT_TRUE(model.showsNoParameters());
    EXPECT_EQ(model.baseRow(), std::nullopt);
}

TEST(CameraSliderTest, ValuesGoToTheNearestMarkAndRoundHalvesAwayFromZero) {
    EXPECT_EQ(cameraSliderValue(2.5), 3);
    EXPECT_EQ(cameraSliderValue(-2.5), -3);
    EXPECT_EQ(cameraSliderValue(1.49), 1);
    // Three marks over 0 to 5 stand at 0, 2.5 and 5, so 1 goes to 0 and 2 goes to 2.5. With no
    // marks the value passes unchanged, and 9 is held to the upper end.
    EXPECT_EQ(cameraSliderMark(1, 0, 5, 3), 0);
    EXPECT_EQ(cameraSliderMark(2, 0, 5, 3), 2.5);
    EXPECT_EQ(cameraSliderMark(4, 0, 5, 0), 4);
    EXPECT_EQ(cameraSliderMark(9, 0, 5, 3), 5);

    CameraSlider slider;
    std::vector<std::int64_t> told;
    Lifetime listening;
    slider.onChange.subscribe(listening, [&](std::int64_t value) { told.push_back(value); });
    // Setting limits, marks and the current value from code must not tell listeners, or showing
    // the camera's value would look like an edit.
    slider.setLimits(-4, 4);
    slider.setTickMarks(5);
    slider.setCurrent(0);
    EXPECT_TRUE(told.empty());
    // Five marks over -4 to 4 stand at -4, -2, 0, 2 and 4. The 1 lies halfway between 0 and 2 and
    // goes to 2, and listeners hear of the 2 once and never of the raw 1.
    slider.setValue(1); // the user's move
    EXPECT_EQ(told, std::vector<std::int64_t>{2});
    EXPECT_EQ(slider.value(), 2);
    EXPECT_EQ(slider.tickPosition(), QSlider::TicksBelow);
    slider.setTickMarks(0);
    EXPECT_EQ(slider.tickPosition(), QSlider::NoTicks);
    // Limits beyond what the slider holds are held to it.
    slider.setLimits(INT64_MIN, INT64_MAX);
    EXPECT_EQ(slider.minimum(), INT_MIN);
    EXPECT_EQ(slider.maximum(), INT_MAX);
}

const std::string stylePath = "shooting/settings/picturestyle/userdef1";
// The sheet tests rest on details of this text: the saturation step of 0 gives a slider without
// ticks, the filter's value "none" is missing from its ability, and marked() searches for the
// contrast of 0 exactly as it is spelled here.
const std::string styleAnswer =
    R"({"value":{"contrast":0,"saturation":1,"filtereffect":"none","toningeffect":"sepia"},)"
    R"("ability":{"contrast":{"min":-4,"max":4,"step":1},"saturation":{"min":-4,"max":4,"step":0},)"
    R"("filtereffect":["yellow","red"],"toningeffect":["none","sepia"]}})";

// The sheet of "userdef1" over a page's window, against a camera that lists the style and its
// base.
class CameraPictureStyleSheetTest : public testing::CameraPageTest {
protected:
    void SetUp() override {
        auto endpoints = CameraEmulator::defaultEndpoints();
        // The base has its own path below the style's. The style is read with GET, applied with
        // PUT and reset with DELETE, so the endpoints list all three methods.
        for (const std::string& suffix : {stylePath, stylePath + "/basepicturestyle"}) {
            endpoints.push_back(
                {.version = "ver100", .suffix = suffix, .get = true, .put = true, .del = true});
        }
        emulator.setEndpoints(std::move(endpoints));
        answer(stylePath, styleAnswer);
        answer(stylePath + "/basepicturestyle", R"({"value":"standard","ability":["standard","portrait"]})");
    }
    static std::string path(const std::string& suffix) { return "/ccapi/ver100/" + suffix; }
    // A later answer for the same suffix replaces the earlier one, which is how a test changes
    // what the next read brings. With a gate named, the reply is held until the test opens that
    // gate.
    void answer(const std::string& suffix, const std::string& body, const std::string& gate = {}) {
        emulator.override(path(suffix), {.body = body, .gate = gate});
    }

    // Opens the sheet as the page does and waits for its first read.
    void open() {
        makeModel();
        connect();
        show(new QWidget(), 700, 500);
        // present() does not return until the sheet closes, so it is spawned and the test goes on
        // beside it. The callback counts the changes the sheet reports to the page.
        presented = spawn(loop, [this]() -> Async<void> {
            co_await CameraPictureStyleSheet::present(&ground, model, "userdef1", [this] { ++changes; });
        });
        settle();
        // present() hands back no pointer to the sheet, so it is looked up among the views on the
        // page's ground.
        for (CameraPictureStyleSheet* found : viewsOf<CameraPictureStyleSheet>(&ground)) {
            if (found->isVisible()) {
                sheet = found;
            }
        }
        ASSERT_TRUE(sheet);
        // Waiting for either a detail or an error ends the wait when the first read fails, too.
        settleUntil([&] { return sheet->state().detail || sheet->state().loadError; });
    }

    // Gives one body for each matching request, empty or not, so the size of the result also
    // counts requests such as GETs.
    std::vector<std::string> requests(const std::string& method, const std::string& suffix) const {
        std::vector<std::string> bodies;
        for (const auto& request : emulator.requests()) {
            if (request.method == method && request.path() == path(suffix)) {
                bodies.push_back(request.body);
            }
        }
        return bodies;
    }
    // Searches the sheet anew on each call and gives null when no slider bears the title, which
    // lets a test check that one is still there.
    CameraSlider* slider(const std::string& title) const {
        for (CameraSlider* found : viewsOf<CameraSlider>(sheet->body())) {
            if (found->accessibleName().toStdString() == title) {
                return found;
            }
        }
        return nullptr;
    }
    CameraPopUp* popUp(const std::string& title) const {
        for (CameraPopUp* found : viewsOf<CameraPopUp>(sheet->body())) {
            if (found->accessibleName().toStdString() == title) {
                return found;
            }
        }
        return nullptr;
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (CameraNoticeView* notice : viewsOf<CameraNoticeView>(sheet->body())) {
            out.push_back(notice->message());
        }
        return out;
    }
    // The style's answer with the contrast at `n`, so that a test can wait until a read came back.
    static std::string marked(int n) {
        std::string answer = styleAnswer;
        // The 12 characters replaced are the quoted name, the colon and the 0. The contrast in the
        // ability is followed by a brace, so the search finds only the value.
        answer.replace(answer.find(R"("contrast":0)"), 12, R"("contrast":)" + std::to_string(n));
        return answer;
    }
    bool readMarked(int n) const {
        // Looks at the camera's value and not the draft, so it notices a new read even while an
        // edit covers that value on screen. It relies on contrast being the first parameter.
        const auto& detail = sheet->state().detail;
        return detail && !detail->params.empty() && detail->params.front().range.value == n;
    }
    // Where the slider's value label shows the value.
    static std::string valueShown(CameraSlider* slider) {
        // Relies on the value label being the last label beside the slider; without labels the
        // text is empty.
        const auto labels = viewsOf<Label>(slider->parentWidget());
        return labels.empty() ? "" : labels.back()->text();
    }

    // Finishes when the sheet closes, so tests wait on it to learn that the sheet has gone.
    Task<void> presented;
    // Turns null by itself when the sheet is destroyed, so a test can ask whether it still exists
    // without touching a dead object.
    QPointer<CameraPictureStyleSheet> sheet;
    int changes = 0;
};

TEST_F(CameraPictureStyleSheetTest, SlidersAndChoicesEditTheDraftThatApplySends) {
    open();
    ASSERT_TRUE(sheet->state().detail);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    CameraSlider* contrast = slider("Contrast");
    CameraSlider* saturation = slider("Saturation");
    ASSERT_TRUE(contrast && saturation);
    EXPECT_EQ(contrast->tickMarks(), 9);
    EXPECT_EQ(contrast->tickPosition(), QSlider::TicksBelow);
    // A step of 0 takes away the tick marks but not the slider, which still shows the camera's
    // value of 1.
    EXPECT_EQ(saturation->tickMarks(), 0);
    EXPECT_EQ(saturation->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(saturation->value(), 1);
    ASSERT_TRUE(popUp("Filter effect"));
    EXPECT_EQ(popUp("Filter effect")->values(), (std::vector<std::string>{"none", "yellow", "red"}));
    EXPECT_EQ(popUp("Filter effect")->currentIndex(), 0);
    EXPECT_EQ(popUp("Based on")->currentText(), "standard");
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
    EXPECT_TRUE(sheet->resetButton()->isEnabled());

    saveCameraPicture(sheet, "camera-picture-style-light.png", AppearanceName::light);
    saveCameraPicture(sheet, "camera-picture-style-dark.png", AppearanceName::dark);

    // Return with nothing to send sends nothing.
    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_TRUE(requests("PUT", stylePath).empty());

    contrast->setValue(2);
    EXPECT_EQ(valueShown(contrast), "2");
    // The draft holds the edited parameter alone; the values that were not touched are added when
    // the style is sent.
    EXPECT_EQ(sheet->state().draft, (std::map<std::string, CameraStyleValue>{{"contrast", 2}}));
    EXPECT_TRUE(sheet->applyButton()->isEnabled());
    // Calls the pop-up's handler directly, as a choice by the user would, without opening the
    // menu.
    popUp("Toning effect")->onChoose("none");
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    // The buttons must already be off when the click returns, before any reply from the camera, or
    // a second click could send the style twice.
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    settleUntil([&] { return presented.isFinished(); });
    const auto written = requests("PUT", stylePath);
    ASSERT_EQ(written.size(), 1u);
    // The one PUT carries both edits and also the untouched saturation, so the style goes out as a
    // whole.
    EXPECT_NE(written[0].find(R"("contrast":2)"), std::string::npos) << written[0];
    EXPECT_NE(written[0].find(R"("toningeffect":"none")"), std::string::npos) << written[0];
    EXPECT_NE(written[0].find(R"("saturation":1)"), std::string::npos) << written[0];
    EXPECT_TRUE(presented.isFinished());
    // Applying does not report a change through the callback; a new base and a reset do.
    EXPECT_EQ(changes, 0);
}

TEST_F(CameraPictureStyleSheetTest, AFailedApplyKeepsTheSheetAndTheDraftAndEscapeWaitsForIt) {
    open();
    slider("Contrast")->setValue(-3);
    // The read before the write is held at the camera, then refused.
    emulator.override(path(stylePath),
                      {.status = 400, .body = R"({"message":"Invalid parameter"})", .gate = "apply"});
    QTest::keyClick(sheet, Qt::Key_Return);
    // The closed gate keeps the sheet busy for as long as the test likes, so Escape and the cancel
    // button are both tried in the middle of an apply.
    ASSERT_TRUE(sheet->state().busy);
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->cancelButton()->click();
    settle();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());

    emulator.server().openGate("apply");
    settleUntil([&] { return !sheet->state().busy; });
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_FALSE(notices()[0].empty());
    EXPECT_EQ(sheet->state().draft, (std::map<std::string, CameraStyleValue>{{"contrast", -3}}));
    EXPECT_TRUE(sheet->applyButton()->isEnabled());
    EXPECT_EQ(slider("Contrast")->value(), -3);
    // The refusal met the read that comes before the write, so no PUT may have gone out.
    EXPECT_TRUE(requests("PUT", stylePath).empty());

    // A failed read keeps what was read and offers to read again, which shows the draft still.
    emulator.override(path(stylePath), {.status = 500, .body = R"({"message":"Internal error"})"});
    sheet->load();
    settleUntil([&] { return sheet->state().loadError.has_value(); });
    // The slider is still there because a failed read leaves the earlier detail in place.
    EXPECT_TRUE(slider("Contrast"));
    CameraButton* retry = nullptr;
    for (CameraButton* button : viewsOf<CameraButton>(sheet->body())) {
        if (button->title() == "Try again") {
            retry = button;
        }
    }
    ASSERT_TRUE(retry);
    // The camera now says 1, which tells the new read apart from the old one, while the slider
    // must go on showing the drafted -3.
    answer(stylePath, marked(1));
    QTest::mouseClick(retry, Qt::LeftButton);
    // Pressing the button clears the error at once, before the new answer arrives.
    EXPECT_FALSE(sheet->state().loadError);
    settleUntil([&] { return readMarked(1); });
    EXPECT_EQ(slider("Contrast")->value(), -3);
    EXPECT_EQ(valueShown(slider("Contrast")), "-3");

    // Nothing is running now, so the same Escape that was ignored before closes the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    settleUntil([&] { return presented.isFinished(); });
    EXPECT_EQ(changes, 0);
}

TEST_F(CameraPictureStyleSheetTest, ANewBaseOrAResetTakesEffectAtOnceAndReadsTheStyleAgain) {
    open();
    // This edit is never applied; it is there to show that a new base throws the draft away.
    slider("Contrast")->setValue(3);
    // Taken before the change, so that the later counts do not depend on how many reads opening
    // the sheet took.
    const auto reads = requests("GET", stylePath).size();
    popUp("Based on")->onChoose("portrait");
    EXPECT_TRUE(sheet->state().busy);
    // The buttons come back with the style read again.
    settleUntil(
        [&] { return requests("GET", stylePath).size() == reads + 1 && sheet->resetButton()->isEnabled(); });
    EXPECT_EQ(requests("PUT", stylePath + "/basepicturestyle"),
              std::vector<std::string>{R"({"value":"portrait"})"});
    EXPECT_TRUE(sheet->state().draft.empty());
    EXPECT_EQ(changes, 1);

    // The reset asks first; cancelled, nothing happens.
    answer(stylePath, marked(2));
    // The first pass cancels and the second confirms. Both are judged together after the loop: one
    // DELETE and one further read mean the cancelled pass sent nothing.
    for (const bool confirmed : {false, true}) {
        QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
        settle();
        CameraConfirmSheet* confirm = nullptr;
        for (CameraConfirmSheet* found : viewsOf<CameraConfirmSheet>(sheet)) {
            if (found->isVisible()) {
                confirm = found;
            }
        }
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->windowTitle(), "Reset userdef1?");
        // The confirmation may be destroyed or just hidden once answered, so the wait accepts
        // either.
        QPointer<CameraConfirmSheet> asked(confirm);
        if (confirmed) {
            confirm->confirmPressed();
        } else {
            confirm->reject();
        }
        settleUntil([&] { return !asked || !asked->isVisible(); });
    }
    settleUntil([&] { return readMarked(2); });
    // One read follows the new base and one follows the reset, which makes two more than at the
    // start.
    EXPECT_EQ(requests("GET", stylePath).size(), reads + 2);
    EXPECT_EQ(requests("DELETE", stylePath).size(), 1u);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(sheet);
    // Closes the sheet so that the spawned present() finishes before the test ends.
    sheet->reject();
    settleUntil([&] { return presented.isFinished(); });
}

} // namespace
} // namespace korvane
