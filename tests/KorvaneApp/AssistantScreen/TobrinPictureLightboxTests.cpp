/*
 * Presents the picture lightbox over a small test window and checks its layout, input handling,
 * closing, fade and loading. The pictures come from a local HTTP server through an image pipeline
 * whose cache lies in a temporary directory, so no test depends on earlier downloads. present()
 * opens a lightbox for the window holding a text field, which also shows where the focus returns.
 * Closing deletes the lightbox later, so tests flush deferred deletions before asking which ones
 * are open. Loads finish on the test loop, which has to be run before a picture or its measured
 * size can appear.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureLightbox.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;
using Lightbox = TobrinPictureLightbox;
using Source = ChatEntityPresentation::ImageSource;

namespace {

// A picture 300 × 150: its left half red, its right half blue.
std::string halvesPNG() {
    // Twice as wide as high, so a measured aspect of 2 cannot be confused with the square used
    // before measuring.
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 150; ++y) {
        for (int x = 150; x < 300; ++x) {
            image.setPixelColor(x, y, Qt::blue);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

// Counts what reaches the window beneath the lightbox.
struct Beneath : QObject {
    int wheels = 0;
    int presses = 0;
    // Adds 1 for a match and 0 otherwise, and returns false so the event goes on. Installed on the
    // window, it also counts events that a child left unaccepted and Qt passed up.
    bool eventFilter(QObject*, QEvent* event) override {
        wheels += event->type() == QEvent::Wheel;
        presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

struct TobrinPictureLightboxTest : KitFixture {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    HTTPTestServer server;
    TemporaryDirectory home;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    QLineEdit* field = nullptr;

    void SetUp() override {
        KitFixture::SetUp();
        AccessibilitySettings::setReduceMotion(true);
        RemoteImagePipeline::Configuration configuration;
        // The cache lies in this test's own directory, so the first request for a picture has to
        // go to the server.
        configuration.cacheDirectory = std::filesystem::path(home.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        server.route("/halves.png", ScriptedResponse{.body = halvesPNG()});
        window.resize(700, 500);
        field = new QLineEdit(&window);
        showActive();
        // Focused before any lightbox opens, so a test can tell that closing hands the focus back
        // here.
        field->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        // A test may end with a lightbox still open, and it has to go before the pipeline it loads
        // through.
        for (auto* open : Lightbox::openIn(window)) {
            delete open;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        loop.runUntilIdle();
        // Loads still under way use the pipeline, so it is released only after they have ended.
        EXPECT_TRUE(waitForNoPictureLoads(loop, *pipeline));
        pipeline.reset();
        AccessibilitySettings::setReduceMotion(false);
        KitFixture::TearDown();
    }
    // The stated size need not match the served 300 x 150 picture; the lightbox takes its aspect
    // from these numbers without looking at the bytes.
    Source sized(double width, double height, std::int64_t rotation = 0) {
        return {server.url("/halves.png"), std::nullopt, width, height, rotation};
    }
    Lightbox* present(const Source& source, std::optional<double> aspect = std::nullopt) {
        auto* lightbox = Lightbox::present(source, aspect, "Sunset over the bay", field, *pipeline);
        QApplication::processEvents();
        return lightbox;
    }
    std::vector<Lightbox*> open() { return Lightbox::openIn(window); }
    // Flushes deferred deletions after the key, so a lightbox closed by it is already gone on
    // return and the pointer passed in must not be used again.
    void key(QWidget* to, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(to, &press);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST(TobrinPictureLightboxRules, ThePictureFillsTheAreaInsideTheMarginsAtItsAspect) {
    // Margins of 40 leave 520 x 320 of a 600 x 400 window. At 1.5 the height limits: 320 x 1.5 =
    // 480 wide, starting at (600 - 480) / 2 = 60. At 3 the width limits: 520 / 3 gives 173 high,
    // starting at 113. An unknown aspect gives a square.
    EXPECT_EQ(Lightbox::pictureFrame(QRectF(0, 0, 600, 400), 1.5), QRect(60, 40, 480, 320));
    EXPECT_EQ(Lightbox::pictureFrame(QRectF(0, 0, 600, 400), std::nullopt), QRect(140, 40, 320, 320));
    EXPECT_EQ(Lightbox::pictureFrame(QRectF(0, 0, 600, 400), 3), QRect(40, 113, 520, 173));
    // 81 - 80 leaves one pixel, too little for a frame; 82 leaves two, which is enough.
    EXPECT_EQ(Lightbox::pictureFrame(QRectF(0, 0, 81, 400), 1), std::nullopt);
    EXPECT_EQ(Lightbox::pictureFrame(QRectF(0, 0, 400, 81), 1), std::nullopt);
    EXPECT_EQ(Lightbox::pictureFrame(QRectF(0, 0, 82, 82), 1), QRect(40, 40, 2, 2));

    // Only a web address is shown; a turn is brought into 0…359.
    EXPECT_EQ(Lightbox::pictureSource({"https://img.example/p.jpg", "LEHV", 400, 200, -90}),
              (RemoteImageSource{"https://img.example/p.jpg", "LEHV", 270, 2.0}));
    // Besides the wrong schemes, an https address without a host and a bare file name are refused;
    // the result then carries no address at all.
    for (const char* address : {"file:///etc/passwd", "ftp://host/p.jpg", "https:///p.jpg", "p.jpg", ""}) {
        EXPECT_FALSE(Lightbox::pictureSource({address, std::nullopt, std::nullopt, std::nullopt, 0}).url)
            << address;
    }
}

TEST_F(TobrinPictureLightboxTest, OneLightboxPerWindowCoveringItAndTheFocusGoesBackOnEscape) {
    auto* first = present(sized(400, 200));
    ASSERT_TRUE(first);
    // Presenting again replaces the earlier lightbox, so the first pointer is not used from here
    // on.
    auto* second = present(sized(400, 200));
    EXPECT_EQ(open(), std::vector<Lightbox*>{second});
    EXPECT_EQ(second->geometry(), window.rect());
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Sunset over the bay"));
    EXPECT_DOUBLE_EQ(second->opacity(), 1) << "reduce motion: opaque at once";

    window.resize(800, 600);
    QApplication::processEvents();
    EXPECT_EQ(second->geometry(), window.rect());

    key(second, Qt::Key_Escape);
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Without a widget to start from, or with one in no shown window, there is nothing to cover,
    // and the call returns null.
    EXPECT_FALSE(Lightbox::present(sized(1, 1), std::nullopt, "", nullptr, *pipeline));
    QWidget hidden;
    EXPECT_FALSE(Lightbox::present(sized(1, 1), std::nullopt, "", &hidden, *pipeline))
        << "in no shown window";
}

TEST_F(TobrinPictureLightboxTest, PressesWheelAndOtherKeysAreSwallowedAndAReleaseSpaceOrTheButtonClose) {
    int shortcuts = 0;
    auto* close = new QAction(&window);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    window.addAction(close);
    QObject::connect(close, &QAction::triggered, [&] { ++shortcuts; });
    Beneath beneath;
    window.installEventFilter(&beneath);

    auto* lightbox = present(sized(400, 200));
    // Tab and Return are among them: neither may move the focus to something beneath or close the
    // lightbox.
    for (int code : {Qt::Key_A, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Left}) {
        key(lightbox, code);
    }
    // Qt asks the focused widget with this event before it fires a shortcut. Accepting it turns
    // Ctrl+W into an ordinary key press, which the lightbox then swallows.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(lightbox, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted()) << "the window's shortcut does not fire";
    EXPECT_EQ(open().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), lightbox);

    const QPointF centre = QRectF(lightbox->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, lightbox->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lightbox, &press);
    QWheelEvent wheel(centre, lightbox->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the picture inside the lightbox: left unaccepted, it would climb through the
    // lightbox to the window and be counted there.
    QApplication::sendEvent(&lightbox->picture(), &wheel);
    EXPECT_EQ(beneath.wheels, 0);
    EXPECT_EQ(beneath.presses, 0);
    EXPECT_EQ(open().size(), 1u);

    // The press alone left the lightbox open; closing on the release keeps the second half of the
    // click from landing on what lies beneath.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, lightbox->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(lightbox, &release);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open().empty());

    key(present(sized(400, 200)), Qt::Key_Space);
    EXPECT_TRUE(open().empty());

    present(sized(400, 200))->closeButton().click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(shortcuts, 0);
    window.removeEventFilter(&beneath);
}

TEST_F(TobrinPictureLightboxTest, OneQuarterTurnSwapsTheSidesAndWithMotionItFadesIn) {
    auto* upright = present(sized(3000, 2000));
    EXPECT_DOUBLE_EQ(*upright->aspectRatio(), 1.5);
    EXPECT_GT(upright->picture().width(), upright->picture().height());
    // A quarter turn either way swaps the sides, so 3000 x 2000 becomes 2 to 3. The stated size is
    // enough, so nothing is measured.
    for (std::int64_t rotation : {90, 270, -90}) {
        auto* turned = present(sized(3000, 2000, rotation));
        EXPECT_DOUBLE_EQ(*turned->aspectRatio(), 2.0 / 3) << rotation;
        EXPECT_LT(turned->picture().width(), turned->picture().height()) << rotation;
        EXPECT_FALSE(turned->isMeasuring());
    }
    EXPECT_DOUBLE_EQ(*present(sized(3000, 2000), 0.5)->aspectRatio(), 0.5) << "a given aspect wins";

    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    auto* fading = present(sized(3000, 2000));
    EXPECT_DOUBLE_EQ(fading->opacity(), 0);
    // Half the opacity is reached after 0.075 s; with the next 0.1 s the total of 0.175 s is past
    // the end of the fade, and the value must stop at exactly 1.
    AnimationClock::advance(0.075);
    EXPECT_NEAR(fading->opacity(), 0.5, 0.01);
    AnimationClock::advance(0.1);
    EXPECT_DOUBLE_EQ(fading->opacity(), 1);
    EXPECT_FALSE(fading->graphicsEffect()) << "opaque, it draws without an effect";
    AnimationClock::setManual(false);
}

TEST_F(TobrinPictureLightboxTest, APictureOfUnknownSizeIsMeasuredOnceAndReshapes) {
    auto* lightbox = present({server.url("/halves.png"), std::nullopt, std::nullopt, std::nullopt, 0});
    EXPECT_FALSE(lightbox->aspectRatio());
    EXPECT_EQ(lightbox->picture().width(), lightbox->picture().height()) << "a square until measured";
    // The ten seconds are only a limit; the loop stops as soon as the measured aspect arrives.
    ASSERT_TRUE(loop.runUntil([&] { return lightbox->aspectRatio().has_value(); }, 10s));
    EXPECT_DOUBLE_EQ(*lightbox->aspectRatio(), 2.0);
    EXPECT_EQ(lightbox->picture().width(), 2 * lightbox->picture().height());
    EXPECT_TRUE(loop.runUntil([&] { return lightbox->picture().hasImage(); }, 10s));
    // Laid out again, it is not measured again: the measure and the picture's own load are all
    // that ever asked (the picture's sizes may share the measure's download or the cached bytes).
    const auto asked = server.requests("/halves.png").size();
    window.resize(900, 300);
    QApplication::processEvents();
    loop.runUntilIdle();
    // At 900 x 300 the margins leave 820 x 220, so the height limits and the picture is 440 x 220.
    // The known aspect is enough to lay it out again.
    EXPECT_EQ(lightbox->picture().width(), 2 * lightbox->picture().height());
    EXPECT_GE(asked, 1u);
    EXPECT_LE(server.requests("/halves.png").size(), 3u);

    // Only web pictures are looked at.
    auto* local = present({"file:///etc/hosts", std::nullopt, std::nullopt, std::nullopt, 0});
    EXPECT_FALSE(local->isMeasuring());
    // The picture view still has a source, but one without an address, so there is nothing for it
    // to load.
    EXPECT_FALSE(local->picture().source()->url);

    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    auto* shown = present(sized(300, 150));
    // The shots are taken after the picture has loaded, so they show it and not an empty frame.
    ASSERT_TRUE(loop.runUntil([&] { return shown->picture().hasImage(); }, 10s));
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "tobrin-lightbox-light.png"},
                                    std::pair{AppearanceName::dark, "tobrin-lightbox-dark.png"}}) {
        Appearance::set(&window, appearance);
        // Delivers the updates that the appearance change has posted before the window is grabbed.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(window.grab().toImage().save(out.filePath(QString::fromLatin1(name))));
    }
    Appearance::set(&window, std::nullopt);
}

} // namespace
