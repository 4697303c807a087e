#include "Media/MediaCodecs.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Media/detail/VideoSupport.h"

#include <array>
#include <string_view>
#include <utility>

namespace korvane {

namespace {

// FFmpeg's name of a codec, and the name it goes by in players, cameras and file managers.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> knownNames{{
    {"h264", "H.264"},        {"hevc", "HEVC"},
    {"vvc", "H.266"},         {"av1", "AV1"},
    {"vp9", "VP9"},           {"vp8", "VP8"},
    {"prores", "ProRes"},     {"mpeg4", "MPEG-4"},
    {"mpeg2video", "MPEG-2"}, {"mpeg1video", "MPEG-1"},
    {"mjpeg", "Motion JPEG"}, {"h263", "H.263"},
    {"dnxhd", "DNxHD"},       {"theora", "Theora"},
    {"cfhd", "CineForm"},     {"aac", "AAC"},
    {"mp3", "MP3"},           {"mp2", "MP2"},
    {"opus", "Opus"},         {"vorbis", "Vorbis"},
    {"flac", "FLAC"},         {"alac", "ALAC"},
    {"ac3", "AC-3"},          {"eac3", "E-AC-3"},
    {"dts", "DTS"},           {"truehd", "Dolby TrueHD"},
    {"amr_nb", "AMR-NB"},     {"amr_wb", "AMR-WB"},
    {"wmav2", "WMA"},         {"wmv3", "WMV"},
}};

} // namespace

std::optional<std::string> MediaCodecs::displayName(const std::string& ffmpegName,
                                                    const std::string& longName) {
    if (ffmpegName.empty()) {
        return std::nullopt;
    }
    for (const auto& [name, shown] : knownNames) {
        if (name == ffmpegName) {
            return std::string(shown);
        }
    }
    // Every kind of uncompressed sound is PCM to the people who meet it.
    if (ffmpegName.starts_with("pcm_")) {
        return "PCM";
    }
    // "Apple ProRes RAW", "Google VP6" from "… (…)" and "… / …" long names.
    std::string_view head = longName;
    if (const auto cut = head.find_first_of("(/"); cut != std::string_view::npos) {
        head = head.substr(0, cut);
    }
    while (!head.empty() && head.back() == ' ') {
        head.remove_suffix(1);
    }
    if (!head.empty()) {
        return std::string(head);
    }
    std::string upper = ffmpegName;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::optional<std::string> MediaCodecs::readDisplayName(const std::string& tagOrName, Kind kind) {
    const detail::FFmpegCodecName found = detail::VideoSupport::shared()
                                              .entryPoints("The codec " + tagOrName)
                                              .readCodecName(tagOrName, kind == Kind::audio);
    return displayName(found.name, found.longName);
}

Async<std::vector<std::optional<std::string>>> MediaCodecs::displayNames(std::vector<Query> codecs) {
    co_return co_await WorkerPool::shared().run([codecs = std::move(codecs)] {
        std::vector<std::optional<std::string>> names;
        for (const Query& query : codecs) {
            names.push_back(readDisplayName(query.tagOrName, query.kind));
        }
        return names;
    });
}

} // namespace korvane
