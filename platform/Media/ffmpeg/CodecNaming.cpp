#include "Media/ffmpeg/VideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace korvane::detail {

namespace {

// ASCII only: tags and codec names are ASCII, and the C library's case follows the locale.
std::string lowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The codec of a container's four-letter tag, as the MP4 and QuickTime boxes and the AVI and WAV
// headers use them; tags written shorter (trailing spaces trimmed) are padded again.
AVCodecID codecOfTag(std::string tag, bool audio) {
    if (tag.empty() || tag.size() > 4) {
        return AV_CODEC_ID_NONE;
    }
    tag.resize(4, ' ');
    const AVCodecTag* const video[] = {avformat_get_mov_video_tags(), avformat_get_riff_video_tags(),
                                       nullptr};
    const AVCodecTag* const sound[] = {avformat_get_mov_audio_tags(), avformat_get_riff_audio_tags(),
                                       nullptr};
    const unsigned int code = MKTAG(tag[0], tag[1], tag[2], tag[3]);
    return av_codec_get_id(audio ? sound : video, code);
}

} // namespace

FFmpegCodecName readCodecName(const std::string& tagOrName, bool audio) {
    const AVMediaType kind = audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    AVCodecID id = codecOfTag(tagOrName, audio);
    if (id == AV_CODEC_ID_NONE) {
        id = codecOfTag(lowercased(tagOrName), audio);
    }
    const AVCodecDescriptor* descriptor = id != AV_CODEC_ID_NONE ? avcodec_descriptor_get(id) : nullptr;
    if (!descriptor) {
        descriptor = avcodec_descriptor_get_by_name(lowercased(tagOrName).c_str());
    }
    if (!descriptor || descriptor->type != kind) {
        return {};
    }
    return {descriptor->name ? descriptor->name : "", descriptor->long_name ? descriptor->long_name : ""};
}

} // namespace korvane::detail
