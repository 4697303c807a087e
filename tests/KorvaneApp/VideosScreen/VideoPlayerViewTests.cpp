#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/VideosScreen/VideoInspectorView.h"
#include "KorvaneApp/VideosScreen/VideoPictureInPictureWindow.h"
#include "KorvaneApp/VideosScreen/VideoPlaybackView.h"
#include "KorvaneApp/VideosScreen/VideoPlayerController.h"
#include "KorvaneApp/VideosScreen/VideoPlayerTesting.h"
#include "KorvaneApp/VideosScreen/VideoSoundOutput.h"
#include "KorvaneApp/Widgets/MediaBackend.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/SoundServer.h"
#include "testing/TemporaryDirectory.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QVideoSink>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

// Qt's FFmpeg playback plugin (6.4) keeps the options it opens each decoder with, a few bytes a
// player; the leak checker of sanitized builds would count them against this binary. Only a
// full unwind of each allocation reaches the plugin's frames (FFmpeg has no frame pointers), so
// that the suppression names the plugin alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libffmpegmediaplugin.so\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

// The backend the application chooses, chosen before the tests' QApplication is made.
[[maybe_unused]] const bool mediaBackendChosen = [] {
    chooseMediaBackend();
    return true;
}();

// The player over the real media stack: files with a picture and a tone made with ffmpeg, served
// by the loopback server in the ranges the player asks for, probed and played by the
// application's own code, their sound into a sound server of the test's own.
struct VideoPlayerViewTest : korvane::testing::VideoPlayerServiceTest {
    korvane::testing::TemporaryDirectory media;
    korvane::testing::TemporaryDirectory home;
    std::unique_ptr<PreferenceStore> defaults;
    std::vector<std::string> announced;
    // Whether the first player finds the sound server; Qt Multimedia looks for it once.
    bool withSound = true;

    void SetUp() override {
        if (withSound) {
            korvane::testing::SoundServer::shared();
        }
        VideoPlayerServiceTest::SetUp();
        AccessibilitySettings::setReduceMotion(true);
        defaults = std::make_unique<PreferenceStore>("player-view", home.path());
        serve("/clip.mp4", clip("clip.mp4", 2));
        serve("/long.mp4", clip("long.mp4", 30));
        serve("/junk.mp4", std::string(64 * 1024, '\x5a'));
    }
    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setApplication(std::nullopt);
        VideoPlayerServiceTest::TearDown();
    }

    std::string clip(const std::string& name, double seconds) {
        return korvane::testing::readText(korvane::testing::makeClip(
            media.path(), name,
            {.seconds = seconds, .width = 320, .height = 240, .framesPerSecond = 25, .sound = true}));
    }
    void serve(const std::string& path, std::string bytes, std::string gate = {}) {
        server.route(path, [bytes = std::move(bytes), gate](const RecordedRequest& request) {
            ScriptedResponse answer = ScriptedResponse::ranged(request, bytes, "video/mp4");
            answer.gate = gate;
            return answer;
        });
    }
    std::unique_ptr<VideoPlayerController> open(std::int64_t id) {
        VideoPlayerHooks hooks;
        hooks.defaults = defaults.get();
        hooks.announce = [this](const std::string& text) { announced.push_back(text); };
        auto player = std::make_unique<VideoPlayerController>(id, videos, hooks);
        player->resize(1000, 640);
        player->show();
        return player;
    }
    bool settleUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return loop.runUntil(
            [&] {
                QApplication::processEvents();
                return done();
            },
            limit);
    }
    static bool playing(const VideoPlayerController& player) {
        return player.player() && player.player()->playbackState() == QMediaPlayer::PlayingState &&
               !player.playerView()->picture()->frame().isNull();
    }
    void listed(std::vector<std::pair<std::int64_t, std::string>> files) {
        std::vector<std::int64_t> ids;
        for (auto& [id, path] : files) {
            setVideo(id, {.url = server.url(path)});
            ids.push_back(id);
        }
        list(ids);
        loop.run(videos->query()->refetch());
    }
};

} // namespace

// The file plays: the player reaches the playing state and its sink receives 320 × 240 frames;
// a reload of the detail with the same url neither restarts nor pauses it.
TEST_F(VideoPlayerViewTest, AServedClipPlaysAndAReloadWithTheSameURLLeavesItPlaying) {
    listed({{1, "/clip.mp4"}, {2, "/long.mp4"}});
    auto player = open(1);
    ASSERT_TRUE(settleUntil([&] { return playing(*player); }));
    EXPECT_EQ(player->player()->videoSink(), player->playerView()->picture()->sink());
    EXPECT_EQ(player->playerView()->picture()->frame().size(), QSize(320, 240));
    EXPECT_EQ(player->player()->videoSink()->videoSize(), QSize(320, 240));
    EXPECT_TRUE(player->playerView()->isVisible());
    EXPECT_FALSE(player->poster()->isVisible());
    EXPECT_FALSE(player->spinner()->running());
    EXPECT_FALSE(player->message()->isVisible());
    // The player read the file in ranges.
    bool ranged = false;
    for (const auto& request : server.requests("/clip.mp4")) {
        ranged = ranged || request.header("Range").has_value();
    }
    EXPECT_TRUE(ranged);

    // A long clip for the reload, so that it is still playing whatever the machine's load.
    player->showVideo(2);
    ASSERT_TRUE(settleUntil([&] { return playing(*player) && player->player()->position() > 0; }));
    QMediaPlayer* first = player->player();
    const qint64 before = first->position();
    videos->details()->remove(2);
    ASSERT_TRUE(settleUntil([&] { return videos->details()->detail(2).has_value(); }));
    ASSERT_TRUE(settleUntil([&] { return first->position() > before + 200; }));
    EXPECT_EQ(player->player(), first);
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_FALSE(player->spinner()->running());
    EXPECT_EQ(detailRequests(2), 2u);
    EXPECT_EQ(player->model()->playingURL(), server.url("/long.mp4"));

    // Space pauses and plays; with Control held it is not the player's.
    QTest::keyClick(player->playerView(), Qt::Key_Space);
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PausedState);
    QTest::keyClick(player->playerView(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PausedState);
    QTest::keyClick(player->playerView(), Qt::Key_Space);
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(player->playerView()->scrubber()->maximum(), first->duration());

    // Full screen takes the picture and its control bar alone onto the screen; Escape there
    // brings them back into the stage, still playing.
    VideoPlaybackView* view = player->playerView();
    const QRect home = view->geometry();
    view->setFullScreenShown(true);
    EXPECT_TRUE(view->isWindow());
    EXPECT_TRUE(view->isFullScreen());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isWindow());
    EXPECT_EQ(view->parentWidget(), player->poster()->parentWidget());
    EXPECT_EQ(view->geometry(), home);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(first->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(player->player(), first);
}

// Bytes that are no video, named .mp4: the message, no spinner, no player, through reloads.
TEST_F(VideoPlayerViewTest, RandomBytesNamedMP4CannotPlayHereAndStaySo) {
    listed({{1, "/junk.mp4"}, {2, "/clip.mp4"}});
    auto player = open(1);
    ASSERT_TRUE(settleUntil([&] { return player->message()->isVisible(); }));
    const auto cannotPlay = [&](const char* when) {
        EXPECT_EQ(player->messageLabel()->text(), "This video can't play here.") << when;
        EXPECT_FALSE(player->retryButton()->isVisible()) << when;
        EXPECT_FALSE(player->spinner()->isVisible()) << when;
        EXPECT_FALSE(player->spinner()->running()) << when;
        EXPECT_FALSE(player->playerView()->isVisible()) << when;
        EXPECT_EQ(player->player(), nullptr) << when;
    };
    cannotPlay("at first");
    videos->details()->remove(1);
    ASSERT_TRUE(settleUntil([&] { return videos->details()->detail(1).has_value(); }));
    QApplication::processEvents();
    cannotPlay("after a reload");
    EXPECT_EQ(announced, std::vector<std::string>{"This video can't play here."});
}

// The message lies on one line in the middle of a wide stage, as wide as its text, in either
// appearance (the stage stays dark). Written as pictures when KORVANE_SHOTS_DIR names a folder.
TEST_F(VideoPlayerViewTest, TheCannotPlayMessageLiesOnOneLineAcrossTheMiddleOfTheStage) {
    const char* folder = std::getenv("KORVANE_SHOTS_DIR");
    listed({{1, "/junk.mp4"}});
    for (const AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        const char* name = appearance == AppearanceName::light ? "light" : "dark";
        auto player = open(1);
        ASSERT_TRUE(settleUntil([&] { return player->message()->isVisible(); })) << name;
        QApplication::processEvents();
        Label* label = player->messageLabel();
        EXPECT_EQ(label->displayedLines(), std::vector<std::string>{"This video can't play here."}) << name;
        const QRect message = player->message()->geometry();
        const QRect frame = player->playerView()->geometry();
        EXPECT_LE(std::abs(message.center().x() - frame.center().x()), 1) << name;
        EXPECT_LE(std::abs(message.center().y() - frame.center().y()), 1) << name;
        EXPECT_GE(label->width(), static_cast<int>(label->measure(0).width())) << name;
        EXPECT_LE(message.width(), 340) << name;

        // In the picture: the lit pixels of the stage's middle are the text on one line, as wide as
        // the whole of it and lower than two lines.
        const QImage shot = player->grab().toImage();
        QRect lit;
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            for (int x = frame.left(); x <= frame.right(); ++x) {
                if (qGray(shot.pixel(QPoint(x, y) * shot.devicePixelRatio())) > 110) {
                    lit |= QRect(x, y, 1, 1);
                }
            }
        }
        ASSERT_FALSE(lit.isNull()) << name << ": no text on the stage";
        EXPECT_TRUE(message.contains(lit)) << name;
        EXPECT_GT(lit.width(), 0.9 * label->measure(0).width()) << name;
        EXPECT_LT(lit.height(), label->lineHeight()) << name;
        if (folder) {
            QDir().mkpath(folder);
            shot.save(QString("%1/video-player-cannot-play-%2.png").arg(folder, name));
        }
    }
}

// The first video's file is still being read when the user moves on: its answer, however it
// ends, makes no player; only the second video plays.
TEST_F(VideoPlayerViewTest, SwitchingVideosMidPreparationPlaysOnlyTheSecond) {
    serve("/held.mp4", clip("held.mp4", 2), "held");
    listed({{1, "/held.mp4"}, {2, "/clip.mp4"}});
    auto player = open(1);
    ASSERT_TRUE(settleUntil([&] { return !server.requests("/held.mp4").empty(); }));
    EXPECT_TRUE(player->model()->preparing());
    EXPECT_TRUE(player->poster()->isVisible());
    player->showVideo(2);
    ASSERT_TRUE(settleUntil([&] { return playing(*player); }));
    server.openGate("held");
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(player->player()->source().toString().toStdString(), server.url("/clip.mp4"));
    EXPECT_EQ(player->videoID(), 2);
    EXPECT_EQ(videos->selectedID(), 2);
}

// The player over a playing clip in the light and the dark appearance: the stage keeps its dark
// greys either way. Written as pictures when KORVANE_SHOTS_DIR names a folder.
TEST_F(VideoPlayerViewTest, ScreenshotsOfThePlayerOverAPlayingClip) {
    const char* folder = std::getenv("KORVANE_SHOTS_DIR");
    listed({{1, "/long.mp4"}, {2, "/clip.mp4"}, {3, "/clip.mp4"}});
    for (const AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        const char* name = appearance == AppearanceName::light ? "light" : "dark";
        videos->setSelectedID(2);
        auto player = open(2);
        player->showVideo(1);
        ASSERT_TRUE(settleUntil([&] { return playing(*player) && player->player()->position() >= 400; }));
        player->player()->pause();
        QApplication::processEvents();
        const QImage shot = player->grab().toImage();
        const auto at = [&](QPoint point) { return shot.pixelColor(point * shot.devicePixelRatio()); };
        EXPECT_EQ(at(QPoint(20, 20)), QColor(10, 10, 10)) << name;
        EXPECT_EQ(at(QPoint(1000 - 5, 640 - 5)), QColor(20, 20, 20)) << name;
        // The picture is drawn: the test pattern is no flat black in the middle of the stage.
        const QWidget* picture = player->playerView()->picture();
        const QPoint middle = picture->mapTo(player.get(), picture->rect().center());
        EXPECT_NE(at(middle), QColor(Qt::black)) << name;
        EXPECT_TRUE(player->previousButton()->isHidden()) << name;
        EXPECT_FALSE(player->nextButton()->isHidden()) << name;
        // The volume controls are lit: the sound has somewhere to go.
        EXPECT_GT(qGray(at(player->playerView()->muteButton()->mapTo(player.get(), QPoint(18, 18))).rgb()),
                  150)
            << name;

        // In picture in picture the stage says where the picture went, and the floating window
        // shows it with its two buttons.
        player->playerView()->setPictureInPictureShown(true);
        QApplication::processEvents();
        const QImage stage = player->grab().toImage();
        VideoPictureInPictureWindow* floating = player->playerView()->pictureInPicture();
        const QImage window = floating->grab().toImage();
        EXPECT_NE(window.pixelColor(QPoint(200, 150) * window.devicePixelRatio()), QColor(Qt::black)) << name;
        if (folder) {
            QDir().mkpath(folder);
            shot.save(QString("%1/video-player-%2.png").arg(folder, name));
            stage.save(QString("%1/video-player-picture-in-picture-stage-%2.png").arg(folder, name));
            window.save(QString("%1/video-player-picture-in-picture-window-%2.png").arg(folder, name));
        }
    }
}

// What the window shows while the player is up: its toolbar items with their words, the title
// ("Video" until the video is known), the menu's Info mark, and Ask Tobrin with the video shown.
TEST_F(VideoPlayerViewTest, TheToolbarTitleAndCommandsOfThePlayer) {
    setVideo(1, {.url = std::nullopt, .status = "pending"});
    list({1});
    std::vector<TobrinHandoff> asked;
    VideoPlayerHooks hooks;
    hooks.defaults = defaults.get();
    hooks.announce = [](const std::string&) {};
    hooks.askTobrin = [&](TobrinHandoff handoff) { asked.push_back(handoff); };
    VideoPlayerController player(7, videos, hooks);
    EXPECT_EQ(player.chromeTitle(), QStringLiteral("Video"));
    player.showVideo(1);
    ASSERT_TRUE(settleUntil([&] { return player.model()->phase() == VideoPlayerPhase::processing; }));
    EXPECT_EQ(player.chromeTitle(), QStringLiteral("Clip 1"));
    EXPECT_TRUE(player.chromeSubtitle()->startsWith(QStringLiteral("0:02 · 320 × 240 · 25 fps · ")));

    const auto items = player.toolbarItems();
    EXPECT_EQ(player.toolbarItems(), items); // made once
    ASSERT_EQ(items.size(), 3u);
    const std::vector<std::pair<QString, QString>> expected = {
        {"korvane.player.back", "Back to Videos (Esc)"},
        {"korvane.player.tobrin", "Ask Tobrin about this video (Ctrl+J)"},
        {"korvane.player.info", "Show or Hide Info (Ctrl+I)"}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->identifier(), expected[i].first);
        EXPECT_EQ(items[i]->defaultWidget()->toolTip(), expected[i].second);
        // Only the way back leads the window's toolbar, before the video's facts.
        EXPECT_EQ(items[i]->isNavigational(), i == 0) << i;
    }

    QAction info;
    EXPECT_TRUE(player.validate({QStringLiteral("toggleInspector:"), {}, &info}));
    EXPECT_TRUE(info.isChecked());
    player.perform({QStringLiteral("toggleInspector:"), {}, nullptr});
    EXPECT_FALSE(player.inspectorShown());
    EXPECT_TRUE(player.inspectorPanel()->isHidden()); // reduce motion: at once
    EXPECT_EQ(player.panelWidth(), 0);
    EXPECT_TRUE(player.validate({QStringLiteral("toggleInspector:"), {}, &info}));
    EXPECT_FALSE(info.isChecked());
    EXPECT_TRUE(player.validate({QStringLiteral("askTobrin:"), {}, nullptr}));
    player.perform({QStringLiteral("askTobrin:"), {}, nullptr});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TobrinHandoff::Kind::video);
    EXPECT_EQ(asked[0].values, std::vector<std::string>{"1"});
}

// The panel beside the stage is the video inspector in its player mode: it follows the shown
// video and its detail, loads a failed detail again, and opens journeys through the host.
TEST_F(VideoPlayerViewTest, TheInspectorBesideTheStageFollowsTheVideoAndRetriesItsDetail) {
    setVideo(1, {.url = std::nullopt, .status = "pending"});
    setVideo(2, {.url = std::nullopt, .status = "pending"});
    list({1, 2});
    loop.run(videos->query()->refetch());
    {
        std::lock_guard guard(lock);
        catalogue.erase(2); // the service no longer has its detail
    }
    std::vector<ScreenRoute> routes;
    VideoPlayerHooks hooks;
    hooks.defaults = defaults.get();
    hooks.announce = [](const std::string&) {};
    hooks.showRoute = [&](ScreenRoute route) { routes.push_back(route); };
    VideoPlayerController player(2, videos, hooks);
    player.resize(1000, 640);
    player.show();
    VideoInspectorView* inspector = player.inspector();
    ASSERT_EQ(inspector->mode(), VideoInspectorMode::player);
    EXPECT_EQ(inspector->parentWidget(), player.inspectorPanel());
    ASSERT_TRUE(settleUntil([&] { return inspector->content() && inspector->content()->error; }));
    EXPECT_EQ(inspector->content()->video.id, 2);
    EXPECT_FALSE(inspector->content()->loading);
    QWidget* failure = inspector->block(VideoInspectorBlock::error);
    ASSERT_NE(failure, nullptr);
    QAbstractButton* again = nullptr;
    for (QAbstractButton* b : failure->findChildren<QAbstractButton*>()) {
        if (b->text() == "Try Again") {
            again = b;
        }
    }
    ASSERT_NE(again, nullptr);

    setVideo(2, {.url = std::nullopt, .status = "pending"});
    again->click();
    ASSERT_TRUE(settleUntil([&] { return inspector->content() && inspector->content()->detail; }));
    EXPECT_EQ(detailRequests(2), 2u);
    EXPECT_EQ(inspector->block(VideoInspectorBlock::error), nullptr);

    player.showVideo(1);
    ASSERT_TRUE(settleUntil([&] { return inspector->content() && inspector->content()->video.id == 1; }));
    inspector->openJourney(5);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0], ScreenRoute::journey("5"));
}

// A clip played to its end keeps its last picture, reads its end in the times and offers Play;
// Play starts it again from its start.
TEST_F(VideoPlayerViewTest, AClipPlayedToItsEndKeepsItsLastFrameAndPlaysAgainFromTheStart) {
    serve("/short.mp4", clip("short.mp4", 1));
    listed({{1, "/short.mp4"}});
    auto player = open(1);
    ASSERT_TRUE(settleUntil([&] { return playing(*player); }));
    QMediaPlayer* media = player->player();
    VideoPlaybackView* view = player->playerView();
    // The stack reports the last frame's time once more after the end; it is waited for, so that
    // the view is judged after it.
    bool ended = false;
    bool reportedAfterTheEnd = false;
    QObject::connect(media, &QMediaPlayer::mediaStatusChanged,
                     [&](QMediaPlayer::MediaStatus status) { ended = status == QMediaPlayer::EndOfMedia; });
    QObject::connect(media, &QMediaPlayer::positionChanged, [&] { reportedAfterTheEnd = ended; });
    ASSERT_TRUE(settleUntil([&] { return reportedAfterTheEnd; }));
    EXPECT_EQ(media->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(view->picture()->frame().size(), QSize(320, 240));
    EXPECT_EQ(view->timesText(), QStringLiteral("0:01 / 0:01"));
    EXPECT_TRUE(view->playButton()->isVisible());
    EXPECT_FALSE(view->pauseButton()->isVisible());
    EXPECT_EQ(view->scrubber()->value(), view->scrubber()->maximum());

    std::vector<qint64> positions;
    QObject::connect(media, &QMediaPlayer::positionChanged, [&](qint64 at) { positions.push_back(at); });
    view->playButton()->click();
    EXPECT_EQ(media->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_TRUE(view->pauseButton()->isVisible());
    ASSERT_TRUE(settleUntil([&] { return media->mediaStatus() == QMediaPlayer::EndOfMedia; }));
    // Played again from its start, through to its end.
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.front(), 500);
    EXPECT_GE(*std::max_element(positions.begin(), positions.end()), 900);
    EXPECT_EQ(player->player(), media);
}

namespace {

using korvane::testing::peakLevel;
using korvane::testing::SoundServer;

// The clips' tone, heard in the last fifth of a second of a recording, as loud as asked.
bool toneHeard(const SoundServer::Recording& recording, int atLeast = 1000, int below = 1 << 16) {
    const auto samples = recording.last(200);
    return korvane::testing::holdsTone(samples, 440, atLeast) && peakLevel(samples) < below;
}
bool silence(const SoundServer::Recording& recording) {
    const auto samples = recording.last(200);
    return samples.size() == SoundServer::Recording::sampleRate / 5 && peakLevel(samples) < 50;
}

} // namespace

// The file's sound plays: its 440 Hz tone reaches the system's output (the null sink of the
// test's own sound server, whose monitor is recorded). Mute silences it while the picture goes
// on, Unmute brings it back, a lower volume plays it softer, and the next video plays through the
// same output at the volume set.
TEST_F(VideoPlayerViewTest, AClipsSoundReachesTheOutputAndTheVolumeControlsSetIt) {
    const auto recording = SoundServer::shared().record();
    listed({{1, "/long.mp4"}, {2, "/long.mp4"}});
    auto player = open(1);
    ASSERT_TRUE(settleUntil([&] { return playing(*player); }));
    VideoSoundOutput* sound = player->sound();
    ASSERT_TRUE(sound->available());
    EXPECT_EQ(player->player()->audioOutput(), sound->output());
    ASSERT_TRUE(settleUntil([&] { return toneHeard(*recording); }))
        << "peak " << peakLevel(recording->last(200)) << " of " << recording->samples().size() << " samples";
    const int full = peakLevel(recording->last(200));

    VideoPlaybackView* view = player->playerView();
    EXPECT_TRUE(view->muteButton()->isEnabled());
    EXPECT_EQ(view->volumeSlider()->value(), 100);
    QTest::mouseClick(view->muteButton(), Qt::LeftButton);
    EXPECT_TRUE(sound->muted());
    EXPECT_TRUE(view->muteButton()->isHidden());
    EXPECT_TRUE(view->unmuteButton()->isVisible());
    ASSERT_TRUE(settleUntil([&] { return silence(*recording); }));
    const qint64 mutedAt = player->player()->position();
    ASSERT_TRUE(settleUntil([&] { return player->player()->position() > mutedAt + 300; }))
        << "the picture stopped with the sound";
    QTest::mouseClick(view->unmuteButton(), Qt::LeftButton);
    EXPECT_FALSE(sound->muted());
    ASSERT_TRUE(settleUntil([&] { return toneHeard(*recording); }));

    // As a drag of the volume sets it; it also unmutes.
    sound->setMuted(true);
    view->volumeSlider()->setValue(50);
    EXPECT_FALSE(sound->muted());
    EXPECT_NEAR(sound->loudness(), 0.5, 0.01);
    EXPECT_LT(sound->output()->volume(), 0.5f) << "the loudness is on a perceived scale";
    ASSERT_TRUE(settleUntil([&] { return toneHeard(*recording, 50, full / 2); }))
        << peakLevel(recording->last(200)) << " against " << full;

    QMediaPlayer* first = player->player();
    player->showVideo(2);
    ASSERT_TRUE(settleUntil([&] { return playing(*player) && player->player() != first; }));
    EXPECT_EQ(player->player()->audioOutput(), sound->output());
    EXPECT_EQ(view->volumeSlider()->value(), 50);
    ASSERT_TRUE(settleUntil([&] { return toneHeard(*recording, 50, full / 2); }));
}

namespace {

// No sound server for the first player of the process, as on a computer without sound.
struct VideoPlayerWithoutSoundTest : VideoPlayerViewTest {
    VideoPlayerWithoutSoundTest() { withSound = false; }
};

} // namespace

// Without any sound output the clip plays on without its sound, and the volume controls are
// dimmed: Qt's playback given an output then would write into a sink that never opened and
// crash. Run in a process of its own, whose Qt Multimedia has found no sound server.
TEST_F(VideoPlayerWithoutSoundTest, AClipWithSoundPlaysSilentlyWhereThereIsNoSoundOutput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("PULSE_SERVER", (home.path() + "/no-sound-server").c_str(), 1);
            listed({{1, "/long.mp4"}});
            auto player = open(1);
            std::string wrong;
            if (!settleUntil([&] { return playing(*player) && player->player()->position() > 1000; })) {
                wrong = "the clip did not play";
            } else if (player->sound()->available() || player->player()->audioOutput()) {
                wrong = "the player was given a sound output";
            } else if (player->playerView()->muteButton()->isEnabled() ||
                       player->playerView()->volumeSlider()->isEnabled()) {
                wrong = "the volume controls are not dimmed";
            }
            std::fprintf(stderr, "%s\n", wrong.c_str());
            std::fflush(stderr);
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Picture in picture moves the picture into a window of its own above the others, at the bottom
// trailing corner of the screen and in the clip's shape, where it goes on playing while the
// stage says where it is; Space there pauses and plays, Escape or its button brings the picture
// back to the stage; closing the window brings it back paused; switching videos ends it.
TEST_F(VideoPlayerViewTest, PictureInPictureFloatsThePictureInAWindowAndBringsItBack) {
    listed({{1, "/long.mp4"}, {2, "/clip.mp4"}});
    auto player = open(1);
    ASSERT_TRUE(settleUntil([&] { return playing(*player); }));
    VideoPlaybackView* view = player->playerView();
    VideoFrameView* picture = view->picture();
    const QRect stagePicture = picture->geometry();
    QTest::mouseClick(view->pictureInPictureButton(), Qt::LeftButton);
    ASSERT_TRUE(view->isPictureInPictureShown());
    VideoPictureInPictureWindow* window = view->pictureInPicture();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Picture in Picture"));
    EXPECT_EQ(picture->window(), window);
    EXPECT_EQ(picture->geometry(), window->rect());
    EXPECT_EQ(window->size(), QSize(400, 300));
    const QRect free = player->screen()->availableGeometry();
    EXPECT_EQ(window->geometry().bottomRight(), free.bottomRight() - QPoint(24, 24));
    EXPECT_TRUE(view->pictureInPictureMessage()->isVisible());
    EXPECT_EQ(view->pictureInPictureMessage()->text(),
              QStringLiteral("This video is playing in Picture in Picture."));
    EXPECT_EQ(view->pictureInPictureButton()->accessibleName(), QStringLiteral("Exit Picture in Picture"));
    const qint64 floatedAt = player->player()->position();
    ASSERT_TRUE(settleUntil([&] { return player->player()->position() > floatedAt + 300; }));
    EXPECT_TRUE(window->pauseButton()->isVisible());

    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(player->player()->playbackState(), QMediaPlayer::PausedState);
    EXPECT_TRUE(window->playButton()->isVisible());
    EXPECT_TRUE(view->playButton()->isVisible()) << "the stage's control bar follows";
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(player->player()->playbackState(), QMediaPlayer::PlayingState);

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(view->isPictureInPictureShown());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(picture->parentWidget(), view);
    EXPECT_EQ(picture->geometry(), stagePicture);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(view->pictureInPictureMessage()->isVisible());
    EXPECT_EQ(player->player()->playbackState(), QMediaPlayer::PlayingState);

    view->setPictureInPictureShown(true);
    QTest::mouseClick(window->returnButton(), Qt::LeftButton);
    EXPECT_FALSE(view->isPictureInPictureShown());

    // Closed from the window manager: back, and paused.
    view->setPictureInPictureShown(true);
    window->close();
    EXPECT_FALSE(view->isPictureInPictureShown());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(picture->parentWidget(), view);
    EXPECT_EQ(player->player()->playbackState(), QMediaPlayer::PausedState);

    // Full screen and picture in picture take turns.
    view->setPictureInPictureShown(true);
    view->setFullScreenShown(true);
    EXPECT_FALSE(view->isPictureInPictureShown());
    EXPECT_TRUE(view->isFullScreenShown());
    view->setPictureInPictureShown(true);
    EXPECT_FALSE(view->isFullScreenShown());
    EXPECT_TRUE(view->isPictureInPictureShown());

    // It lasts as long as its player.
    player->showVideo(2);
    EXPECT_FALSE(view->isPictureInPictureShown());
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(settleUntil([&] { return playing(*player); }));
    EXPECT_EQ(picture->parentWidget(), view);

    // Closing the player while its picture floats takes the window with it.
    view->setPictureInPictureShown(true);
    QPointer<QWidget> floating(window);
    player.reset();
    EXPECT_TRUE(floating.isNull());
}
