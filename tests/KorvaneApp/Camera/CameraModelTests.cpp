#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "Observation/ObservationTracking.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Body = CCAPIMultipartParser::Body;

// A camera whose live view starts (or is refused) as the test says and whose plain stream sends
// what the test pushes; its events are the test's, one per poll, and a poll with none waiting
// holds until the session ends.
class ModelCamera final : public testing::FakeCameraClient {
public:
    std::shared_ptr<ManualClock> clock;
    bool refuseStart = false;
    std::deque<std::string> events;
    std::optional<Channel<ThrowingStream<Body>::Item>> frames;

    Async<void> startLiveView(std::string size, std::string display) override {
        note("startLiveView " + size + " " + display);
        if (refuseStart) {
            throw CCAPIError::pairingRequired();
        }
        co_return;
    }
    Async<ThrowingStream<Body>> liveViewMultipartStream() override {
        note("liveViewMultipartStream");
        frames.emplace();
        co_return ThrowingStream<Body>(*frames);
    }
};

class CameraModelTest : public ::testing::Test {
protected:
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<ModelCamera> camera = std::make_shared<ModelCamera>();
    std::shared_ptr<CameraModel> model;

    // Decoding is the test's: a frame of n bytes is an n × 1 picture.
    std::shared_ptr<CameraFrameDecoder> decoder = CameraFrameDecoder::make(
        loop, loop, clock, [](std::string_view bytes, int) -> std::optional<CameraLiveFrame> {
            const int width = static_cast<int>(bytes.size());
            return CameraLiveFrame{.picture = {.width = width, .height = 1}, .width = width, .height = 1};
        });

    void SetUp() override {
        camera->clock = clock;
        camera->listed = {"event/polling"};
        camera->onPollEvent = [this]() -> Async<CCAPIEvent> {
            if (camera->events.empty()) {
                return hold(clock);
            }
            std::string json = std::move(camera->events.front());
            camera->events.pop_front();
            return answering(std::move(json));
        };
    }
    void TearDown() override {
        if (model) {
            loop.run(model->shutdown());
        }
    }

    static Async<CCAPIEvent> hold(std::shared_ptr<ManualClock> clock) {
        co_await clock->sleep(24h);
        co_return CCAPIEvent{};
    }
    static Async<CCAPIEvent> answering(std::string json) {
        co_return CCAPICoding::decodeBytes<CCAPIEvent>(json);
    }

    std::shared_ptr<CameraModel> makeModel() {
        CameraService::Dependencies dependencies;
        dependencies.makeClient = [this](const CameraClientOptions&) { return camera; };
        dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
            co_return std::nullopt;
        };
        dependencies.clock = clock;
        return CameraModel::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                 std::move(dependencies), {.serviceBase = &loop, .decoder = decoder});
    }
    void connect() {
        loop.run(model->service()->session().connect({.host = "camera.local", .port = 443, .useTLS = true}));
        loop.runUntilIdle();
    }
    // Live view starts and its stream sends a frame of `bytes` bytes, which has been decoded.
    void startLiveViewWithAFrame(std::size_t bytes) {
        model->setLiveView(true, CameraLiveViewSize::small, false, nullptr);
        loop.runUntilIdle();
        ASSERT_TRUE(camera->frames.has_value());
        camera->frames->send(Body(bytes, 0xff));
        loop.runUntilIdle();
    }
    int callsNamed(std::string_view name) const {
        int count = 0;
        for (const auto& call : camera->calls()) {
            count += call == name;
        }
        return count;
    }
    // Whether reading `read` inside an observation scope is told of what `change` does.
    // A tracking that was not told stays armed after the call: what it sets outlives the call.
    template <class Read, class Change> bool tells(Read read, Change change) {
        auto told = std::make_shared<bool>(false);
        withObservationTracking([&] { read(); }, [told] { *told = true; });
        change();
        loop.runUntilIdle();
        return *told;
    }
};

TEST_F(CameraModelTest, TheSavedCamerasAreInTheStateBeforeAnyConnection) {
    testing::writeText(
        home / "cameras.json",
        R"({"version":1,"cameras":[{"id":"10.0.0.7:443","host":"10.0.0.7","port":443,"useTLS":true,)"
        R"("lastUsedAt":"2026-12-01T10:00:00.000Z"}]})");
    model = makeModel();
    loop.runUntilIdle();
    ASSERT_EQ(model->state().saved.size(), 1u);
    EXPECT_EQ(model->state().saved[0].host, "10.0.0.7");
    EXPECT_EQ(model->state().phase, CameraPhase::idle);
}

TEST_F(CameraModelTest, OnlyAChangedValueWakesItsObservers) {
    model = makeModel();
    loop.runUntilIdle();
    // The service publishes the same state again: nobody is told.
    EXPECT_FALSE(
        tells([&] { (void)model->state(); }, [&] { loop.run(model->service()->catalog().loadSaved()); }));
    EXPECT_TRUE(tells([&] { (void)model->state(); }, [&] { connect(); }));
    EXPECT_EQ(model->state().phase, CameraPhase::connected);
    // No overlay facts after none: the stop's "none" tells nobody.
    EXPECT_FALSE(tells([&] { (void)model->liveViewInfo(); },
                       [&] { loop.run(model->service()->session().stopLiveView()); }));

    struct Case {
        const char* what;
        CameraRoute from, to;
        bool told;
    };
    const CameraAlbumSearch search{
        .storage = "card1", .directory = "100CANON", .filter = CameraAlbumFilter::photos};
    CameraAlbumSearch firstPage = search;
    firstPage.page = 1;
    const std::vector<Case> cases{
        {"the same album", CameraRoute::album(search), CameraRoute::album(search), false},
        {"page unset, then 1", CameraRoute::album(search), CameraRoute::album(firstPage), true},
        {"the same photo", CameraRoute::photo("card1/100CANON/A.JPG"),
         CameraRoute::photo("card1/100CANON/A.JPG"), false},
        {"another photo", CameraRoute::photo("card1/100CANON/A.JPG"),
         CameraRoute::photo("card1/100CANON/B.JPG"), true},
        {"live again", CameraRoute::live(), CameraRoute::live(), false},
        {"live, then settings", CameraRoute::live(), CameraRoute::settings(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model->setRoute(c.from);
        EXPECT_EQ(tells([&] { (void)model->route(); }, [&] { model->setRoute(c.to); }), c.told);
        EXPECT_EQ(model->route(), c.to);
    }
}

TEST_F(CameraModelTest, LiveViewRequestsRunOneAfterAnotherInTheirOrder) {
    model = makeModel();
    connect();
    // Off when it was never asked for: nothing is queued, nothing sent.
    model->setLiveView(false, CameraLiveViewSize::small, false, nullptr);
    EXPECT_FALSE(model->liveViewRequest().has_value());
    EXPECT_EQ(callsNamed("stopLiveViewMultipart"), 0);

    std::vector<std::string> errors;
    auto onError = [&](std::exception_ptr error) { errors.push_back(cameraErrorMessage(error)); };
    model->setLiveView(true, CameraLiveViewSize::small, false, onError);
    model->setLiveView(true, CameraLiveViewSize::medium, false, onError);
    loop.runUntilIdle();
    std::vector<std::string> liveCalls;
    for (const auto& call : camera->calls()) {
        if (call.find("LiveView") != std::string::npos || call.find("liveView") != std::string::npos) {
            liveCalls.push_back(call);
        }
    }
    // The second waits for the first, then stops live view and starts it at the new size.
    EXPECT_EQ(liveCalls, (std::vector<std::string>{"startLiveView small on", "liveViewMultipartStream",
                                                   "stopLiveViewMultipart", "startLiveView medium on",
                                                   "liveViewMultipartStream"}));
    EXPECT_TRUE(model->state().liveViewActive);
    EXPECT_TRUE(errors.empty());

    // A refused start is told once, and the next "off" still stops live view.
    camera->refuseStart = true;
    model->setLiveView(true, CameraLiveViewSize::small, true, onError);
    loop.runUntilIdle();
    EXPECT_EQ(errors, std::vector<std::string>{"The camera is busy. Try again in a moment."});
    const int stops = callsNamed("stopLiveViewMultipart");
    model->setLiveView(false, CameraLiveViewSize::small, false, onError);
    loop.runUntilIdle();
    EXPECT_EQ(callsNamed("stopLiveViewMultipart"), stops + 1);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(model->state().liveViewActive);
}

TEST_F(CameraModelTest, FramesReachTheScreenDecodedAndNothingArrivesAfterTheShutdown) {
    model = makeModel();
    connect();
    std::vector<int> widths;
    Lifetime painting;
    model->newestFrame()->onChange.subscribe(painting, [&] {
        if (const auto& frame = model->newestFrame()->frame()) {
            widths.push_back(frame->width);
        }
    });
    startLiveViewWithAFrame(7);
    EXPECT_EQ(widths, std::vector<int>{7});

    int called = 0;
    auto observation = model->observeEvents([&](const CameraEventNotice&) { ++called; });
    loop.run(model->shutdown());
    EXPECT_EQ(model->state().phase, CameraPhase::connected); // the last state received stays
    const CameraState after = loop.run(model->service()->session().state());
    EXPECT_EQ(after.phase, CameraPhase::idle);
    // The session is over: a late frame or event reaches nobody, however long after.
    clock->advance(std::chrono::seconds(1));
    camera->frames->send(Body(9, 0xff));
    loop.runUntilIdle();
    EXPECT_EQ(widths, std::vector<int>{7});
    EXPECT_EQ(called, 0);
    model.reset();
}

TEST_F(CameraModelTest, LiveViewOffEmptiesThePictureAndDropsAFrameStillOnItsWay) {
    model = makeModel();
    connect();
    int told = 0;
    Lifetime painting;
    model->newestFrame()->onChange.subscribe(painting, [&] { ++told; });
    startLiveViewWithAFrame(7);
    ASSERT_TRUE(model->newestFrame()->frame());
    EXPECT_EQ(model->newestFrame()->frame()->width, 7);
    EXPECT_EQ(told, 1);

    // A frame sent just before live view is asked off arrives after it: it is not shown.
    camera->frames->send(Body(9, 0xff));
    model->setLiveView(false, CameraLiveViewSize::small, false, nullptr);
    EXPECT_FALSE(model->newestFrame()->frame());
    EXPECT_EQ(told, 2);
    loop.runUntilIdle();
    EXPECT_FALSE(model->newestFrame()->frame());
    EXPECT_EQ(told, 2);
}

// Live view off and on again at once (a page that leaves and comes back): a frame of the first
// stream that waited in the decoder for the screen's next refresh is not shown once the second
// stream runs; the second stream's frames are.
TEST_F(CameraModelTest, AFrameOfTheStoppedStreamIsNotShownOnceTheNextStreamRuns) {
    model = makeModel();
    connect();
    startLiveViewWithAFrame(7);
    ASSERT_TRUE(model->newestFrame()->frame());
    camera->frames->send(Body(9, 0xff));
    loop.runUntilIdle();
    ASSERT_TRUE(decoder->isDecoding()); // the frame waits for the next refresh

    model->setLiveView(false, CameraLiveViewSize::small, false, nullptr);
    model->setLiveView(true, CameraLiveViewSize::small, false, nullptr);
    loop.runUntilIdle();
    EXPECT_TRUE(model->state().liveViewActive);
    clock->advance(std::chrono::seconds(1));
    loop.runUntilIdle();
    EXPECT_FALSE(model->newestFrame()->frame());
    EXPECT_FALSE(decoder->isDecoding());

    camera->frames->send(Body(11, 0xff));
    loop.runUntilIdle();
    ASSERT_TRUE(model->newestFrame()->frame());
    EXPECT_EQ(model->newestFrame()->frame()->width, 11);
}

TEST_F(CameraModelTest, EventsReachEveryHandlerUntilItsTokenIsLetGo) {
    auto battery = [](std::string level) {
        return R"({"battery":{"name":"LP-E6NH","kind":"battery","level":")" + level +
               R"(","quality":"good"}})";
    };
    camera->events = {battery("half"), battery("low"), battery("full")};
    model = makeModel();
    std::vector<std::string> seen;
    std::shared_ptr<CameraEventObservation> own;
    own = model->observeEvents([&](const CameraEventNotice& notice) {
        seen.push_back("own " + notice.batteryLevel.value_or("?"));
        own.reset(); // lets go of itself while being called: this call still completes
        seen.push_back("own done");
    });
    auto other = model->observeEvents([&](const CameraEventNotice& notice) {
        seen.push_back("other " + notice.batteryLevel.value_or("?"));
    });
    connect();
    clock->advance(5s);
    loop.runUntilIdle();
    std::vector<std::string> own_;
    std::vector<std::string> others;
    for (const auto& line : seen) {
        (line.starts_with("own") ? own_ : others).push_back(line);
    }
    EXPECT_EQ(own_, (std::vector<std::string>{"own half", "own done"}));
    EXPECT_EQ(others, (std::vector<std::string>{"other half", "other low", "other full"}));
}

struct TestUser {
    std::string id;
};

TEST_F(CameraModelTest, TheRunKeepsOneModelWhichItsTakeDownShutsDown) {
    auto hooks = BasicRuntimeHooks<TestUser>::make({}, *clock);
    int made = 0;
    auto make = [&] {
        ++made;
        return makeModel();
    };
    auto first = CameraModel::resolve(*hooks, make);
    EXPECT_EQ(CameraModel::resolve(*hooks, make), first);
    EXPECT_EQ(made, 1);
    model = first;
    connect();

    // Any account change, to none included, goes back to the start page.
    first->setRoute(CameraRoute::live());
    hooks->tellAccountObservers(std::nullopt);
    EXPECT_EQ(first->route(), CameraRoute::home());
    first->setRoute(CameraRoute::album({.storage = "card1"}));
    hooks->tellAccountObservers(TestUser{"7"});
    EXPECT_EQ(first->route(), CameraRoute::home());

    loop.run(hooks->dispose([]() -> Async<void> { co_return; }));
    const CameraState after = loop.run(first->service()->session().state());
    EXPECT_EQ(after.phase, CameraPhase::idle);
    EXPECT_FALSE(after.camera.has_value());

    // After the take-down every resolve makes a new model that nobody keeps; each is shut down at
    // once.
    auto late = CameraModel::resolve(*hooks, make);
    auto later = CameraModel::resolve(*hooks, make);
    EXPECT_NE(late, first);
    EXPECT_NE(late, later);
    EXPECT_EQ(made, 3);
    loop.runUntilIdle();
    late->setRoute(CameraRoute::info());
    hooks->tellAccountObservers(std::nullopt);
    EXPECT_EQ(late->route(), CameraRoute::info());
    model.reset();
}

} // namespace
} // namespace korvane
