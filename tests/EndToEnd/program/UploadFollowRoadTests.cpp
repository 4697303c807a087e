// The built program on the roads where what it shows must follow the uploads: the quit question
// while a video is sent, the File menu's adding from any screen, and the account's storage and the
// assistant's home once a batch has landed. Judged from the service's journal, the program's log
// and pictures of the screen.
#include "ProgramRoadTesting.h"

#include <algorithm>

namespace {

using namespace korvane::endtoend;

struct UploadFollowRoad : ProgramRoad {
    // Where in the journal the last entry of a kind (and operation) is; -1 for none.
    std::ptrdiff_t lastIndex(Kind kind, const std::string& operation = "") const {
        const auto journal = service->journal();
        for (std::ptrdiff_t at = std::ptrdiff_t(journal.size()) - 1; at >= 0; --at) {
            const LocalServiceEntry& entry = journal[std::size_t(at)];
            if (entry.kind == kind && (operation.empty() || entry.operation == operation)) {
                return at;
            }
        }
        return -1;
    }
    // The one shown window whose title does not begin so: a question over the main window.
    std::string otherWindow(const std::string& mainTitle) {
        for (const auto& [id, title] : shownWindows()) {
            if (!title.starts_with(mainTitle)) {
                return id;
            }
        }
        return {};
    }
};

struct UploadFollowRoadIn : UploadFollowRoad, ::testing::WithParamInterface<const char*> {};

// Quitting while a video is sent asks first; the question then says how much is sent as it grows,
// and once the video has landed it says the uploads have finished and waits for its answer, the
// program running on, until Quit Korvane ends it, the video whole.
TEST_P(UploadFollowRoadIn, TheQuitQuestionFollowsAVideoAndOnlyItsAnswerQuitsOnceItLanded) {
    const std::string appearance = GetParam();
    // Small parts over a slow link: the video is still going while the question is up.
    serve({.videoPartSize = 64 * 1024, .httpUpstreamBytesPerSecond = 120 * 1024});
    setAppearance(appearance);
    fs::create_directories(folder / "Movies");
    const std::string clip = korvane::testing::makeClip(folder / "Movies", "VID_6001.mp4",
                                                        {.seconds = 4,
                                                         .width = 640,
                                                         .height = 360,
                                                         .framesPerSecond = 25,
                                                         .creationTime = "2024-05-01T10:00:00Z",
                                                         .noisyMegabitsPerSecond = 3});
    signInThroughSharedFile();
    ChildProcess& program = launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver({clip});
    const auto parts = [&] { return service->entries(Kind::part).size(); };
    ASSERT_TRUE(waitUntil(
        [&] {
            press("ctrl+u");
            return service->waitFor([&](const auto&) { return parts() >= 2; }, 500ms);
        },
        60s))
        << log();

    focus("Upload");
    press("ctrl+q");
    ASSERT_TRUE(waitForWindowCount(2)) << "no question: " << ::testing::PrintToString(windowTitles());
    const std::string question = otherWindow("Upload");
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(logged("app.quit.asked"), 1u);
    const std::size_t partsAsked = parts();
    const QImage first = screenshot("korvane-quit-question-sending-" + appearance, question);
    ASSERT_FALSE(first.isNull());
    // More of the video sent: the question says so.
    ASSERT_TRUE(service->waitFor([&](const auto&) { return parts() >= partsAsked + 4; }, 60s)) << log();
    QImage later;
    EXPECT_TRUE(waitUntil(
        [&] {
            later = screenshot("korvane-quit-question-later-" + appearance, question);
            return !later.isNull() && later != first;
        },
        20s))
        << "the question kept the words of the moment it came up";
    EXPECT_FALSE(program.exited()) << "quit while the video was going";

    // Landed: the question is still up and the program runs on, until Quit Korvane is chosen.
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landedIdentical({clip}, Kind::video); }, 180s))
        << log();
    settleJournal();
    EXPECT_FALSE(program.exited()) << "the program ended without its answer";
    std::string title;
    for (const auto& [id, shownTitle] : shownWindows()) {
        if (id == question) {
            title = shownTitle;
        }
    }
    ASSERT_FALSE(title.empty()) << "the question went by itself: "
                                << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(waitUntil(
        [&] {
            return logged("app.quit.reworded") > 0 &&
                   log().find("Quit Korvane? Your uploads have finished.") != std::string::npos;
        },
        20s))
        << "the question kept words that no longer hold: " << log();
    screenshot("korvane-quit-question-landed-" + appearance, question);
    // The question's keyboard is on its first button (now Cancel), the default; the next button is
    // Quit Korvane.
    focus(title);
    press("Tab");
    press("space");
    EXPECT_EQ(waitForExit(program, 60s), 0) << log();
    EXPECT_EQ(logged("app.quit.asked"), 1u);
}

// The file chooser of an Add item, whichever screen is shown: the folder chosen on the library
// reaches the uploads, which show it; the files chooser on the journeys closes with Escape and
// leaves the journeys shown.
TEST_F(UploadFollowRoad, AddFolderOnTheLibraryAndAddFilesOnTheJourneysOpenTheirChoosers) {
    const std::string card = folder / "Pictures/Card";
    fs::create_directories(card);
    for (int i = 1; i <= 2; ++i) {
        korvane::testing::makeHalvesJPEG(card, "IMG_010" + std::to_string(i) + ".jpg", 64, 48);
    }
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+2", "Library"));
    settledScreenshot("korvane-add-folder-library");
    press("ctrl+shift+o");
    ASSERT_TRUE(waitForTitle("Choose folders to upload")) << ::testing::PrintToString(windowTitles());
    focus("Choose folders to upload");
    press("Tab");
    press("ctrl+a");
    EXPECT_TRUE(session.type(card));
    press("Return");
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(waitForJournal([&] { return !asked("DesktopUploadPreflight").empty(); })) << log();

    focus("Upload");
    press("ctrl+3");
    ASSERT_TRUE(waitForTitle("Journeys")) << ::testing::PrintToString(windowTitles());
    focus("Journeys");
    press("ctrl+o");
    ASSERT_TRUE(waitForTitle("Choose photos and videos")) << ::testing::PrintToString(windowTitles());
    focus("Choose photos and videos");
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(waitForTitle("Journeys")) << "nothing chosen, nothing shown instead";
}

// A batch that landed is read back: the account once more, for the storage the account menu and
// the uploads' line show, and the assistant's newest photos, now the batch's.
TEST_P(UploadFollowRoadIn, AFinishedBatchShowsTheAccountsStorageAndTheHomesNewestPhotos) {
    const std::string appearance = GetParam();
    serve({.seeded = true, .aiFeaturesEnabled = true});
    setAppearance(appearance);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_TRUE(waitForJournal([&] { return lastIndex(Kind::request, "ImagesQuery") >= 0; })) << log();

    const std::string trip = folder / "Pictures/Trip";
    fs::create_directories(trip);
    for (int i = 1; i <= 3; ++i) {
        korvane::testing::makeHalvesJPEG(trip, "IMG_700" + std::to_string(i) + ".jpg", 1200 + 16 * i, 900);
    }
    handOver({trip});
    ASSERT_TRUE(sendUntilLanded(3)) << log();
    const auto readAfterLanding = [&](const std::string& operation) {
        return lastIndex(Kind::request, operation) > lastIndex(Kind::photo);
    };
    ASSERT_TRUE(waitForJournal([&] { return readAfterLanding("DesktopCurrentUser"); }))
        << "the account was not read again after the batch";
    ASSERT_TRUE(waitForJournal([&] { return readAfterLanding("ImagesQuery"); }))
        << "the assistant's home was not loaded again after the batch";
    settledScreenshot("korvane-uploads-after-batch-" + appearance);

    ASSERT_FALSE(openAccountMenu("Upload").empty()) << "no account menu";
    settledScreenshot("korvane-account-menu-after-batch-" + appearance);
    press("Escape");
    focus("Upload");
    press("ctrl+1");
    ASSERT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());
    settledScreenshot("korvane-home-after-batch-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, UploadFollowRoadIn, ::testing::Values("light", "dark"));

} // namespace
