#include "Concurrency/ByteBudget.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "Imaging/PictureLimits.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "UI/Animation.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <QKeyEvent>
#include <QScreen>
#include <ctime>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

struct PreviewWindowTest : fixtures::KitFixture {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    fixtures::TemporaryDirectory folder;
    std::string picture;
    PreviewWindow& preview = PreviewWindow::shared();

    void SetUp() override {
        KitFixture::SetUp();
        picture = fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 120, 80);
        window.resize(900, 700);
        preview.close();
        preview.host = [this] { return &window; };
        preview.keyHandler = nullptr;
        preview.sourceFrame = nullptr;
        preview.prepare = nullptr;
    }
    void TearDown() override {
        preview.close();
        preview.host = nullptr;
        AccessibilitySettings::setReduceMotion(false);
        KitFixture::TearDown();
    }

    // Presents the file and waits for it: whether it was shown.
    bool present(const std::string& path, const std::string& title) {
        return loop.run(preview.present(path, title), std::chrono::seconds(30));
    }
    // The window's refusal of the file, or "(no failure)".
    std::string failureOf(const std::string& path, const std::string& title) {
        try {
            present(path, title);
        } catch (const PreviewWindowError& e) {
            return e.what();
        }
        return "(no failure)";
    }
};

TEST_F(PreviewWindowTest, PresentingNeedsTheHostWindowShown) {
    // Hidden host: refused, and what was shown before stays.
    EXPECT_EQ(failureOf(picture, "halves.jpg"), "The desktop window is unavailable");
    EXPECT_FALSE(preview.item());
    EXPECT_EQ(preview.itemCount(), 0);

    showActive();
    preview.requestedId = "photo-1";
    int prepared = 0;
    preview.prepare = [&] { ++prepared; };
    EXPECT_TRUE(present(picture, "halves.jpg"));
    EXPECT_EQ(preview.itemCount(), 1);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.shownId, std::optional<std::string>("photo-1"));
    EXPECT_EQ(preview.requestedId, std::optional<std::string>("photo-1"));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(preview.widget()->windowFlags() & Qt::Tool);
    EXPECT_TRUE(preview.widget()->windowFlags() & Qt::FramelessWindowHint);

    window.hide();
    EXPECT_EQ(failureOf(picture, "other.jpg"), "The desktop window is unavailable");
    EXPECT_EQ(preview.item()->title, "halves.jpg");

    preview.host = nullptr;
    EXPECT_EQ(failureOf(picture, "other.jpg"), "The desktop window is unavailable");
}

// What is no picture, or is one beyond what a place of the window's size may decode, is refused
// in the words the user reads, and changes nothing.
TEST_F(PreviewWindowTest, APictureThatCannotBeShownIsRefusedAndChangesNothing) {
    showActive();
    const std::string notPicture = folder / "notes.png";
    fixtures::writeText(notPicture, "not a picture");
    // Its decoder would hold all 64 megapixels at once.
    const std::string interlaced = fixtures::makeFlatPicture(folder.path(), "adam7.png", 8000, 8000, 4, true);
    // More pixels than any camera takes.
    const std::string huge = fixtures::makeFlatPicture(folder.path(), "huge.png", 16500, 16500, 1);
    for (const std::string& path : {notPicture, interlaced, huge, folder / "missing.jpg"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(failureOf(path, "refused"), "Unable to preview the photo");
        EXPECT_EQ(preview.itemCount(), 0);
        EXPECT_FALSE(preview.isVisible());
    }
    preview.requestedId = "shown";
    ASSERT_TRUE(present(picture, "halves.jpg"));
    preview.requestedId = "refused";
    EXPECT_EQ(failureOf(interlaced, "adam7.png"), "Unable to preview the photo");
    EXPECT_EQ(preview.item()->title, "halves.jpg");
    EXPECT_EQ(preview.shownId, std::optional<std::string>("shown"));
}

// A photo of many megapixels is decoded on the worker pool at the size the window shows it, never
// whole on the window's thread, and upright.
TEST_F(PreviewWindowTest, ALargePhotoIsDecodedOffTheWindowsThreadAtTheSizeShown) {
    showActive();
    // 48 megapixels, turned a quarter by its tag: whole, as RGBA, it would take 192 MB.
    const std::string photo = fixtures::makeHalvesJPEG(folder.path(), "photo.jpg", 8000, 6000);
    fixtures::setOrientation(photo, 6);
    const auto threadTime = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto before = threadTime();
    ASSERT_TRUE(present(photo, "photo.jpg"));
    // The decode takes a processor a few hundred milliseconds; the window's thread only lays the
    // window out.
    EXPECT_LT(threadTime() - before, std::chrono::milliseconds(150));
    const QSize decoded = preview.pictureSize();
    // Its longest side is held to the longest side of the room the window has on the screen, which
    // a portrait photo may take across a landscape screen's height.
    const QSize screen = preview.widget()->screen()->size() * preview.widget()->devicePixelRatioF();
    EXPECT_LE(std::max(decoded.width(), decoded.height()), std::max(screen.width(), screen.height()));
    EXPECT_GT(decoded.height(), decoded.width()) << "not turned upright";
    EXPECT_GE(std::max(decoded.width(), decoded.height()), 400);
}

// A present overtaken while its picture decodes, by another present or a close, shows nothing:
// the later one holds, whichever decode ends first. The decodes are held in the decoding budget
// (filled here) until both are asked.
TEST_F(PreviewWindowTest, APresentOvertakenWhileItDecodesShowsNothing) {
    showActive();
    ByteBudget& budget = PictureLimits::decodingBudget();
    const auto decodesWaiting = [&](std::size_t count) {
        return loop.runUntil([&] { return budget.waiting() == count; }, std::chrono::seconds(30));
    };
    const std::string other = fixtures::makeHalvesJPEG(folder.path(), "other.jpg", 90, 60);
    std::optional<ByteBudget::Lease> full = budget.waitForLease(budget.capacity());
    ASSERT_TRUE(full);
    preview.requestedId = "first";
    Task<bool> first =
        spawn(loop, [&]() -> Async<bool> { co_return co_await preview.present(picture, "a.jpg"); });
    ASSERT_TRUE(decodesWaiting(1));
    preview.requestedId = "second";
    Task<bool> second =
        spawn(loop, [&]() -> Async<bool> { co_return co_await preview.present(other, "b.jpg"); });
    ASSERT_TRUE(decodesWaiting(2));
    full.reset();
    EXPECT_TRUE(loop.run(second, std::chrono::seconds(30)));
    EXPECT_FALSE(loop.run(first, std::chrono::seconds(30)));
    EXPECT_EQ(preview.item()->title, "b.jpg");
    EXPECT_EQ(preview.shownId, std::optional<std::string>("second"));

    full = budget.waitForLease(budget.capacity());
    Task<bool> closed =
        spawn(loop, [&]() -> Async<bool> { co_return co_await preview.present(picture, "c.jpg"); });
    ASSERT_TRUE(decodesWaiting(1));
    preview.close();
    full.reset();
    EXPECT_FALSE(loop.run(closed, std::chrono::seconds(30)));
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.itemCount(), 0);
}

TEST_F(PreviewWindowTest, ASecondPresentReplacesInPlaceAndCloseForgetsAll) {
    showActive();
    preview.requestedId = "a";
    ASSERT_TRUE(present(picture, "a.jpg"));
    const QRect first = preview.widget()->geometry();
    preview.requestedId = "b";
    ASSERT_TRUE(present(picture, "b.jpg"));
    EXPECT_EQ(preview.item()->title, "b.jpg");
    EXPECT_EQ(preview.shownId, std::optional<std::string>("b"));
    EXPECT_EQ(preview.widget()->geometry(), first);

    int handled = 0;
    preview.keyHandler = [&](const QKeyEvent&) { return ++handled, true; };
    preview.close();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.itemCount(), 0);
    EXPECT_FALSE(preview.shownId);
    EXPECT_FALSE(preview.requestedId);
    EXPECT_TRUE(preview.keyHandler) << "the hooks stay installed";
}

TEST_F(PreviewWindowTest, KeyPressesGoToTheUsersHandlerFirst) {
    showActive();
    ASSERT_TRUE(present(picture, "a.jpg"));
    std::vector<int> keys;
    preview.keyHandler = [&](const QKeyEvent& event) {
        keys.push_back(event.key());
        return event.key() == Qt::Key_Right;
    };
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(preview.widget(), &right);
    EXPECT_TRUE(preview.isVisible());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(preview.handleKey(release));
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_Right}) << "only key presses reach the handler";

    // Not handled by the user: Space is the window's own and closes it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(preview.widget(), &space);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Right, Qt::Key_Space}));
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.itemCount(), 0);

    preview.keyHandler = nullptr;
    EXPECT_FALSE(preview.handleKey(right));
}

TEST_F(PreviewWindowTest, TheOpeningFrameIsEmptyUnderReduceMotion) {
    EXPECT_TRUE(preview.openingFrame().isEmpty());
    preview.sourceFrame = [] { return std::optional<QRect>(QRect(10, 20, 30, 40)); };
    EXPECT_EQ(preview.openingFrame(), QRect(10, 20, 30, 40));
    AccessibilitySettings::setReduceMotion(true);
    EXPECT_TRUE(preview.openingFrame().isEmpty());
    AccessibilitySettings::setReduceMotion(false);
    preview.sourceFrame = [] { return std::optional<QRect>(); };
    EXPECT_TRUE(preview.openingFrame().isEmpty());
}

} // namespace
