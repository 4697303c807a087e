#include "TestClient.h"

#include <gtest/gtest.h>

using namespace korvane::testing;

namespace {

CameraEmulator::Options open() {
    CameraEmulator::Options options;
    options.authentication = false;
    return options;
}

const std::string longPoll = "/ccapi/ver110/event/polling?timeout=long";

} // namespace

// A poll takes an event waiting for it at once, or is held until one comes; events are answered
// once each, in order.
TEST(CameraEvents, PollsAreHeldUntilAnEventComes) {
    CameraEmulator camera(open());
    TestConnection connection(camera);
    camera.pushEvent(R"({"battery":{"level":"full"}})");
    camera.pushEvent(R"({"lens":{"mount":false}})");
    EXPECT_EQ(connection.request("GET", "/ccapi/ver100/event/polling?continue=on").body,
              R"({"battery":{"level":"full"}})");
    EXPECT_EQ(connection.request("GET", longPoll).body, R"({"lens":{"mount":false}})");
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/event/polling?timeout=immediately").body, "{}");

    connection.send(requestText("GET", longPoll, {}, {}));
    ASSERT_TRUE(camera.waitForHeldPolls(1));
    EXPECT_EQ(connection.available(), 0u);
    camera.pushEvent(R"({"addedcontents":["/ccapi/ver110/contents/sd/100EMU/IMG_0009.JPG"]})");
    EXPECT_EQ(connection.read().body,
              R"({"addedcontents":["/ccapi/ver110/contents/sd/100EMU/IMG_0009.JPG"]})");
    EXPECT_EQ(camera.heldPolls(), 0u);
}

// When the hold runs out every held poll is answered with nothing new; a poll whose client left
// is noted and takes no event from the polls after it.
TEST(CameraEvents, HeldPollsRunOutOrLoseTheirClient) {
    CameraEmulator camera(open());
    TestConnection first(camera);
    TestConnection second(camera);
    first.send(requestText("GET", longPoll, {}, {}));
    second.send(requestText("GET", longPoll, {}, {}));
    ASSERT_TRUE(camera.waitForHeldPolls(2));
    camera.releasePolls();
    EXPECT_EQ(first.read().body, "{}");
    EXPECT_EQ(second.read().body, "{}");

    auto leaving = std::make_unique<TestConnection>(camera);
    leaving->send(requestText("GET", longPoll, {}, {}));
    ASSERT_TRUE(camera.waitForHeldPolls(1));
    leaving.reset();
    ASSERT_TRUE(camera.waitForStreamsLeft(1));
    EXPECT_EQ(camera.streamsLeft(), std::vector<std::string>{"event/polling"});
    EXPECT_EQ(camera.heldPolls(), 0u);
    camera.pushEvent(R"({"recbutton":{"status":"on"}})");
    EXPECT_EQ(first.request("GET", longPoll).body, R"({"recbutton":{"status":"on"}})");
}
