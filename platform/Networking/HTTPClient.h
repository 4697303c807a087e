#pragma once

#include "Concurrency/Async.h"
#include "Networking/HTTPRequest.h"
#include "Networking/TransportSettings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class CurlEngine;
class TransferState;

// An answer whose head has arrived; its body is read as it comes. Letting go of the answer before
// its body has ended abandons the rest: the transfer stops and its connection closes.
class HTTPResponse {
public:
    HTTPResponse(HTTPResponseHead head, std::shared_ptr<TransferState> state,
                 std::uint64_t maximumBodySize = HTTPRequest::defaultMaximumBodySize);
    HTTPResponse(HTTPResponse&&) noexcept = default;
    HTTPResponse& operator=(HTTPResponse&&) noexcept;
    ~HTTPResponse();

    const HTTPResponseHead& head() const noexcept { return head_; }
    int status() const noexcept { return head_.status; }

    // The next piece of the body as it arrived, or none at its end. Throws URLError when the
    // transfer fails midway, CancellationError when the waiting task is cancelled.
    Async<std::optional<std::string>> nextChunk();
    // Hands the rest of the body to `take` piece by piece where it lands, without a copy, and
    // resolves at its end: `take` runs on the network thread (or here, for what arrived before)
    // while the awaiting task waits, so it must be quick and must not block. Answering false
    // stops there: the rest is abandoned and the call returns. Throws as `nextChunk` does, and
    // what `take` throws, which stops the transfer.
    using PieceReader = std::function<bool(std::string_view)>;
    Async<void> readPieces(PieceReader take);
    // The rest of the body; past the request's `maximumBodySize` (or an announced length beyond
    // it) the transfer stops and URLError::answerTooLarge is thrown.
    Async<std::string> readAll();
    // At most `limit` bytes of the rest of the body; anything beyond is abandoned.
    Async<std::string> readUpTo(std::size_t limit);
    // Stops the transfer now.
    void abandon();

private:
    HTTPResponseHead head_;
    std::shared_ptr<TransferState> state_;
    std::uint64_t maximumBodySize_;
};

// A whole answer.
struct HTTPData {
    HTTPResponseHead head;
    std::string body;
};

// Sends HTTP requests without cookies or a cache. Cancelling the task that awaits an operation
// aborts its transfer and closes its connection at once.
class HTTPClient {
public:
    using Options = TransportSettings;

    HTTPClient();
    // Without an engine of its own the client runs on the process-wide one.
    explicit HTTPClient(Options options, std::shared_ptr<CurlEngine> engine = nullptr);

    // The client of the program's own requests to the service (no proxy, verified TLS).
    static HTTPClient& shared();

    // Resolves when the head has arrived; throws URLError for transport failures.
    Async<HTTPResponse> send(HTTPRequest request);
    // The head and the whole body.
    Async<HTTPData> data(HTTPRequest request);
    // Writes the body into the file (created or replaced) and answers the head. The body goes to
    // the file as it comes, never held in memory; the request's `maximumFileSize` bounds it.
    Async<HTTPResponseHead> download(HTTPRequest request, std::filesystem::path destination);

private:
    Options options_;
    std::shared_ptr<CurlEngine> engine_;
};

} // namespace korvane
