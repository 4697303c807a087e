#pragma once

#include "KorvaneCore/stream/SSEParser.h"
#include "KorvaneCore/video/VideoJobLogLine.h"
#include "KorvaneCore/video/VideoJobStreamState.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace korvane {

// What one server-sent event of a video job's stream says. `done` and `reconnect` end the stream;
// `reconnect` carries the cursor from which the next one is opened.
class VideoJobStreamEvent {
public:
    enum class Case { job, log, done, reconnect };

    struct Reconnect {
        std::int64_t after = 0;
        bool operator==(const Reconnect&) const = default;
    };

    static VideoJobStreamEvent job(VideoJobStreamState state) { return {Case::job, std::move(state)}; }
    static VideoJobStreamEvent log(VideoJobLogLine line) { return {Case::log, std::move(line)}; }
    static VideoJobStreamEvent done(VideoJobStreamState state) { return {Case::done, std::move(state)}; }
    static VideoJobStreamEvent reconnect(std::int64_t after) { return {Case::reconnect, Reconnect{after}}; }

    // The event a server-sent event stands for: none for an event without a name, with a name
    // that is none of the four (compared exactly), or whose data does not decode. Its identifier
    // is not used.
    static std::optional<VideoJobStreamEvent> decoding(const SSEParser::Event& event);

    Case kind() const noexcept { return kind_; }
    bool isTerminal() const noexcept { return kind_ == Case::done || kind_ == Case::reconnect; }

    // The payload of `job` and `done`, of `log`, of `reconnect`; none for another case.
    const VideoJobStreamState* state() const { return std::get_if<VideoJobStreamState>(&payload_); }
    const VideoJobLogLine* logLine() const { return std::get_if<VideoJobLogLine>(&payload_); }
    std::optional<std::int64_t> after() const;

    bool operator==(const VideoJobStreamEvent&) const = default;

private:
    using Payload = std::variant<VideoJobStreamState, VideoJobLogLine, Reconnect>;
    VideoJobStreamEvent(Case kind, Payload payload)
        : kind_(kind)
        , payload_(std::move(payload)) {}

    Case kind_;
    Payload payload_;
};

} // namespace korvane
