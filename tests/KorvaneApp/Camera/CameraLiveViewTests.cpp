/*
 * Drives live view through a camera session and checks the requests it sends and the states,
 * pictures and overlay facts it puts out. The first fixture uses an in-memory camera whose streams
 * are channels filled by the test, with a manual clock and a loop that is run until idle after
 * each step, so restarts, fallbacks and delays happen at known points. The second runs the real
 * client against an emulator over HTTP and therefore waits for conditions instead. In both, the
 * session has to be connected before live view starts and the service shut down before the fixture
 * goes away.
 */
#include "CameraTestSupport.h"
#include "Concurrency/Channel.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/HostileLiveViewInfo.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Unit = CCAPILiveViewUnit;
using Picture = CCAPIMultipartParser::Body;
using UnitFeed = Channel<ThrowingStream<Unit>::Item>;
using PictureFeed = Channel<ThrowingStream<Picture>::Item>;
using Info = std::optional<CameraLiveViewInfo>;

// The error the work failed with, when it is an `E`.
template <class E> std::optional<E> failureOf(TestLoop& loop, Async<void> work) {
    // An error of another type ends up the same as no error: the result is empty and the caller's
    // check fails.
    try {
        loop.run(std::move(work));
    } catch (const E& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

// Overlay facts that say nothing but the camera's posture, which tells them apart.
Unit facts(int posture) {
    return Unit::info(R"({"angleinformation":{"cameraposture":)" + std::to_string(posture) + "}}");
}
Info factsSeen(int posture) {
    return CameraLiveViewInfo{.level = CameraLevel{.posture = posture}};
}

// A camera whose live-view streams are fed by the test: every stream it opens is a channel kept
// in `detailFeeds` or `plainFeeds`. The live-view requests are written to `sent` in order.
class LiveViewCamera final : public testing::FakeCameraClient {
public:
    std::vector<std::string> sent;
    // The vectors only grow, also across reconnects, so tests that connect more than once use
    // back() for the newest stream.
    std::vector<UnitFeed> detailFeeds;
    std::vector<PictureFeed> plainFeeds;
    // How many of the next stream requests fail before a stream is built.
    int refuseDetail = 0;
    int refusePlain = 0;
    // The answers of the next start and angle requests; null or none left: accepted.
    std::deque<std::exception_ptr> startAnswers;
    std::deque<std::exception_ptr> angleAnswers;
    // The fixture has to set this before the first angle request, which reads it without a check.
    std::shared_ptr<ManualClock> clock;
    std::vector<Clock::Instant> angleAt;

    // The request is noted before its answer is given, so a refused start shows up in `sent` too.
    Async<void> startLiveView(std::string size, std::string display) override {
        sent.push_back("start " + size + " " + display);
        co_await answer(startAnswers);
    }
    Async<ThrowingStream<Unit>> liveViewScrollDetailStream(std::string kind) override {
        sent.push_back("open detail " + kind);
        // Failing before the channel is made keeps `detailFeeds` to the streams that really
        // opened.
        if (refuseDetail > 0) {
            --refuseDetail;
            throw CCAPIError::notActivated("no detail stream here");
        }
        // The stream reads from the channel kept in the vector, so what a test sends there arrives
        // in the session, and a send that returns false shows that the session has let go of it.
        co_return ThrowingStream<Unit>(detailFeeds.emplace_back());
    }
    Async<ThrowingStream<Picture>> liveViewMultipartStream() override {
        sent.push_back("open plain");
        if (refusePlain > 0) {
            --refusePlain;
            throw CCAPIError::serverError("no plain stream here");
        }
        co_return ThrowingStream<Picture>(plainFeeds.emplace_back());
    }
    Async<void> stopLiveViewScrollDetail() override {
        sent.push_back("stop detail");
        co_return;
    }
    Async<void> stopLiveViewMultipart() override {
        sent.push_back("stop plain");
        co_return;
    }
    Async<void> angleInformation(std::string action) override {
        sent.push_back("angle " + action);
        angleAt.push_back(clock->now());
        co_await answer(angleAnswers);
    }
    // The note has to come first, since the action is moved on to the base class. That class still
    // gives the answer, so a handler set in `onShutter` takes effect.
    Async<void> shutterButtonManual(std::string action, bool af) override {
        sent.push_back("shutter " + action);
        co_await FakeCameraClient::shutterButtonManual(std::move(action), af);
    }

    int count(std::string_view request) const {
        return static_cast<int>(std::count(sent.begin(), sent.end(), request));
    }

private:
    static Async<void> answer(std::deque<std::exception_ptr>& answers) {
        std::exception_ptr next;
        // The answer is taken off the queue before it is thrown, so one refusal serves one request
        // and a retry meets the next answer.
        if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
        }
        if (next) {
            std::rethrow_exception(next);
        }
        co_return;
    }
};

// Given to connect(), these say what the camera offers; a path left out means that it lacks the
// feature.
constexpr const char* detailPath = "shooting/liveview/scrolldetail";
constexpr const char* levelPath = "shooting/liveview/angleinformation";

// A connected session on the in-memory camera; time and the loop are the test's.
class CameraLiveViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera->clock = clock;
        CameraService::Dependencies dependencies;
        // The same camera is handed out for each connection, so its notes and feeds can still be
        // read after a reconnect.
        dependencies.makeClient = [this](const CameraClientOptions&) { return camera; };
        // Finds no cause and finishes at once, so a connection never waits here.
        dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
            co_return std::nullopt;
        };
        dependencies.clock = clock;
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), output, loop);
    }
    // Shutting down is asynchronous work and needs the loop, so it is run to its end while the
    // members still exist.
    void TearDown() override { loop.run(service->shutdown()); }

    // The list has to be set before connecting for the session to learn of it. Requests made while
    // connecting are cleared, so `sent` begins with those of live view.
    void connect(std::vector<std::string> listed) {
        camera->listed = std::move(listed);
        ASSERT_EQ(loop.run(service->session().connect({.host = "camera.local"})).phase,
                  CameraPhase::connected);
        loop.runUntilIdle();
        camera->sent.clear();
    }
    // Opening the stream goes on after startLiveView has returned, so the loop is run until idle
    // before anything is checked.
    void start(bool detail, CameraLiveViewSize size = CameraLiveViewSize::small) {
        loop.run(service->session().startLiveView({.size = size, .cameraDisplay = "on", .detail = detail}));
        loop.runUntilIdle();
    }
    void stop() {
        loop.run(service->session().stopLiveView());
        loop.runUntilIdle();
    }
    // The loop runs dry after each item, so an item is fully handled before the next one is sent.
    // An item may also be an exception, which breaks the stream with that error.
    template <class Feed, class Item> void feed(const Feed& to, Item item) {
        to.send(std::move(item));
        loop.runUntilIdle();
    }
    static std::exception_ptr broken() { return std::make_exception_ptr(CCAPIError::notReachable()); }
    bool live() const { return !states.empty() && states.back().liveViewActive; }
    // The name is matched together with its quotes, so an event whose name merely begins the same
    // way is not counted.
    std::vector<std::string> records(std::string_view name) const {
        std::vector<std::string> found;
        for (const auto& line : log->lines()) {
            if (line.find("\"event\":\"" + std::string(name) + "\"") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Declared first and so destroyed last: the clock takes its settler from it, and the service
    // runs on it.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    // The debug level lets the tests also prove that nothing was logged.
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<LiveViewCamera> camera = std::make_shared<LiveViewCamera>();
    std::shared_ptr<CameraService> service;
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    // These refer into `output` and therefore have to be declared after it.
    std::vector<CameraState>& states = output->states;
    std::vector<std::string>& frames = output->frames;
    std::vector<Info>& infos = output->infos;
};

TEST_F(CameraLiveViewTest, TheTransportAndTheLevelFollowTheRequestAndTheCamera) {
    // The detailed stream needs both the caller's wish and the camera's listing. The level needs
    // the detailed stream on top of its own path: with levelPath alone the plain stream is opened
    // and no angle request is sent. Where it is asked for, it comes between the start and the
    // opening of the stream.
    const struct {
        std::vector<std::string> listed;
        bool detail;
        CameraLiveViewSize size;
        std::vector<std::string> sent;
    } cases[] = {
        {{}, true, CameraLiveViewSize::small, {"start small on", "open plain"}},
        {{detailPath, levelPath}, false, CameraLiveViewSize::medium, {"start medium on", "open plain"}},
        {{detailPath}, true, CameraLiveViewSize::small, {"start small on", "open detail both"}},
        {{detailPath, levelPath},
         true,
         CameraLiveViewSize::medium,
         {"start medium on", "angle start", "open detail both"}},
        {{levelPath}, true, CameraLiveViewSize::small, {"start small on", "open plain"}},
    };
    for (const auto& c : cases) {
        connect(c.listed);
        // The state checked below has to come from this start and not from the connection.
        states.clear();
        start(c.detail, c.size);
        EXPECT_EQ(camera->sent, c.sent) << c.sent.front() << " " << c.listed.size();
        ASSERT_FALSE(states.empty());
        EXPECT_TRUE(states.back().liveViewActive);
        loop.run(service->session().disconnect());
    }
}

TEST_F(CameraLiveViewTest, PicturesOfEitherStreamReachTheFrameOutputUndecoded) {
    connect({detailPath});
    start(true);
    ASSERT_EQ(camera->detailFeeds.size(), 1u);
    // The reference stays valid because only `plainFeeds` grows after this point.
    const UnitFeed& detail = camera->detailFeeds[0];
    feed(detail, Unit::image("\xFF\xD8 one"));
    // A unit of an unknown kind is dropped, while the empty picture after it is passed on: the
    // session does not judge the bytes.
    feed(detail, Unit::other(7, "ignored"));
    feed(detail, Unit::image(""));
    EXPECT_EQ(frames, (std::vector<std::string>{"\xFF\xD8 one", ""}));
    EXPECT_TRUE(infos.empty());

    stop();
    loop.run(service->session().startLiveView({.cameraDisplay = "on", .detail = false}));
    loop.runUntilIdle();
    ASSERT_EQ(camera->plainFeeds.size(), 1u);
    // The length is given because the picture holds a zero byte, at which the literal would
    // otherwise end.
    feed(camera->plainFeeds[0], Picture("\xFF\xD8\x00\x01", 4));
    EXPECT_EQ(frames.back(), std::string("\xFF\xD8\x00\x01", 4));
    // What the stopped detailed stream might still deliver goes nowhere.
    EXPECT_FALSE(detail.send(Unit::image("late")));
    // Two pictures of the detailed stream and one of the plain one; the late picture would be the
    // fourth.
    EXPECT_EQ(frames.size(), 3u);
}

TEST_F(CameraLiveViewTest, ADetailedStreamBrokenAfterPicturesRestartsDetailedOnceThenGivesUp) {
    connect({detailPath});
    start(true);
    for (int i = 0; i < 10; ++i) {
        feed(camera->detailFeeds[0], Unit::image("picture " + std::to_string(i)));
    }
    // After pictures have come, an error counts as a broken connection and not as a stream that
    // does not work. The start request and the detailed stream are therefore repeated, with no
    // fallback and no warning, and the overlay is not cleared.
    feed(camera->detailFeeds[0], broken());
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"start small on", "open detail both", "start small on",
                                                      "open detail both"}));
    EXPECT_TRUE(records("camera.liveview_detail_failed").empty());
    EXPECT_TRUE(live());
    EXPECT_TRUE(infos.empty());

    // The restart is used up: the next end, even a quiet one, stops live view.
    feed(camera->detailFeeds[1], Unit::image("after the restart"));
    // `states` grows with each state put out, so its size is noted here to show that the end
    // publishes exactly one.
    const std::size_t published = states.size();
    camera->detailFeeds[1].finish();
    loop.runUntilIdle();
    // Still two starts: the picture received after the restart did not earn another one.
    EXPECT_EQ(camera->count("start small on"), 2);
    EXPECT_EQ(states.size(), published + 1);
    EXPECT_FALSE(live());
    // The empty facts tell the output to take the overlay away.
    EXPECT_EQ(infos, (std::vector<Info>{std::nullopt}));
    EXPECT_EQ(frames.size(), 11u);
}

TEST_F(CameraLiveViewTest, ARefusedRestartOrAPlainStreamThatWillNotOpenGivesUp) {
    connect({});
    // The first start is accepted and the one made for the restart is refused, so no second stream
    // is opened and live view ends there.
    camera->startAnswers = {nullptr, std::make_exception_ptr(CCAPIError::pairingRequired())};
    start(false);
    feed(camera->plainFeeds[0], Picture{1});
    // An end without an error is treated like a break, since the camera is expected to go on
    // sending until it is stopped.
    camera->plainFeeds[0].finish();
    loop.runUntilIdle();
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"start small on", "open plain", "start small on"}));
    EXPECT_FALSE(live());
    EXPECT_EQ(infos, (std::vector<Info>{std::nullopt}));

    // A plain stream that cannot be opened is restarted, and gives up when it fails again.
    camera->sent.clear();
    infos.clear();
    // Two refusals are needed: the first uses up the restart and the second makes live view give
    // up.
    camera->refusePlain = 2;
    start(false);
    EXPECT_EQ(camera->sent,
              (std::vector<std::string>{"start small on", "open plain", "start small on", "open plain"}));
    EXPECT_FALSE(live());
    EXPECT_EQ(infos, (std::vector<Info>{std::nullopt}));
}

TEST_F(CameraLiveViewTest, ADetailedStreamFailingBeforeItsFirstPictureFallsBackForTheSession) {
    // Either the stream is refused outright, or it opens and breaks after nothing but overlay
    // facts. Both count as failing before the first picture, since facts are no sign that pictures
    // will come.
    enum class Failure { opening, afterFacts };
    for (const Failure failure : {Failure::opening, Failure::afterFacts}) {
        connect({detailPath, levelPath});
        camera->refuseDetail = failure == Failure::opening ? 1 : 0;
        infos.clear();
        // The log is shared by both rounds, so the warning is counted from here.
        const std::size_t logged = records("camera.liveview_detail_failed").size();
        start(true);
        if (failure == Failure::afterFacts) {
            feed(camera->detailFeeds.back(), facts(1));
            feed(camera->detailFeeds.back(), broken());
        }
        // The camera is told to end the detailed stream before the plain one is opened, and the
        // live view already running is used without another start request.
        EXPECT_EQ(camera->sent, (std::vector<std::string>{"start small on", "angle start", "open detail both",
                                                          "stop detail", "open plain"}));
        const auto warned = records("camera.liveview_detail_failed");
        ASSERT_EQ(warned.size(), logged + 1);
        EXPECT_NE(warned.back().find("Camera detail Live View failed; using the plain stream"),
                  std::string::npos);
        EXPECT_NE(warned.back().find("\"level\":\"warn\""), std::string::npos) << warned.back();
        EXPECT_NE(warned.back().find("\"detail\":\""), std::string::npos) << warned.back();
        // The plain stream brings no facts, so those left from the detailed one have to be cleared
        // or they would stay on the picture.
        EXPECT_EQ(infos.back(), std::nullopt);
        EXPECT_TRUE(live());
        feed(camera->plainFeeds.back(), Picture{9});
        EXPECT_EQ(frames.back(), "\x09");

        // The fall back did not use up the restart.
        camera->plainFeeds.back().finish();
        loop.runUntilIdle();
        EXPECT_EQ(camera->sent.back(), "open plain");
        EXPECT_EQ(camera->count("start small on"), 2);
        EXPECT_TRUE(live());

        // A later start of this session goes straight to the plain stream, without the level.
        camera->sent.clear();
        stop();
        EXPECT_EQ(camera->sent, (std::vector<std::string>{"stop plain"}));
        camera->sent.clear();
        start(true);
        // The caller still asks for detail and the camera still lists it: it is the failure
        // remembered by the session that decides.
        EXPECT_EQ(camera->sent, (std::vector<std::string>{"start small on", "open plain"}));
        loop.run(service->session().disconnect());
    }
    // A new session tries the detailed stream again.
    connect({detailPath});
    start(true);
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"start small on", "open detail both"}));
}

TEST_F(CameraLiveViewTest, OverlayFactsPassAtMostOncePerIntervalTheFirstAtOnce) {
    connect({detailPath});
    start(true);
    // Every 50 ms for half a second: those at 0, 150, 300 and 450 ms pass.
    for (int i = 0; i <= 10; ++i) {
        if (i > 0) {
            clock->advance(50ms);
        }
        feed(camera->detailFeeds[0], facts(i));
    }
    EXPECT_EQ(infos, (std::vector<Info>{factsSeen(0), factsSeen(3), factsSeen(6), factsSeen(9)}));

    // Facts that do not decode are skipped without a word.
    infos.clear();
    // This is longer than the interval, so the next facts are not merely held back by it; their
    // posture is a text and cannot be read.
    clock->advance(200ms);
    const std::size_t lines = log->lines().size();
    feed(camera->detailFeeds[0], Unit::info(R"({"angleinformation":{"cameraposture":"up"}})"));
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(log->lines().size(), lines);

    // A restarted stream passes its first facts at once.
    feed(camera->detailFeeds[0], Unit::image("picture"));
    feed(camera->detailFeeds[0], broken());
    ASSERT_EQ(camera->detailFeeds.size(), 2u);
    clock->advance(10ms);
    feed(camera->detailFeeds[1], facts(20));
    EXPECT_EQ(infos, (std::vector<Info>{factsSeen(20)}));
}

// Facts larger than a camera's report are refused unread, as any camera answer too large is: the
// overlay is cleared rather than left stale, the refusal said once a stream, and the facts after
// them pass again.
TEST_F(CameraLiveViewTest, OversizedOverlayFactsAreRefusedUnreadAndSaidOnce) {
    connect({detailPath});
    start(true);
    feed(camera->detailFeeds[0], facts(0));
    for (int i = 0; i < 3; ++i) {
        // Waiting out the interval each time makes sure that each of the three is looked at rather
        // than held back.
        clock->advance(200ms);
        feed(camera->detailFeeds[0], Unit::info(testing::liveViewInfoBomb(1'000'000, 200'000)));
    }
    EXPECT_EQ(infos, (std::vector<Info>{factsSeen(0), std::nullopt, std::nullopt, std::nullopt}));
    // Three refusals clear the overlay three times but leave a single record.
    const auto refused = records("camera.liveview_info_refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("\"detail\":\"The camera sent an answer too large to read.\""),
              std::string::npos)
        << refused[0];
    EXPECT_NE(refused[0].find("\"level\":\"warn\""), std::string::npos) << refused[0];
    clock->advance(200ms);
    feed(camera->detailFeeds[0], facts(1));
    EXPECT_EQ(infos.back(), factsSeen(1));
    EXPECT_TRUE(live());
}

TEST_F(CameraLiveViewTest, LevelReportingAsksAgainAfterBusyAnswersWhileTheDelaysLast) {
    // This is the error taken as busy and worth another try. The last case below uses one that is
    // not, and it is asked once.
    const auto busy = [] { return std::make_exception_ptr(CCAPIError::pairingRequired()); };
    // The waits are 300, 600 and 900 ms, so the requests fall at 0, 300, 900 and 1800. After the
    // fourth busy answer the session gives up, and the accepting fifth is never fetched. In the
    // second case the accepted answer ends the asking and the busy one behind it stays unused.
    const struct {
        std::deque<std::exception_ptr> answers;
        std::vector<long long> askedAtMs;
    } cases[] = {
        {{busy(), busy(), busy(), busy(), nullptr}, {0, 300, 900, 1800}},
        {{busy(), nullptr, busy()}, {0, 300}},
        {{std::make_exception_ptr(CCAPIError::notActivated()), nullptr}, {0}},
    };
    for (const auto& c : cases) {
        connect({detailPath, levelPath});
        camera->angleAnswers = c.answers;
        camera->angleAt.clear();
        // The clock runs on from case to case, so times are measured from here.
        const Clock::Instant origin = clock->now();
        start(true);
        // Far beyond the last wait, so a request too many would show up.
        clock->advance(10s);
        std::vector<long long> askedAt;
        for (const Clock::Instant at : camera->angleAt) {
            askedAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(at - origin).count());
        }
        EXPECT_EQ(askedAt, c.askedAtMs);
        // The frame loop never waited for it.
        EXPECT_EQ(camera->count("open detail both"), 1);
        // A level that was never granted does not end live view.
        EXPECT_TRUE(live());
        loop.run(service->session().disconnect());
    }
}

TEST_F(CameraLiveViewTest, StopReleasesAHeldShutterBeforeEndingTheStreamItStarted) {
    connect({detailPath});
    // Without a running live view the plain stream's end is sent all the same.
    states.clear();
    // Stopping is not skipped when nothing runs: the request, one state and the clearing of the
    // overlay all still come.
    stop();
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"stop plain"}));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FALSE(states.back().liveViewActive);
    EXPECT_EQ(infos, (std::vector<Info>{std::nullopt}));

    start(true);
    loop.run(service->session().pressShutter(CameraShutterAction::halfPress, false));
    ASSERT_TRUE(states.back().shutterHeld);
    camera->sent.clear();
    stop();
    // The release goes out first, while live view is still running, and the stream that is ended
    // is the detailed one that had been started.
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"shutter release", "stop detail"}));
    EXPECT_FALSE(states.back().liveViewActive);
    EXPECT_FALSE(states.back().shutterHeld);
    // The loop is gone: its stream is let go and nothing restarts it.
    EXPECT_FALSE(camera->detailFeeds[0].send(Unit::image("late")));
    // Time is moved on to show that no delayed restart was left waiting.
    clock->advance(10s);
    EXPECT_EQ(camera->sent.size(), 2u);

    // A camera refusing the release and the end still ends live view here.
    start(false);
    // Only the release is refused; the press below is accepted, which leaves a held shutter for
    // the stop to deal with.
    camera->onShutter = [](std::string action) -> Async<void> {
        if (action == "release") {
            throw CCAPIError::serverError();
        }
        co_return;
    };
    loop.run(service->session().pressShutter(CameraShutterAction::fullPress, false));
    camera->sent.clear();
    stop();
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"shutter release", "stop plain"}));
    EXPECT_FALSE(states.back().liveViewActive);
    // The session's end asks for the release once more and waits for it at most its bound.
    loop.run(service->session().disconnect());
    clock->advance(CameraService::Timing{}.teardownRelease);
}

TEST_F(CameraLiveViewTest, StartingNeedsASessionAndARefusedStartIsThrownAfterTheOldLoopEnded) {
    const auto unconnected =
        failureOf<CameraServiceError>(loop, service->session().startLiveView({.cameraDisplay = "on"}));
    ASSERT_TRUE(unconnected);
    EXPECT_STREQ(unconnected->what(), cameraMessages::noCamera);
    // The missing session is noticed before anything is sent or published.
    EXPECT_TRUE(camera->sent.empty());
    EXPECT_TRUE(states.empty());

    connect({});
    start(false);
    states.clear();
    // The first live view is still running when this refusal meets the second start.
    camera->startAnswers = {std::make_exception_ptr(CCAPIError::pairingRequired())};
    const auto refused =
        failureOf<CCAPIError>(loop, service->session().startLiveView({.cameraDisplay = "on"}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), CCAPIError::Kind::pairingRequired);
    loop.runUntilIdle();
    // The caller learns of the refusal through the exception alone, without a published state. The
    // failed send below shows that the old stream was let go all the same.
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(camera->plainFeeds[0].send(Picture{1}));
    EXPECT_TRUE(frames.empty());
}

TEST_F(CameraLiveViewTest, DisconnectingEndsTheLoopWithoutAWordFromIt) {
    for (const bool detail : {false, true}) {
        connect({detailPath});
        start(detail);
        if (detail) {
            feed(camera->detailFeeds.back(), Unit::image("one"));
        } else {
            feed(camera->plainFeeds.back(), Picture{1});
        }
        loop.run(service->session().disconnect());
        loop.runUntilIdle();
        // Taken after the disconnect has published its own states, so any growth later on would
        // come from a loop that is still alive.
        const auto published = std::make_tuple(states.size(), frames.size(), infos.size());
        camera->sent.clear();
        if (detail) {
            EXPECT_FALSE(camera->detailFeeds.back().send(Unit::image("two")));
            // Even an error sent late must not bring about a restart or a new state.
            camera->detailFeeds.back().send(broken());
        } else {
            EXPECT_FALSE(camera->plainFeeds.back().send(Picture{2}));
        }
        loop.runUntilIdle();
        clock->advance(10s);
        EXPECT_EQ(std::make_tuple(states.size(), frames.size(), infos.size()), published);
        EXPECT_TRUE(camera->sent.empty());
        EXPECT_FALSE(states.back().liveViewActive);
    }
}

// The real client against the camera emulator: pictures come over HTTP to the frame output,
// and stopping lets go of the stream and ends the camera's live view.
class CameraLiveViewEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator.setLiveView({.pictures = pictures, .frames = pictures.size()});
        CameraService::Dependencies dependencies;
        // Unlike the fixture above, each connection gets a real client built from the options it
        // was given.
        dependencies.makeClient = [](const CameraClientOptions& options) { return makeClient(options); };
        dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
            co_return std::nullopt;
        };
        // No code here advances this clock; the limits of 20 s given to the loop bound the waits
        // for HTTP.
        dependencies.clock = clock;
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), output, loop);
        const CameraState state =
            loop.run(service->session().connect(
                         {.host = emulator.address(), .port = emulator.port(), .useTLS = false}),
                     20s);
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
        // Without this check a camera not listing the detailed stream would quietly be tested on
        // the plain one twice.
        ASSERT_TRUE(state.capabilities && state.capabilities->liveViewDetail);
    }
    void TearDown() override { loop.run(service->shutdown(), 20s); }

    // Targets begin with more than the feature's path, so their ends are compared. Each match adds
    // one.
    std::size_t deletes(std::string_view suffix) const {
        std::size_t found = 0;
        for (const auto& write : emulator.writes()) {
            found += write.method == "DELETE" && write.target.ends_with(suffix);
        }
        return found;
    }

    // Until the last picture has come: the pictures that came are some of those sent, in their
    // order (one superseded while it waited is dropped), and the last is among them.
    void expectThePicturesInOrderUpToTheLast() {
        // The last picture serves as the end mark, as the number of pictures that arrive is not
        // fixed.
        ASSERT_TRUE(loop.runUntil([&] { return !frames.empty() && frames.back() == pictures.back(); }, 20s));
        auto sent = pictures.begin();
        for (const std::string& frame : frames) {
            // The search goes on from the last match instead of the beginning, so a picture that
            // comes out of order is not found.
            sent = std::find(sent, pictures.end(), frame);
            ASSERT_NE(sent, pictures.end()) << ::testing::PrintToString(frames);
        }
    }

    // The pictures all differ, so a frame can be traced to one of them.
    const std::vector<std::string> pictures{"\xFF\xD8\xFF first", "\xFF\xD8\xFF second", "\xFF\xD8\xFF third",
                                            "\xFF\xD8\xFF fourth"};
    // Declared ahead of the service and so destroyed after it, which keeps the emulator there
    // while the client lets go.
    testing::CameraEmulator emulator{{.authentication = false}};
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<CameraService> service;
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    std::vector<std::string>& frames = output->frames;
    std::vector<Info>& infos = output->infos;
};

TEST_F(CameraLiveViewEmulatorTest, FramesOfBothStreamsReachTheFrameOutput) {
    loop.run(service->session().startLiveView(
                 {.size = CameraLiveViewSize::medium, .cameraDisplay = "on", .detail = true}),
             20s);
    // A failed check inside the helper only leaves the helper, so it has to be passed on to end
    // this test.
    ASSERT_NO_FATAL_FAILURE(expectThePicturesInOrderUpToTheLast());
    // Facts come beside the pictures. Each kind keeps only its newest while the reader is busy, so
    // the facts sent with the last picture may be read after it.
    ASSERT_TRUE(loop.runUntil([&] { return !infos.empty(); }, 20s));
    EXPECT_TRUE(infos.front().has_value());
    const auto started = emulator.waitForRequest([](const testing::RecordedRequest& r) {
        return r.method == "POST" && r.path().ends_with("shooting/liveview");
    });
    ASSERT_TRUE(started);
    EXPECT_NE(started->body.find("\"medium\""), std::string::npos) << started->body;

    loop.run(service->session().stopLiveView(), 20s);
    // The emulator notices a closed stream some time after stopLiveView has returned, hence the
    // wait before looking.
    ASSERT_TRUE(loop.runUntil([&] { return emulator.streamsLeft().size() >= 1; }, 20s));
    EXPECT_EQ(emulator.streamsLeft(), (std::vector<std::string>{"shooting/liveview/scrolldetail"}));
    EXPECT_EQ(deletes("shooting/liveview/scrolldetail"), 1u);
    EXPECT_EQ(infos.back(), std::nullopt);

    // Otherwise the last picture of the first run would satisfy the next wait before any new
    // picture came.
    frames.clear();
    loop.run(service->session().startLiveView({.cameraDisplay = "on", .detail = false}), 20s);
    ASSERT_NO_FATAL_FAILURE(expectThePicturesInOrderUpToTheLast());
    loop.run(service->session().stopLiveView(), 20s);
    // The streams left add up over the test, so the plain one is the second.
    ASSERT_TRUE(loop.runUntil([&] { return emulator.streamsLeft().size() >= 2; }, 20s));
    EXPECT_EQ(deletes("shooting/liveview/multipart"), 1u);
}

} // namespace
} // namespace korvane
