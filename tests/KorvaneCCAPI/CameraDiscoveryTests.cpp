#include "Concurrency/ContinuousClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/discovery/CameraDiscovery.h"
#include "Networking/UDPSocket.h"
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

std::string wireName(std::initializer_list<std::string_view> labels) {
    std::string out;
    for (const auto label : labels) {
        out += static_cast<char>(label.size());
        out += label;
    }
    return out + '\0';
}

// A whole answer for the instance "Forged" at 127.0.0.9:9, as a responder would send it.
std::string forgedAnswer() {
    const std::string instance = wireName({"Forged", "_ccapi", "_tcp", "local"});
    const std::string host = wireName({"forged", "local"});
    const auto length = [](std::size_t size) { return std::string{'\0', static_cast<char>(size)}; };
    std::string out("\0\0\x84\0\0\0\0\x03\0\0\0\0", 12);
    out += wireName({"_ccapi", "_tcp", "local"}) + std::string("\0\x0c\0\x01\0\0\0\x78", 8) +
           length(instance.size()) + instance;
    out += instance + std::string("\0\x21\0\x01\0\0\0\x78", 8) + length(6 + host.size()) +
           std::string("\0\0\0\0\0\x09", 6) + host;
    out += host + std::string("\0\x01\0\x01\0\0\0\x78\0\x04\x7f\0\0\x09", 14);
    return out;
}

} // namespace

// The browse against cameras that announce themselves over multicast DNS, inside a namespace of
// the test's own: the emulator's camera is found with the host and port its SRV and A name; a
// second camera gives a second list with both in name order; each camera that says goodbye gives
// the shorter list, the last an empty one. Stopping sends no empty list and ends nothing.
TEST(CameraDiscovery, FindsCamerasAndLosesThoseThatLeave) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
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

// A service that never says where it is stays unpublished, and two services of one instance name
// share one entry: the first list holds the one camera of that name and nothing of the other.
// Answers that do not come from the multicast DNS port are no responder's and are not read.
TEST(CameraDiscovery, PublishesOnlyResolvedServicesOncePerName) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    space.run([] {
        TestLoop loop;
        {
            MDNSResponder silent(
                MDNSService{.instanceName = "Silent", .hostName = "silent", .resolvable = false});
            MDNSResponder one(MDNSService{.instanceName = "Camera", .hostName = "camera-one", .port = 1001});
            MDNSResponder two(MDNSService{
                .instanceName = "Camera", .hostName = "camera-two", .address = "127.0.0.2", .port = 1002});
            auto discovery = CameraDiscovery::make(loop, ContinuousClock::shared());
            auto updates = discovery->updates(std::string(CameraDiscovery::serviceType));
            // Before the browse has asked anything, so that it is the first datagram it reads.
            UDPSocket forger({"0.0.0.0", 0});
            loop.run(forger.send(forgedAnswer(), {"224.0.0.251", 5353}));
            const auto first = loop.run(updates.next(), listWait);
            ASSERT_TRUE(first);
            ASSERT_EQ(first->size(), 1U);
            const DiscoveredCamera& found = first->front();
            EXPECT_EQ(found.name, "Camera");
            EXPECT_TRUE((found == camera("Camera", "127.0.0.1", 1001)) ||
                        (found == camera("Camera", "127.0.0.2", 1002)))
                << found.host << ":" << found.port;
            EXPECT_TRUE(silent.waitForQuestionsAnswered(0, listWait));
            loop.run(discovery->shutdown(), listWait);
        }
        loop.runUntilIdle();
    });
}
