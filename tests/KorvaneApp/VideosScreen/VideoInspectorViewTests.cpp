/*
 * Drives the video inspector with hand-made contents and checks which blocks, labels and buttons
 * come out, then repeats part of that with real rendering. Small builders make a clip, its detail
 * and the content value that joins them to the loading and error states, and label and button
 * lookups read the built widget tree. The plain fixture pumps Qt events for layout, while the
 * screenshot fixture also serves a poster from a local server and exercises the delete sheet.
 * Reduced motion and the application appearance are process-wide, so both fixtures reset them
 * after each test.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;
using B = VideoInspectorBlock;

namespace {

// The expected label texts depend on these numbers: 48,500,000 bytes divided by 1,048,576 is about
// 46.25, which the title block shows as "46.3 MB". The status decides whether the play button is
// offered.
VideoSummary clip(std::int64_t id, std::string status = "completed") {
    VideoSummary v;
    v.id = id;
    v.title = "Beach";
    v.filename = "beach.mov";
    v.sizeBytes = 48'500'000;
    v.durationSeconds = 65;
    v.width = 1920;
    v.height = 1080;
    v.status = std::move(status);
    v.createdAt = 1718900000;
    return v;
}

VideoDetail detailOf(const VideoSummary& video) {
    VideoDetail d;
    d.video = video;
    d.frameRate = 29.97;
    d.containerFormat = "mov";
    // As a load gives them: the tags the upload sent, named as people know them.
    d.videoCodec = "hvc1";
    d.audioCodec = "mp4a";
    d.videoCodecName = "HEVC";
    d.audioCodecName = "AAC";
    d.hasAudio = true;
    d.bitrateBps = 8'400'000;
    d.recordedAt = 1718800000;
    d.journeys = {{5, "Lisbon in June"}, {9, "Coast"}};
    return d;
}

// With the defaults this is a video whose detail is absent, not loading and not failed. The
// inspector compares contents by value, so two calls with equal arguments count as the same
// content.
VideoInspectorContent content(const VideoSummary& video, std::optional<VideoDetail> detail = std::nullopt,
                              bool loading = false, std::optional<std::string> error = std::nullopt) {
    return {video, std::move(detail), loading, std::move(error)};
}

std::vector<std::string> labelTexts(const QWidget* root) {
    std::vector<std::string> texts;
    // The labels are plain widgets to Qt's meta-object system.
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (const auto* label = dynamic_cast<const Label*>(widget)) {
            texts.push_back(label->text());
        }
    }
    return texts;
}
// Matches a label's whole text, not a part of it: "Beach" is not found in a label reading
// "beach.mov · 46.3 MB".
bool hasLabel(const QWidget* root, const std::string& text) {
    const auto texts = labelTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
// Searches all descendants and returns the first button with exactly this text, or null when there
// is none. Tests use the null to prove that a button was left out.
QAbstractButton* button(const QWidget* root, const QString& text) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

struct VideoInspectorViewTest : ::testing::Test {
    // Declared before the executor that refers to it, so the loop is built first and destroyed
    // last.
    TestLoop loop;
    ScopedMainExecutor main{loop};

    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setApplication(std::nullopt);
    }
    // Handling one event can post another, such as a layout request after a rebuild, so a single
    // pass may stop halfway. Three passes let sizes and scroll ranges follow before they are read.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
};

} // namespace

TEST_F(VideoInspectorViewTest, TheEmptyStateIsBuiltOnceAndEqualContentIsNotRebuilt) {
    VideoInspectorView inspector(VideoInspectorMode::browser);
    // The empty state is there from construction, before the first call to show.
    ASSERT_NE(inspector.emptyState(), nullptr);
    EXPECT_EQ(static_cast<StateMessageView*>(inspector.emptyState())->titleLabel()->text(),
              "No video selected");
    EXPECT_EQ(inspector.accessibleName(), "Info");
    inspector.show(std::nullopt);
    // The first show counts as a build even with no content; the equal call after it must leave
    // the count at 1.
    EXPECT_EQ(inspector.builds(), 1);
    inspector.show(std::nullopt);
    EXPECT_EQ(inspector.builds(), 1);

    inspector.show(content(clip(1)));
    inspector.show(content(clip(1)));
    // Two equal contents add one build, from 1 to 2. Below, turning on the loading flag alone
    // makes the content different and adds the third.
    EXPECT_EQ(inspector.builds(), 2);
    EXPECT_EQ(inspector.emptyState(), nullptr);
    inspector.show(content(clip(1), std::nullopt, true));
    EXPECT_EQ(inspector.builds(), 3);
    inspector.show(std::nullopt);
    EXPECT_NE(inspector.emptyState(), nullptr);
    EXPECT_TRUE(inspector.blocks().empty());
}

// A detail arriving for the shown video keeps the place the user scrolled to; another video
// starts at the top.
TEST_F(VideoInspectorViewTest, TheScrollPlaceStaysForTheSameVideoOnly) {
    VideoInspectorView inspector(VideoInspectorMode::browser);
    inspector.resize(300, 240);
    // The inspector's own show, which takes content, hides the one inherited from QWidget, so
    // putting the widget on screen needs the qualified name.
    inspector.QWidget::show();
    VideoSummary tall = clip(1);
    // Replacing zero characters at position 0 inserts "Long " in front without removing anything.
    // Together with the 40 line breaks here and the 40 lines added below, the text is far taller
    // than the 240-pixel view.
    tall.description = std::string(2000, 'w').replace(0, 0, "Long ") + std::string(40, '\n');
    for (int i = 0; i < 40; ++i) {
        *tall.description += "line " + std::to_string(i) + "\n";
    }
    inspector.show(content(tall, std::nullopt, true));
    settle();
    // This pointer is used across both later calls to show, so a rebuild has to keep the scroll
    // area and its bar and replace only what is inside.
    QScrollBar* bar = inspector.scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to its maximum, so with a shorter range the 100 set next would
    // not be reached and the comparison would prove nothing.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    inspector.show(content(tall, detailOf(tall)));
    settle();
    EXPECT_EQ(bar->value(), 100);
    // Only the id differs from the video before, which shows that the id, not the text or the
    // height, decides whether the scroll place is kept.
    VideoSummary other = tall;
    other.id = 2;
    inspector.show(content(other));
    settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(VideoInspectorViewTest, TheLoadShowsASpinnerOrTheFailureWithARetryUntilTheDetailIsThere) {
    AccessibilitySettings::setReduceMotion(false);
    VideoInspectorView inspector(VideoInspectorMode::browser);
    std::vector<std::int64_t> retried;
    Lifetime lifetime;
    inspector.onRetry.subscribe(lifetime, [&](std::int64_t id) { retried.push_back(id); });
    inspector.resize(300, 900);
    inspector.QWidget::show();

    // Loading and an error are given together: while the load runs the spinner wins and the old
    // failure stays hidden.
    inspector.show(content(clip(4), std::nullopt, true, "Offline"));
    auto* spinner = dynamic_cast<SpinnerView*>(inspector.block(B::spinner));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->running());
    EXPECT_EQ(inspector.block(B::error), nullptr);

    inspector.show(content(clip(4), std::nullopt, false, "Offline"));
    ASSERT_NE(inspector.block(B::error), nullptr);
    EXPECT_TRUE(hasLabel(inspector.block(B::error), "Offline"));
    QAbstractButton* again = button(inspector.block(B::error), "Try Again");
    ASSERT_NE(again, nullptr);
    again->click();
    EXPECT_EQ(retried, std::vector<std::int64_t>{4});

    // The detail outranks both other states: with loading and an error still set, neither the
    // spinner nor the error block appears.
    inspector.show(content(clip(4), detailOf(clip(4)), true, "Offline"));
    EXPECT_EQ(inspector.block(B::spinner), nullptr);
    EXPECT_EQ(inspector.block(B::error), nullptr);
    EXPECT_TRUE(hasLabel(&inspector, "29.97 fps"));
    EXPECT_TRUE(hasLabel(&inspector, "MOV · HEVC · AAC"));
    EXPECT_TRUE(hasLabel(&inspector, "8.4 Mbps"));

    // Under reduced motion the spinner stands still.
    AccessibilitySettings::setReduceMotion(true);
    // Another id makes this new content, so the spinner looked up below is built with the reduced
    // motion setting already on.
    inspector.show(content(clip(5), std::nullopt, true));
    EXPECT_FALSE(static_cast<SpinnerView*>(inspector.block(B::spinner))->running());
}

TEST_F(VideoInspectorViewTest, TheBrowserHandsEveryActionToItsHostWithTheShownVideo) {
    VideoInspectorView inspector(VideoInspectorMode::browser);
    inspector.resize(300, 900);
    inspector.QWidget::show();
    // Without content or without a closure nothing happens.
    inspector.play();
    inspector.askTobrin();
    inspector.deleteVideo();
    inspector.retry();
    inspector.openJourney(5);

    std::vector<std::string> heard;
    Lifetime lifetime;
    inspector.onPlay.subscribe(lifetime,
                               [&](std::int64_t id) { heard.push_back("play " + std::to_string(id)); });
    inspector.onAskTobrin.subscribe(lifetime,
                                    [&](std::int64_t id) { heard.push_back("ask " + std::to_string(id)); });
    inspector.onDelete.subscribe(lifetime,
                                 [&](const VideoSummary& v) { heard.push_back("delete " + v.title); });
    inspector.onOpenJourney.subscribe(
        lifetime, [&](std::int64_t id) { heard.push_back("journey " + std::to_string(id)); });
    // Now there are listeners but still no content, so there is no video id to hand over and
    // nothing may be heard.
    inspector.play();
    EXPECT_TRUE(heard.empty());

    const VideoSummary video = clip(3);
    inspector.show(content(video, detailOf(video)));
    // The exact list also fixes the order from top to bottom, and shows that neither a spinner nor
    // an error block is present once the detail is there.
    EXPECT_EQ(inspector.blocks(), (std::vector<B>{B::poster, B::title, B::facts, B::details, B::actions}));
    EXPECT_TRUE(hasLabel(&inspector, "Beach"));
    EXPECT_TRUE(hasLabel(&inspector, "beach.mov · 46.3 MB"));
    EXPECT_FALSE(inspector.playButton()->isHidden());
    EXPECT_EQ(inspector.playButton()->toolTip(), "Play (Space)");
    inspector.playButton()->click();
    button(&inspector, "Ask Tobrin")->click();
    QAbstractButton* remove = button(&inspector, "Delete…");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->accessibleName(), "Delete Beach");
    remove->click();
    std::vector<JourneyLinkButton*> links;
    // The links are found by C++ type, as the labels are, in the order of the widget tree, which
    // has to match the detail's journeys for the list of heard actions below to hold.
    for (QWidget* widget : inspector.findChildren<QWidget*>()) {
        if (auto* link = dynamic_cast<JourneyLinkButton*>(widget)) {
            links.push_back(link);
        }
    }
    ASSERT_EQ(links.size(), 2u);
    for (JourneyLinkButton* link : links) {
        link->click();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"play 3", "ask 3", "delete Beach", "journey 5", "journey 9"}));

    // Only a processed video offers to play.
    for (const char* status : {"failed", "pending"}) {
        inspector.show(content(clip(3, status)));
        EXPECT_TRUE(inspector.playButton()->isHidden()) << status;
    }
    // The loop ended on "pending", so this is the label for that status; the text for "failed" is
    // checked in the player's test.
    EXPECT_TRUE(hasLabel(&inspector, "Processing"));
}

TEST_F(VideoInspectorViewTest, ThePlayerLeavesOutThePosterTitleAndActionsAndAddsTheFile) {
    VideoInspectorView inspector(VideoInspectorMode::player);
    inspector.resize(300, 900);
    inspector.QWidget::show();
    const VideoSummary video = clip(3, "failed");
    inspector.show(content(video, detailOf(video)));
    EXPECT_EQ(inspector.blocks(), (std::vector<B>{B::facts, B::details}));
    // The poster box still exists in player mode, only hidden, whereas the action buttons checked
    // next are not built at all.
    EXPECT_TRUE(inspector.posterBox()->isHidden());
    EXPECT_EQ(button(&inspector, "Ask Tobrin"), nullptr);
    EXPECT_EQ(button(&inspector, "Delete…"), nullptr);
    EXPECT_TRUE(hasLabel(&inspector, "File"));
    EXPECT_TRUE(hasLabel(&inspector, "Couldn't process"));
    EXPECT_FALSE(hasLabel(&inspector, "Beach"));
}

TEST_F(VideoInspectorViewTest, ANewAppearanceRedrawsTheFactsCard) {
    installApplicationPalette();
    Appearance::setApplication(AppearanceName::light);
    VideoInspectorView inspector(VideoInspectorMode::browser);
    inspector.resize(300, 900);
    inspector.QWidget::show();
    // Before any content a new appearance has nothing to redraw.
    Appearance::setApplication(AppearanceName::dark);
    settle();
    // A change of appearance counts as a build only once content has been shown; the empty state
    // made at construction does not count.
    EXPECT_EQ(inspector.builds(), 0);
    Appearance::setApplication(AppearanceName::light);
    settle();
    inspector.show(content(clip(1)));
    settle();
    // The card is looked up on each call because a rebuild may replace it. The sampled point lies
    // 4 pixels in from the left edge at half height, and it is scaled because the grabbed image is
    // in device pixels: for a card 100 high at ratio 2, (4, 50) becomes (8, 100).
    const auto fill = [&] {
        QWidget* card = inspector.block(B::facts);
        const QImage image = card->grab().toImage();
        return image.pixelColor(QPoint(4, card->height() / 2) * image.devicePixelRatio());
    };
    EXPECT_EQ(fill(), QColor(0xF5, 0xF5, 0xF5));
    const int before = inspector.builds();
    Appearance::setApplication(AppearanceName::dark);
    settle();
    // Only a rise is required, so one change of appearance may cause more than one rebuild.
    EXPECT_GT(inspector.builds(), before);
    EXPECT_EQ(fill(), QColor(0x1A, 0x1A, 0x1A));
}

// The controller's view is the inspector itself, not a wrapper around it, and it starts in browser
// mode with the empty state.
TEST_F(VideoInspectorViewTest, TheScreensControllerHoldsTheBrowserInspector) {
    VideosInspectorController controller;
    ASSERT_NE(controller.inspector(), nullptr);
    EXPECT_EQ(controller.view(), controller.inspector());
    EXPECT_EQ(controller.inspector()->mode(), VideoInspectorMode::browser);
    EXPECT_NE(controller.inspector()->emptyState(), nullptr);
}

namespace {

// The inspector beside a poster served by the loopback service, and the delete sheet, in the
// light and the dark appearance.
struct VideoInspectorScreenshotTest : korvane::testing::SignedInServiceTest {
    // Members are destroyed in reverse order, so the pipeline goes before the folder that holds
    // its cache. A fresh folder for each test also means no poster is left over from an earlier
    // run.
    TemporaryDirectory home;
    TemporaryDirectory media;
    std::unique_ptr<RemoteImagePipeline> pipeline;

    void SetUp() override {
        // The base set-up comes first because the poster route below is registered on its server;
        // tear-down runs the other way round, with the base last.
        SignedInServiceTest::SetUp();
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        installApplicationPalette();
        AccessibilitySettings::setReduceMotion(true);
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(home.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        // The encoded file is read into a string as raw bytes, which then serve as the response
        // body. At 640 by 360 the poster has the same 16:9 shape as the clip.
        const std::string poster = korvane::testing::readText(
            korvane::testing::makeEncodedPhoto(media.path(), "poster.jpg", 640, 360));
        server.route("/poster.jpg",
                     ScriptedResponse{.headers = {{"Content-Type", "image/jpeg"}}, .body = poster});
    }
    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setApplication(std::nullopt);
        SignedInServiceTest::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done) {
        return korvane::testing::settleLoopAndQtUntil(loop, done);
    }
};

} // namespace

// Written as pictures when KORVANE_SHOTS_DIR names a folder.
TEST_F(VideoInspectorScreenshotTest, TheInspectorAndTheDeleteSheetInBothAppearances) {
    // Null when the variable is not set; the checks below still run then, and only the writing of
    // pictures is skipped.
    const char* folder = std::getenv("KORVANE_SHOTS_DIR");
    VideoSummary video = clip(3);
    video.thumbnailUrl = server.url("/poster.jpg");
    video.description = "Low tide at dusk, the gulls over the rocks.";
    for (const AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        const bool light = appearance == AppearanceName::light;
        const QString name = light ? "light" : "dark";

        // The view borrows the fixture's pipeline, which outlives it, since the view ends with
        // each pass of the loop.
        VideoInspectorView inspector(VideoInspectorMode::browser, nullptr, *pipeline);
        inspector.resize(320, 760);
        inspector.setAutoFillBackground(true);
        inspector.QWidget::show();
        inspector.show(content(video, detailOf(video)));
        // The poster arrives asynchronously, so a grab taken before this would show the pane
        // without its picture.
        ASSERT_TRUE(settleUntil([&] { return inspector.poster()->hasImage(); })) << name.toStdString();
        const QImage pane = inspector.grab().toImage();
        const QWidget* card = inspector.block(B::facts);
        // Here the whole pane is grabbed rather than the card alone, so the card's point is first
        // translated into the pane's coordinates and only then scaled to device pixels.
        const QPoint inCard = card->mapTo(&inspector, QPoint(4, card->height() / 2));
        EXPECT_EQ(pane.pixelColor(inCard * pane.devicePixelRatio()),
                  light ? QColor(0xF5, 0xF5, 0xF5) : QColor(0x1A, 0x1A, 0x1A));

        QWidget panel;
        panel.resize(300, 520);
        QPalette ground = panel.palette();
        // The panel keeps this dark ground in both appearances, so the light pass draws the
        // player's inspector on dark too.
        ground.setColor(QPalette::Window, QColor(20, 20, 20));
        panel.setPalette(ground);
        panel.setAutoFillBackground(true);
        // The panel owns this view as its parent and deletes it at the end of the pass.
        auto* beside = new VideoInspectorView(VideoInspectorMode::player, &panel, *pipeline);
        beside->setGeometry(panel.rect());
        panel.show();
        beside->show(content(video, detailOf(video)));
        // There is no image to wait for here, as player mode hides the poster; pending work and
        // layout only need to run out.
        korvane::testing::settleLoopAndQt(loop);
        const QImage player = panel.grab().toImage();

        QWidget window;
        window.resize(520, 300);
        window.setAutoFillBackground(true);
        window.show();
        // The co_return is never reached, but its presence makes the lambda a coroutine, so the
        // exception is raised inside the coroutine's body and reaches the sheet as a failed
        // deletion.
        auto sheet = VideoDeleteSheet::make(video, []() -> Async<void> {
            throw std::runtime_error("Video is locked by another upload");
            co_return;
        });
        sheet->present(&window, [] {});
        sheet->deleteButton()->click();
        // A widget counts as visible only when its parents are shown as well, so this also proves
        // that the sheet stayed open after the failure.
        ASSERT_TRUE(settleUntil([&] { return sheet->errorLabel()->isVisible(); }));
        const QImage alert = sheet->alert()->grab().toImage();
        if (folder) {
            // Creates missing parent folders and accepts an existing one. Each pass writes three
            // files named after the appearance, such as video-inspector-light.png, so the second
            // pass does not overwrite the first.
            QDir().mkpath(folder);
            pane.save(QString("%1/video-inspector-%2.png").arg(folder, name));
            player.save(QString("%1/video-inspector-player-%2.png").arg(folder, name));
            alert.save(QString("%1/video-delete-sheet-%2.png").arg(folder, name));
        }
        // The failed deletion leaves the sheet open, so it is closed by hand, and what that queues
        // is run while the window and the sheet still exist.
        sheet->alert()->reject();
        korvane::testing::settleLoopAndQt(loop);
    }
}
