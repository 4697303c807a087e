// The live view: one picture (flip) and the three streams, their pictures made as they go out, at
// an interval or at a link's pace, then one picture that never ends when asked.

#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace korvane::testing {

using namespace cameraemulator;

namespace {

// How one of the streams frames its pictures: "shooting/liveview/multipart" as the parts of a
// multipart body, "shooting/liveview/scroll" as JPEG pictures one after another (with `junk`
// between them), "shooting/liveview/scrolldetail" as binary units (a picture, then its
// information when `withInfo`).
struct LiveViewFraming {
    std::string suffix;
    bool partLength = true;
    std::string junk;
    std::string detail;
    bool withInfo = true;

    // One picture as the stream frames it.
    std::string framed(std::size_t i, const std::string& picture) const {
        std::string data;
        if (suffix == "shooting/liveview/multipart") {
            data = "--frame\r\nContent-Type: image/jpeg\r\n";
            if (partLength) {
                data += "Content-Length: " + std::to_string(picture.size()) + "\r\n";
            }
            data += "\r\n" + picture + "\r\n";
        } else if (suffix == "shooting/liveview/scroll") {
            data = (i ? junk : std::string()) + picture;
        } else {
            data = binaryUnit('\x00', picture);
            if (withInfo && !detail.empty()) {
                data += binaryUnit('\x01', detail);
            } else if (withInfo) {
                data += binaryUnit('\x01', "{\"afframe\":[{\"positionx\":" + std::to_string(100 + i) +
                                               ",\"positiony\":200,\"width\":80,\"height\":60}]}");
            }
        }
        return data;
    }

    // The head of a picture that never ends: a part without a length, a unit announcing the most
    // a unit may carry, a JPEG whose compressed data runs on.
    std::string endlessHead() const {
        if (suffix == "shooting/liveview/multipart") {
            return "--frame\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8";
        }
        if (suffix == "shooting/liveview/scroll") {
            return std::string("\xff\xd8\xff\xda\x00\x02", 6);
        }
        return binaryUnitHead('\x00', 16'777'216) + "\xff\xd8";
    }
};

// A stream's pieces, made as they go out so that a long stream is never held whole: the pictures
// in turn, then the picture without end; none once all have gone.
class LiveViewPieces {
public:
    LiveViewPieces(LiveViewFraming framing, std::vector<std::string> pictures,
                   const CameraEmulator::LiveView& view)
        : framing_(std::move(framing))
        , pictures_(std::move(pictures))
        , frames_(view.frames)
        , interval_(view.interval)
        , rate_(view.bytesPerSecond)
        , endlessLeft_(view.endlessPictureBytes) {}

    std::optional<StreamStep> next() {
        if (sent_ < frames_) {
            const std::size_t i = sent_++;
            return paced(StreamStep{.data = framing_.framed(i, pictures_[i % pictures_.size()]),
                                    .delay = i ? interval_ : std::chrono::milliseconds(0)});
        }
        if (endlessLeft_ > 0) {
            std::string data = std::exchange(endlessBegun_, true) ? std::string() : framing_.endlessHead();
            // Bytes that hold no delimiter, no marker and no end.
            const std::size_t more =
                static_cast<std::size_t>(std::min<std::uint64_t>(endlessLeft_, 256 * 1024));
            data.append(more, 'U');
            endlessLeft_ -= more;
            return paced(StreamStep{.data = std::move(data)});
        }
        return std::nullopt;
    }

private:
    // At a link's pace a piece waits until the bytes before it have had their time.
    StreamStep paced(StreamStep step) {
        if (rate_ > 0) {
            const auto due = std::chrono::milliseconds(bytes_ * 1000 / rate_);
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start_);
            step.delay = std::max(step.delay, due - elapsed);
            bytes_ += step.data.size();
        }
        return step;
    }

    LiveViewFraming framing_;
    std::vector<std::string> pictures_;
    std::size_t frames_;
    std::chrono::milliseconds interval_;
    std::uint64_t rate_;
    std::size_t sent_ = 0;
    std::uint64_t endlessLeft_;
    bool endlessBegun_ = false;
    std::uint64_t bytes_ = 0; // sent before the piece being made
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

void CameraEmulator::setLiveView(LiveView liveView) {
    std::lock_guard lock(mutex_);
    liveView_ = std::move(liveView);
}

std::size_t CameraEmulator::liveViewsSent() const {
    std::lock_guard lock(mutex_);
    return liveViewsSent_;
}

bool CameraEmulator::waitForLiveViewsSent(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return liveViewsSent_ >= count; });
}

ScriptedResponse CameraEmulator::liveView(const std::string& suffix, std::string_view query) {
    const LiveView& view = liveView_;
    const std::vector<std::string>& pictures = view.pictures.empty() ? cardPictures_ : view.pictures;
    if (pictures.empty()) {
        return message(503, "Live view not available");
    }
    if (suffix == "shooting/liveview/flip") {
        ScriptedResponse r;
        r.headers = {{"Content-Type", "image/jpeg"}};
        r.body = pictures.front();
        return r;
    }
    ScriptedResponse r;
    if (suffix == "shooting/liveview/multipart") {
        r.headers = {{"Content-Type", "multipart/x-mixed-replace; boundary=frame"}};
    } else if (suffix == "shooting/liveview/scroll") {
        r.headers = {{"Content-Type", "image/jpeg"}};
    } else {
        r.headers = {{"Content-Type", "application/octet-stream"}};
    }
    const std::string path = suffix;
    r.clientLeft = [this, path] {
        {
            std::lock_guard lock(mutex_);
            streamsLeft_.push_back(path);
        }
        changed_.notify_all();
    };
    r.ending = ScriptedResponse::Ending::holdOpen;
    if (view.failBeforeFirstFrame) {
        r.stream.push_back({}); // a chunked head and nothing after it
        r.ending = ScriptedResponse::Ending::closeAbruptly;
        return r;
    }
    const bool withInfo = !queryItem(query, "kind") || queryItem(query, "kind") != "image";
    auto pieces = std::make_shared<LiveViewPieces>(LiveViewFraming{.suffix = suffix,
                                                                   .partLength = view.partLength,
                                                                   .junk = view.junk,
                                                                   .detail = view.detail,
                                                                   .withInfo = withInfo},
                                                   pictures, view);
    r.streamMore = [this, pieces]() -> std::optional<StreamStep> {
        if (auto step = pieces->next()) {
            return step;
        }
        {
            std::lock_guard lock(mutex_);
            ++liveViewsSent_;
        }
        changed_.notify_all();
        return std::nullopt;
    };
    return r;
}

} // namespace korvane::testing
