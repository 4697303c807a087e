/*
 * Cuts a time range out of a file's first audio stream and writes it as AAC in an M4A file.
 * Building the exporter opens the source, decoder, encoder, resampler and sample buffer; only
 * running it touches the destination. Decoded frames are trimmed to the range in input samples,
 * converted to the encoder's format, collected in a FIFO and encoded in frames of the size the
 * encoder wants. At the end the stages are emptied in that same order before the trailer is
 * written. A failure or a stop throws, and the begun file is removed.
 */
#include "Concurrency/CancellationError.h"
#include "Media/MediaError.h"
#include "Media/ffmpeg/FFmpegInput.h"
#include "Media/ffmpeg/VideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdio>
#include <new>

namespace korvane::detail {

namespace {

// The export's times are kept in six-hundredths of a second, as the editors that share the
// service's media cut them.
constexpr double cutUnitsPerSecond = 600;
// Multiplied by the channel count when the encoder is set up: stereo gets 128000 bits per second.
constexpr std::int64_t bitsPerSecondPerChannel = 64000;

// An output context is freed differently from an input one: its file handle is closed here first,
// because avformat_free_context does not close it. Formats flagged AVFMT_NOFILE manage their own
// output, so their handle is left alone.
struct OutputCloser {
    void operator()(AVFormatContext* context) const noexcept {
        if (!context) {
            return;
        }
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const noexcept { swr_free(&context); }
};
struct FifoFreer {
    void operator()(AVAudioFifo* fifo) const noexcept { av_audio_fifo_free(fifo); }
};
// A channel layout can own heap memory for a custom channel map, so it is released on each way
// out, including a throw.
struct LayoutHolder {
    AVChannelLayout layout{};
    ~LayoutHolder() { av_channel_layout_uninit(&layout); }
};

// For what prevents an export from starting: no readable source, no audio, no usable encoder or
// container. Errors met while the work is under way go through failed() instead.
[[noreturn]] void unavailable(const std::string& why) {
    throw MediaError(MediaError::Kind::exportUnavailable, "Cannot export the audio: " + why);
}
// FFmpeg's own text is added only for a negative code; a caller without one passes 0.
[[noreturn]] void failed(const std::string& why, int code) {
    throw MediaError(MediaError::Kind::exportFailed,
                     "The audio export failed: " + why + (code < 0 ? ": " + ffmpegErrorText(code) : ""));
}
// Many FFmpeg calls return a count on success, so zero and positive values pass and only negative
// ones throw.
void check(int code, const char* why) {
    if (code < 0) {
        failed(why, code);
    }
}

// Without a list of rates the encoder is taken to accept the wanted one. With a list holding
// 96000, 64000 and 48000, a wanted 50000 gives 64000, and a wanted 192000 gives 96000.
int encoderSampleRate(const AVCodec& encoder, int wanted) {
    if (!encoder.supported_samplerates) {
        return wanted;
    }
    int best = 0;
    // The list ends with a rate of 0.
    for (const int* rate = encoder.supported_samplerates; *rate; ++rate) {
        if (*rate == wanted) {
            return wanted;
        }
        // The nearest rate above keeps every frequency; failing that, the highest there is.
        if ((*rate > wanted && (best < wanted || *rate < best)) || (best<wanted&& * rate> best)) {
            best = *rate;
        }
    }
    return best > 0 ? best : wanted;
}

// No list means the encoder names no restriction, so the layout is accepted. The list ends with an
// entry of zero channels.
bool encoderTakes(const AVCodec& encoder, const AVChannelLayout& layout) {
    if (!encoder.ch_layouts) {
        return true;
    }
    for (const AVChannelLayout* known = encoder.ch_layouts; known->nb_channels; ++known) {
        if (av_channel_layout_compare(known, &layout) == 0) {
            return true;
        }
    }
    return false;
}

// Everything one export holds, so that any failure releases it in the right order.
class Export {
public:
    // Leaves the destination untouched, so a source that cannot be exported never costs the caller
    // an existing file there. `shouldStop` is kept by reference and must outlive this object.
    Export(const std::string& source, const std::string& destination, const std::function<bool()>& shouldStop)
        : destination_(destination)
        , shouldStop_(shouldStop) {
        // The input helpers report MediaErrors of the unreadable or undecodable kind; they are
        // rethrown as exportUnavailable with the same message. Other exceptions, such as
        // std::bad_alloc, pass through.
        try {
            input_ = openInput(source);
        } catch (const MediaError& error) {
            unavailable(error.message());
        }
        streamIndex_ = firstStream(*input_, AVMEDIA_TYPE_AUDIO);
        if (streamIndex_ < 0) {
            unavailable("the file has no audio");
        }
        try {
            decoder_ = openDecoder(*input_, streamIndex_);
        } catch (const MediaError& error) {
            unavailable(error.message());
        }
        setUpEncoder();
    }

    // Works once per object: the positions and the end flag are not reset. The range is in seconds
    // from the start of the file's timeline, whatever timestamp the file begins with.
    void run(double startSeconds, double endSeconds) {
        // Rounds to the nearest cut unit: 1.2345 s is 740.7 units, so 741, which is 1.235 s. At
        // 48000 Hz that makes firstSample_ 59280.
        const double start = std::llround(startSeconds * cutUnitsPerSecond) / cutUnitsPerSecond;
        const double end = std::llround(endSeconds * cutUnitsPerSecond) / cutUnitsPerSecond;
        inputRate_ = decoder_->sample_rate;
        originSample_ = std::llround(timelineOrigin(*input_) * inputRate_);
        firstSample_ = std::llround(start * inputRate_);
        endSample_ = std::llround(end * inputRate_);
        openOutput();
        seek(start);
        decodeAll();
        // The order matters: the resampler still holds samples that belong in the FIFO, the FIFO's
        // remainder must reach the encoder, and the encoder must give up its delayed packets
        // before the trailer closes the file.
        drainResampler();
        encodeFifo(true);
        encode(nullptr);
        check(av_write_trailer(output_.get()), "cannot finish the file");
        // Closes the finished file and clears the pointer, which is how the destructor knows to
        // keep it.
        output_.reset();
    }

    ~Export() {
        if (output_) {
            // The file was begun but not finished: nobody may take a torn file for a chunk.
            output_.reset();
            // Removed by path only after the reset above has closed the handle.
            std::remove(destination_.c_str());
        }
    }

private:
    void setUpEncoder() {
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) {
            unavailable("no AAC encoder");
        }
        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_) {
            throw std::bad_alloc();
        }
        LayoutHolder layout;
        // A source that gives no valid speaker layout gets FFmpeg's default for its channel count,
        // with at least one channel.
        if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            !av_channel_layout_check(&decoder_->ch_layout)) {
            av_channel_layout_default(&layout.layout, std::max(1, decoder_->ch_layout.nb_channels));
        } else {
            av_channel_layout_copy(&layout.layout, &decoder_->ch_layout);
        }
        if (!encoderTakes(*codec, layout.layout)) {
            av_channel_layout_uninit(&layout.layout);
            av_channel_layout_default(&layout.layout, layout.layout.nb_channels == 1 ? 1 : 2);
        }
        av_channel_layout_copy(&encoder_->ch_layout, &layout.layout);
        encoder_->sample_rate = encoderSampleRate(*codec, decoder_->sample_rate);
        // FFmpeg's own AAC encoder takes planar float samples, so the resampler is set up below to
        // produce them.
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->bit_rate = bitsPerSecondPerChannel * encoder_->ch_layout.nb_channels;
        // One tick per sample, so a frame's pts is simply the number of samples before it.
        encoder_->time_base = AVRational{1, encoder_->sample_rate};
        // The M4A container keeps the decoder set-up in its header, not in the stream.
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int code = avcodec_open2(encoder_.get(), codec, nullptr); code < 0) {
            unavailable("the AAC encoder refused the audio: " + ffmpegErrorText(code));
        }

        // Built after avcodec_open2, from the encoder's final settings. It converts layout, sample
        // format and rate in one step.
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
                                &decoder_->ch_layout, decoder_->sample_fmt, decoder_->sample_rate, 0,
                                nullptr) < 0 ||
            !resampler) {
            unavailable("cannot convert the audio's samples");
        }
        resampler_.reset(resampler);
        if (int code = swr_init(resampler_.get()); code < 0) {
            unavailable("cannot convert the audio's samples: " + ffmpegErrorText(code));
        }
        // Only the starting capacity: av_audio_fifo_write enlarges the FIFO when more samples
        // arrive. frame_size is known only once the encoder is open.
        fifo_.reset(av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels,
                                        std::max(encoder_->frame_size, 1024)));
        if (!fifo_) {
            throw std::bad_alloc();
        }
    }

    void openOutput() {
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, "ipod", destination_.c_str()) < 0 || !raw) {
            unavailable("no M4A container");
        }
        // Owned from here on, so a throw in any later step lets the destructor close and remove
        // the file.
        output_.reset(raw);
        AVStream* stream = avformat_new_stream(output_.get(), nullptr);
        if (!stream) {
            throw std::bad_alloc();
        }
        // Copies the opened encoder's parameters, including the global header, so this must come
        // before avformat_write_header.
        check(avcodec_parameters_from_context(stream->codecpar, encoder_.get()),
              "cannot describe the stream");
        // Only a request: the muxer may choose another time base when the header is written, which
        // is why encode() rescales each packet.
        stream->time_base = encoder_->time_base;
        check(avio_open(&output_->pb, destination_.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
        check(avformat_write_header(output_.get(), nullptr), "cannot begin the file");
    }

    // Only saves decoding time; take() does the exact cut. If the seek fails, decoding goes on and
    // take() drops what comes before the range.
    void seek(double start) {
        if (start <= 0) {
            return;
        }
        const AVStream& stream = *input_->streams[streamIndex_];
        const double from = start + timelineOrigin(*input_);
        // The target is in the stream's own ticks and includes the file's origin: 2 s with a time
        // base of 1/48000 is tick 96000. AVSEEK_FLAG_BACKWARD lands at or before it, so the start
        // of the range is not skipped.
        const auto target = static_cast<std::int64_t>(std::llround(from / av_q2d(stream.time_base)));
        if (av_seek_frame(input_.get(), streamIndex_, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(decoder_.get());
        }
    }

    // Asked once per packet read. An empty function means the export cannot be stopped.
    void stopIfAsked() const {
        if (shouldStop_ && shouldStop_()) {
            throw CancellationError();
        }
    }

    // Reads until the range is covered or the file ends. Packets of other streams are dropped.
    void decodeAll() {
        PacketPointer packet = makePacket();
        FramePointer frame = makeFrame();
        while (!reachedEnd_) {
            stopIfAsked();
            int code = av_read_frame(input_.get(), packet.get());
            if (code == AVERROR_EOF) {
                break;
            }
            check(code, "cannot read the file");
            if (packet->stream_index == streamIndex_) {
                code = avcodec_send_packet(decoder_.get(), packet.get());
                // A damaged packet is skipped, as players do; the rest of the sound still counts.
                if (code < 0 && code != AVERROR_INVALIDDATA) {
                    failed("cannot decode the audio", code);
                }
            }
            // The packet is reused for the next read, so its data is released each time, whichever
            // stream it came from.
            av_packet_unref(packet.get());
            // Taking out every ready frame after each packet leaves the decoder room to accept the
            // next one.
            receiveFrames(*frame);
        }
        // At the end of the file a null packet makes the decoder hand over the frames it still
        // holds. Once the range is covered they are not needed.
        if (!reachedEnd_) {
            avcodec_send_packet(decoder_.get(), nullptr);
            receiveFrames(*frame);
        }
    }

    // EAGAIN means the decoder wants another packet, EOF that it is fully drained; both end the
    // loop normally.
    void receiveFrames(AVFrame& frame) {
        for (;;) {
            int code = avcodec_receive_frame(decoder_.get(), &frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return;
            }
            if (code == AVERROR_INVALIDDATA) {
                continue;
            }
            check(code, "cannot decode the audio");
            take(frame);
            av_frame_unref(&frame);
        }
    }

    // Keeps the part of the decoded frame that lies inside the range.
    void take(const AVFrame& frame) {
        if (reachedEnd_) {
            return;
        }
        // A frame without a timestamp is taken to follow directly on the one before it.
        std::int64_t first = nextInputSample_;
        if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
            first = av_rescale_q(frame.best_effort_timestamp, input_->streams[streamIndex_]->time_base,
                                 AVRational{1, inputRate_}) -
                    originSample_;
        }
        const std::int64_t count = frame.nb_samples;
        nextInputSample_ = first + count;
        // With the range starting at sample 59280, a frame covering 58368 to 59392 gives a `skip`
        // of 912 and a `keep` of 112.
        const std::int64_t from = std::max(first, firstSample_);
        const std::int64_t to = std::min(first + count, endSample_);
        if (first >= endSample_) {
            reachedEnd_ = true;
            return;
        }
        if (to <= from) {
            return;
        }
        const auto skip = static_cast<int>(from - first);
        const auto keep = static_cast<int>(to - from);
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const int bytes = av_get_bytes_per_sample(format);
        const int channels = frame.ch_layout.nb_channels;
        const std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
        // Planar formats have one plane per channel, so the skip is counted per channel. Packed
        // formats interleave the channels in a single plane, so it is multiplied by their number.
        if (av_sample_fmt_is_planar(format)) {
            for (int c = 0; c < channels && c < AV_NUM_DATA_POINTERS; ++c) {
                planes[c] = frame.extended_data[c] + static_cast<std::ptrdiff_t>(skip) * bytes;
            }
        } else {
            planes[0] = frame.extended_data[0] + static_cast<std::ptrdiff_t>(skip) * bytes * channels;
        }
        convert(planes, keep);
        // Set as soon as the last wanted sample is in, so decodeAll() reads no further packet.
        if (to >= endSample_) {
            reachedEnd_ = true;
        }
        encodeFifo(false);
    }

    // Passes `count` samples per channel through the resampler into the FIFO. The room is an upper
    // bound that includes samples the resampler held back earlier.
    void convert(const std::uint8_t** planes, int count) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        check(room, "cannot convert the audio's samples");
        if (room == 0) {
            return;
        }
        std::uint8_t** converted = nullptr;
        check(av_samples_alloc_array_and_samples(&converted, nullptr, encoder_->ch_layout.nb_channels, room,
                                                 encoder_->sample_fmt, 0),
              "cannot convert the audio's samples");
        int made = swr_convert(resampler_.get(), converted, room, planes, count);
        int written =
            made > 0 ? av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted), made) : 0;
        // Both the sample block and the array of plane pointers are freed before the results are
        // checked, because a throwing check would leak them.
        av_freep(&converted[0]);
        av_freep(&converted);
        check(made, "cannot convert the audio's samples");
        check(written, "cannot buffer the audio");
    }

    // Null input tells swr_convert to flush what it still holds.
    void drainResampler() { convert(nullptr, 0); }

    // Encodes whole frames and leaves the rest for the next call, unless finishing. With 2500
    // samples and a frame size of 1024, two frames go out and 452 samples stay; when finishing,
    // they go out as a short last frame.
    void encodeFifo(bool finishing) {
        const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
        while (av_audio_fifo_size(fifo_.get()) >= frameSize ||
               (finishing && av_audio_fifo_size(fifo_.get()) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
            FramePointer frame = makeFrame();
            frame->nb_samples = count;
            frame->format = encoder_->sample_fmt;
            frame->sample_rate = encoder_->sample_rate;
            check(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout),
                  "cannot describe the audio");
            check(av_frame_get_buffer(frame.get(), 0), "cannot buffer the audio");
            if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), count) < count) {
                failed("cannot buffer the audio", 0);
            }
            // Counts from 0 whatever the start of the range, so the exported file begins at its
            // own zero.
            frame->pts = samplesWritten_;
            samplesWritten_ += count;
            encode(frame.get());
        }
    }

    // A null frame flushes the encoder, after which it accepts no more frames. One frame may yield
    // no packet or several, so packets are read until it has none ready.
    void encode(AVFrame* frame) {
        check(avcodec_send_frame(encoder_.get(), frame), "cannot encode the audio");
        PacketPointer packet = makePacket();
        for (;;) {
            int code = avcodec_receive_packet(encoder_.get(), packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return;
            }
            check(code, "cannot encode the audio");
            av_packet_rescale_ts(packet.get(), encoder_->time_base, output_->streams[0]->time_base);
            packet->stream_index = 0;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            check(av_interleaved_write_frame(output_.get(), packet.get()), "cannot write the file");
        }
    }

    std::string destination_;
    // A reference to the caller's function, not a copy.
    const std::function<bool()>& shouldStop_;
    FormatContext input_;
    int streamIndex_ = -1;
    CodecContext decoder_;
    CodecContext encoder_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    std::unique_ptr<AVAudioFifo, FifoFreer> fifo_;
    std::unique_ptr<AVFormatContext, OutputCloser> output_;
    int inputRate_ = 0;
    std::int64_t originSample_ = 0;
    std::int64_t firstSample_ = 0;
    std::int64_t endSample_ = 0;
    // Where the next frame starts if it carries no timestamp, in input samples.
    std::int64_t nextInputSample_ = 0;
    // In samples at the encoder's rate, unlike the positions above, which use the input's rate.
    std::int64_t samplesWritten_ = 0;
    bool reachedEnd_ = false;
};

} // namespace

// Blocks until the file is complete. The exporter lives only for this call, so its reference to
// `shouldStop` stays valid.
void writeAudioM4A(const std::string& source, const std::string& destination, double startSeconds,
                   double endSeconds, const std::function<bool()>& shouldStop) {
    Export exporter(source, destination, shouldStop);
    exporter.run(startSeconds, endSeconds);
}

} // namespace korvane::detail
