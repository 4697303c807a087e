#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Camera/CameraFrameDecoder.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TemporaryFolderWatch.h"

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
        if (!opened.exchange(true))
            release.set_value();
    }

    CameraFrameDecoder::Decode function() {
        return [this](std::string_view bytes) {
            if (calls.fetch_add(1) == 0 && gateFirst) {
                started.set_value();
                released.wait();
            }
            return ImageSource::decode(bytes);
        };
    }
    void waitUntilStarted() { ASSERT_EQ(started.get_future().wait_for(limit), std::future_status::ready); }
};

struct CameraFrameDecoding : ::testing::Test {
    // Outlives the worker, which calls it.
    GatedDecode decode;
    TestLoop loop;
    ThreadPool worker{1};
    std::vector<int> delivered;
    std::shared_ptr<CameraFrameDecoder> decoder;

    // Never leaves the worker waiting, even when a test stopped early.
    ~CameraFrameDecoding() override { decode.open(); }

    void make(bool gateFirst) {
        decode.gateFirst = gateFirst;
        decoder = CameraFrameDecoder::make(loop, worker, decode.function());
    }
    CameraFrameDecoder::Deliver recorder(std::vector<int>& into) {
        return [this, &into](Bitmap bitmap) {
            EXPECT_TRUE(loop.isCurrent());
            EXPECT_TRUE(bitmap.isWellFormed());
            into.push_back(bitmap.width);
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

TEST(CameraFrameDecoder, DecodesOnTheWorkerPoolWithTheImagingLibrary) {
    TestLoop loop;
    auto decoder = CameraFrameDecoder::make(loop);
    std::vector<Bitmap> delivered;
    decoder->setDeliver([&](Bitmap bitmap) { delivered.push_back(std::move(bitmap)); });
    decoder->submit(jpegOfWidth(24));
    ASSERT_TRUE(loop.runUntil([&] { return !delivered.empty() && !decoder->isDecoding(); }, limit));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].width, 24);
    EXPECT_EQ(delivered[0].height, 8);
    EXPECT_EQ(delivered[0].layout, Bitmap::Layout::rgba);
    EXPECT_TRUE(delivered[0].isWellFormed());
}

// Frames at a camera's own live-view sizes decode whole; a frame that claims or holds a picture
// far beyond any camera's screen is dropped without being decoded, and the next frame shows.
TEST(CameraFrameDecoder, APictureBombAsLiveViewFrameIsDroppedAndTheNextFrameDecodes) {
    testing::TemporaryDirectory made;
    const std::string claims = testing::pngClaimingAHugeSize();
    const std::string bomb =
        testing::readText(testing::makeFlatPicture(made.path(), "bomb.jpg", 20000, 20000, 3));
    TestLoop loop;
    auto decoder = CameraFrameDecoder::make(loop);
    std::vector<std::pair<int, int>> delivered;
    decoder->setDeliver([&](Bitmap bitmap) { delivered.emplace_back(bitmap.width, bitmap.height); });
    const auto shown = [&](const std::string& frame) {
        const std::size_t before = delivered.size();
        decoder->submit(frame);
        EXPECT_TRUE(loop.runUntil([&] { return !decoder->isDecoding(); }, limit));
        loop.runUntilIdle();
        return delivered.size() > before ? delivered.back() : std::pair(0, 0);
    };
    testing::TemporaryFolderWatch temporary;
    const testing::PeakMemoryWatch memory;
    // Five a second for two seconds.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(shown(frame % 2 ? bomb : claims), std::pair(0, 0));
    if (testing::PeakMemoryWatch::isMeaningful)
        EXPECT_LT(memory.grownBytes(), std::uint64_t{64} << 20);
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
    for (const auto& [width, height] : {std::pair(640, 424), std::pair(1024, 680), std::pair(1920, 1280)}) {
        SCOPED_TRACE(width);
        const std::string frame = testing::readText(testing::makeFlatPicture(
            made.path(), "frame" + std::to_string(width) + ".jpg", width, height, 3));
        EXPECT_EQ(shown(frame), std::pair(width, height));
    }
}

} // namespace
} // namespace korvane
