/*
 * Tests the rules of a segmented picker without any widget: which inputs choose a segment, what is
 * reported when they do, and how segments are tinted and placed. Most tests build a recorder,
 * which configures a model first and subscribes to its events afterwards, then feed it keys,
 * presses or pointer moves and compare the model's state with the recorded lists. The geometry
 * test needs no model object, since widths, frames and hit testing are static functions of their
 * arguments.
 */
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Widgets/SegmentedPickerModel.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using Mode = SegmentedPickerModel::TrackingMode;
using Tint = SegmentedPickerModel::Tint;
using Distribution = SegmentedPickerModel::Distribution;

// A picker of `count` segments, recording the selection each action saw and every selection
// change as (previous, new).
struct Recorder {
    // The callbacks below capture this, so a recorder must stay where it was built and not be
    // copied or moved.
    SegmentedPickerModel model;
    std::vector<int> actions;
    std::vector<std::pair<int, int>> changes;
    int restyles = 0;
    // Declared last and so destroyed first, while the model and the lists that the callbacks write
    // to still exist.
    Lifetime lifetime;

    Recorder(int count, Mode mode, std::vector<int> off = {}, bool enabled = true, int selected = -1) {
        // The count comes first, because the segment switches and the selection refer to segments
        // that must already exist.
        model.setSegmentCount(count);
        model.setTrackingMode(mode);
        for (int i : off) {
            model.setSegmentEnabled(i, false);
        }
        model.setEnabled(enabled);
        model.setSelectedSegment(selected);
        // Subscribed only after the setup, so the lists and the restyle count start empty whatever
        // the starting state. The action reads the selection at the moment it runs, which is how a
        // momentary choice can be seen at all.
        model.onAction.subscribe(lifetime, [this] { actions.push_back(model.selectedSegment()); });
        // The event carries only the previous selection; the new one is read from the model, which
        // must therefore be updated before it tells.
        model.onSelectionChange.subscribe(
            lifetime, [this](int previous) { changes.emplace_back(previous, model.selectedSegment()); });
        model.onRestyle.subscribe(lifetime, [this] { ++restyles; });
    }

    // Inputs, one letter each: L and R are the arrow keys, a digit is an accessibility press.
    void play(const std::string& inputs) {
        for (char c : inputs) {
            if (c == 'L') {
                model.step(-1);
            } else if (c == 'R') {
                model.step(1);
            } else {
                // One character is one segment, so only 0 to 9 can be pressed; '9' serves as an
                // index outside a short list.
                model.activate(c - '0');
            }
        }
    }
};

// One row: the starting state, the inputs played on it, and the selection and actions expected at
// the end. A selection of -1 means none.
struct ChoiceCase {
    const char* name;
    Mode mode;
    int count;
    std::vector<int> off;
    bool enabled;
    int selected;
    std::string inputs;
    int expectedSelection;
    std::vector<int> expectedActions;
};

} // namespace

TEST(SegmentedPickerModel, KeysPressesAndMomentaryTrackingChooseAsTheRulesSay) {
    // Arrows in the selecting modes walk to the next enabled segment: with 1 and 2 off, "RL" from
    // 0 goes to 3 and back to 0. In momentary mode they trigger the first or the last segment and
    // do not look past a disabled one, so with segment 0 off "LR" acts only for 1.
    const std::vector<ChoiceCase> cases = {
        {"right from nothing takes the first", Mode::selectOne, 4, {}, true, -1, "R", 0, {0}},
        {"left from nothing takes the last", Mode::selectOne, 4, {}, true, -1, "L", 3, {3}},
        {"right from nothing skips a disabled first", Mode::selectOne, 4, {0}, true, -1, "R", 1, {1}},
        {"left from nothing skips a disabled last", Mode::selectOne, 4, {3}, true, -1, "L", 2, {2}},
        {"no wrap past the last", Mode::selectOne, 3, {}, true, 2, "R", 2, {}},
        {"no wrap past the first", Mode::selectOne, 3, {}, true, 0, "L", 0, {}},
        {"no wrap past a disabled last", Mode::selectOne, 4, {3}, true, 2, "R", 2, {}},
        {"walk skips disabled middles", Mode::selectOne, 4, {1, 2}, true, 0, "RL", 0, {3, 0}},
        {"choosing the selected again sends nothing", Mode::selectOne, 3, {}, true, 1, "1", 1, {}},
        {"a disabled segment is not chosen", Mode::selectOne, 3, {2}, true, 0, "2", 0, {}},
        {"outside the list is ignored", Mode::selectOne, 3, {}, true, 0, "9", 0, {}},
        {"a disabled picker ignores everything", Mode::selectOne, 3, {}, false, -1, "RL1", -1, {}},
        {"select any behaves as select one", Mode::selectAny, 3, {}, true, 0, "0R", 1, {1}},
        {"momentary accelerator behaves as select one",
         Mode::momentaryAccelerator,
         3,
         {},
         true,
         -1,
         "22",
         2,
         {2}},
        {"momentary presses act every time", Mode::momentary, 2, {}, true, -1, "11", -1, {1, 1}},
        {"momentary arrows are first and last", Mode::momentary, 3, {}, true, -1, "LRR", -1, {0, 2, 2}},
        {"momentary left on a disabled first does nothing", Mode::momentary, 2, {0}, true, -1, "LR", -1, {1}},
        {"momentary in a disabled picker does nothing", Mode::momentary, 2, {}, false, -1, "LR0", -1, {}},
        {"no segments, no choice", Mode::selectOne, 0, {}, true, -1, "LR0", -1, {}},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each row, so no selection or action carries over from the row
        // before.
        Recorder r(c.count, c.mode, c.off, c.enabled, c.selected);
        r.play(c.inputs);
        EXPECT_EQ(r.model.selectedSegment(), c.expectedSelection) << c.name;
        EXPECT_EQ(r.actions, c.expectedActions) << c.name;
    }
}

TEST(SegmentedPickerModel, MomentaryChoiceSelectsDuringTheActionAndTellsBothChanges) {
    Recorder r(2, Mode::momentary);
    r.model.activate(1);
    // The segment is selected just for the length of the action, so one activation gives two
    // changes, into 1 and back to none.
    EXPECT_EQ(r.changes, (std::vector<std::pair<int, int>>{{-1, 1}, {1, -1}}));
    EXPECT_FALSE(r.model.isThumbVisible());

    Recorder code(3, Mode::selectOne);
    code.model.setSelectedSegment(2);
    code.model.setSelectedSegment(2);
    EXPECT_EQ(code.changes, (std::vector<std::pair<int, int>>{{-1, 2}})) << "an equal write tells nothing";
    EXPECT_TRUE(code.actions.empty()) << "selection set in code sends no action";
    // Two segments leave only 0 and 1, so the selection of 2 is dropped, and that counts as a
    // change like any other.
    code.model.setSegmentCount(2);
    EXPECT_EQ(code.model.selectedSegment(), -1);
    EXPECT_EQ(code.changes.back(), std::make_pair(2, -1));
    // A negative count is taken as zero.
    code.model.setSegmentCount(-1);
    EXPECT_EQ(code.model.segmentCount(), 0);
}

TEST(SegmentedPickerModel, APressChoosesOnlyWhenReleasedOnItsSegment) {
    // In this table no value for a position means the pointer is outside every segment.
    struct Case {
        const char* name;
        std::vector<int> off;
        bool enabled;
        std::optional<int> pressAt;
        std::vector<std::optional<int>> drags;
        std::optional<int> releaseAt;
        bool tracked;
        std::vector<int> expectedActions;
    };
    const std::vector<Case> cases = {
        {"press and release on a segment", {}, true, 1, {}, 1, true, {1}},
        {"released off the segment", {}, true, 1, {std::nullopt}, std::nullopt, true, {}},
        {"released on another segment", {}, true, 1, {2}, 2, true, {}},
        {"dragged off and back", {}, true, 1, {std::nullopt, 1}, 1, true, {1}},
        {"pressed outside every segment", {}, true, std::nullopt, {}, 1, false, {}},
        {"pressed on a disabled segment", {1}, true, 1, {}, 1, false, {}},
        {"pressed in a disabled picker", {}, false, 1, {}, 1, false, {}},
    };
    for (const auto& c : cases) {
        // Segment 0 starts selected, so choosing 1 would be a real change and would show up as an
        // action.
        Recorder r(3, Mode::selectOne, c.off, c.enabled, 0);
        EXPECT_EQ(r.model.press(c.pressAt), c.tracked) << c.name;
        // When the press is refused, the moves and the release still follow, and they must not
        // choose anything.
        if (c.tracked) {
            EXPECT_EQ(r.model.pressed(), c.pressAt) << c.name;
        }
        for (auto at : c.drags) {
            r.model.drag(at);
            // The pressed state shows only while the pointer is on the segment where the press
            // began. Sliding onto another segment does not move the press there, and coming back
            // restores it.
            EXPECT_EQ(r.model.pressed(), at == c.pressAt ? c.pressAt : std::nullopt) << c.name;
        }
        r.model.release(c.releaseAt);
        EXPECT_EQ(r.model.pressed(), std::nullopt) << c.name;
        EXPECT_FALSE(r.model.isTrackingPress()) << c.name;
        EXPECT_EQ(r.actions, c.expectedActions) << c.name;
    }

    // Moves during a press are drags: hover stays where it was until the release.
    Recorder r(3, Mode::selectOne);
    r.model.pointerMoved(1);
    r.model.press(1);
    r.model.pointerMoved(2);
    EXPECT_EQ(r.model.hovered(), 1);
    r.model.release(1);
    r.model.pointerMoved(2);
    EXPECT_EQ(r.model.hovered(), 2);
    // Compared with a count taken just before, since the moves and the press above may have
    // restyled already.
    int before = r.restyles;
    r.model.pointerMoved(2);
    EXPECT_EQ(r.restyles, before) << "the same hovered segment restyles nothing";
    r.model.pointerLeft();
    EXPECT_EQ(r.model.hovered(), std::nullopt);
}

TEST(SegmentedPickerModel, SegmentTintsFollowTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        Mode mode;
        bool enabled;
        bool segmentOn;
        int selected;
        std::optional<int> pressed;
        std::optional<int> hovered;
        Tint expected;
        bool pressedBackground;
    };
    // Every row asks about segment 1.
    const std::vector<Case> cases = {
        {"at rest", Mode::selectOne, true, true, 0, {}, {}, Tint::secondary, false},
        {"hovered", Mode::selectOne, true, true, 0, {}, 1, Tint::hovered, false},
        {"selected", Mode::selectOne, true, true, 1, {}, {}, Tint::strong, false},
        {"selected and hovered", Mode::selectOne, true, true, 1, {}, 1, Tint::strong, false},
        {"pressed", Mode::selectOne, true, true, 0, 1, 1, Tint::strong, true},
        {"pressed while selected", Mode::selectOne, true, true, 1, 1, {}, Tint::strong, false},
        {"momentary never selected here", Mode::momentary, true, true, 1, {}, {}, Tint::secondary, false},
        {"momentary pressed", Mode::momentary, true, true, 1, 1, {}, Tint::strong, true},
        {"disabled segment, even selected", Mode::selectOne, true, false, 1, {}, 1, Tint::disabled, false},
        {"disabled picker, even selected", Mode::selectOne, false, true, 1, {}, 1, Tint::disabled, false},
    };
    for (const auto& c : cases) {
        // Built enabled and switched off only after the pointer state is in place, because a
        // disabled picker refuses a press.
        Recorder r(3, c.mode, c.segmentOn ? std::vector<int>{} : std::vector<int>{1}, true, c.selected);
        if (c.hovered) {
            r.model.pointerMoved(c.hovered);
        }
        if (c.pressed) {
            // A refused press would leave the row testing a different state, so the test stops
            // here.
            ASSERT_TRUE(r.model.press(c.pressed)) << c.name;
        }
        r.model.setEnabled(c.enabled);
        EXPECT_EQ(r.model.tint(1), c.expected) << c.name;
        EXPECT_EQ(r.model.showsPressedBackground(1), c.pressedBackground) << c.name;
        EXPECT_EQ(r.model.isSegmentUsable(1), c.enabled && c.segmentOn) << c.name;
    }
}

TEST(SegmentedPickerModel, EnabledStateFadesRestylesAndTellsAccessibility) {
    Recorder r(2, Mode::selectOne, {}, true, 1);
    EXPECT_EQ(r.model.alpha(), 1.0);
    r.model.setEnabled(false);
    EXPECT_EQ(r.model.alpha(), 0.5);
    EXPECT_EQ(r.restyles, 1);
    r.model.setEnabled(false);
    EXPECT_EQ(r.restyles, 1) << "an unchanged state restyles nothing";
    EXPECT_TRUE(r.model.isThumbVisible()) << "a disabled picker still marks its selection";
    // In the selecting modes the value is 1 for the selected segment and 0 for the others; a
    // momentary picker has no value to report.
    EXPECT_EQ(r.model.accessibilityValue(1), 1);
    EXPECT_EQ(r.model.accessibilityValue(0), 0);
    r.model.setTrackingMode(Mode::momentary);
    EXPECT_EQ(r.model.accessibilityValue(1), std::nullopt);
    EXPECT_FALSE(r.model.isThumbVisible());
}

TEST(SegmentedPickerModel, FramesFillThePickerInsideTwoPointMarginsByDistribution) {
    using Frame = SegmentedPickerModel::Frame;
    // These add up to 200, the basis for the numbers in the table.
    const std::vector<double> natural = {40, 60, 100};
    struct Case {
        Distribution distribution;
        double fitting;
        std::vector<double> xs;
        std::vector<double> widths;
    };
    // A picker 304 points wide holds 300 points of segments.
    const std::vector<Case> cases = {
        {Distribution::fit, 204, {2, 42, 102}, {40, 60, 100}},
        {Distribution::fill, 204, {2, 62, 152}, {60, 90, 150}},
        {Distribution::fillProportionally, 304, {2, 62, 152}, {60, 90, 150}},
        {Distribution::fillEqually, 304, {2, 102, 202}, {100, 100, 100}},
    };
    for (const auto& c : cases) {
        // A scoped enum has no stream output of its own, so the failure message prints its number.
        auto distribution = static_cast<int>(c.distribution);
        EXPECT_EQ(SegmentedPickerModel::fittingWidth(natural, c.distribution), c.fitting) << distribution;
        auto frames = SegmentedPickerModel::frames(natural, c.distribution, 304, 28);
        ASSERT_EQ(frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(frames[i], (Frame{c.xs[i], 2, c.widths[i], 24})) << distribution << " segment " << i;
        }
    }
    // 30.2 + 5 + 12 = 47.2 goes up to 48 before the last argument, 24, is added once.
    EXPECT_EQ(SegmentedPickerModel::naturalWidth(30.2, 12, 0, 24), 24 + 48)
        << "label, gap of 5, image, rounded up";
    EXPECT_EQ(SegmentedPickerModel::naturalWidth(30, 0, 0, 20), 50) << "no gap without an image";
    // The content would need 30 + 5 + 12 + 24 = 71, so the fixed width replaces the measured one
    // and is not just a minimum.
    EXPECT_EQ(SegmentedPickerModel::naturalWidth(30, 12, 70, 24), 70) << "a fixed width wins";

    // The frames span 2 to 42, 42 to 102 and 102 to 202, which leaves the rest of the 304 points
    // belonging to no segment.
    auto frames = SegmentedPickerModel::frames(natural, Distribution::fit, 304, 28);
    EXPECT_EQ(SegmentedPickerModel::segmentAt(frames, 50, 0), 1) << "2 points above the frame still count";
    EXPECT_EQ(SegmentedPickerModel::segmentAt(frames, 50, 28), 1) << "and 2 points below";
    EXPECT_EQ(SegmentedPickerModel::segmentAt(frames, 50, -0.5), std::nullopt);
    EXPECT_EQ(SegmentedPickerModel::segmentAt(frames, 42, 14), 0) << "the shared edge goes to the first";
    EXPECT_EQ(SegmentedPickerModel::segmentAt(frames, 250, 14), std::nullopt) << "past the last segment";
}
