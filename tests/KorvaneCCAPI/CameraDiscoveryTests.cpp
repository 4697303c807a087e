#include "Concurrency/ContinuousClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/discovery/CameraDiscovery.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/MDNSResponder.h"
#include "testing/NetworkNamespace.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::CameraEmulator;
using korvane::testing::MDNSResponder;
using korvane::testing::MDNSService;
using korvane::testing::NetworkNamespace;

namespace {

// Multicast DNS waits are the protocol's own (a goodbye takes a second to act), so the lists are
// awaited with room to spare.
constexpr auto listWait = std::chrono::seconds(30);

using Cameras = std::vector<DiscoveredCamera>;

DiscoveredCamera camera(const std::string& name, const std::string& host, int port) {
    return {.id = name, .name = name, .host = host, .port = port};
}

} // namespace

// The browse against cameras that announce themselves over multicast DNS, inside a namespace of
// the test's own: the emulator's camera is found with the host and port its SRV and A name; a
// second camera gives a second list with both in name order; each camera that says goodbye gives
// the shorter list, the last an empty one. Stopping sends no empty list and ends nothing.
TEST(CameraDiscovery, FindsCamerasAndLosesThoseThatLeave) {
    if (const auto reason = NetworkNamespace::unavailableReason())
        GTEST_SKIP() << *reason;
    NetworkNamespace space;
    space.run([] {
        TestLoop loop;
        CameraEmulator emulator(CameraEmulator::Options{});
        {
            auto second = std::make_unique<MDNSResponder>(MDNSService{
                .instanceName = "Camera B.Studio", .hostName = "camera-b", .port = emulator.port()});
            auto discovery = CameraDiscovery::make(loop, ContinuousClock::shared());
            auto updates = discovery->updates(std::string(CameraDiscovery::serviceType));

            EXPECT_EQ(loop.run(updates.next(), listWait),
                      Cameras{camera("Camera B.Studio", "127.0.0.1", emulator.port())});

            auto first = std::make_unique<MDNSResponder>(MDNSService{
                .instanceName = "Camera A", .hostName = "camera-a", .address = "127.0.0.2", .port = 8080});
            const Cameras both{camera("Camera A", "127.0.0.2", 8080),
                               camera("Camera B.Studio", "127.0.0.1", emulator.port())};
            EXPECT_EQ(loop.run(updates.next(), listWait), both);

            second->leave();
            EXPECT_EQ(loop.run(updates.next(), listWait), Cameras{camera("Camera A", "127.0.0.2", 8080)});
            first->leave();
            EXPECT_EQ(loop.run(updates.next(), listWait), Cameras{});

            // A camera that comes back is found again, after a stop and a new start too.
            first.reset();
            first = std::make_unique<MDNSResponder>(MDNSService{
                .instanceName = "Camera A", .hostName = "camera-a", .address = "127.0.0.2", .port = 8080});
            EXPECT_EQ(loop.run(updates.next(), listWait), Cameras{camera("Camera A", "127.0.0.2", 8080)});

            discovery->stop();
            std::vector<Cameras> restarted;
            discovery->start(std::string(CameraDiscovery::serviceType),
                             [&](Cameras cameras) { restarted.push_back(std::move(cameras)); });
            EXPECT_TRUE(loop.runUntil([&] { return !restarted.empty(); }, listWait));
            EXPECT_EQ(restarted.front(), Cameras{camera("Camera A", "127.0.0.2", 8080)});

            loop.run(discovery->shutdown(), listWait);
        }
        // What the discovery's going leaves on its strand runs before the loop goes.
        loop.runUntilIdle();
    });
}
