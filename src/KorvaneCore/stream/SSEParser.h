#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Turns the bytes of a server-sent event stream, delivered in pieces cut anywhere, into its
// complete events. A plain value: one per response body, owned by the task that reads it.
class SSEParser {
public:
    // The most one event may hold while it is read (its unfinished line and its data together):
    // far above any event of the service, whose largest carry a tool's output of a few hundred
    // kilobytes. A stream that never ends its line or its event stops here instead of filling
    // memory.
    static constexpr std::size_t defaultMaximumEventSize = 16 * 1024 * 1024;

    explicit SSEParser(std::size_t maximumEventSize = defaultMaximumEventSize)
        : maximumEventSize_(maximumEventSize) {}

    struct Event {
        std::optional<std::string> event; // absent when no name, or an empty one, was given
        std::string data;                 // the "data" values joined by LF
        std::optional<std::string> id;    // the last accepted "id" when the event was completed

        bool operator==(const Event&) const = default;
    };

    // The events these bytes completed, in order. A partial line, a partial event and a CR that
    // ended the piece are kept for the next call, so any cut gives the events of the whole.
    // Throws URLError::answerTooLarge when the event being read grows past the maximum; the
    // parser is then as new.
    std::vector<Event> feed(std::string_view bytes);
    // Ends the stream: the event still being built when it has data, then the parser is as new
    // (the last event id included) and can read another stream.
    std::vector<Event> finish();

private:
    void endLine(std::vector<Event>& events);
    std::string decodedLine();
    void processLine(std::string_view line);
    void completeEvent(std::vector<Event>& events);
    // Throws when `adding` more bytes would hold more than the maximum.
    void checkHeld(std::size_t adding);

    std::size_t maximumEventSize_;
    std::string line_; // bytes; decoded only when the line ends, so a cut inside a character is harmless
    bool afterCarriageReturn_ = false;
    bool atStreamStart_ = true;
    std::optional<std::string> eventName_;
    std::string data_;
    bool hasData_ = false;
    std::optional<std::string> lastEventID_;
};

} // namespace korvane
