/*
 * Checks how an upload page becomes the launcher entry's state: an optional bar fraction, a flag
 * for a muted bar and a badge text. The first test feeds hand-made pages to the pure mapping; the
 * second goes through make, which starts from a queue state and also takes the on/off switch.
 */
#include "KorvaneApp/Uploads/LauncherProgress.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

using namespace korvane;
using UploadPresenter::Bar;

namespace {

// Builds a page with just the fields these cases vary. The bar's value and the page's percent are
// separate, so a case can make them differ and show which one is used.
UploadPresenter::Presentation page(UploadQueueView view, Bar::Mode mode, int value, int percent = 0,
                                   int attention = 0) {
    UploadPresenter::Presentation page;
    page.view = view;
    page.bar = Bar{mode, value, 0, std::nullopt};
    page.percent = percent;
    page.attention = attention;
    return page;
}

TEST(LauncherProgress, MapsThePageOntoTheLauncherEntry) {
    // A fixed locale, so that the grouping in "1,234" does not depend on the computer running the
    // test.
    const auto enUS = Text::Locale::named("en_US");
    struct Case {
        const char* what;
        UploadPresenter::Presentation page;
        UploadPhase phase;
        LauncherProgress::State expected;
    };
    // Values are percentages divided by 100 and kept within 0 to 1: 42 gives 0.42, -5 gives 0 and
    // 130 gives 1. While finishing, the bar's 100 is passed over for the percent, 97, giving 0.97.
    // A fraction of 0.0 is an empty bar, whereas {} is no bar at all. The badge does not need a
    // bar, as the done and blocked pages show, but an empty page drops even its attention count of
    // 4.
    const Case cases[] = {
        {"uploading at 42",
         page(UploadQueueView::uploading, Bar::Mode::value, 42),
         UploadPhase::running,
         {0.42, false, {}}},
        {"paused, muted at 42",
         page(UploadQueueView::paused, Bar::Mode::muted, 42),
         UploadPhase::paused,
         {0.42, true, {}}},
        {"finishing takes the page's percent",
         page(UploadQueueView::finishing, Bar::Mode::value, 100, 97),
         UploadPhase::running,
         {0.97, false, {}}},
        {"below 0",
         page(UploadQueueView::uploading, Bar::Mode::value, -5),
         UploadPhase::running,
         {0.0, false, {}}},
        {"above 100",
         page(UploadQueueView::uploading, Bar::Mode::value, 130),
         UploadPhase::running,
         {1.0, false, {}}},
        {"connecting, indeterminate: an empty bar",
         page(UploadQueueView::connecting, Bar::Mode::indeterminate, 0),
         UploadPhase::connecting,
         {0.0, false, {}}},
        {"a bar without a mode",
         page(UploadQueueView::stopped, Bar::Mode::none, 30),
         UploadPhase::paused,
         {{}, false, {}}},
        {"checking shows no bar",
         page(UploadQueueView::checking, Bar::Mode::indeterminate, 0),
         UploadPhase::review,
         {}},
        {"done: no bar, but the files needing attention",
         page(UploadQueueView::doneIssues, Bar::Mode::value, 100, 100, 3),
         UploadPhase::completed,
         {{}, false, "3"}},
        {"thousands are grouped",
         page(UploadQueueView::doneIssues, Bar::Mode::value, 100, 100, 1234),
         UploadPhase::completed,
         {{}, false, "1,234"}},
        {"blocked shows no bar",
         page(UploadQueueView::blockedStorage, Bar::Mode::muted, 50, 50, 2),
         UploadPhase::review,
         {{}, false, "2"}},
        {"an empty page shows nothing",
         page(UploadQueueView::empty, Bar::Mode::none, 0, 0, 4),
         UploadPhase::idle,
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LauncherProgress::fromPage(c.page, c.phase, enUS), c.expected) << c.what;
    }
}

TEST(LauncherProgress, NothingWhileTheSwitchIsOffWhateverTheQueue) {
    auto failed = korvane::testing::hubItem("p1", "b1", UploadItemStatus::failed);
    failed.error = "socket hang up";
    const auto state = korvane::testing::halfState("b1", {failed}, UploadPhase::completed);
    // With the switch on, the one failed file gives a badge. This shows that the same state has
    // something to display, so the empty result below comes from the switch alone.
    EXPECT_EQ(LauncherProgress::make(state, std::nullopt, true, Text::Locale::named("en_US")).badge, "1");
    EXPECT_EQ(LauncherProgress::make(state, std::nullopt, false, Text::Locale::named("en_US")),
              LauncherProgress::State{});
}

} // namespace
