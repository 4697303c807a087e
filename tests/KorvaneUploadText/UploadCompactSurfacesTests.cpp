/*
 * Checks the short upload texts shown in the tray menu, the island and the status lines against
 * the page's own presentation. Small builders make items, pass them through the merge to get a
 * queue state, and hand that state to the presenter or to a model. Many expectations are read from
 * the page built from the same state, so a compact surface that drifts from the page fails here.
 * Clock, time zone and locale are fixed, which leaves the state as the varying input.
 */
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneUploadText/TrayMenuModel.h"
#include "KorvaneUploadText/UploadIslandModel.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "KorvaneUploadText/UploadStatusLines.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using Mode = UploadPresenter::Bar::Mode;

namespace {

// A state as the hub publishes it: counted and summed by the merge.
UploadQueueState published(UploadPhase phase, std::vector<UploadItem> items, bool active = true,
                           double rate = 0) {
    // The items go in as one half and an empty state as the other, so totals come from the merge
    // and not from numbers typed into a test. The paused flag is derived from the phase to keep
    // the two in agreement.
    UploadQueueState half = state(phase, std::move(items));
    half.active = active;
    half.paused = phase == UploadPhase::paused;
    half.bytesPerSecond = rate;
    MergedTransfers::Inputs inputs;
    // The island summary test expects "b1" as its batchId, so this literal and that one have to
    // agree.
    inputs.runId = "b1";
    inputs.runBatchIds = {"b1"};
    UploadQueueState merged = MergedTransfers::merge(half, UploadQueueState{}, inputs).state;
    return merged;
}

UploadItem sending(std::string id, int percent) {
    UploadItem i = item(std::move(id), UploadItemStatus::uploading);
    // Bytes follow the percentage, 40 percent giving 400 bytes, so progress and transferredBytes
    // rise together.
    i.progress = percent;
    i.transferredBytes = percent * 10;
    return i;
}

UploadItem preparingVideo(std::string id) {
    // The status stays uploading and only the stage differs. This lets tests tell a video still
    // being prepared from a file whose bytes are moving.
    UploadItem v = video(std::move(id), UploadItemStatus::uploading);
    v.stage = UploadItemStage::probing;
    return v;
}

UploadPresenter::Presentation page(const UploadQueueState& s) {
    return UploadPresenter::present(
        s, std::nullopt, UploadPresenter::compactOptions(at(friday1600), berlin(), UploadText::locale()));
}

const Text::Locale& en() {
    return UploadText::locale();
}

// Uses the same clock, zone and locale as the page helper, so a missing action can only come from
// the state passed in.
std::optional<UploadPresenter::Action> retry(const UploadQueueState& s) {
    return UploadPresenter::menuRetryAction(s, en(), at(friday1600), berlin());
}

TEST(UploadStatusLines, TheMenuOffersToRetryFailedFilesOnlyWhileUploading) {
    // Two failed files and one interrupted file make the 3 in the label. The sending file and the
    // queued one are not counted.
    UploadQueueState running =
        published(UploadPhase::running,
                  {sending("a", 10), failed("f1", "x"), failed("f2", "x"),
                   item("i", UploadItemStatus::interrupted), item("q", UploadItemStatus::queued)});
    ASSERT_EQ(page(running).view, UploadQueueView::uploading);
    std::optional<UploadPresenter::Action> action = retry(running);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->id, UploadPresenter::ActionID::retryFailed);
    EXPECT_EQ(action->label, "Retry 3 Files");
    EXPECT_EQ(action->shortcut, std::optional<std::string>("Ctrl+Alt+R"));
    EXPECT_FALSE(action->accent || action->disabled || action->title);

    // A copy keeps the same failed items, so the missing action below is due to the changed view
    // and not to an empty retry list. Phase, paused and active are changed together because this
    // edit happens after the merge.
    UploadQueueState paused = running;
    paused.phase = UploadPhase::paused;
    paused.paused = true;
    paused.active = false;
    ASSERT_NE(page(paused).view, UploadQueueView::uploading);
    EXPECT_EQ(retry(paused), std::nullopt);

    // The view alone is not enough either: uploading with nothing failed or interrupted gives no
    // action.
    EXPECT_EQ(retry(published(UploadPhase::running, {sending("a", 10), item("q", UploadItemStatus::queued)})),
              std::nullopt);
}

TEST(UploadStatusLines, TheIslandLineNamesAVideoBeingPreparedOnlyWhenNothingElseIsSent) {
    UploadQueueState preparing = published(UploadPhase::running, {preparingVideo("holiday")});
    EXPECT_EQ(UploadPresenter::uploadIslandLine(preparing, std::nullopt, en(), at(friday1600), berlin()),
              "Preparing “holiday.mov”…");
    // One file that is really sending is enough to drop the preparing text and return to the
    // page's short line.
    UploadQueueState mixed = published(UploadPhase::running, {preparingVideo("holiday"), sending("a", 5)});
    EXPECT_EQ(UploadPresenter::uploadIslandLine(mixed, std::nullopt, en(), at(friday1600), berlin()),
              page(mixed).short_);
}

TEST(UploadStatusLines, TheRateLineShowsWhatIsMeasuredWhileUploading) {
    UploadQueueState running =
        published(UploadPhase::running, {sending("a", 10), item("q", UploadItemStatus::queued)});
    ASSERT_EQ(uploadQueueView(running), UploadQueueView::uploading);
    // Rate and remaining time are set by hand after the merge, so the next checks see exact
    // values.
    running.bytesPerSecond = 0;
    running.etaSeconds.reset();
    EXPECT_EQ(UploadPresenter::rateLine(running), "");
    // Units are decimal: 1,200,000 / 1,000,000 gives 1.2, where a divisor of 1,048,576 would give
    // 1.1.
    running.bytesPerSecond = 1'200'000;
    EXPECT_EQ(UploadPresenter::rateLine(running), "1.2 MB/s");
    // A remaining time of zero is treated like an absent one, leaving no separator or time after
    // the rate.
    running.etaSeconds = 0;
    EXPECT_EQ(UploadPresenter::rateLine(running), "1.2 MB/s");
    running.etaSeconds = 240;
    EXPECT_EQ(UploadPresenter::rateLine(running), "1.2 MB/s · " + UploadText::eta(240));
    // Rate and remaining time still hold 1,200,000 and 240 here, so the empty line shows that
    // pausing hides them even when numbers are present.
    running.phase = UploadPhase::paused;
    running.paused = true;
    running.active = false;
    EXPECT_EQ(UploadPresenter::rateLine(running), "");
}

TEST(UploadStatusLines, TheVideosCaptionCountsWaitingAndSendingVideos) {
    // v1 is sending and v2 is waiting, which makes 2. The finished v3 and the photo p are left
    // out.
    UploadQueueState running =
        published(UploadPhase::running,
                  {video("v1", UploadItemStatus::uploading), video("v2", UploadItemStatus::queued),
                   video("v3", UploadItemStatus::success), item("p", UploadItemStatus::queued)});
    EXPECT_EQ(UploadPresenter::sendingVideosCaption(running, en()),
              std::optional<std::string>("Uploading 2 videos"));
    // Without videos the result is nullopt, not a caption that counts zero.
    UploadQueueState photos =
        published(UploadPhase::running, {sending("a", 1), item("p", UploadItemStatus::queued)});
    EXPECT_EQ(UploadPresenter::sendingVideosCaption(photos, en()), std::nullopt);
}

TrayMenuModel::Model menu(const UploadQueueState& s) {
    return TrayMenuModel::model(s, std::nullopt, en(), at(friday1600), berlin());
}

TEST(TrayMenuModel, AnEmptyQueueGivesTheShortLineAndTheFixedTail) {
    using namespace TrayMenuModel;
    UploadQueueState empty = UploadQueueState::empty();
    Model model = menu(empty);
    EXPECT_EQ(model.title, "");
    EXPECT_EQ(model.tooltip, "Korvane — " + page(empty).short_);
    // The comparison covers entry types, order, labels and shortcuts at once, so a moved separator
    // fails too. With an empty queue there are no file lines and no pause or retry commands.
    std::vector<Entry> expected{
        Line{page(empty).short_},
        Separator{},
        Concurrency{"Photos at a Time", empty.preferences.concurrency,
                    concurrencyOptions(empty.preferences.concurrency)},
        Separator{},
        Command{CommandID::addFolder, "Add Folder…", true, "Ctrl+Shift+O", std::nullopt},
        Command{CommandID::addFiles, "Add Files…", true, "Ctrl+O", std::nullopt},
        Command{CommandID::open, "Open Upload", true, std::nullopt, std::nullopt},
        Separator{},
        Command{CommandID::quit, "Quit Korvane", true, "Ctrl+Q", std::nullopt},
    };
    EXPECT_EQ(model.menu, expected);
    EXPECT_EQ(concurrencyOptions(8), (std::vector<int>{1, 2, 4, 8, 12, 16}));
    // A current value outside the usual steps is inserted in order, here 3 between 2 and 4, while
    // 8 is already a step and adds nothing.
    EXPECT_EQ(concurrencyOptions(3), (std::vector<int>{1, 2, 3, 4, 8, 12, 16}));
    // Lookup goes by the hyphenated raw string. The enumerator's own spelling is not accepted and
    // gives nullopt.
    EXPECT_EQ(fromRawValue<CommandID>("pause-now"), CommandID::pauseNow);
    EXPECT_EQ(fromRawValue<CommandID>("pauseNow"), std::nullopt);
}

TEST(TrayMenuModel, WhileUploadingTheTitleIsThePercentAndThreeFilesAreListed) {
    using namespace TrayMenuModel;
    std::vector<UploadItem> items;
    // Five files exceed the three that the menu lists, and each name has at least 30 characters,
    // so the cut to 24 takes effect.
    for (int n = 0; n < 5; ++n) {
        items.push_back(sending("a_very_long_file_name_number_" + std::to_string(n), 40));
    }
    UploadQueueState running = published(UploadPhase::running, items);
    running.label = "Card A";
    const UploadPresenter::Presentation shown = page(running);
    ASSERT_EQ(shown.view, UploadQueueView::uploading);
    Model model = menu(running);
    EXPECT_EQ(model.title, std::to_string(shown.percent) + "%");
    ASSERT_GE(model.menu.size(), 5u);
    EXPECT_EQ(std::get<Line>(model.menu[0]).text, "Card A: " + shown.short_);
    // A non-empty page detail takes the second line and pushes the files down by one. The loop
    // then stops at the first entry that is not a Line, which ends the file block.
    std::size_t first = shown.detail.empty() ? 1 : 2;
    std::vector<std::string> files;
    for (std::size_t i = first; i < model.menu.size() && std::holds_alternative<Line>(model.menu[i]); ++i) {
        files.push_back(std::get<Line>(model.menu[i]).text);
    }
    ASSERT_EQ(files.size(), 3u);
    const std::string status = UploadPresenter::rowStatus(running.items[0], false, false, false, false).label;
    EXPECT_EQ(files[0], UploadText::truncateMiddle(running.items[0].name, 24) + " — " + status);
    EXPECT_EQ(files[2].substr(0, files[2].find(" — ")),
              UploadText::truncateMiddle(running.items[2].name, 24));
    // The page's pause action becomes a command, its key equivalent the Linux one.
    std::optional<UploadPresenter::Action> pauseAction;
    // The page may offer pause as either its quiet or its primary action, so both optional slots
    // are searched.
    for (const auto& action : {shown.quiet, shown.primary}) {
        if (action && action->id == UploadPresenter::ActionID::pause) {
            pauseAction = action;
        }
    }
    ASSERT_TRUE(pauseAction);
    // Without this flag the loop would pass silently on a menu that has no pause command.
    bool listed = false;
    for (const Entry& entry : model.menu) {
        if (const Command* command = std::get_if<Command>(&entry);
            command && command->id == CommandID::pause) {
            listed = true;
            EXPECT_EQ(command->label, pauseAction->label);
            EXPECT_EQ(command->accelerator,
                      pauseAction->shortcut ? std::optional<std::string>("Ctrl+Alt+P") : std::nullopt);
        }
    }
    EXPECT_TRUE(listed);
}

TEST(UploadIslandModel, PhasesFollowThePageView) {
    using UploadIslandModel::Phase;
    // The view can outweigh the phase or lean on it: nothingNew gives completed after a completed
    // run, but no island at all in review.
    EXPECT_EQ(UploadIslandModel::phase(UploadQueueView::finishing, UploadPhase::running), Phase::running);
    EXPECT_EQ(UploadIslandModel::phase(UploadQueueView::signedOut, UploadPhase::paused), Phase::paused);
    EXPECT_EQ(UploadIslandModel::phase(UploadQueueView::nothingNew, UploadPhase::completed),
              Phase::completed);
    EXPECT_EQ(UploadIslandModel::phase(UploadQueueView::nothingNew, UploadPhase::review), std::nullopt);
    EXPECT_EQ(UploadIslandModel::phase(UploadQueueView::blockedCheck, UploadPhase::review), std::nullopt);
    EXPECT_EQ(
        UploadIslandModel::summary(UploadQueueState::empty(), std::nullopt, en(), at(friday1600), berlin()),
        std::nullopt);
}

TEST(UploadIslandModel, ASummaryOfASendingBatch) {
    // The video is placed first on purpose. It counts towards the files to go, 1 + 5 = 6, yet the
    // active items start at p0, which is therefore running.items[1].
    std::vector<UploadItem> items{preparingVideo("clip")};
    for (int n = 0; n < 5; ++n) {
        items.push_back(sending("p" + std::to_string(n), 20 * n));
    }
    items.push_back(item("done", UploadItemStatus::success));
    UploadQueueState running = published(UploadPhase::running, items);
    std::optional<UploadIslandModel::Summary> summary =
        UploadIslandModel::summary(running, std::nullopt, en(), at(friday1600), berlin());
    ASSERT_TRUE(summary);
    const UploadPresenter::Presentation shown = page(running);
    EXPECT_EQ(summary->phase, UploadIslandModel::Phase::running);
    EXPECT_EQ(summary->batchId, "b1");
    EXPECT_EQ(summary->line, shown.short_);
    EXPECT_EQ(summary->uploaded, 1);
    EXPECT_EQ(summary->toGo, 6);
    ASSERT_EQ(summary->activeItems.size(), 3u);
    EXPECT_EQ(summary->activeItems[0].id, "p0");
    EXPECT_EQ(summary->activeItems[2].id, "p2");
    EXPECT_EQ(summary->activeItems[1].progress, 20);
    EXPECT_EQ(UploadIslandModel::itemLine(summary->activeItems[0]),
              "p0.jpg — " + UploadPresenter::rowStatus(running.items[1], false, false, false, false).label);
    // The short line is split at its first separator, so "Uploading · 3 of 9" would give
    // "Uploading" and "3 of 9". The offset uses size() because the middle dot takes two bytes in
    // UTF-8, making the separator four bytes long.
    const std::size_t cut = shown.short_.find(" · ");
    if (cut != std::string::npos) {
        EXPECT_EQ(summary->headline, shown.short_.substr(0, cut));
        EXPECT_EQ(summary->figure, shown.short_.substr(cut + std::string(" · ").size()));
    } else {
        EXPECT_EQ(summary->headline, shown.short_);
    }
}

TEST(UploadIslandModel, SpokenSummaryReadsTheBarWhenThereIsOne) {
    UploadIslandModel::Summary summary;
    summary.line = "Uploading · 3 of 9";
    summary.headline = "Uploading";
    summary.bar = {Mode::value, 37, 0};
    EXPECT_EQ(UploadIslandModel::spokenSummary(summary), "Uploading, 37 percent");
    // The bar still holds 37, but the mode decides: without a definite value the whole line is
    // spoken instead of the headline and percentage.
    summary.bar.mode = Mode::indeterminate;
    EXPECT_EQ(UploadIslandModel::spokenSummary(summary), "Uploading · 3 of 9");
}

TEST(UploadIslandModel, TheIslandSitsInTheCutoutOfABuiltInScreen) {
    using namespace UploadIslandModel;
    Display laptop{true, true, 0, {0, 0, 1512, 982}, {0, 38, 1512, 944}};
    ASSERT_TRUE(hasCutout(laptop));
    Metrics m = metrics(laptop);
    EXPECT_EQ(m, (Metrics{38, 220, 428, 42, 222}));
    // The island is centred on the top edge: (1512 - 428) / 2 = 542 when collapsed and (1512 -
    // 508) / 2 = 502 when expanded.
    EXPECT_EQ(frame(m, Viewport::collapsed, laptop), (Rect{542, 0, 428, 42}));
    EXPECT_EQ(frame(m, Viewport::expanded, laptop), (Rect{502, 0, 508, 262}));

    // Each copy changes one property of a display that passes, so each rejection can be traced to
    // that property: not internal, rotated, a top inset of 24 instead of 38, or a width of 1600
    // instead of 1512.
    Display external = laptop;
    external.isInternal = false;
    Display rotated = laptop;
    rotated.rotation = 90;
    Display shallow = laptop;
    shallow.workArea.y = 24;
    Display wide = laptop;
    wide.bounds.width = 1600;
    for (const Display& d : {external, rotated, shallow, wide}) {
        EXPECT_FALSE(hasCutout(d));
    }
    // The search skips the external screen listed first, and gives nullopt when no display
    // qualifies.
    EXPECT_EQ(cutoutDisplay(std::vector<Display>{external, laptop}), laptop);
    EXPECT_EQ(cutoutDisplay(std::vector<Display>{external, rotated}), std::nullopt);

    // Insets beyond the range are held to it.
    Display deep = laptop;
    deep.workArea.y = 60;
    EXPECT_EQ(metrics(deep).topInset, 44);
    EXPECT_EQ(metrics(deep).cutoutWidth, 254);
}

} // namespace
