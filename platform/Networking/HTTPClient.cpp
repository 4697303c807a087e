#include "Networking/HTTPClient.h"

#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskCore.h"
#include "Networking/URLError.h"
#include "Networking/internal/CurlEngine.h"
#include "Networking/internal/TransferState.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace korvane {

namespace {

struct TransferAwaiter {
    std::shared_ptr<TransferState> state;
    TransferState::Until what;

    bool await_ready() const { return state->ready(what); }
    KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
        auto core = detail::TaskCore::requireCurrent();
        return state->wait(what, [core, h] { core->resume(h); });
    }
    void await_resume() const noexcept {}
};

// Waits until the transfer reaches `what`; cancelling the waiting task aborts the transfer.
Async<void> waitFor(std::shared_ptr<TransferState> state, TransferState::Until what) {
    // What has arrived is handed out without registering for cancellation; a cancelled task
    // registers, and so aborts the transfer, as it did before.
    if (!isCancelled() && state->ready(what)) {
        co_return;
    }
    CancellationCallback onCancel(currentTask(),
                                  [state] { state->cancel(std::make_exception_ptr(CancellationError())); });
    for (;;) {
        bool ready = state->ready(what);
        if (ready) {
            break;
        }
        // A named awaiter: GCC 12 destroys a braced temporary awaiter twice inside a coroutine.
        TransferAwaiter awaiter{state, what};
        co_await awaiter;
    }
}

} // namespace

HTTPResponse::HTTPResponse(HTTPResponseHead head, std::shared_ptr<TransferState> state,
                           std::uint64_t maximumBodySize)
    : head_(std::move(head))
    , state_(std::move(state))
    , maximumBodySize_(maximumBodySize) {}

HTTPResponse& HTTPResponse::operator=(HTTPResponse&& other) noexcept {
    if (this != &other) {
        abandon();
        head_ = std::move(other.head_);
        state_ = std::move(other.state_);
        maximumBodySize_ = other.maximumBodySize_;
    }
    return *this;
}

HTTPResponse::~HTTPResponse() {
    abandon();
}

void HTTPResponse::abandon() {
    if (state_) {
        state_->cancel(std::make_exception_ptr(CancellationError()));
    }
}

Async<std::optional<std::string>> HTTPResponse::nextChunk() {
    co_await waitFor(state_, TransferState::Until::chunk);
    co_return state_->takeChunk();
}

void HTTPResponse::recycle(std::string piece) {
    state_->recycle(std::move(piece));
}

Async<void> HTTPResponse::readPieces(PieceReader take) {
    state_->readWith(std::move(take));
    co_await waitFor(state_, TransferState::Until::finished);
    state_->finishReading();
}

Async<std::string> HTTPResponse::readAll() {
    // An answer that says it is too long is refused before a byte of it is read.
    std::uint64_t announcedLength = 0;
    if (std::optional<std::string> length = head_.headers.value("Content-Length")) {
        std::uint64_t announced = 0;
        const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), announced);
        bool whole = error == std::errc() && end == length->data() + length->size();
        if ((whole && announced > maximumBodySize_) || error == std::errc::result_out_of_range) {
            abandon();
            throw URLError::answerTooLarge(maximumBodySize_);
        }
        if (whole) {
            announcedLength = announced;
        }
    }
    const auto limit = static_cast<std::size_t>(
        std::min<std::uint64_t>(maximumBodySize_, std::numeric_limits<std::size_t>::max()));
    // The announced room at once, so that the pieces are copied into it once rather than again at
    // every growth.
    std::string body;
    body.reserve(static_cast<std::size_t>(announcedLength));
    bool tooLarge = false;
    // The body never holds more than the limit: an endless answer stops at the piece that would
    // take it beyond.
    co_await readPieces([&](std::string_view piece) {
        if (piece.size() > limit - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(piece);
        return true;
    });
    if (tooLarge) {
        throw URLError::answerTooLarge(maximumBodySize_);
    }
    co_return body;
}

Async<std::string> HTTPResponse::readUpTo(std::size_t limit) {
    std::string body;
    if (limit == 0) {
        abandon();
        co_return body;
    }
    co_await readPieces([&](std::string_view piece) {
        body.append(piece.substr(0, limit - body.size()));
        return body.size() < limit;
    });
    co_return body;
}

HTTPClient::HTTPClient()
    : HTTPClient(Options{}) {}

HTTPClient::HTTPClient(Options options, std::shared_ptr<CurlEngine> engine)
    : options_(std::move(options))
    , engine_(engine                          ? std::move(engine)
              : options_.peerCertificateCheck ? std::make_shared<CurlEngine>()
                                              : CurlEngine::shared()) {}

HTTPClient& HTTPClient::shared() {
    static HTTPClient client;
    return client;
}

Async<HTTPResponse> HTTPClient::send(HTTPRequest request) {
    checkCancellation();
    const std::uint64_t maximumBodySize = request.maximumBodySize;
    auto state = engine_->start(std::move(request), options_);
    co_await waitFor(state, TransferState::Until::head);
    // No declarations in conditions here: GCC 12 miscompiles them inside coroutines.
    std::optional<HTTPResponseHead> head = state->head();
    std::exception_ptr error = state->error();
    if (!head && error) {
        std::rethrow_exception(error);
    }
    if (!head) {
        throw URLError(URLError::Code::badServerResponse);
    }
    co_return HTTPResponse(std::move(*head), state, maximumBodySize);
}

Async<HTTPData> HTTPClient::data(HTTPRequest request) {
    HTTPResponse response = co_await send(std::move(request));
    std::string body = co_await response.readAll();
    co_return HTTPData{response.head(), std::move(body)};
}

Async<HTTPResponseHead> HTTPClient::download(HTTPRequest request, std::filesystem::path destination) {
    checkCancellation();
    auto state = engine_->start(std::move(request), options_, destination);
    co_await waitFor(state, TransferState::Until::finished);
    std::exception_ptr error = state->error();
    if (error) {
        std::rethrow_exception(error);
    }
    std::optional<HTTPResponseHead> head = state->head();
    if (!head) {
        throw URLError(URLError::Code::badServerResponse);
    }
    co_return *head;
}

} // namespace korvane
