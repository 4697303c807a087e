/*
 * Checks the emulator's live view byte for byte: expected streams are built by hand and compared
 * with what a client connection receives. The streaming test runs a table of framings against one
 * camera; each row sets the view, reads exactly the expected number of body bytes, then leaves.
 * The other test covers single pictures, a settings POST and a stream that breaks off.
 * Authentication is off throughout, so requests go unsigned.
 */
#include "TestClient.h"

#include <gtest/gtest.h>

using namespace korvane::testing;

namespace {

// The lengths differ, 9 and 12 bytes, which are the Content-Length values expected in the
// multipart case.
const std::vector<std::string> pictures = {std::string("\xff\xd8\xff\xe0one\xff\xd9"),
                                           std::string("\xff\xd8\xff\xe0second\xff\xd9")};

CameraEmulator::Options open() {
    CameraEmulator::Options options;
    options.authentication = false;
    return options;
}

// Frames a payload as ff 00, the type, a four-byte length with the high byte first, the payload,
// then ff ff. Only the lowest length byte is filled, so a payload may be at most 255 bytes; the
// 9-byte picture gives 00 00 00 09.
std::string unit(char type, const std::string& payload) {
    // A list of characters keeps the zero bytes, where a plain literal would end at the first one.
    std::string out = {'\xff', '\x00', type, 0, 0, 0, static_cast<char>(payload.size())};
    return out + payload + "\xff\xff";
}

} // namespace

// Each stream sends its pictures in its own framing, then holds the body open until the client
// leaves, which the camera notes.
TEST(CameraLiveView, StreamsFramesAndNoticesTheClientLeaving) {
    const auto info = [](int x) {
        return "{\"afframe\":[{\"positionx\":" + std::to_string(x) +
               ",\"positiony\":200,\"width\":80,\"height\":60}]}";
    };
    // Three frames from two pictures wrap round to the first, and junk stands between pictures but
    // not after the last.
    const struct {
        std::string suffix;
        CameraEmulator::LiveView view;
        std::string contentType;
        std::string body;
    } cases[] = {
        {"multipart",
         {.pictures = pictures, .frames = 2},
         "multipart/x-mixed-replace; boundary=frame",
         "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 9\r\n\r\n" + pictures[0] +
             "\r\n--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 12\r\n\r\n" + pictures[1] + "\r\n"},
        {"multipart",
         {.pictures = pictures, .frames = 2, .partLength = false},
         "multipart/x-mixed-replace; boundary=frame",
         "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + pictures[0] +
             "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n" + pictures[1] + "\r\n"},
        {"scroll",
         {.pictures = pictures, .frames = 3, .junk = std::string("\x00junk\xff", 6)},
         "image/jpeg",
         pictures[0] + std::string("\x00junk\xff", 6) + pictures[1] + std::string("\x00junk\xff", 6) +
             pictures[0]},
        {"scrolldetail",
         {.pictures = pictures, .frames = 2},
         "application/octet-stream",
         unit('\x00', pictures[0]) + unit('\x01', info(100)) + unit('\x00', pictures[1]) +
             unit('\x01', info(101))},
    };
    CameraEmulator camera(open());
    // One camera serves all rows, so its count of ended streams keeps growing.
    std::size_t left = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        camera.setLiveView(c.view);
        auto connection = std::make_unique<TestConnection>(camera);
        connection->send(requestText("GET", "/ccapi/ver110/shooting/liveview/" + c.suffix, {}, {}));
        // The body stays open, so the read is bounded by size instead of waiting for an end.
        const auto [head, body] = connection->readChunkedBody(c.body.size());
        EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
        EXPECT_NE(head.find("Content-Type: " + c.contentType + "\r\n"), std::string::npos) << head;
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(connection->available(), 0u);
        // Closing has to come before the wait, because the client's leaving is what ends the
        // stream.
        connection.reset();
        ASSERT_TRUE(camera.waitForStreamsLeft(++left));
        EXPECT_EQ(camera.streamsLeft().back(), "shooting/liveview/" + c.suffix);
    }
}

// One picture at a time, a stream that fails after its head, and a camera with no picture.
TEST(CameraLiveView, FlipsFailuresAndNoPicture) {
    CameraEmulator camera(open());
    TestConnection connection(camera);
    EXPECT_EQ(connection.request("GET", "/ccapi/ver110/shooting/liveview/flip").status, 503);
    camera.setLiveView({.pictures = pictures});
    const Answer flip = connection.request("GET", "/ccapi/ver110/shooting/liveview/flip");
    EXPECT_EQ(flip.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(flip.body, pictures[0]);
    EXPECT_EQ(connection
                  .request("POST", "/ccapi/ver110/shooting/liveview", {},
                           R"({"liveviewsize":"small","cameradisplay":"on"})")
                  .status,
              200);
    EXPECT_EQ(camera.writes().back().body, R"({"liveviewsize":"small","cameradisplay":"on"})");

    camera.setLiveView({.pictures = pictures, .failBeforeFirstFrame = true});
    TestConnection failing(camera);
    failing.send(requestText("GET", "/ccapi/ver110/shooting/liveview/multipart", {}, {}));
    const std::string wire = failing.readToEnd();
    EXPECT_TRUE(wire.starts_with("HTTP/1.1 200 OK\r\n"));
    // Nothing follows the head's blank line, not even the zero-length chunk that would end the
    // body properly.
    EXPECT_TRUE(wire.ends_with("Transfer-Encoding: chunked\r\n\r\n")) << wire;
}
