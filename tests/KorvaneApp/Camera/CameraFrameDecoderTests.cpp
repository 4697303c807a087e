#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Camera/CameraFrameDecoder.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

constexpr auto limit = 30s;

// A small grey JPEG; frames are told apart by their width.
std::string jpegOfWidth(int width) {
    Bitmap bitmap{width, 8, Bitmap::Layout::rgb,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 8 * 3, 128)};
    auto jpeg = ImageSource::encoded(bitmap, ImageSource::Encoding::jpeg);
    EXPECT_TRUE(jpeg);
    return jpeg.value_or("");
}

// The imaging decoder, able to hold its first decode until the test lets it go on, so that
// frames can be submitted while one is certainly being decoded.
struct GatedDecode {
    std::atomic<int> calls{0};
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool gateFirst = false;
    std::atomic<bool> opened{false};

    void open() {
        if (!opened.exchange(true)) {
            release.set_value();
        }
    }

    CameraFrameDecoder::Decode function() {
        return [this](std::string_view bytes, int) -> std::optional<CameraLiveFrame> {
            if (calls.fetch_add(1) == 0 && gateFirst) {
                started.set_value();
                released.wait();
            }
            std::optional<Bitmap> bitmap = ImageSource::decode(bytes);
            if (!bitmap) {
                return std::nullopt;
            }
            return CameraLiveFrame{*bitmap, bitmap->width, bitmap->height};
        };
    }
    void waitUntilStarted() { ASSERT_EQ(started.get_future().wait_for(limit), std::future_status::ready); }
};

struct CameraFrameDecoding : ::testing::Test {
    // Outlives the worker, which calls it.
    GatedDecode decode;
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    ThreadPool worker{1};
    std::vector<int> delivered;
    std::shared_ptr<CameraFrameDecoder> decoder;

    // Never leaves the worker waiting, even when a test stopped early.
    ~CameraFrameDecoding() override { decode.open(); }

    // A screen that takes every frame the decoder makes, unless the test gives its rate.
    void make(bool gateFirst, Clock::Duration refresh = Clock::Duration::zero()) {
        decode.gateFirst = gateFirst;
        decoder = CameraFrameDecoder::make(loop, worker, clock, decode.function());
        decoder->setShown(0, refresh);
    }
    CameraFrameDecoder::Deliver recorder(std::vector<int>& into) {
        return [this, &into](CameraLiveFrame frame) {
            EXPECT_TRUE(loop.isCurrent());
            EXPECT_TRUE(frame.picture.isWellFormed());
            into.push_back(frame.picture.width);
        };
    }
    void waitUntilIdle() {
        ASSERT_TRUE(loop.runUntil([&] { return !decoder->isDecoding(); }, limit));
        loop.runUntilIdle();
    }
};

TEST_F(CameraFrameDecoding, FramesDuringOneDecodeDeliverTheFirstAndTheLast) {
    make(true);
    decoder->setDeliver(recorder(delivered));
    decoder->submit(jpegOfWidth(8));
    decode.waitUntilStarted();
    decoder->submit(jpegOfWidth(16));
    decoder->submit(jpegOfWidth(24));
    EXPECT_TRUE(decoder->isDecoding());
    decode.open();
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8, 24}));
    EXPECT_EQ(decode.calls, 2);
}

TEST_F(CameraFrameDecoding, SingleFrameIsDeliveredAndTheLoopEnds) {
    make(false);
    decoder->setDeliver(recorder(delivered));
    EXPECT_FALSE(decoder->isDecoding());
    decoder->submit(jpegOfWidth(8));
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8}));

    // A frame after the loop ended starts a new one.
    decoder->submit(jpegOfWidth(16));
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8, 16}));
}

TEST_F(CameraFrameDecoding, UndecodableBytesAreDroppedAndTheNextFrameDecodes) {
    make(false);
    decoder->setDeliver(recorder(delivered));
    const auto good = jpegOfWidth(16);
    for (const std::string& bad :
         {std::string("not a picture"), good.substr(0, good.size() / 3), std::string()}) {
        decoder->submit(bad);
        waitUntilIdle();
    }
    EXPECT_TRUE(delivered.empty());
    decoder->submit(good);
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{16}));
    EXPECT_EQ(decode.calls, 4);
}

TEST_F(CameraFrameDecoding, WithoutCallbackFramesAreDecodedAndDropped) {
    make(false);
    decoder->submit(jpegOfWidth(8));
    waitUntilIdle();
    EXPECT_EQ(decode.calls, 1);
    decoder->setDeliver(recorder(delivered));
    decoder->submit(jpegOfWidth(16));
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{16}));
}

TEST_F(CameraFrameDecoding, FrameGoesToTheCallbackCurrentWhenItWasTaken) {
    make(true);
    std::vector<int> later;
    decoder->setDeliver(recorder(delivered));
    decoder->submit(jpegOfWidth(8));
    decode.waitUntilStarted();
    decoder->setDeliver(recorder(later));
    decoder->submit(jpegOfWidth(16));
    decode.open();
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8}));
    EXPECT_EQ(later, (std::vector<int>{16}));
}

// A stream ends while one of its frames is decoded and the next waits: neither is delivered, and
// the first frame submitted after the discard is.
TEST_F(CameraFrameDecoding, FramesSubmittedBeforeADiscardAreNeverDelivered) {
    make(true);
    decoder->setDeliver(recorder(delivered));
    decoder->submit(jpegOfWidth(8));
    decode.waitUntilStarted();
    decoder->submit(jpegOfWidth(16));
    decoder->discard();
    decoder->submit(jpegOfWidth(24));
    decode.open();
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{24}));
    EXPECT_EQ(decode.calls, 2) << "a dropped frame was decoded";
}

// A camera sending faster than the screen shows: of the frames that come within one refresh of
// the last decode, none is decoded before the refresh is due, and then only the newest.
TEST_F(CameraFrameDecoding, FramesFasterThanTheScreenAreDroppedBeforeTheyAreDecoded) {
    make(false, 16ms);
    decoder->setDeliver(recorder(delivered));
    decoder->submit(jpegOfWidth(8));
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8}));

    decoder->submit(jpegOfWidth(16));
    ASSERT_TRUE(loop.runUntil([&] { return clock->sleeperCount() == 1; }, limit));
    decoder->submit(jpegOfWidth(24));
    decoder->submit(jpegOfWidth(32));
    clock->advance(15ms);
    loop.runUntilIdle();
    EXPECT_EQ(decode.calls, 1) << "a frame decoded before the screen's next refresh";
    EXPECT_TRUE(decoder->isDecoding());
    clock->advance(1ms);
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8, 32}));
    EXPECT_EQ(decode.calls, 2);

    // A frame that comes once the refresh is past is decoded at once.
    clock->advance(16ms);
    decoder->submit(jpegOfWidth(40));
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8, 32, 40}));
    EXPECT_EQ(clock->sleeperCount(), 0u);
}

// A frame far heavier than a camera's takes longer to decode than a refresh: the next decode
// waits twice as long again, so decoding keeps to a third of a processor.
TEST_F(CameraFrameDecoding, ADecodeLongerThanARefreshIsFollowedByTwiceAsLongARest) {
    // The decoder's own clock, moved by the decode itself as a slow decode moves time.
    auto slow = std::make_shared<ManualClock>();
    decoder = CameraFrameDecoder::make(loop, worker, slow,
                                       [slow, decode = decode.function()](std::string_view bytes, int shown) {
                                           slow->advance(40ms);
                                           return decode(bytes, shown);
                                       });
    decoder->setShown(0, 16ms);
    decoder->setDeliver(recorder(delivered));
    decoder->submit(jpegOfWidth(8));
    waitUntilIdle();
    decoder->submit(jpegOfWidth(16));
    ASSERT_TRUE(loop.runUntil([&] { return slow->sleeperCount() == 1; }, limit));
    EXPECT_EQ(slow->nextDeadline(), Clock::Instant(120ms));
    slow->advance(79ms);
    loop.runUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8}));
    slow->advance(1ms);
    waitUntilIdle();
    EXPECT_EQ(delivered, (std::vector<int>{8, 16}));
}

// Decoded by the imaging library at the size the screen shows (shrunk while it loads, never
// below it), the frame keeping its own size.
TEST(CameraFrameDecoder, DecodesOnTheWorkerPoolAtTheSizeShown) {
    TestLoop loop;
    auto decoder = CameraFrameDecoder::make(loop);
    std::vector<CameraLiveFrame> delivered;
    decoder->setDeliver([&](CameraLiveFrame frame) { delivered.push_back(std::move(frame)); });
    Bitmap large{1920, 1280, Bitmap::Layout::rgb,
                 std::vector<std::uint8_t>(std::size_t{1920} * 1280 * 3, 90)};
    const std::optional<std::string> jpeg = ImageSource::encoded(large, ImageSource::Encoding::jpeg);
    ASSERT_TRUE(jpeg);
    for (const int shown : {0, 600}) {
        delivered.clear();
        decoder->setShown(shown, CameraFrameDecoder::defaultRefresh);
        decoder->submit(*jpeg);
        ASSERT_TRUE(loop.runUntil([&] { return !delivered.empty() && !decoder->isDecoding(); }, limit));
        ASSERT_EQ(delivered.size(), 1u);
        const Bitmap& picture = delivered[0].picture;
        EXPECT_EQ(picture.width, shown ? 960 : 1920) << shown;
        EXPECT_EQ(picture.height, shown ? 640 : 1280) << shown;
        EXPECT_EQ(picture.layout, Bitmap::Layout::rgba);
        EXPECT_TRUE(picture.isWellFormed());
        EXPECT_EQ(delivered[0].width, 1920);
        EXPECT_EQ(delivered[0].height, 1280);
    }
}

// A camera sends JPEG pictures: bytes of any other kind, a picture among them, are no frame.
TEST(CameraFrameDecoder, OnlyAJPEGPictureIsAFrame) {
    const Bitmap grey{16, 8, Bitmap::Layout::rgb, std::vector<std::uint8_t>(std::size_t{16} * 8 * 3, 128)};
    const std::optional<std::string> png = ImageSource::pngData(grey);
    ASSERT_TRUE(png);
    for (const std::string& bytes : {*png, std::string("not a picture"), std::string()}) {
        EXPECT_FALSE(CameraFrameDecoder::decodeWithImaging(bytes, 0)) << bytes.size();
    }
    const std::optional<CameraLiveFrame> frame = CameraFrameDecoder::decodeWithImaging(jpegOfWidth(16), 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 16);
    EXPECT_EQ(frame->height, 8);
}

} // namespace
} // namespace korvane
