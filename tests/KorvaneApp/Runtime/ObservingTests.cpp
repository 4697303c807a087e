/*
 * Checks that a bound closure runs at once, follows the observables it read and stops with its
 * handle, and that a menu action runs its closure when triggered. Changes only schedule a re-run,
 * so tests run the loop before looking at the recorded areas.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Runtime/MenuAction.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "Observation/Observable.h"

#include <QMenu>

using namespace korvane;

namespace {

struct Model {
    Observable<int> width{0};
    Observable<int> height{0};
    Observable<int> unrelated{0};
};

// Each run of the binding appends one product, so the length of the list counts the runs. The
// closure never reads `unrelated`, so setting that must cause none.
struct ObservingTest : GuiThreadFixture {
    Model model;
    std::vector<int> areas;
    Observing bind() {
        return Observing([this] { areas.push_back(model.width.get() * model.height.get()); });
    }
};

TEST_F(ObservingTest, RunsAtOnceAndOnceMoreForChangesMadeInOneTurn) {
    auto binding = bind();
    EXPECT_EQ(areas, std::vector<int>{0});
    model.width.set(2);
    model.height.set(3);
    EXPECT_EQ(areas.size(), 1u) << "re-runs happen in a later turn, never inside the change";
    loop.runUntilIdle();
    EXPECT_EQ(areas, (std::vector<int>{0, 6})) << "one re-run that sees both stored values";

    model.unrelated.set(1);
    model.height.set(3); // equal: tells nobody
    loop.runUntilIdle();
    EXPECT_EQ(areas.size(), 2u);

    model.width.set(4);
    loop.runUntilIdle();
    EXPECT_EQ(areas.back(), 12) << "the binding goes on following after a re-run";
}

TEST_F(ObservingTest, ACancelledOrReleasedHandleRunsNoMore) {
    auto cancelled = bind();
    cancelled.cancel();
    EXPECT_FALSE(cancelled.active());
    model.width.set(1);
    loop.runUntilIdle();
    // The one entry is the first run made by bind() itself.
    EXPECT_EQ(areas.size(), 1u);

    areas.clear();
    { auto released = bind(); }
    // The handle's scope has ended, so this change reaches no binding.
    model.height.set(5);
    loop.runUntilIdle();
    EXPECT_EQ(areas.size(), 1u);
}

TEST_F(ObservingTest, AMenuActionRunsItsClosureEachTimeItIsChosen) {
    int runs = 0;
    QMenu menu;
    auto* item = new MenuAction(
        QStringLiteral("Open Library"), QString(), [&] { ++runs; }, &menu);
    menu.addAction(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->shortcut().isEmpty());
    // A trigger calls the closure directly, so the loop need not run.
    item->trigger();
    item->trigger();
    EXPECT_EQ(runs, 2);
}

} // namespace
