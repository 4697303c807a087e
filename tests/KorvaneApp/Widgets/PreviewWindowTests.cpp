#include "Concurrency/MainActor.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "UI/Animation.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <QKeyEvent>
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
};

std::string failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const PreviewWindowError& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST_F(PreviewWindowTest, PresentingNeedsTheHostWindowShown) {
    // Hidden host: refused, and what was shown before stays.
    EXPECT_EQ(failureOf([&] { preview.present(picture, "halves.jpg"); }),
              "The desktop window is unavailable");
    EXPECT_FALSE(preview.item());
    EXPECT_EQ(preview.itemCount(), 0);

    showActive();
    preview.requestedId = "photo-1";
    int prepared = 0;
    preview.prepare = [&] { ++prepared; };
    preview.present(picture, "halves.jpg");
    EXPECT_EQ(preview.itemCount(), 1);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.shownId, std::optional<std::string>("photo-1"));
    EXPECT_EQ(preview.requestedId, std::optional<std::string>("photo-1"));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(preview.widget()->windowFlags() & Qt::Tool);
    EXPECT_TRUE(preview.widget()->windowFlags() & Qt::FramelessWindowHint);

    window.hide();
    EXPECT_EQ(failureOf([&] { preview.present(picture, "other.jpg"); }), "The desktop window is unavailable");
    EXPECT_EQ(preview.item()->title, "halves.jpg");

    preview.host = nullptr;
    EXPECT_EQ(failureOf([&] { preview.present(picture, "other.jpg"); }), "The desktop window is unavailable");
}

TEST_F(PreviewWindowTest, APictureThatDoesNotDecodeIsRefused) {
    showActive();
    const std::string notPicture = folder / "notes.png";
    std::FILE* file = std::fopen(notPicture.c_str(), "wb");
    std::fputs("not a picture", file);
    std::fclose(file);
    EXPECT_EQ(failureOf([&] { preview.present(notPicture, "notes.png"); }),
              "The desktop window is unavailable");
    EXPECT_EQ(preview.itemCount(), 0);
}

TEST_F(PreviewWindowTest, ASecondPresentReplacesInPlaceAndCloseForgetsAll) {
    showActive();
    preview.requestedId = "a";
    preview.present(picture, "a.jpg");
    const QRect first = preview.widget()->geometry();
    preview.requestedId = "b";
    preview.present(picture, "b.jpg");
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
    preview.present(picture, "a.jpg");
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
