#pragma once

#include "Base/Error.h"
#include "Networking/HTTPRequest.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The identity headers every request to the service carries, and the trace identifier of answers.
struct KorvaneClientIdentity {
    static constexpr std::string_view traceHeader = "X-Trace-ID";

    // Sets client source, client version, the user agent (when configured) and, unless the request
    // already has one, a fresh trace identifier.
    static void apply(HTTPRequest& request);
    // 32 lower-case hexadecimal digits from the system's secure random source.
    static std::string newTraceID();
    // The answer's trimmed "X-Trace-ID"; none when absent or blank.
    static std::optional<std::string> traceID(const HTTPResponseHead* response);
    // "message (Trace ID: id)", or the message unchanged without an identifier.
    static std::string appendingTraceID(std::string_view message, const std::optional<std::string>& traceID);
    static std::string appendingTraceID(std::string_view message, const HTTPResponseHead* response);
    // What a failed answer tells its error: the status, the trace identifier, the path of the
    // address that answered and the first `HTTPResponseFacts::bodyLimit` bytes of the body.
    static HTTPResponseFacts responseFacts(const HTTPResponseHead& head,
                                           std::optional<std::string_view> body);
};

} // namespace korvane
