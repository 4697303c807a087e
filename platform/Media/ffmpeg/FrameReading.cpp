#include "Media/MediaError.h"
#include "Media/ffmpeg/FFmpegInput.h"
#include "Media/ffmpeg/VideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <optional>

namespace korvane::detail {

namespace {

struct ScalerFreer {
    void operator()(SwsContext* context) const noexcept { sws_freeContext(context); }
};

struct PictureFreer {
    void operator()(std::uint8_t* data) const noexcept { av_free(data); }
};

// The decoded picture as RGB at its natural size (pixel aspect applied), not yet turned.
VideoFrame toRGB(const AVFrame& picture, int width, int height) {
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(picture.width, picture.height, static_cast<AVPixelFormat>(picture.format), width,
                       height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) {
        throw MediaError(MediaError::Kind::undecodable, "Cannot convert the frame's pixel format");
    }
    // The scaler writes whole vector blocks: each row it is given must be aligned and padded as
    // av_image_alloc lays it out, or it runs past the end of a tight buffer at many widths.
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    if (av_image_alloc(planes, strides, width, height, AV_PIX_FMT_RGB24, 64) < 0) {
        throw MediaError(MediaError::Kind::undecodable, "Cannot hold the converted frame");
    }
    std::unique_ptr<std::uint8_t, PictureFreer> padded(planes[0]);
    sws_scale(scaler.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    VideoFrame frame{width, height, std::vector<std::uint8_t>(row * height)};
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame.rgb.data() + row * y, planes[0] + static_cast<std::ptrdiff_t>(strides[0]) * y, row);
    }
    return frame;
}

int unitStep(double value) {
    if (value > 0.5) {
        return 1;
    }
    if (value < -0.5) {
        return -1;
    }
    return 0;
}

// Applies the display matrix when it turns by quarter turns and flips (all that cameras and
// editors write); any other matrix shows the picture as it was coded.
VideoFrame upright(VideoFrame frame, const DisplayTransform& t) {
    const int a = unitStep(t.a), b = unitStep(t.b), c = unitStep(t.c), d = unitStep(t.d);
    const bool quarterTurns =
        (a != 0 && d != 0 && b == 0 && c == 0) || (a == 0 && d == 0 && b != 0 && c != 0);
    if (!quarterTurns || (a == 1 && d == 1)) {
        return frame;
    }
    const int w = frame.width, h = frame.height;
    const int outWidth = std::abs(a) * w + std::abs(c) * h;
    const int outHeight = std::abs(b) * w + std::abs(d) * h;
    // A coordinate that runs backwards starts from the far edge of the new picture.
    const int offsetX = (a < 0 ? w - 1 : 0) + (c < 0 ? h - 1 : 0);
    const int offsetY = (b < 0 ? w - 1 : 0) + (d < 0 ? h - 1 : 0);
    VideoFrame out{outWidth, outHeight, std::vector<std::uint8_t>(frame.rgb.size())};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int nx = a * x + c * y + offsetX;
            const int ny = b * x + d * y + offsetY;
            const std::uint8_t* from = &frame.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            std::uint8_t* to = &out.rgb[(static_cast<std::size_t>(ny) * outWidth + nx) * 3];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return out;
}

// The first frame whose time is at or after `seconds`; none when the stream ends first.
std::optional<VideoFrame> frameFrom(const std::string& path, double seconds) {
    FormatContext input = openInput(path);
    const int index = firstStream(*input, AVMEDIA_TYPE_VIDEO);
    if (index < 0) {
        throw MediaError(MediaError::Kind::undecodable, "No video stream in " + path);
    }
    AVStream& stream = *input->streams[index];
    CodecContext decoder = openDecoder(*input, index);
    const double unit = av_q2d(stream.time_base);
    const double origin = timelineOrigin(*input);
    if (seconds > 0) {
        const auto target = static_cast<std::int64_t>(std::llround((seconds + origin) / unit));
        // From the key frame before the time; the frames up to it are decoded and passed over.
        if (av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(decoder.get());
        }
    }
    PictureSize size = naturalSize(stream);
    const int width = std::max(1, static_cast<int>(std::lround(size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height)));

    PacketPointer packet = makePacket();
    FramePointer picture = makeFrame();
    // Frame times are multiples of the stream's unit; half a microsecond absorbs the rounding of
    // a time that was asked for in seconds.
    const double earliest = seconds - 0.5e-6;
    auto take = [&]() -> std::optional<VideoFrame> {
        while (avcodec_receive_frame(decoder.get(), picture.get()) == 0) {
            std::int64_t pts = picture->best_effort_timestamp;
            bool due = seconds <= 0 || pts == AV_NOPTS_VALUE || pts * unit - origin >= earliest;
            if (due) {
                return upright(toRGB(*picture, width, height), displayTransform(stream));
            }
            av_frame_unref(picture.get());
        }
        return std::nullopt;
    };
    bool sent = false;
    int lastError = 0;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            int code = avcodec_send_packet(decoder.get(), packet.get());
            if (code >= 0) {
                sent = true;
            } else {
                lastError = code;
            }
        }
        av_packet_unref(packet.get());
        if (auto frame = take()) {
            return frame;
        }
    }
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto frame = take()) {
        return frame;
    }
    if (!sent && lastError < 0) {
        throw MediaError(MediaError::Kind::undecodable,
                         "Cannot decode the video: " + ffmpegErrorText(lastError));
    }
    return std::nullopt;
}

} // namespace

VideoFrame readFrame(const std::string& path, double seconds) {
    if (seconds > 0) {
        try {
            if (auto frame = frameFrom(path, seconds)) {
                return *frame;
            }
        } catch (const MediaError&) {
            // Asked again at time 0 below; a file that cannot give that frame fails there.
        }
    }
    if (auto frame = frameFrom(path, 0)) {
        return *frame;
    }
    throw MediaError(MediaError::Kind::undecodable, "No frame could be decoded from " + path);
}

} // namespace korvane::detail
