#pragma once

#include "Networking/HTTPHeaders.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace korvane {

// One HTTP request as the program builds it.
struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    HTTPHeaders headers;
    // No body, bytes from memory (owned, or shared with a caller that keeps them for a later
    // request, so that they are never copied), or the contents of a file (streamed, never loaded
    // whole).
    std::variant<std::monostate, std::string, std::filesystem::path, std::shared_ptr<const std::string>> body;

    // Time limits; none means no limit of that kind. The idle limit ends a transfer when nothing
    // was sent or received for that long; the total limit bounds the whole exchange.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> idleTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;

    bool followRedirects = true;
    // The path sent exactly as the URL has it: "." and ".." segments are not squashed (devices
    // whose endpoint paths are taken as written).
    bool pathAsIs = false;
    // Only the headers named here go out (with Host, Content-Length and what chunking or
    // authentication need): no "Accept: */*" and no "Accept-Encoding" of the transport's own.
    bool onlyNamedHeaders = false;
    // HTTP/1.1 and nothing newer, even where TLS would offer HTTP/2 (devices that speak only 1.1).
    bool http1Only = false;
    // A kept-alive connection that closes under the request before anything of an answer came
    // makes curl send the request again, byte for byte, on a new connection. A request carrying a
    // value good for one send only (an HTTP Digest answer with its nonce count) turns that off:
    // the transfer then fails with `URLError::closedBeforeAnswer()`, and its owner sends it again
    // with a new value.
    bool resendAsIsOnClosedConnection = true;

    // The most of the answer's body that is read whole (`HTTPClient::data`,
    // `HTTPResponse::readAll`); a longer one, or one announced as longer, stops the transfer and
    // fails the read with `URLError::answerTooLarge` instead of filling memory. The default is far
    // above any JSON or XML answer of the service; a kind of answer that runs larger (GraphQL
    // pages, pictures) sets its own. Bodies read in pieces are not bounded by it.
    static constexpr std::uint64_t defaultMaximumBodySize = 16ull * 1024 * 1024;
    std::uint64_t maximumBodySize = defaultMaximumBodySize;
    // The most a download (`HTTPClient::download`) writes to its file; none leaves the file
    // system as the only bound. Past it the transfer stops with `URLError::answerTooLarge`.
    std::optional<std::uint64_t> maximumFileSize;

    // Called on the network thread as body bytes go out (sent so far, total to send) or come in
    // (received so far, total when the answer announced one). Post to your owner; never block.
    std::function<void(std::uint64_t sent, std::uint64_t total)> uploadProgress;
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> downloadProgress;
};

// The status line and headers of an answer, available before its body.
struct HTTPResponseHead {
    int status = 0;
    HTTPHeaders headers;
    std::string url; // where the answer came from, after redirects

    bool isSuccess() const { return status >= 200 && status < 300; }
};

} // namespace korvane
