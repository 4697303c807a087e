/*
 * Opens a media file and gathers what its container tells about it: the duration, the creation
 * time, and the facts of the first video and the first audio stream. Each helper turns one field
 * of FFmpeg's structures into a value or none, so a detail the file leaves out stays unset instead
 * of failing the whole reading.
 */
#include "Media/ffmpeg/FFmpegInput.h"
#include "Media/ffmpeg/VideoSupport.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/parseutils.h>
}

#include <cmath>

namespace korvane::detail {

namespace {

std::optional<std::string> fourCC(std::uint32_t tag) {
    if (tag == 0) {
        return std::nullopt;
    }
    // FFmpeg keeps the tag with the file's first byte lowest.
    std::string text(4, '\0');
    // Lowest byte first: the tag 0x31637661 gives 0x61, 0x76, 0x63, 0x31, which reads "avc1".
    for (int i = 0; i < 4; ++i) {
        text[static_cast<std::size_t>(i)] = static_cast<char>((tag >> (8 * i)) & 0xff);
    }
    return text;
}

std::optional<double> dataRate(const AVStream& stream) {
    if (stream.codecpar->bit_rate > 0) {
        return static_cast<double>(stream.codecpar->bit_rate);
    }
    return std::nullopt;
}

std::optional<double> frameRate(const AVStream& stream) {
    // The average rate is preferred, and the stream's base rate stands in when that one is
    // unknown. FFmpeg marks an unknown rate with a zero part, so both parts are checked before the
    // division.
    for (AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            return av_q2d(rate);
        }
    }
    return std::nullopt;
}

std::optional<std::string> metadata(const AVDictionary* dictionary, const char* key) {
    if (const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0); entry && entry->value) {
        return std::string(entry->value);
    }
    return std::nullopt;
}

VideoStreamFacts videoFacts(const AVStream& stream) {
    PictureSize size = naturalSize(stream);
    DisplayTransform t = displayTransform(stream);
    VideoStreamFacts facts;
    // The size goes through the matrix as a point would, and `abs` drops the sign that a turn or
    // flip brings. For 1920×1080 with a = 0, b = 1, c = -1, d = 0 this gives |-1080| = 1080 wide
    // and 1920 high.
    facts.displayWidth = std::abs(t.a * size.width + t.c * size.height);
    facts.displayHeight = std::abs(t.b * size.width + t.d * size.height);
    facts.nominalFrameRate = frameRate(stream);
    facts.dataRate = dataRate(stream);
    facts.fourCC = fourCC(stream.codecpar->codec_tag);
    return facts;
}

AudioStreamFacts audioFacts(const AVStream& stream) {
    AudioStreamFacts facts;
    facts.fourCC = fourCC(stream.codecpar->codec_tag);
    facts.language = metadata(stream.metadata, "language");
    facts.dataRate = dataRate(stream);
    return facts;
}

} // namespace

MediaFacts readFacts(const std::string& path) {
    FormatContext input = openInput(path);
    MediaFacts facts;
    // FFmpeg counts the duration in units of 1/AV_TIME_BASE second, so 12500000 becomes 12.5; an
    // unknown one stays unset.
    if (input->duration != AV_NOPTS_VALUE) {
        facts.durationSeconds = static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    if (int video = firstStream(*input, AVMEDIA_TYPE_VIDEO); video >= 0) {
        facts.video = videoFacts(*input->streams[video]);
    }
    if (int audio = firstStream(*input, AVMEDIA_TYPE_AUDIO); audio >= 0) {
        facts.audio = audioFacts(*input->streams[audio]);
    }
    if (auto created = metadata(input->metadata, "creation_time")) {
        std::int64_t microseconds = 0;
        // The last argument 0 has the text read as a date, giving microseconds since the Unix
        // epoch; text that does not parse leaves the date unset.
        if (av_parse_time(&microseconds, created->c_str(), 0) == 0) {
            facts.creationDate =
                std::chrono::system_clock::time_point(std::chrono::microseconds(microseconds));
        }
    }
    return facts;
}

} // namespace korvane::detail
