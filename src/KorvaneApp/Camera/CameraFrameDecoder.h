#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A decoded live-view frame: its picture, at the size it is shown, and the frame's own pixel
// size, in which the camera counts the points of its picture (a click, its AF frames).
struct CameraLiveFrame {
    Bitmap picture;
    int width = 0;
    int height = 0;
};

// Turns the JPEG bytes of live-view frames into pictures off the main executor and hands each to
// the main executor. The newest frame wins: frames arriving while one is decoded or delivered are
// not queued; only the last of them is decoded next, so memory stays bounded to one frame waiting,
// one being decoded and one picture being delivered, however fast the camera sends. Nor is a frame
// decoded sooner than one refresh of the screen after the last one began, or three times as long
// as the last decode took when that is longer: the frames a camera sends beyond the screen's rate,
// or beyond a third of a processor's worth of decoding, are dropped before they cost a decode.
//
// Made shared: the decoding loop keeps the decoder alive until it ends.
class CameraFrameDecoder : public std::enable_shared_from_this<CameraFrameDecoder> {
public:
    // Runs on the main executor with each decoded frame (straight RGBA).
    using Deliver = std::function<void(CameraLiveFrame)>;
    // The frame of the bytes, its picture at most `shownSize` pixels on its longer side (0: as
    // large as a frame may be shown), or none when they do not decode.
    using Decode = std::function<std::optional<CameraLiveFrame>(std::string_view bytes, int shownSize)>;

    // The screen's rate until the screen says otherwise.
    static constexpr Clock::Duration defaultRefresh = std::chrono::nanoseconds(1'000'000'000 / 60);

    // Decodes on the worker pool with `decodeWithImaging`, paced by the continuous clock.
    static std::shared_ptr<CameraFrameDecoder> make(Executor& main);
    static std::shared_ptr<CameraFrameDecoder> make(Executor& main, Executor& worker,
                                                    std::shared_ptr<Clock> clock, Decode decode);

    // The imaging library's decode, within a live-view frame's limits: a frame far larger than a
    // camera's screen, or bytes that are no JPEG picture, are refused unread, like a frame that
    // does not decode. Blocks.
    static std::optional<CameraLiveFrame> decodeWithImaging(std::string_view bytes, int shownSize);

    CameraFrameDecoder(const CameraFrameDecoder&) = delete;
    CameraFrameDecoder& operator=(const CameraFrameDecoder&) = delete;

    // Ends a wait for the next refresh.
    ~CameraFrameDecoder();

    // Takes the bytes of one frame and returns at once; callable from any thread. A frame still
    // waiting from before is dropped.
    void submit(std::string frame);
    // Where decoded frames go from now on; a frame already taken for decoding still goes to the
    // callback that was current when it was taken. Without one, decoded frames are dropped.
    void setDeliver(Deliver deliver);
    // How frames are shown from now on: the longer side of the picture on the screen, in pixels
    // (0: not known), and the screen's refresh period.
    void setShown(int shownSize, Clock::Duration refresh);
    // Frames submitted until now are never delivered: the one waiting is dropped, and one being
    // decoded or on its way to the main executor goes nowhere. For the frames of a stream that has
    // ended, which must not show once those of the next stream come. Called on the main executor,
    // where frames are delivered, so that none is delivered after it returns.
    void discard();

    // True while a decoding loop runs (a frame waiting, being decoded or being delivered).
    bool isDecoding() const;

private:
    CameraFrameDecoder(Executor& main, Executor& worker, std::shared_ptr<Clock> clock, Decode decode);

    // The decoding loop, on the worker: decodes frames until none waits, pausing while a decoded
    // frame is delivered on the main executor and until the next refresh is due.
    void drain();
    // Leaves the loop when an executor has ended and nothing can run any more.
    void stop();

    struct Slot {
        std::optional<std::string> pending;
        bool decoding = false;
        Deliver deliver;
        int shownSize = 0;
        Clock::Duration refresh = defaultRefresh;
        // When the last decode began, and how long after it the next may begin.
        std::optional<Clock::Instant> began;
        Clock::Duration pause = defaultRefresh;
        // Counts the discards: a frame taken before the last one is not delivered.
        std::uint64_t generation = 0;
    };

    // Whether a frame taken in `generation` may still be delivered.
    bool isCurrent(std::uint64_t generation) const;

    mutable std::mutex mutex_;
    Slot slot_;
    std::shared_ptr<Executor::Lifeline> main_;
    std::shared_ptr<Executor::Lifeline> worker_;
    // Where the loop waits for the next refresh; used only by the loop, while it runs there.
    Executor& workerExecutor_;
    // The loop's wait for the next refresh; set only by the loop.
    Task<void> wait_;
    std::shared_ptr<Clock> clock_;
    Decode decode_;
};

} // namespace korvane
