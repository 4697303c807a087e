#pragma once

#include <memory>
#include <string>

// FFmpeg's types, named but not defined here, so that no header of this module drags FFmpeg's
// headers (and their macros) into its users.
extern "C" {
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
}

namespace korvane::detail {

struct FormatCloser {
    void operator()(AVFormatContext* context) const noexcept;
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const noexcept;
};
struct FrameFreer {
    void operator()(AVFrame* frame) const noexcept;
};
struct PacketFreer {
    void operator()(AVPacket* packet) const noexcept;
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePointer = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPointer = std::unique_ptr<AVPacket, PacketFreer>;

// FFmpeg's text for one of its error codes.
std::string ffmpegErrorText(int code);

// Keeps FFmpeg's own complaints off standard error (every failure that matters reaches the caller
// as a MediaError or an answer instead), unless the application asked for them
// (`showLibraryMessages`). Safe to call from any thread, any number of times.
void quietLogs();

// Opens the file and reads its stream information. Throws MediaError unreadable.
FormatContext openInput(const std::string& path);

// The index of the first stream of the kind (AVMEDIA_TYPE_VIDEO or _AUDIO), leaving out attached
// pictures (cover art); -1 when there is none.
int firstStream(const AVFormatContext& input, int mediaType);

// A decoder opened for the stream. Throws MediaError undecodable.
CodecContext openDecoder(const AVFormatContext& input, int streamIndex);

// The 2×2 part of a stream's display matrix, in the container's own layout: a point (x, y) of the
// coded picture (y downwards) shows at (a·x + c·y, b·x + d·y), up to a translation. Identity when
// the stream has none.
struct DisplayTransform {
    double a = 1, b = 0, c = 0, d = 1;
};
DisplayTransform displayTransform(const AVStream& stream);

// The coded size with the pixel aspect ratio applied, before any rotation.
struct PictureSize {
    double width = 0, height = 0;
};
PictureSize naturalSize(const AVStream& stream);

// Where the file's time line begins, in seconds of its timestamps: 0 for most files, the first
// timestamp for a transport stream. Times given to and by this module count from there.
double timelineOrigin(const AVFormatContext& input);

FramePointer makeFrame();
PacketPointer makePacket();

} // namespace korvane::detail
