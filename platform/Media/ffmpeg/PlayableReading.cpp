#include "Media/ffmpeg/FFmpegInput.h"
#include "Media/ffmpeg/VideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <mutex>

namespace korvane::detail {

namespace {

bool isWebAddress(const std::string& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

int askStop(void* opaque) {
    const auto* shouldStop = static_cast<const std::function<bool()>*>(opaque);
    return (*shouldStop && (*shouldStop)()) ? 1 : 0;
}

} // namespace

bool readPlayable(const std::string& address, const std::function<bool()>& shouldStop) {
    quietLogs();
    static std::once_flag network;
    std::call_once(network, [] { avformat_network_init(); });

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        return false;
    }
    raw->interrupt_callback.callback = askStop;
    raw->interrupt_callback.opaque = const_cast<std::function<bool()>*>(&shouldStop);
    AVDictionary* options = nullptr;
    // The address comes from the service: it may name the web or, in tests, a file, and nothing
    // it leads to (a playlist's entries, a nested protocol) may reach another kind of place.
    av_dict_set(&options, "protocol_whitelist", isWebAddress(address) ? "http,https,tcp,tls" : "file", 0);
    av_dict_set(&options, "rw_timeout", "30000000", 0);
    const int opened = avformat_open_input(&raw, address.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return false; // avformat_open_input frees the context on failure
    }
    FormatContext input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return false;
    }
    const int stream = firstStream(*input, AVMEDIA_TYPE_VIDEO);
    if (stream < 0) {
        return false;
    }
    return avcodec_find_decoder(input->streams[stream]->codecpar->codec_id) != nullptr;
}

} // namespace korvane::detail
