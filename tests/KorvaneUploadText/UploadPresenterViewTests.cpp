/*
 * Checks the figures and wording of the upload page: percent, counted nouns, announcements,
 * tooltips and raw values. The first tests build an upload state with the fixture helpers and hand
 * it to static presenter calls. The presentation test fills in one page by hand and changes it
 * step by step, so its later expectations depend on the assignments above them.
 */
#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "UploadPresenterFixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
using S = UploadItemStatus;
using P = UploadPhase;

namespace {

TEST(UploadPresenterView, PercentNeverShowsAHundredBeforeCompletion) {
    auto sent = state(P::running, {item("s", S::success, 500)});
    EXPECT_EQ(sent.transferredBytes, sent.totalBytes);
    // Nothing is left to send, but the phase is still running, so the figure stops at 99.
    EXPECT_EQ(UploadPresenter::percent(sent), 99);
    EXPECT_EQ(uploadQueueView(sent), UploadQueueView::finishing);
    EXPECT_EQ(UploadPresenter::percent(state(P::completed, {})), 100);
    // With no items there is no total to divide by: a running upload reads 0, while a completed
    // one reads 100 even when empty.
    EXPECT_EQ(UploadPresenter::percent(state(P::running, {})), 0);
    auto part = state(P::running, {item("u", S::uploading, 1000)});
    part.transferredBytes = 579;
    // 579 of 1000 bytes is 57.9%, cut down to 57 and not rounded to 58.
    EXPECT_EQ(UploadPresenter::percent(part), 57);
}

TEST(UploadPresenterView, SendingVideoIsTheFirstOneUploading) {
    const auto videos =
        state(P::running, {item("p", S::uploading), video("v1", S::queued), video("v2", S::uploading)});
    // The uploading photo and the queued video stand earlier in the list and are both passed over.
    // A null result ends the test here, before the next line dereferences it.
    ASSERT_NE(UploadPresenter::sendingVideo(videos), nullptr);
    EXPECT_EQ(UploadPresenter::sendingVideo(videos)->id, "v2");
}

TEST(UploadPresenterView, MediaCounts) {
    const auto& en = UploadText::locale();
    // Photos are named when both counts are zero; with videos present, a zero photo count is left
    // out.
    EXPECT_EQ(UploadPresenter::mediaCount(0, 0, en), "0 photos");
    EXPECT_EQ(UploadPresenter::mediaCount(1, 1, en), "1 photo and 1 video");
    EXPECT_EQ(UploadPresenter::mediaCount(0, 3, en), "3 videos");
    EXPECT_EQ(UploadPresenter::mediaCount(1234, 0, en), "1,234 photos");
    EXPECT_EQ(UploadPresenter::countNoun(1, "file", en), "1 file");
    EXPECT_EQ(UploadPresenter::countNoun(0, "file", en), "0 files");
    EXPECT_EQ(UploadPresenter::countNoun(2, "added file", en), "2 added files");
}

TEST(UploadPresenterPresentation, AnnouncementsTooltipsAndSpokenDetail) {
    UploadPresenter::Presentation page;
    page.view = UploadQueueView::uploading;
    page.headline = "Uploading \u00b7 57%";
    page.detail = "5 of 12 files";
    page.percent = 57;
    // The key holds the tens of the percent, 57 / 10 = 5, so it stays the same until 60 while the
    // text carries the full wording.
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "uploading:5");
    EXPECT_EQ(UploadPresenter::Page::announcement(page).text, "Uploading \u00b7 57%. 5 of 12 files");
    page.percent = 60;
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "uploading:6");
    page.alert = true;
    // An alert is keyed by its headline, so the percent no longer matters.
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "uploading:Uploading \u00b7 57%");
    EXPECT_TRUE(UploadPresenter::Page::announcement(page).alert);
    page.view = UploadQueueView::blockedStorage;
    page.alert = false;
    page.headline = "Not enough storage";
    // The percent is still 60 and the alert is off, yet this view is keyed by its headline too.
    EXPECT_EQ(UploadPresenter::Page::announcement(page).key, "blocked-storage:Not enough storage");

    EXPECT_EQ(page.spokenDetail(), "5 of 12 files");
    page.detailLink = UploadPresenter::Action{.id = UploadPresenter::ActionID::uploadPhotosOnly,
                                              .label = "Upload photos only (2.0 GB)"};
    EXPECT_EQ(page.spokenDetail(), "5 of 12 files Upload photos only (2.0 GB)");

    UploadPresenter::Action action{.id = UploadPresenter::ActionID::pause, .label = "Pause"};
    // A label alone gives no tooltip, a shortcut adds one built from the label, and a title
    // replaces both.
    EXPECT_EQ(action.tooltip(), std::nullopt);
    action.shortcut = "Ctrl+Alt+P";
    EXPECT_EQ(action.tooltip(), "Pause (Ctrl+Alt+P)");
    action.title = "Pauses after the files in flight";
    EXPECT_EQ(action.tooltip(), "Pauses after the files in flight");

    EXPECT_EQ(UploadPresenter::Bar{}, UploadPresenter::Bar::empty);
    EXPECT_EQ(UploadPresenter::Setup{}, UploadPresenter::Setup::none);
    EXPECT_EQ(fromRawValue<UploadQueueView>("videos-waiting"), UploadQueueView::videosWaiting);
    // Raw values are the hyphenated spellings; the enumerator's own name is not accepted.
    EXPECT_EQ(fromRawValue<UploadQueueView>("videosWaiting"), std::nullopt);
    // Adding or removing a view means changing this count.
    EXPECT_EQ(allCases<UploadQueueView>().size(), 16u);
    EXPECT_EQ(rawValue(UploadPresenter::Glyph::shieldAlert), "shield-alert");
}

} // namespace
