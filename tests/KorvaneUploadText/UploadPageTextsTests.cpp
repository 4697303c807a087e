/*
 * Checks the short texts of the upload page against whole expected strings, so a changed
 * separator, unit or word order fails a test. The inputs come from the shared item and state
 * builders. Several tests change one object step by step and ask again, which makes the order of
 * their statements part of the case.
 */
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
namespace Page = korvane::UploadPresenter::Page;

namespace {

TEST(UploadPageTexts, DraggingOverThePageSaysWhereTheFilesGo) {
    EXPECT_EQ(Page::dropHint(UploadQueueState::empty()), "Drop to upload");
    // The hint depends on an upload being under way: the state is marked active and merged with
    // run `b1` before the text changes from "Drop to upload". The label set afterwards then
    // replaces "this upload" in the same sentence.
    UploadQueueState half = state(UploadPhase::running, {item("a", UploadItemStatus::uploading)});
    half.active = true;
    MergedTransfers::Inputs inputs;
    inputs.runId = "b1";
    inputs.runBatchIds = {"b1"};
    UploadQueueState running = MergedTransfers::merge(half, {}, inputs).state;
    EXPECT_EQ(Page::dropHint(running), "Drop to add to this upload");
    running.label = "Card A";
    EXPECT_EQ(Page::dropHint(running), "Drop to add to Card A");
}

TEST(UploadPageTexts, RowDetailsAndLabels) {
    // A leading dot does not start an extension, so `.hidden` shows its size alone, just like
    // `noext`. Sizes use decimal steps: 999 stays in bytes and 2,000 becomes 2.0 KB.
    EXPECT_EQ(Page::fileDetail(".hidden", 2'000, false, std::nullopt), "2.0 KB");
    EXPECT_EQ(Page::fileDetail("photo.cr3", 24'000'000, false, std::nullopt), "CR3 · 24.0 MB");
    EXPECT_EQ(Page::fileDetail("noext", 999, false, std::nullopt), "999 B");
    EXPECT_EQ(Page::fileDetail("clip.mov", 5'000, true, std::nullopt), "MOV · 5.0 KB") << "no facts yet";
    VideoMetadata meta;
    meta.width = 3840;
    meta.height = 2160;
    meta.durationSeconds = 42;
    // With facts present, resolution and duration take the place of the extension; 42 seconds
    // reads 0:42.
    EXPECT_EQ(Page::fileDetail("clip.mov", 1'200'000'000, true, meta),
              UploadText::resolution(3840, 2160) + " · 0:42 · 1.2 GB");

    UploadItem photo = item("IMG_1", UploadItemStatus::failed, 2'000);
    UploadPresenter::RowStatus status;
    status.label = "Failed";
    EXPECT_EQ(Page::rowLabel(photo, status), "IMG_1.jpg, JPG · 2.0 KB, Failed");
    status.cause = "No connection";
    EXPECT_EQ(Page::rowLabel(photo, status), "IMG_1.jpg, JPG · 2.0 KB, Failed, No connection");
}

TEST(UploadPageTexts, SmallLabels) {
    EXPECT_EQ(Page::thisUploadTitle(0, UploadText::locale()), "This Upload");
    // A count of zero is left out of the title, while 1234 is grouped by the passed locale.
    EXPECT_EQ(Page::thisUploadTitle(1234, UploadText::locale()), "This Upload 1,234");
    EXPECT_EQ(Page::withCount(Page::concurrencyLabel, "8"), "Photos at a time (8)");
    UploadPresenter::Action action;
    action.label = "Check Again";
    EXPECT_EQ(Page::moreLabel(action), "More: Check Again");
    EXPECT_EQ(Page::filterLabel("Videos"), "Filter: Videos");
    EXPECT_EQ(Page::listSectionLabel(true), "Earlier uploads");
    EXPECT_EQ(Page::listSectionLabel(false), "Files in this upload");
    EXPECT_EQ(Page::moreActionsLabel("a.jpg"), "More actions for a.jpg");
    UploadPresenter::EarlierPresentation earlier{"Trip", "", "3 uploaded", "Upload complete",
                                                 UploadPresenter::StatusTone::accent};
    EXPECT_EQ(Page::earlierTimeSuffix(earlier), "");
    EXPECT_EQ(Page::earlierLabel(earlier), "Trip, 3 uploaded, Upload complete");
    earlier.time = "09:05";
    EXPECT_EQ(Page::earlierTimeSuffix(earlier), "· 09:05");
    EXPECT_EQ(Page::earlierLabel(earlier), "Trip, 09:05, 3 uploaded, Upload complete");
}

} // namespace
