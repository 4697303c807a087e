/*
 * Turns one server-sent event of a job's stream into a typed event. The event's name selects the
 * decoder, the data is parsed as JSON, and the decoder fills a state, a log line or a reconnect
 * cursor. Required members must be present, while optional ones get defaults, and percentages and
 * cursors are brought into range. An event that cannot be decoded yields none instead of an error.
 */
#include "KorvaneCore/video/VideoJobStreamEvent.h"

#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/video/VideoJobPhase.h"

#include <algorithm>

namespace korvane {

namespace {

using RecordCoding::optional;
using RecordCoding::required;

// Out-of-range values are pulled to the nearest bound and not rejected: 130 becomes 100 and -5
// becomes 0.
std::int64_t percent(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, 100);
}

VideoJobStreamState decodeState(const JSONValue& value) {
    const JSONValue::Object& members = RecordCoding::object(value, "VideoJobStreamState");
    VideoJobStreamState state;
    state.id = required<std::int64_t>(members, "id");
    // Read before `active`, whose default is derived from it: with status "failed" and no `active`
    // member the job is not active. An `active` member that is present wins over the status.
    state.status = required<std::string>(members, "status");
    // A status the program does not know yet counts as a job still running.
    state.active = optional<bool>(members, "active").value_or(isActive(videoJobPhase(state.status)));
    state.progress = percent(optional<std::int64_t>(members, "progress").value_or(0));
    state.errorCode = optional<std::string>(members, "errorCode");
    // An empty code is stored as none, so a present `errorCode` has text in it.
    if (state.errorCode && state.errorCode->empty()) {
        state.errorCode.reset();
    }
    state.videoId = optional<std::int64_t>(members, "videoId");
    return state;
}

VideoJobLogLine decodeLogLine(const JSONValue& value) {
    const JSONValue::Object& members = RecordCoding::object(value, "VideoJobLogLine");
    VideoJobLogLine line;
    line.id = required<std::int64_t>(members, "id");
    line.level = optional<std::string>(members, "level").value_or("info");
    line.phase = optional<std::string>(members, "phase").value_or("");
    line.message = optional<std::string>(members, "message").value_or("");
    // A missing progress stays none here, whereas in a job's state it becomes 0.
    if (auto progress = optional<std::int64_t>(members, "progress")) {
        line.progress = percent(*progress);
    }
    line.createdAt = optional<double>(members, "createdAt").value_or(0);
    return line;
}

std::int64_t decodeAfter(const JSONValue& value) {
    const JSONValue::Object& members = RecordCoding::object(value, "Reconnect");
    // A negative cursor is raised to 0, so `after()` does not return one below the start.
    return std::max<std::int64_t>(required<std::int64_t>(members, "after"), 0);
}

} // namespace

std::optional<std::int64_t> VideoJobStreamEvent::after() const {
    if (const auto* reconnect = std::get_if<Reconnect>(&payload_)) {
        return reconnect->after;
    }
    return std::nullopt;
}

std::optional<VideoJobStreamEvent> VideoJobStreamEvent::decoding(const SSEParser::Event& event) {
    if (!event.event) {
        return std::nullopt;
    }
    const std::string& name = *event.event;
    // The name is checked before the data is parsed, so foreign events cost no parsing and the
    // last return below can only mean "reconnect".
    if (name != "job" && name != "log" && name != "done" && name != "reconnect") {
        return std::nullopt;
    }
    // The two exception types caught below drop this one event; any other exception passes on to
    // the caller.
    try {
        const JSONValue value = JSONValue::fromJSONData(event.data);
        if (name == "job") {
            return job(decodeState(value));
        }
        if (name == "done") {
            return done(decodeState(value));
        }
        if (name == "log") {
            return log(decodeLogLine(value));
        }
        return reconnect(decodeAfter(value));
    } catch (const JSONValue::ParseError&) {
        return std::nullopt;
    } catch (const JSONValue::DecodingError&) {
        return std::nullopt;
    }
}

} // namespace korvane
