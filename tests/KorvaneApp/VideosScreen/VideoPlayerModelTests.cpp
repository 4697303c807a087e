#include "Concurrency/Lifetime.h"
#include "Concurrency/ManualClock.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/VideosScreen/VideoPlayerModel.h"
#include "KorvaneApp/VideosScreen/VideoPlayerTesting.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The player's rules with a probe the test answers: each probe waits a second on the test's clock
// and then answers what `playable` says of its url.
struct VideoPlayerModelTest : korvane::testing::VideoPlayerServiceTest {
    ManualClock clock{loop.settler()};
    std::map<std::string, bool> playable;
    std::vector<std::string> probed;
    std::vector<std::string> started;
    std::vector<std::string> announced;
    int dropped = 0;
    int toggled = 0;
    int closed = 0;
    Lifetime lifetime;

    std::shared_ptr<VideoPlayerModel> make(std::int64_t id, PreferenceStore* defaults = nullptr) {
        auto model = VideoPlayerModel::make(
            id, videos,
            [this](std::string url) -> Async<bool> {
                probed.push_back(url);
                co_await clock.sleep(1s);
                co_return playable[url];
            },
            defaults);
        VideoPlayerModel::Surface surface;
        surface.startPlayer = [this](const std::string& url) { started.push_back(url); };
        surface.dropPlayer = [this] { ++dropped; };
        surface.togglePlayback = [this] { ++toggled; };
        surface.announce = [this](const std::string& text) { announced.push_back(text); };
        model->setSurface(surface);
        model->onClose.subscribe(lifetime, [this] { ++closed; });
        model->start();
        return model;
    }
    std::string file(const std::string& name) { return server.url("/" + name); }
    void settle() {
        loop.runUntil([&] { return false; }, 50ms);
    }
    bool until(const std::function<bool()>& done) { return loop.runUntil(done, 10s); }
};

} // namespace

// The second video's preparation is the only one that counts: the first one's answer, arriving
// later, makes no player.
TEST_F(VideoPlayerModelTest, SwitchingVideosMidPreparationDropsTheFirstResult) {
    setVideo(1, {.url = file("one.mp4")});
    setVideo(2, {.url = file("two.mp4")});
    list({1, 2});
    loop.run(videos->query()->refetch());
    playable = {{file("one.mp4"), true}, {file("two.mp4"), true}};
    auto model = make(1);
    ASSERT_TRUE(until([&] { return probed.size() == 1; }));
    EXPECT_TRUE(model->preparing());
    EXPECT_TRUE(model->spinning());
    EXPECT_TRUE(model->posterVisible());
    EXPECT_FALSE(model->playerVisible());

    model->show(2);
    EXPECT_EQ(videos->selectedID(), 2);
    ASSERT_TRUE(until([&] { return probed.size() == 2; }));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return !started.empty(); }));
    settle();
    EXPECT_EQ(started, std::vector<std::string>{file("two.mp4")});
    EXPECT_EQ(model->playingURL(), file("two.mp4"));
    EXPECT_TRUE(model->hasPlayer());
    EXPECT_TRUE(model->playerVisible());
    EXPECT_FALSE(model->posterVisible());
    EXPECT_FALSE(model->spinning());
}

// A player closed while its file's probe runs: the probe's answer, coming later, starts no
// player, and what the probe held is let go (the leak check's part).
TEST_F(VideoPlayerModelTest, APlayerClosedMidPreparationStartsNothingAfter) {
    setVideo(1, {.url = file("one.mp4")});
    list({1});
    loop.run(videos->query()->refetch());
    playable = {{file("one.mp4"), true}};
    auto model = make(1);
    ASSERT_TRUE(until([&] { return probed.size() == 1; }));
    ASSERT_TRUE(model->preparing());
    model.reset();
    clock.advance(1s);
    settle();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(dropped, 0);
}

// Refreshes that bring the same url again (another video's detail arriving, the same detail
// stored again) leave the player alone and stop no spinner that is not running.
TEST_F(VideoPlayerModelTest, TheSameURLAgainNeitherRestartsNorStopsPlayback) {
    setVideo(1, {.url = file("one.mp4")});
    setVideo(2, {.url = file("two.mp4")});
    list({1, 2});
    loop.run(videos->query()->refetch());
    playable[file("one.mp4")] = true;
    auto model = make(1);
    ASSERT_TRUE(until([&] { return probed.size() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return started.size() == 1; }));

    loop.run(*videos->details()->load(2));
    settle();
    videos->details()->remove(1);
    ASSERT_TRUE(until([&] { return videos->details()->detail(1).has_value(); }));
    settle();
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(probed.size(), 1u);
    EXPECT_TRUE(model->hasPlayer());
    EXPECT_FALSE(model->spinning());
    EXPECT_EQ(model->phase(), VideoPlayerPhase::playing);
}

// A file that cannot play, or an address that is no web address, shows the message without a
// spinner, and keeps it through reloads; only showing the video again tries again.
TEST_F(VideoPlayerModelTest, AnUnplayableFileStaysSoUntilTheVideoIsShownAgain) {
    setVideo(1, {.url = file("junk.mp4")});
    setVideo(2, {.url = "file:///etc/passwd"});
    setVideo(3, {.url = "not an address"});
    list({1, 2, 3});
    loop.run(videos->query()->refetch());
    auto model = make(1);
    ASSERT_TRUE(until([&] { return probed.size() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return model->unplayable(); }));
    const auto shows = [&](const char* what) {
        EXPECT_EQ(model->phase(), VideoPlayerPhase::unplayable) << what;
        EXPECT_TRUE(model->messageVisible()) << what;
        EXPECT_EQ(model->messageText(), "This video can't play here.") << what;
        EXPECT_FALSE(model->retryVisible()) << what;
        EXPECT_FALSE(model->spinning()) << what;
        EXPECT_FALSE(model->playerVisible()) << what;
        EXPECT_FALSE(model->hasPlayer()) << what;
    };
    shows("after the probe");
    loop.run(*videos->details()->load(3));
    videos->details()->remove(1);
    ASSERT_TRUE(until([&] { return videos->details()->detail(1).has_value(); }));
    settle();
    shows("after a reload");
    EXPECT_EQ(probed.size(), 1u);
    EXPECT_EQ(announced, std::vector<std::string>{"This video can't play here."});

    for (std::int64_t other : {2, 3}) {
        model->show(other);
        ASSERT_TRUE(until([&] { return model->unplayable(); }));
        shows("not a web address");
    }
    EXPECT_EQ(probed.size(), 1u);
    model->show(1);
    EXPECT_FALSE(model->unplayable());
    ASSERT_TRUE(until([&] { return probed.size() == 2; }));
    EXPECT_TRUE(started.empty());
}

// No file yet: the status picks the text, nothing is probed, there is no retry; a failed detail
// offers one, and the retry loads it again.
TEST_F(VideoPlayerModelTest, ProcessingAndFailedDetailsShowTheirTexts) {
    setVideo(1, {.url = std::nullopt, .status = "failed"});
    setVideo(2, {.url = std::nullopt, .status = "pending"});
    list({1, 2});
    loop.run(videos->query()->refetch());
    auto model = make(1);
    ASSERT_TRUE(until([&] { return model->phase() == VideoPlayerPhase::processing; }));
    EXPECT_EQ(model->messageText(), "This video couldn't be processed, so it can't play.");
    EXPECT_FALSE(model->retryVisible());
    model->show(2);
    ASSERT_TRUE(until([&] { return model->messageText().starts_with("This video is still"); }));
    EXPECT_EQ(model->messageText(),
              "This video is still processing. It plays once the server is done with it.");
    EXPECT_TRUE(probed.empty());

    // A video the service no longer has: the store's failure, with a retry that asks again.
    model->show(9);
    ASSERT_TRUE(until([&] { return model->phase() == VideoPlayerPhase::failed; }));
    EXPECT_EQ(model->messageText(), "This video is no longer in your library");
    EXPECT_TRUE(model->retryVisible());
    EXPECT_EQ(model->title(), "Video");
    EXPECT_EQ(detailRequests(9), 1u);
    setVideo(9, {.url = std::nullopt, .status = "pending"});
    model->retry();
    ASSERT_TRUE(until([&] { return model->phase() == VideoPlayerPhase::processing; }));
    EXPECT_EQ(detailRequests(9), 2u);
    EXPECT_EQ(model->title(), "Clip 9");
}

// However often the observation runs while the detail loads, it is asked for once; a detail
// already in the store is not asked for again.
TEST_F(VideoPlayerModelTest, TheDetailIsRequestedOnceAndNotAgainWhenStored) {
    setVideo(1, {.url = file("one.mp4")});
    setVideo(2, {.url = file("two.mp4")});
    list({1, 2});
    loop.run(videos->query()->refetch());
    // The detail's answer waits until the test lets it go.
    auto held = korvane::testing::ScriptedResponse::json(
        200, R"({"data":{"video":)" + node(1, {.url = file("one.mp4")}, true) + "}}");
    held.gate = "detail";
    server.enqueue("/api/v2/graphql", held);
    auto model = make(1);
    ASSERT_TRUE(until([&] { return videos->details()->isLoading(1); }));
    for (int i = 0; i < 5; ++i) {
        model->refresh();
    }
    EXPECT_EQ(model->phase(), VideoPlayerPhase::loading);
    EXPECT_TRUE(model->spinning());
    server.openGate("detail");
    ASSERT_TRUE(until([&] { return videos->details()->detail(1).has_value(); }));
    settle();
    EXPECT_EQ(detailRequests(1), 1u);

    loop.run(*videos->details()->load(2));
    auto second = make(2);
    settle();
    EXPECT_EQ(detailRequests(2), 1u);
    EXPECT_EQ(second->phase(), VideoPlayerPhase::playing);
}

// Next onto one of the last three loaded videos asks for the next page; when it arrives the next
// button comes back by itself.
TEST_F(VideoPlayerModelTest, NextNearTheEndAsksForAPageAndItsArrivalShowsNextAgain) {
    std::vector<std::int64_t> ids;
    for (std::int64_t id = 1; id <= 8; ++id) {
        setVideo(id, {.url = std::nullopt, .status = "pending"});
        ids.push_back(id);
    }
    list(ids);
    pageSize = 6;
    loop.run(videos->query()->refetch());
    auto model = make(1);
    settle();
    EXPECT_TRUE(model->neighbours().previousHidden);
    const auto pagesAsked = [&] {
        std::size_t count = 0;
        for (const auto& request : server.requests("/api/v2/graphql")) {
            if (korvane::testing::isOperation(request, "VideosQuery")) {
                ++count;
            }
        }
        return count;
    };
    model->next();
    model->next();
    EXPECT_EQ(model->videoID(), 3);
    settle();
    EXPECT_EQ(pagesAsked(), 1u);
    model->next(); // 4 is one of the last three of six
    EXPECT_EQ(model->videoID(), 4);
    ASSERT_TRUE(until([&] { return videos->videos().size() == 8; }));
    EXPECT_EQ(pagesAsked(), 2u);
    model->show(6);
    settle();
    EXPECT_FALSE(model->neighbours().nextHidden);
    model->show(8);
    settle();
    EXPECT_TRUE(model->neighbours().nextHidden);
    model->next();
    EXPECT_EQ(model->videoID(), 8);
    model->show(42);
    settle();
    EXPECT_EQ(model->neighbours(), (VideoNeighbours{true, true}));
    model->previous();
    model->next();
    EXPECT_EQ(model->videoID(), 42);
}

// Space plays and pauses while a player exists and closes while there is none; nothing with a
// modifier is handled; Escape always closes, stopping what plays first.
TEST_F(VideoPlayerModelTest, KeysToggleOrCloseAndModifiedKeysAreNotTheirs) {
    setVideo(1, {.url = file("one.mp4")});
    list({1});
    loop.run(videos->query()->refetch());
    playable[file("one.mp4")] = true;
    auto model = make(1);
    ASSERT_TRUE(until([&] { return probed.size() == 1; }));
    // Still preparing: there is no player, so Space closes.
    EXPECT_TRUE(model->handleKey({.characters = " "}));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(model->preparing());
    EXPECT_EQ(model->playingURL(), std::nullopt);

    model->refresh();
    ASSERT_TRUE(until([&] { return probed.size() == 2; }));
    clock.advance(1s);
    ASSERT_TRUE(until([&] { return model->hasPlayer(); }));
    EXPECT_TRUE(model->handleKey({.characters = " "}));
    EXPECT_EQ(toggled, 1);
    EXPECT_FALSE(model->handleKey({.modified = true, .characters = " "}));
    EXPECT_FALSE(model->handleKey({.modified = true, .escape = true}));
    EXPECT_FALSE(model->handleKey({.characters = "x"}));
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(model->handleKey({.escape = true}));
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(model->hasPlayer());
}

// The panel's switch: open without a stored value or with one of another type, kept on toggling.
TEST_F(VideoPlayerModelTest, TheInspectorSwitchIsKeptAndStartsOpen) {
    korvane::testing::TemporaryDirectory folder;
    PreferenceStore defaults("player", folder.path());
    list({});
    EXPECT_TRUE(make(1, &defaults)->inspectorShown());
    defaults.setString(VideoPlayerModel::inspectorShownKey, "no");
    EXPECT_TRUE(make(1, &defaults)->inspectorShown());
    auto model = make(1, &defaults);
    EXPECT_FALSE(model->toggleInspector());
    EXPECT_EQ(defaults.boolValue(VideoPlayerModel::inspectorShownKey), false);
    EXPECT_FALSE(make(1, &defaults)->inspectorShown());
    EXPECT_TRUE(model->toggleInspector());
    EXPECT_TRUE(make(1, &defaults)->inspectorShown());
}

// What the view follows: a refresh tells the stage before the chrome (the toolbar reads the stage's
// state), a flipped inspector tells the stage alone, and asking Tobrin hands over the video shown.
TEST_F(VideoPlayerModelTest, TheViewHearsTheStageBeforeTheChromeAndTheAskForTobrin) {
    setVideo(1, {.url = file("one.mp4")});
    list({1});
    loop.run(videos->query()->refetch());
    auto model = make(1);
    settle();
    std::vector<std::string> told;
    std::vector<TobrinHandoff> asked;
    Lifetime view;
    model->onChange.subscribe(view, [&] { told.push_back("stage"); });
    model->onChromeChange.subscribe(view, [&] { told.push_back("chrome"); });
    model->onAskTobrin.subscribe(view, [&](TobrinHandoff handoff) { asked.push_back(std::move(handoff)); });

    model->refresh();
    EXPECT_EQ(told, (std::vector<std::string>{"stage", "chrome"}));
    told.clear();
    model->toggleInspector();
    EXPECT_EQ(told, std::vector<std::string>{"stage"});
    model->askTobrin();
    EXPECT_EQ(asked, std::vector<TobrinHandoff>{TobrinHandoff::video("1")});
}
