#pragma once

#include "Concurrency/Executor.h"
#include "Imaging/Bitmap.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Turns the JPEG bytes of live-view frames into bitmaps off the main executor and hands each
// bitmap to the main executor. The newest frame wins: frames arriving while one is decoded or
// delivered are not queued; only the last of them is decoded next, so memory stays bounded to one
// frame waiting, one being decoded and one bitmap being delivered, however fast the camera sends.
//
// Made shared: the decoding loop keeps the decoder alive until it ends.
class CameraFrameDecoder : public std::enable_shared_from_this<CameraFrameDecoder> {
public:
    // Runs on the main executor with each decoded frame (straight RGBA).
    using Deliver = std::function<void(Bitmap)>;
    // The picture of the bytes, or none when they do not decode.
    using Decode = std::function<std::optional<Bitmap>(std::string_view)>;

    // Decodes on the worker pool with the imaging library, within a live-view frame's limits: a
    // frame far larger than a camera's screen is dropped unread, like one that does not decode.
    static std::shared_ptr<CameraFrameDecoder> make(Executor& main);
    static std::shared_ptr<CameraFrameDecoder> make(Executor& main, Executor& worker, Decode decode);

    CameraFrameDecoder(const CameraFrameDecoder&) = delete;
    CameraFrameDecoder& operator=(const CameraFrameDecoder&) = delete;

    // Takes the bytes of one frame and returns at once; callable from any thread. A frame still
    // waiting from before is dropped.
    void submit(std::string frame);
    // Where decoded frames go from now on; a frame already taken for decoding still goes to the
    // callback that was current when it was taken. Without one, decoded frames are dropped.
    void setDeliver(Deliver deliver);

    // True while a decoding loop runs (a frame waiting, being decoded or being delivered).
    bool isDecoding() const;

private:
    CameraFrameDecoder(Executor& main, Executor& worker, Decode decode);

    // The decoding loop, on the worker: decodes frames until none waits, pausing while a decoded
    // frame is delivered on the main executor.
    void drain();
    // Leaves the loop when an executor has ended and nothing can run any more.
    void stop();

    struct Slot {
        std::optional<std::string> pending;
        bool decoding = false;
        Deliver deliver;
    };

    mutable std::mutex mutex_;
    Slot slot_;
    std::shared_ptr<Executor::Lifeline> main_;
    std::shared_ptr<Executor::Lifeline> worker_;
    Decode decode_;
};

} // namespace korvane
