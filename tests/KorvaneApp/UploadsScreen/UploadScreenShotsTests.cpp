/*
 * Drives the real upload screen through typical queue states and saves each as a light and a dark
 * PNG for viewing. A test builds a state from made-up files, hands it to the model, lets the
 * screen settle, checks the resulting view or text and then takes the picture. The images are not
 * compared with stored ones; apart from the background pixel, the checks are on the page's data
 * and widgets. States within a test build on one another, so the order of the steps matters.
 */
#include "KorvaneApp/Uploads/UploadPage.h"
#include "KorvaneApp/UploadsScreen/UploadListHeader.h"
#include "KorvaneApp/UploadsScreen/UploadListView.h"
#include "KorvaneApp/UploadsScreen/UploadScreenTesting.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "UI/Appearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::halfState;
using korvane::testing::hubItem;

namespace {

// The pictures go into a folder under the test binary directory; mkpath(".") creates that folder
// itself, with its parents, and does nothing if it exists. Fonts are registered in the constructor
// so that they are there before a test calls open().
struct UploadScreenShots : UploadScreenFixture {
    QDir out{QStringLiteral(KORVANE_TEST_BINARY_DIR "/uploads-screens")};

    UploadScreenShots() {
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        out.mkpath(".");
    }
    // The page in both appearances; the image's corner shows the page's own background.
    void shoot(const std::string& name) {
        // The background values carry no alpha, while QColor::rgb() reports an opaque one. Passing
        // the expected value through QColor::fromRgb() gives both sides the same alpha, so
        // 0x0A0A0A compares as 0xFF0A0A0A.
        for (auto [appearance, suffix, background] : {std::tuple{AppearanceName::light, "light", 0xFFFFFFu},
                                                      std::tuple{AppearanceName::dark, "dark", 0x0A0A0Au}}) {
            Appearance::set(screen.get(), appearance);
            // Work queued by the change of appearance is delivered before the grab; otherwise the
            // picture could still show the previous look.
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            const QImage image = screen->grab().toImage();
            const auto file = out.filePath(QString::fromStdString(name + "-" + suffix + ".png"));
            ASSERT_TRUE(image.save(file)) << file.toStdString();
            EXPECT_EQ(image.pixelColor(2, image.height() - 2).rgb(), QColor::fromRgb(background).rgb())
                << name;
        }
        // The loop ends on dark, so the forced appearance is taken off again before the test goes
        // on to its next state.
        Appearance::set(screen.get(), std::nullopt);
    }
    // The id "g1" is what the test later passes to earlierKey() to expand this group, so the two
    // must stay equal.
    static UploadHistoryGroup earlierGroup() {
        UploadHistoryGroup group;
        group.id = "g1";
        group.label = "Card EOS_DIGITAL";
        group.source = UploadSource::card;
        group.startedAt = "2026-03-01T08:00:00.000Z";
        group.uploaded = 212;
        group.alreadyInKorvane = 14;
        group.attention = 2;
        return group;
    }
};

} // namespace

TEST_F(UploadScreenShots, EmptyCheckingUploadingWithACauseEarlierAndDoneWithIssues) {
    open(1280, 820);
    // The window is activated by hand because no user does it here, and Qt can draw controls
    // differently in an inactive window.
    QApplication::setActiveWindow(screen.get());
    shoot("empty");

    auto checking = halfState("b1", {hubItem("IMG_0001", "b1", UploadItemStatus::queued)});
    // This flag, and not the queued file, is what the test relies on to get the checking view.
    checking.reviewing = true;
    model->applyState(checking);
    settle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::checking);
    shoot("checking");

    std::vector<UploadItem> items;
    // Ten files of 24 MB make the 240 MB total set below. The first four are finished, which gives
    // the 96 MB completed; the fifth is halfway, the sixth has failed and the last four wait.
    for (int i = 0; i < 10; ++i) {
        auto item = hubItem("IMG_" + std::to_string(4810 + i), "b1", UploadItemStatus::queued, 24'000'000);
        if (i < 4) {
            item.status = UploadItemStatus::success;
        }
        items.push_back(item);
    }
    items[4].status = UploadItemStatus::uploading;
    items[4].transferredBytes = 12'000'000;
    items[5].status = UploadItemStatus::failed;
    items[5].error = "The server closed the connection";
    auto uploading = halfState("b1", items, UploadPhase::running, true);
    uploading.totalBytes = 240'000'000;
    uploading.completedBytes = 96'000'000;
    uploading.transferredBytes = 96'000'000;
    uploading.earlier = {earlierGroup()};
    model->applyState(uploading);
    settle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::uploading);
    // 96 of 240 MB is 40 percent. The 12 MB already sent of the fifth file are not in the state's
    // totals; with them it would be 45.
    EXPECT_EQ(screen->page().presentation.percent, 40);
    const auto& entries = screen->list()->entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return UploadEntries::causeOf(e) != nullptr;
    })) << "the failed file gives a cause row";
    shoot("uploading");

    // Nothing of it moves any more: the status line waits for the server, with no time left.
    auto stalled = uploading;
    stalled.sendingStalled = true;
    model->applyState(stalled);
    settle();
    EXPECT_NE(screen->page().presentation.detail.find("Waiting for the upload server\u2026"),
              std::string::npos)
        << screen->page().presentation.detail;
    shoot("uploading-stalled");
    // The running state is put back so that the next picture does not show the stalled status
    // line.
    model->applyState(uploading);
    settle();

    // Scope and expansion are changed on the page directly, not through the model, so the screen
    // has to be told to render. The return to the current scope below needs no such call, as a new
    // state is applied right after it.
    screen->page().setScope(UploadEntries::Scope::earlier);
    screen->page().toggle(UploadEntries::earlierKey("g1"));
    screen->render();
    settle();
    shoot("earlier");
    screen->page().setScope(UploadEntries::Scope::this_);

    // The failed file keeps its status, so the finished batch ends as done with issues and not as
    // plainly done.
    for (auto& item : items) {
        if (item.status != UploadItemStatus::failed) {
            item.status = UploadItemStatus::success;
        }
    }
    auto done = halfState("b1", items, UploadPhase::completed);
    done.earlier = {earlierGroup()};
    model->applyState(done);
    settle();
    EXPECT_EQ(screen->page().presentation.view, UploadQueueView::doneIssues);
    shoot("done-issues");
}

// A photo deleted before its upload needs attention as a file no longer on the disk; beside it
// the filter chip and its open menu.
TEST_F(UploadScreenShots, ADeletedFileNeedingAttentionAndTheFilterMenu) {
    open(1280, 820);
    QApplication::setActiveWindow(screen.get());
    std::vector<UploadItem> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(
            hubItem("IMG_" + std::to_string(5100 + i), "b1", UploadItemStatus::success, 18'000'000));
    }
    // Index 2 is IMG_5102, the file named in the error text. ENOENT is the system's code for a
    // file that does not exist.
    items[2].status = UploadItemStatus::failed;
    items[2].error = "ENOENT: no such file or directory, stat '/home/ana/Pictures/IMG_5102.jpg'";
    auto done = halfState("b1", items, UploadPhase::completed);
    model->applyState(done);
    settle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::doneIssues);
    shoot("deleted-file");

    auto* chip = screen->listHeader()->chip();
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::set(screen.get(), appearance);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        // Without a visible chip there is no menu to open, so this appearance is passed over
        // without a failure and without pictures.
        if (!chip->isVisible()) {
            continue;
        }
        chip->showPopup();
        QApplication::processEvents();
        // The popup is a window of its own and would be absent from a grab of the screen, so it is
        // reached through the window of the chip's view. It must be open and its events processed
        // by then.
        const QImage menu = chip->view()->window()->grab().toImage();
        EXPECT_TRUE(menu.save(out.filePath(QStringLiteral("filter-menu-%1.png").arg(suffix))));
        const QImage header = screen->listHeader()->grab().toImage();
        EXPECT_TRUE(header.save(out.filePath(QStringLiteral("filter-chip-%1.png").arg(suffix))));
        chip->hidePopup();
        QApplication::processEvents();
    }
    Appearance::set(screen.get(), std::nullopt);
}

// A batch ready to start (its buttons with their keys), then sending with videos in preparation
// and finishing (their rows spin), and on a narrow window the filter chip in the tabs' place.
TEST_F(UploadScreenShots, AReadyBatchVideosPreparingAndTheChipOfANarrowWindow) {
    open(1280, 820);
    QApplication::setActiveWindow(screen.get());
    std::vector<UploadItem> photos;
    for (int i = 0; i < 6; ++i) {
        photos.push_back(
            hubItem("IMG_" + std::to_string(6100 + i), "b1", UploadItemStatus::ready, 21'000'000));
    }
    auto ready = halfState("b1", photos, UploadPhase::review);
    // Six photos of 21 MB each.
    ready.totalBytes = 126'000'000;
    model->applyState(ready);
    settle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::ready);
    shoot("ready");

    std::vector<UploadItem> items = photos;
    for (auto& item : items) {
        item.status = UploadItemStatus::queued;
    }
    // These positions hold only until the videos are inserted at the front, which shifts the
    // photos by two. The progress matches the bytes: 8.8 of 21 MB is about 42 percent.
    items[0].status = UploadItemStatus::success;
    items[1].status = UploadItemStatus::uploading;
    items[1].progress = 42;
    items[1].transferredBytes = 8'800'000;
    items[2].status = UploadItemStatus::failed;
    items[2].error = "The server closed the connection";
    for (auto [id, stage] : {std::pair{"video-VID_6001", UploadItemStage::probing},
                             std::pair{"video-VID_6002", UploadItemStage::finalizing}}) {
        auto video = hubItem(id, "b1", UploadItemStatus::uploading, 170'000'000);
        // Dropping the six characters of "video-" turns the id into the file name VID_6001.mp4.
        video.name = std::string(id).substr(6) + ".mp4";
        video.stage = stage;
        items.insert(items.begin(), video);
    }
    auto sending = halfState("b1", items, UploadPhase::running, true);
    // The totals add up by hand: 126 MB of photos and two videos of 170 MB make 466. The finished
    // photo gives 21 MB completed, and with the 8.8 MB of the second one 29.8 MB are transferred.
    sending.totalBytes = 466'000'000;
    sending.completedBytes = 21'000'000;
    sending.transferredBytes = 29'800'000;
    model->applyState(sending);
    settle();
    shoot("preparing");

    screen->resize(600, 820);
    settle();
    QApplication::processEvents();
    // At 600 wide the tabs give way and the chip names the current filter itself.
    EXPECT_FALSE(screen->listHeader()->tabs()->isVisible());
    EXPECT_EQ(screen->listHeader()->chip()->displayedTitle(), "All Files");
    shoot("narrow-chip");
}

// Photos chosen in a hidden folder are left out, and the page says how many and why, beside what
// is ready or alone.
TEST_F(UploadScreenShots, PhotosLeftOutOfAHiddenFolder) {
    open(1280, 820);
    QApplication::setActiveWindow(screen.get());
    std::vector<UploadItem> hidden;
    for (int i = 0; i < 30; ++i) {
        auto item = hubItem("IMG_" + std::to_string(7100 + i), "b1", UploadItemStatus::skipped, 0);
        item.skipReason = UploadSkipReason::hidden;
        item.error = "Files in hidden folders are not uploaded";
        hidden.push_back(item);
    }
    // A copy, so that the hidden files remain on their own for the second half of the test.
    std::vector<UploadItem> items = hidden;
    for (int i = 0; i < 2; ++i) {
        auto video = hubItem("video-VID_710" + std::to_string(i), "b1", UploadItemStatus::ready, 20'000'000);
        video.kind = UploadMediaKind::video;
        video.name = "VID_710" + std::to_string(i) + ".mp4";
        items.insert(items.begin(), video);
    }
    model->applyState(halfState("b1", items, UploadPhase::review));
    settle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::ready);
    // Two videos of 20 MB give the 40.0 MB; the 30 skipped files add nothing to the size and get
    // their own part of the line.
    EXPECT_EQ(screen->page().presentation.detail,
              "2 videos · 40.0 MB · 30 in hidden folders can’t be uploaded");
    shoot("ready-hidden");

    // With the videos gone nothing can be uploaded, so the view changes and the reason becomes a
    // full sentence instead of the last part of a list.
    model->applyState(halfState("b1", hidden, UploadPhase::review));
    settle();
    ASSERT_EQ(screen->page().presentation.view, UploadQueueView::nothingNew);
    EXPECT_EQ(screen->page().presentation.detail, "30 files in hidden folders can’t be uploaded.");
    shoot("nothing-hidden");
}
