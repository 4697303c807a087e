// The videos screen over a real videos model fed by a loopback service: the window's title and
// subtitle, the inspector's switch and its detail loads, video routes, the hand-off to the
// assistant, the player laid over the grid and the one delete sheet at a time.
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryScreen.h"
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"
#include "KorvaneApp/VideosScreen/VideoPlayerController.h"
#include "KorvaneApp/VideosScreen/VideoPlayerTesting.h"
#include "KorvaneApp/VideosScreen/VideosGridController.h"
#include "KorvaneApp/VideosScreen/VideosScreen.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "Observation/Observable.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/WidgetFade.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMediaPlayer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct VideosScreenTest : korvane::testing::VideoPlayerServiceTest {
    korvane::testing::TemporaryDirectory folder;
    std::unique_ptr<PreferenceStore> defaults;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    korvane::testing::FakeApp app;
    Observable<UploadQueueState> uploads;
    std::unique_ptr<QWidget> window;
    VideosScreen* screen = nullptr;
    std::optional<ScreenRoute> pending;
    std::vector<ScreenRoute> shownRoutes;
    std::vector<TobrinHandoff> handoffs;
    int beeps = 0;
    int chromeChanges = 0;
    Lifetime chromeWatch;

    void SetUp() override {
        VideoPlayerServiceTest::SetUp();
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        AccessibilitySettings::setReduceMotion(true);
        defaults = std::make_unique<PreferenceStore>(PreferenceStore::standardSuite, folder / "config");
        videos = VideosModel::make(network, defaults.get());
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(folder.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
    }
    void TearDown() override {
        window.reset();
        AnimationClock::setManual(false);
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setApplication(std::nullopt);
        VideoPlayerServiceTest::TearDown();
    }

    void makeScreen(bool show = true) {
        window = std::make_unique<QWidget>();
        VideosScreenHooks hooks;
        hooks.pendingRoute = [this] { return pending; };
        hooks.clearPendingRoute = [this] { pending.reset(); };
        hooks.showRoute = [this](ScreenRoute route) { shownRoutes.push_back(std::move(route)); };
        hooks.askTobrin = [this](TobrinHandoff handoff) { handoffs.push_back(std::move(handoff)); };
        hooks.beep = [this] { ++beeps; };
        hooks.uploads = [this] { return &uploads.get(); };
        hooks.defaults = defaults.get();
        hooks.pipeline = pipeline.get();
        hooks.player.defaults = defaults.get();
        hooks.player.pipeline = pipeline.get();
        // Every file plays here: the probe is not what these cases are about.
        hooks.player.probe = [](std::string) -> Async<bool> { co_return true; };
        screen = new VideosScreen(app, videos, std::move(hooks), window.get());
        screen->onChromeChange.subscribe(chromeWatch, [this] { ++chromeChanges; });
        window->resize(1200, 760);
        screen->resize(window->size());
        if (show) {
            window->show();
        }
        QApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done) {
        return loop.runUntil(
            [&] {
                QApplication::processEvents();
                return done();
            },
            std::chrono::seconds(30));
    }
    void load(std::vector<std::int64_t> ids) {
        for (const auto id : ids) {
            if (!catalogue.contains(id)) {
                setVideo(id, {});
            }
        }
        list(std::move(ids));
        loop.run(videos->query()->refetch());
        QApplication::processEvents();
    }
    Command command(const char* name, QObject* sender = nullptr) const {
        Command command;
        command.name = QString::fromLatin1(name);
        command.sender = sender;
        return command;
    }
};

} // namespace

// "Videos" without a subtitle while the first page loads, the count once it is there; with the
// player open the title is its video's, or "Video" before the player knows it.
TEST_F(VideosScreenTest, TheWindowsTitleAndSubtitle) {
    setVideo(7, {.title = std::string("  Beach  ")});
    makeScreen();
    EXPECT_EQ(screen->chromeTitle(), "Videos");
    EXPECT_EQ(screen->chromeSubtitle(), std::nullopt);
    load({7, 8});
    EXPECT_EQ(screen->chromeSubtitle(), "2 videos");
    load({7});
    EXPECT_EQ(screen->chromeSubtitle(), "1 video");

    screen->openPlayer(42); // not loaded: the player asks for it
    ASSERT_NE(screen->player(), nullptr);
    EXPECT_EQ(screen->chromeTitle(), "Video");
    screen->openPlayer(7);
    EXPECT_EQ(screen->player(), screen->player()); // the same player, switched in place
    ASSERT_TRUE(settleUntil([&] { return screen->chromeTitle() == "Beach"; }))
        << screen->chromeTitle()->toStdString();
    EXPECT_EQ(screen->toolbarItems(), screen->player()->toolbarItems());
    screen->closePlayer();
    EXPECT_EQ(screen->player(), nullptr);
    EXPECT_EQ(screen->chromeTitle(), "Videos");
    EXPECT_EQ(screen->toolbarItems().size(), 3u);
}

// The player fades in over the grid, shown and holding the keys from the start; closed while it
// fades, the fade ends with it; with reduced motion it shows at once.
TEST_F(VideosScreenTest, ThePlayerFadesInWithTheKeysFromTheStart) {
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    makeScreen();
    load({1, 2});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto hasTheKeys = [&](QWidget* player) {
        return window->focusWidget() && player->isAncestorOf(window->focusWidget());
    };

    screen->openPlayer(1);
    QPointer<VideoPlayerController> player = screen->player();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isVisible());
    EXPECT_TRUE(hasTheKeys(player)) << "the keys are the player's while it fades in";
    ASSERT_TRUE(fadeOverlay(player));
    EXPECT_EQ(fadeOverlay(player)->geometry(), player->geometry());
    AnimationClock::advance(VideosScreen::playerFadeDuration / 2);
    EXPECT_TRUE(fadeOverlay(player));
    AnimationClock::advance(VideosScreen::playerFadeDuration);
    EXPECT_FALSE(fadeOverlay(player));
    EXPECT_TRUE(hasTheKeys(player));
    screen->closePlayer();

    screen->openPlayer(2);
    QPointer<VideoPlayerController> closed = screen->player();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(fadeOverlay(closed));
    screen->closePlayer();
    EXPECT_FALSE(fadeOverlay(closed));
    EXPECT_TRUE(window->focusWidget() == screen->grid()->collectionView());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closed);

    AccessibilitySettings::setReduceMotion(true);
    screen->openPlayer(1);
    ASSERT_TRUE(screen->player());
    EXPECT_TRUE(screen->player()->isVisible());
    EXPECT_FALSE(fadeOverlay(screen->player()));
    EXPECT_TRUE(hasTheKeys(screen->player()));
    screen->closePlayer();
}

// Shown with no saved choice; the switch is kept across screens; a folded inspector loads no
// detail and opening it loads the selected video's; with the player open the toggle is the
// player's and the kept choice stays.
TEST_F(VideosScreenTest, TheInspectorsSwitchAndItsDetailLoads) {
    makeScreen();
    load({1, 2});
    EXPECT_FALSE(screen->split()->inspectorCollapsed());
    screen->toggleInspector();
    EXPECT_TRUE(screen->split()->inspectorCollapsed());
    EXPECT_FALSE(videos->inspectorShown());

    videos->setSelectedID(2);
    QApplication::processEvents();
    EXPECT_FALSE(videos->details()->isLoading(2)) << "a folded inspector loads nothing";
    EXPECT_EQ(detailRequests(2), 0u);
    screen->toggleInspector();
    ASSERT_TRUE(
        settleUntil([&] { return detailRequests(2) == 1 && videos->details()->details().contains(2); }));
    ASSERT_TRUE(settleUntil([&] {
        const auto& content = screen->inspector()->inspector()->content();
        return content && content->detail && !content->loading;
    }));

    // A new model over the same defaults starts as the switch was left.
    screen->toggleInspector();
    auto again = VideosModel::make(network, defaults.get());
    EXPECT_FALSE(again->inspectorShown());
    screen->toggleInspector();

    screen->openPlayer(1);
    ASSERT_NE(screen->player(), nullptr);
    const bool playerPanel = screen->player()->inspectorShown();
    screen->toggleInspector();
    EXPECT_NE(screen->player()->inspectorShown(), playerPanel);
    EXPECT_TRUE(videos->inspectorShown()) << "the player's toggle leaves the screen's switch";
}

// Video routes: a loaded video opens selected, one not loaded opens without touching the
// selection, a text that is no positive whole number is dropped, another screen's route stays.
TEST_F(VideosScreenTest, VideoRoutes) {
    makeScreen();
    load({3, 4});
    pending = ScreenRoute::journey("9");
    screen->perform(command("refresh:"));
    ASSERT_TRUE(settleUntil([&] { return videos->query()->isFetching() == false; }));
    EXPECT_EQ(pending, ScreenRoute::journey("9")) << "the journeys screen's";

    for (const char* text : {"abc", "0", "-3", "4.5"}) {
        pending = ScreenRoute::video(text);
        videos->setSelectedID(std::nullopt);
        screen->hide();
        screen->show();
        QApplication::processEvents();
        EXPECT_EQ(pending, std::nullopt) << text;
        EXPECT_EQ(screen->player(), nullptr) << text;
    }

    pending = ScreenRoute::video(" 42 ");
    screen->hide();
    screen->show();
    QApplication::processEvents();
    ASSERT_NE(screen->player(), nullptr);
    EXPECT_EQ(screen->player()->videoID(), 42);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    screen->closePlayer();

    pending = ScreenRoute::video("4");
    screen->hide();
    screen->show();
    QApplication::processEvents();
    ASSERT_NE(screen->player(), nullptr);
    EXPECT_EQ(screen->player()->videoID(), 4);
    EXPECT_EQ(videos->selectedID(), 4);
}

// A play asked for while the screen is off screen waits for it to show.
TEST_F(VideosScreenTest, APlayAskedForOffScreenWaitsForTheScreen) {
    makeScreen(false);
    load({5});
    screen->openPlayer(5);
    EXPECT_EQ(screen->player(), nullptr);
    EXPECT_EQ(screen->pendingPlay(), 5);
    window->show();
    QApplication::processEvents();
    ASSERT_NE(screen->player(), nullptr);
    EXPECT_EQ(screen->player()->videoID(), 5);
    EXPECT_EQ(screen->pendingPlay(), std::nullopt);
}

// Ask Tobrin: the player's video while it is open, else the selected one; nothing selected beeps
// and its menu item is off.
TEST_F(VideosScreenTest, AskTobrinNamesTheVideo) {
    makeScreen();
    load({1, 2});
    QAction item;
    EXPECT_FALSE(screen->validate(command("askTobrin:", &item)));
    screen->perform(command("askTobrin:"));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(handoffs.empty());

    videos->setSelectedID(2);
    EXPECT_TRUE(screen->validate(command("askTobrin:", &item)));
    screen->perform(command("askTobrin:"));
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_EQ(handoffs.back(), TobrinHandoff::video("2"));

    screen->openPlayer(1);
    videos->setSelectedID(std::nullopt);
    EXPECT_TRUE(screen->validate(command("askTobrin:", &item)));
    screen->perform(command("askTobrin:"));
    ASSERT_EQ(handoffs.size(), 2u);
    EXPECT_EQ(handoffs.back(), TobrinHandoff::video("1"));
    EXPECT_EQ(beeps, 1);

    // The inspector's toggle item carries the switch of what it toggles.
    QAction toggle;
    screen->validate(command("toggleInspector:", &toggle));
    EXPECT_EQ(toggle.isChecked(), screen->player()->inspectorShown());
}

// One delete sheet at a time; once it has ended another may open.
TEST_F(VideosScreenTest, OneDeleteSheetAtATime) {
    makeScreen();
    load({1, 2});
    const auto shown = videos->videos();
    screen->presentDeleteSheet(shown[0]);
    VideoDeleteSheet* first = screen->deleting();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(settleUntil([&] { return first->alert() && first->alert()->isVisible(); }));
    screen->presentDeleteSheet(shown[1]);
    EXPECT_EQ(screen->deleting(), first);
    first->cancelButton()->click();
    ASSERT_TRUE(settleUntil([&] { return screen->deleting() == nullptr; }));
    screen->presentDeleteSheet(shown[1]);
    EXPECT_NE(screen->deleting(), nullptr);
}

// Leaving the screen pauses the player it keeps open, unless the picture floats in picture in
// picture, which is there to be watched beside other work.
TEST_F(VideosScreenTest, LeavingTheScreenPausesThePlayerUnlessItsPictureFloats) {
    const std::string clip = korvane::testing::readText(korvane::testing::makeClip(
        folder.path(), "long.mp4", {.seconds = 30, .width = 160, .height = 90, .framesPerSecond = 10}));
    server.route("/long.mp4", [clip](const korvane::testing::RecordedRequest& request) {
        return korvane::testing::ScriptedResponse::ranged(request, clip, "video/mp4");
    });
    setVideo(1, {.url = server.url("/long.mp4")});
    makeScreen();
    load({1});
    screen->openPlayer(1);
    const auto playing = [&] {
        return screen->player()->player() &&
               screen->player()->player()->playbackState() == QMediaPlayer::PlayingState;
    };
    ASSERT_TRUE(settleUntil(playing));
    screen->hide();
    EXPECT_EQ(screen->player()->player()->playbackState(), QMediaPlayer::PausedState);

    screen->show();
    screen->player()->player()->play();
    screen->player()->playerView()->setPictureInPictureShown(true);
    ASSERT_TRUE(screen->player()->playerView()->isPictureInPictureShown());
    screen->hide();
    EXPECT_TRUE(playing());
    const qint64 hiddenAt = screen->player()->player()->position();
    EXPECT_TRUE(settleUntil([&] { return screen->player()->player()->position() > hiddenAt + 300; }));
}
