#include "KorvaneCore/stream/SSEParser.h"

#include "Networking/URLError.h"
#include "Text/Text.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::vector<SSEParser::Event> SSEParser::feed(std::string_view bytes) {
    std::vector<Event> events;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const char byte = bytes[position];
        if (byte == '\n') {
            if (afterCarriageReturn_) {
                afterCarriageReturn_ = false;
            } else {
                endLine(events);
            }
            ++position;
        } else if (byte == '\r') {
            endLine(events);
            afterCarriageReturn_ = true;
            ++position;
        } else {
            // The rest of the line in one append: deltas arrive as long runs between line ends.
            afterCarriageReturn_ = false;
            const auto end = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.end(),
                                          [](char c) { return c == '\n' || c == '\r'; });
            const auto stop = static_cast<std::size_t>(end - bytes.begin());
            // Checked before the run joins the line: a line at the limit never grows its buffer
            // past it (a string doubles its room, and holds the old beside the new meanwhile).
            checkHeld(stop - position);
            line_.append(bytes.substr(position, stop - position));
            position = stop;
        }
    }
    return events;
}

std::vector<SSEParser::Event> SSEParser::finish() {
    std::vector<Event> events;
    if (!line_.empty()) {
        // The last line had no end; it is a field like any other, never the blank line.
        const std::string text = decodedLine();
        if (!text.empty()) {
            processLine(text);
        }
    }
    if (hasData_) {
        completeEvent(events);
    }
    *this = SSEParser(maximumEventSize_);
    return events;
}

void SSEParser::checkHeld(std::size_t adding) {
    // Every field line passes through `line_` before it joins the event, so checking here bounds
    // both: never more than the maximum is held.
    if (line_.size() + data_.size() + adding <= maximumEventSize_) {
        return;
    }
    const std::size_t limit = maximumEventSize_;
    *this = SSEParser(limit);
    throw URLError::answerTooLarge(limit);
}

std::string SSEParser::decodedLine() {
    std::string_view bytes = line_;
    if (atStreamStart_) {
        atStreamStart_ = false;
        if (bytes.starts_with(byteOrderMark)) {
            bytes.remove_prefix(byteOrderMark.size());
        }
    }
    std::string text = Text::repairedUTF8(bytes);
    line_.clear();
    return text;
}

void SSEParser::endLine(std::vector<Event>& events) {
    // A comment is dropped as it is, never decoded: a flood of keep-alives costs no more than
    // its bytes.
    if (line_.starts_with(':')) {
        atStreamStart_ = false;
        line_.clear();
        return;
    }
    const std::string text = decodedLine();
    if (!text.empty()) {
        processLine(text);
    } else {
        completeEvent(events);
    }
}

void SSEParser::completeEvent(std::vector<Event>& events) {
    if (hasData_) {
        Event event;
        if (eventName_ && !eventName_->empty()) {
            event.event = std::move(eventName_);
        }
        event.data = std::move(data_);
        event.id = lastEventID_;
        events.push_back(std::move(event));
    }
    eventName_.reset();
    data_.clear();
    hasData_ = false;
}

void SSEParser::processLine(std::string_view line) {
    if (line.starts_with(':')) {
        return;
    }
    std::string_view field = line;
    std::string_view value;
    if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        field = line.substr(0, colon);
        value = line.substr(colon + 1);
        if (value.starts_with(' ')) {
            value.remove_prefix(1);
        }
    }
    if (field == "event") {
        eventName_ = std::string(value);
    } else if (field == "data") {
        if (hasData_) {
            data_ += '\n';
        }
        data_ += value;
        hasData_ = true;
    } else if (field == "id") {
        if (value.find('\0') == std::string_view::npos) {
            lastEventID_ = std::string(value);
        }
    }
}

} // namespace korvane
