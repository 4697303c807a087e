/*
 * Exercises the small widgets that show one camera setting: the stepper with its minus and plus,
 * the fact row with its menu, the caption and the readout. A test hands a snapshot to update,
 * operates the buttons or the menu, and gathers in a local variable what onChange passes on.
 * Choosing something does not change the shown title; that takes another update from the owner. An
 * empty ability list means that the value can be seen but not chosen, and a missing snapshot hides
 * the stepper.
 */
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "UI/Label.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <memory>

namespace korvane {
namespace {

using CameraLivePartsTest = GuiThreadFixture;

CameraSettingSnapshot texts(std::string value, std::vector<std::string> ability) {
    return CameraSettingSnapshot::stringSetting(std::move(value), std::move(ability));
}

// A list of pairs rather than a map, because the order of the entries and repeated texts are part
// of what the tests compare.
std::vector<std::pair<std::string, bool>> itemsOf(QMenu* menu) {
    std::vector<std::pair<std::string, bool>> items;
    for (QAction* action : menu->actions()) {
        items.emplace_back(action->text().toStdString(), action->isChecked());
    }
    return items;
}

TEST_F(CameraLivePartsTest, AStepperEnablesOnlyTheStepsThatExistAndHandsBackTheNeighbour) {
    CameraChoiceStepper stepper("ISO");
    std::vector<std::string> chosen;
    // Declared after the list that the callback captures by reference, so it is destroyed before
    // that list.
    Lifetime listening;
    stepper.onChange.subscribe(listening, [&](const std::string& text) { chosen.push_back(text); });
    struct Case {
        const char* what;
        CameraSettingSnapshot snapshot;
        bool minus;
        bool plus;
        std::vector<std::string> steps; // what lower, then raise, hand back
    };
    // In the last case the list has entries but the value is none of them, so there is no place to
    // step from and both buttons are off.
    const Case cases[] = {
        {"at the first entry", texts("100", {"100", "200", "400"}), false, true, {"200"}},
        {"in the middle", texts("200", {"100", "200", "400"}), true, true, {"100", "400"}},
        {"at the last entry", texts("400", {"100", "200", "400"}), true, false, {"200"}},
        {"not in the list", texts("800", {"100", "200", "400"}), false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chosen.clear();
        // One stepper serves all cases, so each update must also undo what the case before it left
        // enabled or disabled.
        stepper.update(c.snapshot);
        EXPECT_FALSE(stepper.isHidden());
        EXPECT_EQ(stepper.minus()->isEnabled(), c.minus);
        EXPECT_EQ(stepper.plus()->isEnabled(), c.plus);
        EXPECT_TRUE(stepper.value()->isEnabled());
        EXPECT_EQ(stepper.value()->toolTip().toStdString(), "Choose iso");
        // Both steps start from the same value, as the first does not move the stepper. At "200"
        // they hand back "100" and "400"; had lower moved it to "100", raise would return "200".
        stepper.lower();
        stepper.raise();
        EXPECT_EQ(chosen, c.steps);
        // The stepper shows the camera's value until the owner passes a new one.
        EXPECT_EQ(stepper.value()->title(), *c.snapshot.value.stringValue());
    }
    // The stepper still holds the last case of the table, so the "800" in the accessible name
    // depends on the order of the cases.
    EXPECT_EQ(stepper.minus()->accessibleName().toStdString(), "Lower ISO");
    EXPECT_EQ(stepper.plus()->toolTip().toStdString(), "Raise ISO");
    EXPECT_EQ(stepper.value()->accessibleName().toStdString(), "ISO, 800");

    stepper.update(std::nullopt);
    EXPECT_TRUE(stepper.isHidden());
    // A single choice has no neighbours, yet it is enough to bring the stepper back after it was
    // hidden.
    stepper.update(texts("100", {"100"}));
    EXPECT_FALSE(stepper.isHidden());
}

TEST_F(CameraLivePartsTest, ASettingTheCameraHoldsIsShownWithoutChoices) {
    CameraChoiceStepper stepper("Aperture");
    CameraFactRow fact("White balance");
    int chosen = 0;
    Lifetime listening;
    stepper.onChange.subscribe(listening, [&](const std::string&) { ++chosen; });
    fact.onChange.subscribe(listening, [&](const std::string&) { ++chosen; });
    stepper.update(texts("5.6", {}));
    fact.update(texts("auto", {}));

    EXPECT_TRUE(stepper.minus()->isHidden());
    EXPECT_TRUE(stepper.plus()->isHidden());
    EXPECT_FALSE(stepper.value()->isEnabled());
    EXPECT_EQ(stepper.value()->toolTip().toStdString(), "Aperture is set by the camera in this mode");
    EXPECT_FALSE(fact.value()->isEnabled());
    EXPECT_FALSE(fact.value()->image().has_value());
    EXPECT_EQ(fact.value()->toolTip().toStdString(), "White balance is set by the camera in this mode");
    EXPECT_EQ(stepper.openChoices(), nullptr);
    EXPECT_EQ(fact.openChoices(), nullptr);
    // Called directly, past the hidden buttons: the methods themselves have to refuse when there
    // are no choices.
    stepper.lower();
    stepper.raise();
    EXPECT_EQ(chosen, 0);

    // The same row becomes choosable once a snapshot brings choices, so the disabled state and its
    // tool tip must not stick.
    fact.update(texts("auto", {"auto", "daylight"}));
    EXPECT_TRUE(fact.value()->isEnabled());
    EXPECT_TRUE(fact.value()->image().has_value());
    EXPECT_EQ(fact.value()->toolTip().toStdString(), "Choose white balance");
    EXPECT_EQ(fact.value()->accessibleName().toStdString(), "White balance, auto");
}

TEST_F(CameraLivePartsTest, NullShowsAsADashAndMatchesAsNull) {
    CameraFactRow fact("Drive");
    CameraChoiceStepper stepper("Drive");
    std::vector<std::string> chosen;
    Lifetime listening;
    fact.onChange.subscribe(listening, [&](const std::string& text) { chosen.push_back(text); });
    // The ability mixes a text, a null and a number; the menu below has to turn each into text.
    const CameraSettingSnapshot snapshot{
        CameraValue::null(), {CameraValue::string("single"), CameraValue::null(), CameraValue::number(2)}};
    fact.update(snapshot);
    stepper.update(snapshot);
    EXPECT_EQ(fact.value()->title(), "\u2014");
    EXPECT_EQ(stepper.value()->title(), "\u2014");
    EXPECT_EQ(fact.value()->accessibleName().toStdString(), "Drive, \u2014");
    // Matched as "null", the value sits between its neighbours.
    EXPECT_TRUE(stepper.minus()->isEnabled());
    EXPECT_TRUE(stepper.plus()->isEnabled());

    QMenu* menu = fact.openChoices();
    ASSERT_NE(menu, nullptr);
    // The current value reads as a dash in the title but as "null" in the menu, where it needs a
    // text that can be matched. The number 2 appears without a fraction.
    EXPECT_EQ(itemsOf(menu),
              (std::vector<std::pair<std::string, bool>>{{"single", false}, {"null", true}, {"2", false}}));
    // The ticked entry is also the active one, so the arrow keys start from the current value.
    EXPECT_EQ(menu->activeAction(), menu->actions()[1]);
    menu->actions()[2]->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{"2"});
    EXPECT_EQ(fact.value()->title(), "\u2014"); // unchanged until the owner passes the answer
    menu->close();
}

TEST_F(CameraLivePartsTest, TheMenuTicksEveryCopyOfTheValueAndDropsAChoiceAfterItsControlWent) {
    auto stepper = std::make_unique<CameraChoiceStepper>("Metering");
    std::vector<std::string> chosen;
    Lifetime listening;
    stepper->onChange.subscribe(listening, [&](const std::string& text) { chosen.push_back(text); });
    // "spot" stands at index 1 and 3. Raising from index 1 gives "partial"; from index 3 there
    // would be nothing above.
    stepper->update(texts("spot", {"evaluative", "spot", "partial", "spot"}));
    // The first copy decides the neighbours.
    stepper->raise();
    EXPECT_EQ(chosen, std::vector<std::string>{"partial"});

    // The guarded pointer becomes null if the menu is deleted, so the later check can tell whether
    // it outlived the stepper.
    QPointer<QMenu> menu = stepper->openChoices();
    ASSERT_TRUE(menu);
    EXPECT_EQ(itemsOf(menu), (std::vector<std::pair<std::string, bool>>{
                                 {"evaluative", false}, {"spot", true}, {"partial", false}, {"spot", true}}));
    EXPECT_EQ(menu->activeAction(), menu->actions()[1]);

    // A menu that outlives its stepper hands nothing to anybody.
    auto* detached = new QWidget();
    // The overload with flags keeps the menu a popup window; setParent with the parent alone would
    // clear its window type.
    menu->setParent(detached, menu->windowFlags());
    stepper.reset();
    ASSERT_TRUE(menu);
    menu->actions()[0]->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{"partial"});
    // Takes the menu with it, which by now is a child of this widget.
    delete detached;
}

TEST_F(CameraLivePartsTest, CaptionsAndReadoutsShowTheirTitles) {
    // The function returns a label without a parent, so the test has to own it. Capitals are for
    // the eye only: the accessibility label keeps the title as it was given.
    std::unique_ptr<Label> caption(makeCameraCaption("Live view"));
    EXPECT_EQ(caption->text(), "LIVE VIEW");
    EXPECT_EQ(caption->accessibilityLabel(), "Live view");

    CameraReadout readout("Shutter");
    EXPECT_EQ(readout.caption()->text(), "SHUTTER");
    EXPECT_EQ(readout.value()->text(), "\u2014");
}

} // namespace
} // namespace korvane
