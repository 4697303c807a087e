#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Turns the bytes of a server-sent event stream, delivered in pieces cut anywhere, into its
// complete events. A plain value: one per response body, owned by the task that reads it.
class SSEParser {
public:
    struct Event {
        std::optional<std::string> event; // absent when no name, or an empty one, was given
        std::string data;                 // the "data" values joined by LF
        std::optional<std::string> id;    // the last accepted "id" when the event was completed

        bool operator==(const Event&) const = default;
    };

    // The events these bytes completed, in order. A partial line, a partial event and a CR that
    // ended the piece are kept for the next call, so any cut gives the events of the whole.
    std::vector<Event> feed(std::string_view bytes);
    // Ends the stream: the event still being built when it has data, then the parser is as new
    // (the last event id included) and can read another stream.
    std::vector<Event> finish();

private:
    void endLine(std::vector<Event>& events);
    std::string decodedLine();
    void processLine(std::string_view line);
    void completeEvent(std::vector<Event>& events);

    std::string line_; // bytes; decoded only when the line ends, so a cut inside a character is harmless
    bool afterCarriageReturn_ = false;
    bool atStreamStart_ = true;
    std::optional<std::string> eventName_;
    std::string data_;
    bool hasData_ = false;
    std::optional<std::string> lastEventID_;
};

} // namespace korvane
