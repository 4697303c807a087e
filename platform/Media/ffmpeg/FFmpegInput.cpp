/*
 * Wraps the FFmpeg steps that reading a media file shares: opening the input, choosing a stream,
 * opening its decoder, and working out its orientation, display size and start time. Opening comes
 * first, since the other helpers work on the input or stream it yields. Failures become MediaError
 * or std::bad_alloc, and the returned owners release FFmpeg's objects on every path. The wanted
 * log level is kept in one atomic, applied at the first open and again on each change.
 */
#include "Media/ffmpeg/FFmpegInput.h"

#include "Media/MediaError.h"
#include "Media/ffmpeg/VideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace korvane::detail {

namespace {

// Quiet unless the application asks for the libraries' messages. Those of the hardware decoders
// Qt's playback tries on every file are errors to FFmpeg, so only "quiet" stills them.
std::atomic<int> wantedLevel{AV_LOG_QUIET};

} // namespace

// Runs its work once per process. It reads the stored level, so a choice made before the first
// open is kept.
void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(wantedLevel.load()); });
}

// FFmpeg's log level is global to the process, so this also affects other users of the same
// libraries. AV_LOG_INFO lets through information, warnings and errors, but not debug output.
void showLibraryMessages(bool shown) {
    wantedLevel = shown ? AV_LOG_INFO : AV_LOG_QUIET;
    av_log_set_level(wantedLevel.load());
}

// FFmpeg's closing functions take the pointer's address so that they can null it; here, as in the
// freers below, that nulls only the parameter.
void FormatCloser::operator()(AVFormatContext* context) const noexcept {
    avformat_close_input(&context);
}
void CodecFreer::operator()(AVCodecContext* context) const noexcept {
    avcodec_free_context(&context);
}
void FrameFreer::operator()(AVFrame* frame) const noexcept {
    av_frame_free(&frame);
}
void PacketFreer::operator()(AVPacket* packet) const noexcept {
    av_packet_free(&packet);
}

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // av_strerror writes a generic text even for a code it does not know.
    av_strerror(code, text, sizeof text);
    return text;
}

FormatContext openInput(const std::string& path) {
    quietLogs();
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input frees the context itself, so nothing is owned until it
    // succeeds.
    if (int code = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); code < 0) {
        throw MediaError(MediaError::Kind::unreadable, "Cannot open " + path + ": " + ffmpegErrorText(code));
    }
    FormatContext input(raw);
    // Reads some packets ahead to fill in what the header leaves out. `input` already owns the
    // context, so a throw here closes it.
    if (int code = avformat_find_stream_info(input.get(), nullptr); code < 0) {
        throw MediaError(MediaError::Kind::unreadable,
                         "Cannot read the streams of " + path + ": " + ffmpegErrorText(code));
    }
    return input;
}

// Returns -1 when there is no such stream. Cover art is stored as a video stream marked as an
// attached picture, so a song with a cover counts as having no video.
int firstStream(const AVFormatContext& input, int mediaType) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream* stream = input.streams[i];
        if (stream->codecpar->codec_type != mediaType) {
            continue;
        }
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            continue;
        }
        return static_cast<int>(i);
    }
    return -1;
}

// `streamIndex` must be a valid index into the input's streams: firstStream()'s -1 has to be ruled
// out before.
CodecContext openDecoder(const AVFormatContext& input, int streamIndex) {
    const AVCodecParameters* parameters = input.streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        throw MediaError(MediaError::Kind::undecodable, "No decoder for the stream's codec");
    }
    CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        throw std::bad_alloc();
    }
    if (int code = avcodec_parameters_to_context(decoder.get(), parameters); code < 0) {
        throw MediaError(MediaError::Kind::undecodable,
                         "Cannot set up the decoder: " + ffmpegErrorText(code));
    }
    // Tells the decoder the unit of the packets' timestamps, which it needs when it adjusts them,
    // for example after dropping samples at the start of a sound.
    decoder->pkt_timebase = input.streams[streamIndex]->time_base;
    if (int code = avcodec_open2(decoder.get(), codec, nullptr); code < 0) {
        throw MediaError(MediaError::Kind::undecodable, "Cannot open the decoder: " + ffmpegErrorText(code));
    }
    return decoder;
}

DisplayTransform displayTransform(const AVStream& stream) {
    DisplayTransform transform;
    std::size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // Without a complete 3 by 3 matrix the default transform is returned.
    if (!matrix || size < 9 * sizeof(std::int32_t)) {
        return transform;
    }
    // The first two columns are 16.16 fixed point.
    transform.a = matrix[0] / 65536.0;
    transform.b = matrix[1] / 65536.0;
    // The matrix is stored row by row, so index 3 begins the second row; index 2 belongs to the
    // third column and is passed over.
    transform.c = matrix[3] / 65536.0;
    transform.d = matrix[4] / 65536.0;
    return transform;
}

// The size as shown, with non-square pixels stretched in width only: 1440 × 1080 with a pixel
// aspect of 4:3 becomes 1920 × 1080. The stream's own aspect wins over the codec parameters', and
// an unset one leaves the stored size. Rotation is not applied.
PictureSize naturalSize(const AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    PictureSize size{static_cast<double>(parameters.width), static_cast<double>(parameters.height)};
    AVRational aspect =
        stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : parameters.sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) {
        size.width = size.width * aspect.num / aspect.den;
    }
    return size;
}

// The file's first timestamp in seconds, from FFmpeg's microsecond units: 1400000 gives 1.4. A
// file that states none starts at 0.
double timelineOrigin(const AVFormatContext& input) {
    return input.start_time == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(input.start_time) / AV_TIME_BASE;
}

// The frame comes without sample or picture buffers; a decoder or av_frame_get_buffer supplies
// them.
FramePointer makeFrame() {
    FramePointer frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    return frame;
}

PacketPointer makePacket() {
    PacketPointer packet(av_packet_alloc());
    if (!packet) {
        throw std::bad_alloc();
    }
    return packet;
}

} // namespace korvane::detail
