#include "TestClient.h"
#include "testing/TemporaryDirectory.h"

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

// A camera that takes pictures puts each shot on the card after the highest number its folder
// holds, with the live view's picture as the file and its previews, and names it in an event; a
// half press takes none. A camera without it refuses the shutter.
TEST(CameraEvents, AShotLandsOnTheCardAndIsAnnounced) {
    TemporaryDirectory card;
    CameraEmulator::makeCard(card.path(), 2); // IMG_0001, IMG_0002, MVI_0003
    CameraEmulator::Options options = open();
    options.cardFolder = card.path();
    CameraEmulator camera(options);
    TestConnection connection(camera);
    EXPECT_EQ(connection.request("POST", "/ccapi/ver100/shooting/control/shutterbutton", {}, R"({"af":true})")
                  .status,
              404);
    camera.offerShutter();
    camera.setLiveView({.pictures = {"picture one"}});

    EXPECT_EQ(connection
                  .request("POST", "/ccapi/ver100/shooting/control/shutterbutton/manual", {},
                           R"({"action":"half_press","af":true})")
                  .status,
              200);
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/event/polling?timeout=immediately").body, "{}");
    EXPECT_EQ(connection.request("POST", "/ccapi/ver100/shooting/control/shutterbutton", {}, R"({"af":true})")
                  .status,
              200);
    EXPECT_EQ(connection.request("GET", longPoll).body,
              R"({"addedcontents":["/ccapi/ver110/contents/sd/100EMU/IMG_0004.JPG"]})");
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/contents/sd/100EMU/IMG_0004.JPG").body, "picture one");
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/contents/sd/100EMU/IMG_0004.JPG?kind=thumbnail").body,
              "picture one");

    EXPECT_EQ(connection
                  .request("POST", "/ccapi/ver100/shooting/control/shutterbutton/manual", {},
                           R"({"action":"full_press","af":false})")
                  .status,
              200);
    EXPECT_EQ(connection.request("GET", longPoll).body,
              R"({"addedcontents":["/ccapi/ver110/contents/sd/100EMU/IMG_0005.JPG"]})");
    EXPECT_TRUE(camera.cardFile("sd/100EMU/IMG_0005.JPG"));
    EXPECT_EQ(camera.writes().size(), 3u);

    // A shot whose answer is replaced by another status is still on the card and announced.
    camera.override("/ccapi/ver100/shooting/control/shutterbutton", {.status = 202, .times = 1});
    EXPECT_EQ(connection.request("POST", "/ccapi/ver100/shooting/control/shutterbutton", {}, R"({"af":true})")
                  .status,
              202);
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/event/polling?timeout=immediately").body,
              R"({"addedcontents":["/ccapi/ver110/contents/sd/100EMU/IMG_0006.JPG"]})");
}
