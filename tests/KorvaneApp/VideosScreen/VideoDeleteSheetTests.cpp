/*
 * Drives the delete confirmation sheet by button clicks and key presses, then checks what it
 * shows, how often it ends and which requests reach the test server. A click on Delete runs the
 * coroutine the sheet was built with; mostly that one calls the videos model, so success shows up
 * as a shorter video list. Gates and failure texts are set before the click they are meant for, as
 * they decide how the server treats that request. Effects arrive through the coroutine loop and
 * Qt's events, so a test settles both before it checks them.
 */
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"
#include "KorvaneApp/VideosScreen/VideoPlayerTesting.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using korvane::testing::settleLoopAndQt;
using korvane::testing::settleLoopAndQtUntil;

namespace {

// The sheet over a real deletion: the videos model deleting on the loopback service, which
// answers, fails or holds its answer as the test says.
struct VideoDeleteSheetTest : korvane::testing::VideoPlayerServiceTest {
    QWidget window;
    // Calls of the end callback: a count, not a flag, so that ending twice would not look like
    // ending once.
    int ended = 0;

    void SetUp() override {
        VideoPlayerServiceTest::SetUp();
        // The record is static and outlives a test; without this, entries from an earlier test
        // could satisfy the announcement checks.
        Announcements::clearRecorded();
        for (std::int64_t id : {7, 8}) {
            setVideo(id, {});
        }
        // The order matters: video 7 comes first, and present() builds the sheet from the first
        // video.
        list({7, 8});
        window.resize(600, 400);
        window.show();
        (void)videos->query()->refetch();
        // The refetch result is dropped, so the list itself tells when loading is over. present()
        // calls front(), which needs a filled list.
        ASSERT_TRUE(settleUntil([&] { return videos->videos().size() == 2; }));
    }
    void TearDown() override {
        // The setting is static too. TearDown runs even after a failed ASSERT, so reduced motion
        // can't leak into the next test.
        AccessibilitySettings::setReduceMotion(false);
        VideoPlayerServiceTest::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done) { return settleLoopAndQtUntil(loop, done); }

    std::shared_ptr<VideoDeleteSheet> present(VideoDeleteSheet::Action action) {
        auto sheet = VideoDeleteSheet::make(videos->videos().front(), std::move(action));
        sheet->present(&window, [this] { ++ended; });
        settleLoopAndQt(loop);
        return sheet;
    }
    // The id picks what is deleted, while the sheet's text comes from the first listed video;
    // passing 7 keeps the two in agreement. The captures live in the lambda, not in the coroutine
    // frame, so the lambda must outlive the run it starts.
    std::shared_ptr<VideoDeleteSheet> presentDeleting(std::int64_t id) {
        return present([model = videos, id]() -> Async<void> { co_await model->deleteVideo(id); });
    }
    // Counts requests received since the test began, answered or not: a held deletion already
    // counts, and a second try makes it 2.
    std::size_t deletions() const {
        std::size_t count = 0;
        for (const auto& request : server.requests("/api/v2/graphql")) {
            count += korvane::testing::isOperation(request, "DeleteVideoMutation") ? 1 : 0;
        }
        return count;
    }
    static bool buttonsEnabled(const VideoDeleteSheet& sheet) {
        return sheet.deleteButton()->isEnabled() && sheet.cancelButton()->isEnabled();
    }
};

} // namespace

TEST_F(VideoDeleteSheetTest, TheSheetStaysUpWhileDeletingAndEndsOnceTheVideoIsGone) {
    deleteGate = "delete";
    auto sheet = presentDeleting(7);
    ASSERT_TRUE(sheet->alert()->isVisible());
    EXPECT_EQ(sheet->alert()->parentWidget(), &window);
    EXPECT_EQ(sheet->informativeLabel()->text().toStdString(),
              "\u201CClip 7\u201D and its thumbnail will be permanently removed.");
    EXPECT_EQ(sheet->deleteButton()->text(), "Delete");
    EXPECT_EQ(sheet->cancelButton()->text(), "Cancel");
    EXPECT_TRUE(sheet->spinner()->isHidden());
    // With the focus on Cancel at first, a key that presses the focused button cancels instead of
    // deleting.
    EXPECT_EQ(sheet->alert()->focusWidget(), sheet->cancelButton());

    sheet->deleteButton()->click();
    ASSERT_TRUE(settleUntil([&] { return deletions() == 1; }));
    // While the deletion runs nothing can end the sheet.
    EXPECT_FALSE(sheet->deleteButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_TRUE(sheet->spinner()->isVisible());
    EXPECT_TRUE(sheet->spinner()->running());
    // A QDialog closes on Escape by default, so the sheet has to hold this key back while the
    // request is out.
    QTest::keyClick(sheet->alert(), Qt::Key_Escape);
    settleLoopAndQt(loop);
    EXPECT_TRUE(sheet->alert()->isVisible());
    EXPECT_EQ(ended, 0);

    server.openGate("delete");
    ASSERT_TRUE(settleUntil([&] { return ended == 1; }));
    EXPECT_EQ(videos->videos().size(), 1u);
    EXPECT_EQ(videos->videos().front().id, 8);
    EXPECT_FALSE(sheet->busy());
    // The dialog is a child of the window and would otherwise live as long as it does; dropping
    // the sheet has to take the dialog along.
    sheet.reset();
    settleLoopAndQt(loop);
    EXPECT_EQ(window.findChildren<QDialog*>().size(), 0);
}

TEST_F(VideoDeleteSheetTest, AFailureShowsItsTextReenablesBothButtonsAndCanBeTriedAgain) {
    deleteFailure = "Video is locked";
    auto sheet = presentDeleting(7);
    sheet->deleteButton()->click();
    // The request count alone turns 1 while the answer is still on its way, so the wait also
    // covers the sheet becoming idle.
    ASSERT_TRUE(settleUntil([&] { return deletions() == 1 && !sheet->busy(); }));
    EXPECT_TRUE(sheet->alert()->isVisible());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(buttonsEnabled(*sheet));
    EXPECT_TRUE(sheet->spinner()->isHidden());
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(sheet->errorLabel()->text(), "Video is locked");
    ASSERT_FALSE(Announcements::recorded().empty());
    EXPECT_EQ(Announcements::recorded().back(), (Announcement{"Video is locked", 90}));
    EXPECT_EQ(videos->videos().size(), 2u);

    // Again: the old text goes while the second try runs; under reduced motion the spinner is
    // shown still.
    AccessibilitySettings::setReduceMotion(true);
    deleteFailure.reset();
    deleteGate = "again";
    sheet->deleteButton()->click();
    ASSERT_TRUE(settleUntil([&] { return deletions() == 2; }));
    EXPECT_TRUE(sheet->errorLabel()->isHidden());
    EXPECT_TRUE(sheet->spinner()->isVisible());
    EXPECT_FALSE(sheet->spinner()->running());
    server.openGate("again");
    ASSERT_TRUE(settleUntil([&] { return ended == 1; }));
    EXPECT_EQ(videos->videos().size(), 1u);
}

TEST_F(VideoDeleteSheetTest, AnErrorThatSaysNothingShowsTheFallback) {
    // The unreachable co_return makes this lambda a coroutine, so the exception travels through
    // the Async the sheet awaits instead of leaving the call itself. No request is involved.
    auto sheet = present([]() -> Async<void> {
        throw std::runtime_error("");
        co_return;
    });
    sheet->deleteButton()->click();
    ASSERT_TRUE(settleUntil([&] { return sheet->errorLabel()->isVisible(); }));
    EXPECT_EQ(sheet->errorLabel()->text(), "The action failed. Please try again.");
    EXPECT_TRUE(buttonsEnabled(*sheet));
}

// No button is a default one: Return, wherever the focus is, chooses nothing; Escape ends the
// sheet without deleting.
TEST_F(VideoDeleteSheetTest, ReturnDoesNothingAndEscapeCancels) {
    auto sheet = presentDeleting(7);
    for (QWidget* target :
         {static_cast<QWidget*>(sheet->alert()), static_cast<QWidget*>(sheet->cancelButton()),
          static_cast<QWidget*>(sheet->deleteButton())}) {
        // Qt makes push buttons in a dialog auto-default, so Return would normally press the
        // focused one. Key_Enter is the keypad's key and is tried as well.
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    // Gives a wrongly started deletion time to reach the server; otherwise the zero count below
    // would prove little.
    settleLoopAndQt(loop);
    EXPECT_TRUE(sheet->alert()->isVisible());
    EXPECT_FALSE(sheet->deleteButton()->isDefault());
    EXPECT_FALSE(sheet->cancelButton()->isDefault());
    EXPECT_EQ(deletions(), 0u);

    QTest::keyClick(sheet->cancelButton(), Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return ended == 1; }));
    EXPECT_EQ(deletions(), 0u);
    EXPECT_EQ(videos->videos().size(), 2u);
}
