/*
 * Drives gatherLimited and a camera session's optional reads on a test loop and a hand-moved
 * clock, so concurrency and retry times can be asserted exactly. In the first test, gates decide
 * when each item ends. The fixture gives a service one shared fake camera and an in-memory log, so
 * a test can compare what a read returned with how many attempts it took and what failures it
 * recorded. SetUp leaves the session unconnected; a test that needs a connection makes it itself.
 */
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CameraGather.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Pair = std::pair<std::string, std::optional<int>>;

TEST(CameraGather, AtMostFourRunAndTheResultsKeepTheItemsOrder) {
    TestLoop loop;
    std::vector<std::shared_ptr<TurnSignal>> gates;
    for (int i = 0; i < 6; ++i) {
        gates.push_back(std::make_shared<TurnSignal>());
    }
    std::vector<std::string> started;
    int running = 0;
    int peak = 0;
    // A coroutine lambda reaches its captures through the lambda object, so that object has to
    // stay alive while items are suspended on their gates; this named function lives for the whole
    // test.
    std::function<Async<Pair>(std::string)> transform = [&](std::string item) -> Async<Pair> {
        started.push_back(item);
        // The count rises before the wait and falls after it, so peak ends as the largest number
        // of items parked at once.
        peak = std::max(peak, ++running);
        // The last digit picks both the gate and the value: "k4" waits on gate 4 and yields 40.
        const int index = item.back() - '0';
        co_await gates[index]->wait();
        --running;
        // The fourth item reads nothing: its pair stays, without a value.
        co_return Pair(item, index == 3 ? std::nullopt : std::optional<int>(index * 10));
    };
    auto gather = spawn(loop, [&]() -> Async<std::vector<Pair>> {
        co_return co_await gatherLimited<Pair, std::string>({"k0", "k1", "k2", "k3", "k4", "k5"}, 4,
                                                            transform);
    });
    loop.runUntilIdle();
    EXPECT_EQ(started, (std::vector<std::string>{"k0", "k1", "k2", "k3"}));
    // Ending k2 leaves k0, k1 and k3 in three of the four slots, so k4 may start and k5 stays
    // queued.
    gates[2]->open();
    loop.runUntilIdle();
    EXPECT_EQ(started.size(), 5u) << "the fifth starts as soon as one ends";
    // The sixth starts and finishes before the rest.
    gates[5]->open();
    // The slot k0 frees goes to k5, whose gate is already open, so k5 ends while k1, k3 and k4
    // still wait.
    gates[0]->open();
    loop.runUntilIdle();
    ASSERT_EQ(started.size(), 6u);
    for (int i : {1, 3, 4}) {
        gates[i]->open();
    }
    const auto results = loop.run(gather);
    EXPECT_EQ(peak, 4);
    EXPECT_EQ(results, (std::vector<Pair>{
                           {"k0", 0}, {"k1", 10}, {"k2", 20}, {"k3", std::nullopt}, {"k4", 40}, {"k5", 50}}));

    int calls = 0;
    std::function<Async<Pair>(std::string)> counting = [&](std::string item) -> Async<Pair> {
        ++calls;
        co_return Pair(item, 1);
    };
    // With no items the gather must finish by itself, with an empty list and without calling the
    // transform.
    EXPECT_TRUE(loop.run([&]() -> Async<std::vector<Pair>> {
                        co_return co_await gatherLimited<Pair, std::string>({}, 4, counting);
                    })
                    .empty());
    EXPECT_EQ(calls, 0);
}

// A connected session over an in-memory camera that lists "devicestatus/lens" only.
class CameraSettingReadsTest : public ::testing::Test {
protected:
    // Declaration order matters: the clock is built from the loop's settler and the logger from
    // the log.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<testing::FakeCameraClient> camera = std::make_shared<testing::FakeCameraClient>();
    std::shared_ptr<CameraService> service;

    void SetUp() override {
        camera->listed = {"devicestatus/lens"};
        service = CameraService::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            testing::sessionDependencies([this](const CameraClientOptions&) { return camera; }, clock), {},
            loop);
    }
    void TearDown() override { loop.run(service->shutdown()); }

    std::vector<std::string> readFailures() const { return testing::readFailures(*log); }
};

TEST_F(CameraSettingReadsTest, AFailedReadGivesNothingAndOneRecordAfterItsLastRetry) {
    int attempts = 0;
    auto busy = [&]() -> Async<int> {
        ++attempts;
        throw CCAPIError::pairingRequired();
        // Never reached, but the co_return makes this lambda a coroutine, so the error surfaces
        // when the read is awaited and not when it is called.
        co_return 0;
    };
    auto read = spawn(loop, [&]() -> Async<std::optional<int>> {
        co_return co_await service->session().readOptional<int>("devicestatus/battery", busy);
    });
    loop.runUntilIdle();
    // Three attempts fall within the first 1799 ms and the fourth, the last, at 1800 ms; stopping
    // one millisecond short pins the total of the pauses.
    clock->advance(1799ms);
    EXPECT_EQ(attempts, 3);
    EXPECT_TRUE(readFailures().empty());
    clock->advance(1ms);
    EXPECT_EQ(loop.run(read), std::nullopt);
    EXPECT_EQ(attempts, 4);
    const auto records = readFailures();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("\"msg\":\"Camera read failed\""), std::string::npos) << records[0];
    EXPECT_NE(records[0].find(R"("endpoint":"devicestatus/battery","detail":")"), std::string::npos)
        << records[0];

    // An answer that does not decode is told by its failure.
    auto undecodable = []() -> Async<int> {
        throw CCAPIError::decoding("expected a number at \"level\"");
        co_return 0;
    };
    EXPECT_EQ(loop.run(service->session().readOptional<int>("devicestatus/temperature", undecodable)),
              std::nullopt);
    ASSERT_EQ(readFailures().size(), 2u);
    EXPECT_NE(readFailures()[1].find("level"), std::string::npos) << readFailures()[1];
    // The session is still unconnected here, yet the value comes back: readOptional does not
    // depend on the camera's list, unlike readIfAdvertised.
    auto answering = []() -> Async<int> { co_return 7; };
    EXPECT_EQ(loop.run(service->session().readOptional<int>("devicestatus/temperature", answering)), 7);
}

TEST_F(CameraSettingReadsTest, AnEndpointTheCameraDoesNotListCostsNoRequestAndNoRecord) {
    int reads = 0;
    auto reading = [&]() -> Async<int> {
        ++reads;
        co_return 5;
    };
    // No camera connected.
    EXPECT_EQ(loop.run(service->session().readIfAdvertised<int>("devicestatus/lens", reading)), std::nullopt);
    loop.run(service->session().connect({.host = "camera.local", .port = 443, .useTLS = true}));
    // Now connected, but this endpoint is not in the list, so the read function must not even be
    // called.
    EXPECT_EQ(loop.run(service->session().readIfAdvertised<int>("devicestatus/batterylist", reading)),
              std::nullopt);
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(readFailures().empty());
    EXPECT_EQ(loop.run(service->session().readIfAdvertised<int>("devicestatus/lens", reading)), 5);
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace korvane
