/*
 * Labels outgoing requests with the client's identity and a trace id, and reads the trace id back
 * from answers for messages and reports. apply() works from one copy of the configuration, so
 * source, version and user agent belong together even if configure() runs meanwhile. The reading
 * side treats an absent or blank id as none, and the message helpers then add nothing.
 */
#include "KorvaneCore/client/KorvaneClientIdentity.h"

#include "Crypto/Crypto.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/URLComponents.h"

#include <array>

namespace korvane {

void KorvaneClientIdentity::apply(HTTPRequest& request) {
    auto c = KorvaneClient::configuration();
    request.headers.set("X-Korvane-Client-Source", c.source);
    request.headers.set("X-Korvane-Client-Version", c.version);
    if (c.userAgent) {
        request.headers.set("User-Agent", *c.userAgent);
    }
    // An id already on the request is kept, so a caller can choose one or reuse it when sending
    // the same request again.
    if (!request.headers.contains(traceHeader)) {
        request.headers.set(traceHeader, newTraceID());
    }
}

std::string KorvaneClientIdentity::newTraceID() {
    // Sixteen random bytes become 32 hexadecimal digits.
    std::array<std::uint8_t, 16> bytes;
    Crypto::randomBytes(bytes);
    return Crypto::hexString(bytes);
}

std::optional<std::string> KorvaneClientIdentity::traceID(const HTTPResponseHead* response) {
    if (!response) {
        return std::nullopt;
    }
    auto value = response->headers.value(traceHeader);
    if (!value) {
        return std::nullopt;
    }
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::string_view v = *value;
    while (!v.empty() && isSpace(v.front())) {
        v.remove_prefix(1);
    }
    while (!v.empty() && isSpace(v.back())) {
        v.remove_suffix(1);
    }
    // A header of nothing but white space counts as missing, which avoids an empty "(Trace ID: )"
    // in messages.
    if (v.empty()) {
        return std::nullopt;
    }
    return std::string(v);
}

std::string KorvaneClientIdentity::appendingTraceID(std::string_view message,
                                                    const std::optional<std::string>& id) {
    if (!id) {
        return std::string(message);
    }
    // With the message "not found" and the id "ab12" this gives "not found (Trace ID: ab12)".
    return std::string(message) + " (Trace ID: " + *id + ")";
}

std::string KorvaneClientIdentity::appendingTraceID(std::string_view message,
                                                    const HTTPResponseHead* response) {
    return appendingTraceID(message, traceID(response));
}

HTTPResponseFacts KorvaneClientIdentity::responseFacts(const HTTPResponseHead& head,
                                                       std::optional<std::string_view> body) {
    HTTPResponseFacts facts;
    facts.status = head.status;
    facts.traceID = traceID(&head);
    // When the URL does not parse, the path keeps its default and the other facts are still filled
    // in.
    if (auto url = URLComponents::parse(head.url)) {
        facts.path = url->path;
    }
    if (body) {
        // The limit counts bytes; substr takes a shorter body whole.
        facts.body = std::string(body->substr(0, HTTPResponseFacts::bodyLimit));
    }
    return facts;
}

} // namespace korvane
