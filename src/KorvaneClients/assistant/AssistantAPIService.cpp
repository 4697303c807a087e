#include "KorvaneClients/assistant/AssistantAPIService.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Task.h"
#include "Crypto/Crypto.h"
#include "KorvaneClients/assistant/TurnEmitter.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneCore/assistant/AssistantStreamChunk.h"
#include "KorvaneCore/assistant/AssistantStreamReducer.h"
#include "KorvaneCore/auth/AccessTokenExpiry.h"
#include "KorvaneCore/client/AccountGates.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/stream/SSEParser.h"
#include "Networking/URLError.h"
#include "Text/ASCIICase.h"
#include "Text/ByteCountText.h"

#include <algorithm>
#include <numeric>

namespace korvane {

struct AssistantAPIService::Private {};

struct AssistantAPIService::OpenedStream {
    AssistantOpenedBody opened;
    std::optional<std::string> traceID;
};

namespace {

std::string descriptionOf(const std::exception_ptr& failure) {
    if (const auto* error = findError<AuthError>(failure)) {
        return error->errorDescription();
    }
    if (const auto* error = findError<std::exception>(failure)) {
        return error->what();
    }
    return "Unknown error";
}

bool isURLError(const std::exception_ptr& failure) {
    return findError<URLError>(failure) != nullptr;
}

// Reads the body until `limit` bytes or more have arrived or it ends; a failing read just ends it.
Async<std::string> readBody(AssistantStreamBody& body, std::size_t limit) {
    std::string bytes;
    while (bytes.size() < limit) {
        Result<std::optional<std::string>> piece = co_await attempt(body.next());
        if (!piece.ok() || !piece.value()) {
            break;
        }
        bytes += *piece.value();
    }
    co_return bytes;
}

struct TurnState {
    explicit TurnState(std::string messageId, std::optional<std::string> trace)
        : reducer(std::move(messageId))
        , traceID(std::move(trace)) {}

    AssistantStreamReducer reducer;
    bool didStart = false;
    bool didFinish = false;
    bool receivedBytes = false;
    std::optional<std::string> traceID;
    std::size_t streamedBytes = 0; // of every delta applied
    std::size_t streamedLines = 0; // line feeds of the text and reasoning deltas applied
    // What each part held when it was last measured, and their sum.
    std::vector<std::size_t> partBytes;
    std::size_t heldBytes = 0;
    // Bytes read of the answer, those since the reply last changed, and whether the current read
    // changed it.
    std::size_t readBytes = 0;
    std::size_t quietBytes = 0;
    bool changedInRead = false;
    // For the idle watchdog: when the last chunk came, whether the reader waits on the consumer
    // (no silence of the server's), the body while the pass reads it, and whether the watchdog
    // gave up on it.
    Clock::Instant lastChunkAt{};
    bool waitingOnConsumer = false;
    // A snapshot (or the start) went out since the reader last waited on the consumer, and what
    // the snapshots put out at once held together.
    bool putOut = false;
    std::size_t copiedBytes = 0;
    AssistantStreamBody* body = nullptr;
    bool stalled = false;
};

// What one event may hold once read, whatever its text's size: twice the event limit, so that a
// text of that size always reads, while one of a great many tiny values (tens of bytes each in
// memory for a few as text) stops there.
constexpr std::size_t eventHeldLimit = 2 * SSEParser::defaultMaximumEventSize;

bool isAnswerTooLarge(const std::exception_ptr& failure) {
    const auto* error = findError<URLError>(failure);
    return error && error->code() == URLError::Code::dataLengthExceedsMaximum;
}

// The text of a delta whose line feeds make lines of the reply; none for other chunks.
const std::string* shownDelta(const AssistantStreamChunk& chunk) {
    if (const auto* text = chunk.as<AssistantStreamChunk::TextDelta>()) {
        return &text->delta;
    }
    if (const auto* reasoning = chunk.as<AssistantStreamChunk::ReasoningDelta>()) {
        return &reasoning->delta;
    }
    return nullptr;
}

// How many leading bytes of `text` hold at most `lines` line feeds.
std::size_t bytesWithLines(const std::string& text, std::size_t lines) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && ++seen > lines) {
            break;
        }
    }
    return at;
}

// The bytes a chunk adds to the reply's streamed text.
std::size_t streamedSize(const AssistantStreamChunk& chunk) {
    if (const auto* text = chunk.as<AssistantStreamChunk::TextDelta>()) {
        return text->delta.size();
    }
    if (const auto* reasoning = chunk.as<AssistantStreamChunk::ReasoningDelta>()) {
        return reasoning->delta.size();
    }
    if (const auto* input = chunk.as<AssistantStreamChunk::ToolInputDelta>()) {
        return input->inputTextDelta.size();
    }
    return 0;
}

// At most `room` bytes, never parting a UTF-8 sequence.
std::string leadingBytes(const std::string& text, std::size_t room) {
    std::size_t end = std::min(room, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// The delta chunk with only as much of its delta as there is room for.
AssistantStreamChunk cutDelta(const AssistantStreamChunk& chunk, std::size_t room) {
    if (const auto* text = chunk.as<AssistantStreamChunk::TextDelta>()) {
        return AssistantStreamChunk::TextDelta{text->id, leadingBytes(text->delta, room)};
    }
    if (const auto* reasoning = chunk.as<AssistantStreamChunk::ReasoningDelta>()) {
        return AssistantStreamChunk::ReasoningDelta{reasoning->id, leadingBytes(reasoning->delta, room)};
    }
    const auto& input = *chunk.as<AssistantStreamChunk::ToolInputDelta>();
    return AssistantStreamChunk::ToolInputDelta{input.toolCallId, leadingBytes(input.inputTextDelta, room)};
}

enum class EventOutcome { goOn, endMarker, ended };

AssistantTurnEvent finishedEvent(const TurnState& state) {
    return {AssistantTurnEvent::Finished{state.reducer.message(), state.reducer.message().metadata}};
}

} // namespace

AssistantAPIService::AssistantAPIService(Options options, Private)
    : Actor(options.base ? *options.base : ThreadPool::shared())
    , endpoint_(std::move(options.endpoint))
    , transport_(std::move(options.transport))
    , tokenProvider_(std::move(options.tokenProvider))
    , tokenRefresher_(std::move(options.tokenRefresher))
    , restClient_(options.restClient ? std::move(*options.restClient) : AuthenticatedRESTClient())
    , now_(std::move(options.now))
    , clock_(options.clock ? *options.clock : static_cast<Clock&>(ContinuousClock::shared()))
    , snapshotInterval_(options.snapshotInterval)
    , settleGrace_(options.settleGrace) {
    if (!endpoint_) {
        endpoint_ = [] { return KorvaneClient::endpoints().assistantURL(); };
    }
    if (!transport_) {
        transport_ = std::make_shared<URLSessionAssistantStreamTransport>();
    }
    if (!tokenProvider_) {
        tokenProvider_ = [](const std::string& url) { return KorvaneClient::accessToken(url); };
    }
    if (!tokenRefresher_) {
        tokenRefresher_ = [](const std::string& url) { return KorvaneClient::refreshedAccessToken(url); };
    }
    if (!now_) {
        now_ = [] { return std::chrono::system_clock::now(); };
    }
}

std::shared_ptr<AssistantAPIService> AssistantAPIService::make(Options options) {
    return std::make_shared<AssistantAPIService>(std::move(options), Private{});
}

std::shared_ptr<AssistantAPIService> AssistantAPIService::make() {
    return make(Options{});
}

const std::shared_ptr<AssistantAPIService>& AssistantAPIService::shared() {
    static const std::shared_ptr<AssistantAPIService> service = make();
    return service;
}

AssistantTurnStream AssistantAPIService::streamTurn(AssistantTurnRequest request) {
    TurnEmitter::Continuation channel;
    std::shared_ptr<TurnEmitter> emitter = TurnEmitter::make(channel, snapshotInterval_, clock_, executor());
    // Ends the stream whenever the task's work goes, also when a take-down cancelled the task before
    // it ran: after a finish it does nothing.
    struct CloseOnExit {
        std::shared_ptr<TurnEmitter> emitter;
        CloseOnExit(std::shared_ptr<TurnEmitter> e)
            : emitter(std::move(e)) {}
        CloseOnExit(CloseOnExit&&) noexcept = default;
        CloseOnExit(const CloseOnExit&) = delete;
        ~CloseOnExit() {
            if (emitter) {
                emitter->close();
            }
        }
    };
    Task<void> turn = detached(
        [self = shared_from_this(), request = std::move(request), emitter,
         closer = CloseOnExit(emitter)]() -> Async<void> { co_await self->runTurn(request, emitter); });
    // Runs when the consumer leaves as well as after the end, where both do nothing.
    channel.onTermination([emitter, turn] {
        emitter->close();
        turn.cancel();
    });
    return AssistantTurnStream(std::move(channel));
}

Async<void> AssistantAPIService::dispose() {
    return isolated(
        [self = shared_from_this()]() -> Async<void> { co_await self->detachedWork().shutdown(); });
}

Async<void> AssistantAPIService::runTurn(AssistantTurnRequest request, std::shared_ptr<TurnEmitter> emitter) {
    std::exception_ptr failure;
    std::optional<OpenedStream> opened;
    try {
        std::string body;
        try {
            body = request.jsonBody();
        } catch (const std::exception& error) {
            throw AssistantTurnError(AssistantTurnError::Reason::invalidRequest, std::nullopt, std::nullopt,
                                     std::string(error.what()));
        }
        opened.emplace(co_await sendTurnRequest(std::move(body)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isCancelled()) {
            emitter->close();
        } else {
            emitter->fail(turnErrorMapping(failure));
        }
        co_return;
    }
    co_await pumpEvents(std::move(*opened), std::move(emitter));
}

std::exception_ptr AssistantAPIService::turnErrorMapping(const std::exception_ptr& failure) {
    if (findError<AssistantTurnError>(failure)) {
        return failure;
    }
    if (findError<URLError>(failure)) {
        return std::make_exception_ptr(AssistantTurnError::network(failure));
    }
    return std::make_exception_ptr(AssistantTurnError(AssistantTurnError::Reason::unknown, std::nullopt,
                                                      std::nullopt, descriptionOf(failure)));
}

std::exception_ptr AssistantAPIService::refreshFailureMapping(const std::exception_ptr& failure,
                                                              std::optional<int> status) {
    if (isCancellation(failure)) {
        return failure;
    }
    bool transient = isURLError(failure);
    if (const auto* error = findError<AuthError>(failure)) {
        transient = error->kind() == AuthError::Case::refreshFailed && error->isTransient();
    }
    if (transient) {
        return std::make_exception_ptr(AssistantTurnError::network(failure));
    }
    return std::make_exception_ptr(AssistantTurnError(AssistantTurnError::Reason::unauthorized, status,
                                                      std::nullopt, descriptionOf(failure)));
}

Async<std::string> AssistantAPIService::bearerToken(const std::string& endpoint) {
    std::optional<std::string> token = tokenProvider_(endpoint);
    if (!token || token->empty()) {
        throw AssistantTurnError(AssistantTurnError::Reason::unauthorized);
    }
    const std::optional<double> remaining = AccessTokenExpiry::secondsRemaining(*token, now_());
    if (!remaining || *remaining >= static_cast<double>(tokenRefreshLeeway.count())) {
        co_return *token;
    }
    Result<std::string> fresh = co_await attempt(tokenRefresher_(endpoint));
    if (fresh.ok()) {
        co_return std::move(fresh).value();
    }
    // A token that still works is better than no turn at all.
    if (*remaining > 0 && !isCancellation(fresh.error())) {
        co_return *token;
    }
    std::rethrow_exception(refreshFailureMapping(fresh.error(), std::nullopt));
}

Async<AssistantAPIService::OpenedStream> AssistantAPIService::sendTurnRequest(std::string body) {
    // Read for every turn: the service follows the environment the program is in now.
    const std::string endpoint = endpoint_();
    const std::string token = co_await bearerToken(endpoint);

    AuthorizedSend::Rules rules;
    rules.token = [token] { return std::optional<std::string>(token); };
    rules.refresh = [self = shared_from_this(), endpoint]() -> Async<std::string> {
        Result<std::string> fresh = co_await attempt(self->tokenRefresher_(endpoint));
        if (!fresh.ok()) {
            std::rethrow_exception(refreshFailureMapping(fresh.error(), 401));
        }
        co_return std::move(fresh).value();
    };
    rules.resend = AuthorizedSend::Resend::newTrace;
    const AuthorizedSend send(std::move(rules));

    HTTPRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.body = std::move(body);
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Accept", "text/event-stream");

    std::optional<std::string> requestTrace;
    std::function<Async<AssistantOpenedBody>(HTTPRequest)> open = [this, &requestTrace](HTTPRequest attempt) {
        requestTrace = attempt.headers.value(KorvaneClientIdentity::traceHeader);
        return transport_->open(std::move(attempt));
    };
    AssistantOpenedBody opened = co_await send.send(std::move(request), open);
    std::optional<std::string> traceID = KorvaneClientIdentity::traceID(&opened.response);
    if (!traceID) {
        traceID = requestTrace;
    }

    const int status = opened.status();
    if (status >= 200 && status < 300) {
        co_return OpenedStream{std::move(opened), std::move(traceID)};
    }
    std::string bytes = co_await readBody(opened.body, errorBodyLimit);
    opened.body.cancel();
    bytes.resize(std::min(bytes.size(), errorBodyLimit));
    if (std::optional<JSONValue> json = JSONValue::fromJSONString(bytes);
        json && json->kind() == JSONValue::Kind::object) {
        const JSONValue* reason = (*json)["reason"];
        if (reason && reason->kind() == JSONValue::Kind::string &&
            EmailVerificationGate::matches(reason->decode<std::string>())) {
            EmailVerificationGate::post();
        }
    }
    throw AssistantTurnError::fromHTTPResponse(bytes, status, std::move(traceID));
}

// Reads one turn's answer: its events become chunks held to the reply's limits, the reducer folds
// them into the live message, and what that changes goes to the emitter, no faster than the
// consumer takes it. A step that ends the turn says so (`EventOutcome::ended`, or false), and
// nothing after it touches the emitter.
class AssistantAPIService::TurnReader {
public:
    TurnReader(AssistantAPIService& service, OpenedStream stream, std::shared_ptr<TurnEmitter> emitter)
        : service_(service)
        , stream_(std::move(stream))
        , emitter_(std::move(emitter))
        , shared_(std::make_shared<TurnState>(Text::asciiLowercased(Crypto::randomUUID()), stream_.traceID))
        , state_(*shared_)
        , now_(service.now_) {}

    Async<void> run();

private:
    using Date = AssistantStreamReducer::Date;

    // What the signals of one chunk asked for, short of ending the turn.
    struct SignalSum {
        bool changed = false;
        bool structural = false;
        bool finished = false;
    };

    // Lets the body go when the server stays silent too long; stops watching when it goes.
    struct IdleWatch {
        std::shared_ptr<TurnState> state;
        Task<void> task;
        ~IdleWatch() {
            state->body = nullptr;
            task.cancel();
        }
    };

    IdleWatch watchIdle();
    Async<void> waitForConsumer();
    Async<bool> readBody();
    bool endsOnFlood(std::size_t pieceSize);
    void endOnReadFailure(std::exception_ptr failure);
    void finishReading();

    EventOutcome handleEvent(const SSEParser::Event& event);
    EventOutcome applyChunk(AssistantStreamChunk chunk);
    std::optional<std::string> holdDeltaToLimits(AssistantStreamChunk& chunk);
    void measureChangedPart(const AssistantStreamChunk& chunk, std::optional<std::string>& tooLarge);
    bool endsOnSignal(const AssistantStreamSignal& signal, bool isStart, SignalSum& sum, Date date);
    EventOutcome putOut(const SignalSum& sum, std::optional<std::string> tooLarge, Date date);

    void failTooLarge(std::string detail, Date date);
    void conclude();

    AssistantAPIService& service_;
    OpenedStream stream_;
    std::shared_ptr<TurnEmitter> emitter_;
    // Shared with the emitter, which reads the live message on this strand when a paced snapshot
    // goes out, and with the idle watchdog, which runs there too.
    std::shared_ptr<TurnState> shared_;
    TurnState& state_;
    SSEParser parser_;
    const WallClock now_;
};

Async<void> AssistantAPIService::pumpEvents(OpenedStream stream, std::shared_ptr<TurnEmitter> emitter) {
    TurnReader reader(*this, std::move(stream), std::move(emitter));
    co_await reader.run();
}

Async<void> AssistantAPIService::TurnReader::run() {
    const IdleWatch watch = watchIdle();
    std::exception_ptr readFailure;
    try {
        if (!co_await readBody()) {
            co_return;
        }
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (readFailure) {
        endOnReadFailure(std::move(readFailure));
    } else {
        finishReading();
    }
}

// A server that goes silent after its head or its first part (keep-alive comments are silence
// too) is given up once no chunk came for the idle limit: the transfer is let go, and the read
// fails as a connection that timed out.
AssistantAPIService::TurnReader::IdleWatch AssistantAPIService::TurnReader::watchIdle() {
    Clock& clock = service_.clock_;
    state_.lastChunkAt = clock.now();
    state_.body = &stream_.opened.body;
    return IdleWatch{shared_, service_.detached([shared = shared_, &clock]() -> Async<void> {
                         for (;;) {
                             if (co_await clock.sleepUntilReporting(shared->lastChunkAt + replyIdleLimit) ==
                                     SleepEnd::cancelled ||
                                 !shared->body) {
                                 co_return;
                             }
                             // The time the consumer took is no silence of the server's.
                             if (shared->waitingOnConsumer) {
                                 shared->lastChunkAt = clock.now();
                             }
                             if (clock.now() - shared->lastChunkAt < replyIdleLimit) {
                                 continue;
                             }
                             shared->stalled = true;
                             shared->body->abandonFromAnyThread();
                             co_return;
                         }
                     })};
}

// The body is read no faster than the consumer takes the events: what the server sends while it
// is busy waits in the socket, not in memory, and no more than one snapshot waits for the consumer
// however many events a read holds. A turn called off while it waits lets its connection go then
// and there, not once its executor gets to it.
Async<void> AssistantAPIService::TurnReader::waitForConsumer() {
    AssistantStreamBody* body = &stream_.opened.body;
    CancellationCallback abandon(currentTask(), [body] { body->abandonFromAnyThread(); });
    state_.waitingOnConsumer = true;
    co_await emitter_->drained();
    state_.waitingOnConsumer = false;
    state_.putOut = false;
}

// True once the body ended; false when the turn ended while it was read.
Async<bool> AssistantAPIService::TurnReader::readBody() {
    AssistantStreamBody& body = stream_.opened.body;
    for (;;) {
        co_await waitForConsumer();
        std::optional<std::string> piece = co_await body.next();
        if (!piece) {
            co_return true;
        }
        if (!piece->empty()) {
            state_.receivedBytes = true;
        }
        for (const SSEParser::Event& event : parser_.feed(*piece)) {
            const EventOutcome outcome = handleEvent(event);
            if (outcome == EventOutcome::ended) {
                co_return false;
            }
            if (outcome == EventOutcome::endMarker) {
                body.cancel();
                conclude();
                co_return false;
            }
            if (state_.putOut) {
                co_await waitForConsumer();
            }
        }
        if (endsOnFlood(piece->size())) {
            co_return false;
        }
    }
}

// Whatever a server sends costs the reading: a flood of comments or of events that place nothing
// is let go soon, any answer past what a reply is ever made of at last.
bool AssistantAPIService::TurnReader::endsOnFlood(std::size_t pieceSize) {
    state_.readBytes += pieceSize;
    state_.quietBytes = state_.changedInRead ? 0 : state_.quietBytes + pieceSize;
    state_.changedInRead = false;
    std::optional<std::string> flood;
    if (state_.quietBytes > replyQuietByteLimit) {
        flood = "The answer sent more than " + Text::binaryByteCount(replyQuietByteLimit) +
                " without a change to the reply.";
    } else if (state_.readBytes > replyReadLimit) {
        flood = "The answer was longer than " + Text::binaryByteCount(replyReadLimit) + ".";
    }
    if (!flood) {
        return false;
    }
    stream_.opened.body.cancel();
    if (state_.didFinish || isCancelled()) {
        conclude();
    } else {
        failTooLarge(std::move(*flood), now_());
    }
    return true;
}

void AssistantAPIService::TurnReader::endOnReadFailure(std::exception_ptr failure) {
    if (state_.stalled && !isCancelled()) {
        failure = std::make_exception_ptr(URLError(URLError::Code::timedOut, "idle"));
    }
    if (isCancelled()) {
        emitter_->close();
    } else if (state_.didFinish) {
        emitter_->finish(finishedEvent(state_));
    } else if (isAnswerTooLarge(failure)) {
        // One event larger than is ever read: the reply as far as it came, said as too large.
        failTooLarge(descriptionOf(failure), now_());
    } else if (!state_.receivedBytes) {
        emitter_->fail(turnErrorMapping(failure));
    } else {
        state_.reducer.finishOpenParts(now_());
        AssistantTurnError error = AssistantTurnError::network(failure);
        error.traceID = state_.traceID;
        emitter_->finish({AssistantTurnEvent::Failed{std::move(error), state_.reducer.message()}});
    }
}

// The body ended: what the parser still holds, then the turn's end.
void AssistantAPIService::TurnReader::finishReading() {
    if (!isCancelled()) {
        for (const SSEParser::Event& event : parser_.finish()) {
            const EventOutcome outcome = handleEvent(event);
            if (outcome == EventOutcome::ended) {
                return;
            }
            if (outcome == EventOutcome::endMarker) {
                break;
            }
        }
    }
    conclude();
}

EventOutcome AssistantAPIService::TurnReader::handleEvent(const SSEParser::Event& event) {
    if (AssistantStreamChunk::isEndMarker(event.data)) {
        return EventOutcome::endMarker;
    }
    if (state_.didFinish) {
        return EventOutcome::goOn;
    }
    std::optional<AssistantStreamChunk> chunk;
    try {
        chunk = AssistantStreamChunk::fromJSON(JSONValue::fromJSONData(event.data, eventHeldLimit));
    } catch (const JSONValue::TooLarge&) {
        failTooLarge("An event of the reply held more than " + Text::binaryByteCount(eventHeldLimit) + ".",
                     now_());
        return EventOutcome::ended;
    } catch (const JSONValue::ParseError&) {
        return EventOutcome::goOn;
    }
    if (!chunk) {
        return EventOutcome::goOn;
    }
    return applyChunk(std::move(*chunk));
}

EventOutcome AssistantAPIService::TurnReader::applyChunk(AssistantStreamChunk chunk) {
    state_.lastChunkAt = service_.clock_.now();
    std::optional<std::string> tooLarge = holdDeltaToLimits(chunk);
    const Date date = now_();
    const AssistantStreamSignals signals = state_.reducer.apply(chunk, date);
    if (!signals.empty()) {
        state_.changedInRead = true;
    }
    measureChangedPart(chunk, tooLarge);
    if (!tooLarge && state_.reducer.message().parts.size() > replyPartLimit) {
        tooLarge = "The reply had more than " + std::to_string(replyPartLimit) + " parts.";
    }
    const bool isStart = chunk.kind() == AssistantStreamChunk::Case::start;
    if (isStart && !state_.didStart) {
        state_.didStart = true;
        state_.putOut = true;
        emitter_->started(chunk.as<AssistantStreamChunk::Start>()->messageId,
                          state_.reducer.message().metadata);
    }
    SignalSum sum;
    for (const AssistantStreamSignal& signal : signals) {
        if (endsOnSignal(signal, isStart, sum, date)) {
            return EventOutcome::ended;
        }
    }
    return putOut(sum, std::move(tooLarge), date);
}

// A delta cut to what the reply's text, lines and held bytes still have room for, and why it was
// cut; the streamed text counted.
std::optional<std::string> AssistantAPIService::TurnReader::holdDeltaToLimits(AssistantStreamChunk& chunk) {
    const std::size_t size = streamedSize(chunk);
    if (size == 0) {
        return std::nullopt;
    }
    std::optional<std::string> tooLarge;
    std::size_t room = replyTextLimit - state_.streamedBytes;
    if (size > room) {
        tooLarge = "The reply was longer than " + Text::binaryByteCount(replyTextLimit) + ".";
    }
    if (const std::size_t held = replyByteLimit - std::min(replyByteLimit, state_.heldBytes);
        size > held && held < room) {
        room = held;
        tooLarge = "The reply held more than " + Text::binaryByteCount(replyByteLimit) + ".";
    }
    if (const std::string* text = shownDelta(chunk)) {
        const std::size_t lines = bytesWithLines(*text, replyLineLimit - state_.streamedLines);
        if (lines < text->size() && lines < room) {
            room = lines;
            tooLarge = "The reply had more than " + std::to_string(replyLineLimit) + " lines.";
        }
    }
    if (tooLarge) {
        chunk = cutDelta(chunk, room);
    }
    state_.streamedBytes += streamedSize(chunk);
    if (const std::string* text = shownDelta(chunk)) {
        state_.streamedLines += std::size_t(std::count(text->begin(), text->end(), '\n'));
    }
    return tooLarge;
}

// Each part is measured when it comes or changes, a delta's only by what it adds: what the reply
// holds is known at every chunk without walking it.
void AssistantAPIService::TurnReader::measureChangedPart(const AssistantStreamChunk& chunk,
                                                         std::optional<std::string>& tooLarge) {
    const auto& parts = state_.reducer.message().parts;
    if (parts.size() < state_.partBytes.size()) {
        state_.partBytes.resize(parts.size());
        state_.heldBytes = std::accumulate(state_.partBytes.begin(), state_.partBytes.end(), std::size_t{0});
    }
    const std::optional<std::size_t> at = state_.reducer.changedPart();
    if (!at) {
        return;
    }
    const bool appended = *at >= state_.partBytes.size();
    if (appended) {
        state_.partBytes.resize(*at + 1, 0);
    }
    const std::size_t before = state_.partBytes[*at];
    const std::size_t grown = streamedSize(chunk);
    const std::size_t measured = !appended && grown > 0 ? before + grown : parts[*at].heldBytes();
    state_.partBytes[*at] = measured;
    state_.heldBytes = state_.heldBytes - before + measured;
    if (state_.heldBytes > replyByteLimit && !tooLarge) {
        // The part that would take the reply past what it may hold is not kept.
        state_.reducer.removePart(*at);
        state_.partBytes.erase(state_.partBytes.begin() + std::ptrdiff_t(*at));
        state_.heldBytes -= measured;
        tooLarge = "The reply held more than " + Text::binaryByteCount(replyByteLimit) + ".";
    }
}

// Adds the signal to the sum; true when it ended the turn (a failure or an abort).
bool AssistantAPIService::TurnReader::endsOnSignal(const AssistantStreamSignal& signal, bool isStart,
                                                   SignalSum& sum, Date date) {
    switch (signal.kind()) {
    case AssistantStreamSignal::Case::changed:
        sum.changed = true;
        sum.structural = sum.structural || signal.as<AssistantStreamSignal::Changed>()->structural;
        return false;
    case AssistantStreamSignal::Case::metadata:
        if (!isStart) { // the started event carries it
            sum.changed = true;
        }
        return false;
    case AssistantStreamSignal::Case::failed: {
        AssistantTurnError error = signal.as<AssistantStreamSignal::Failed>()->error;
        if (!error.traceID) {
            error.traceID = state_.traceID;
        }
        state_.reducer.finishOpenParts(date);
        emitter_->finish({AssistantTurnEvent::Failed{std::move(error), state_.reducer.message()}});
        return true;
    }
    case AssistantStreamSignal::Case::aborted:
        state_.reducer.finishOpenParts(date);
        emitter_->finish({AssistantTurnEvent::Aborted{state_.reducer.message()}});
        return true;
    case AssistantStreamSignal::Case::finished:
        state_.didFinish = true;
        sum.finished = true;
        return false;
    }
    return false;
}

// Hands what the chunk changed to the emitter: the ending, a snapshot at once for a change of the
// reply's shape, a paced one for a delta.
EventOutcome AssistantAPIService::TurnReader::putOut(const SignalSum& sum,
                                                     std::optional<std::string> tooLarge, Date date) {
    if (tooLarge && !sum.finished) {
        // What came so far stays, and the reading stops: the rest would only grow it further.
        failTooLarge(std::move(*tooLarge), date);
        return EventOutcome::ended;
    }
    if (sum.finished) {
        state_.reducer.finishOpenParts(date);
        emitter_->submit(state_.reducer.message(), true);
        emitter_->finish(finishedEvent(state_), service_.settleGrace_);
    } else if (sum.changed && sum.structural) {
        // Each goes out as a copy of the whole reply: a flood of small changes to a large one is
        // let go once the copies come to far more than any reply makes.
        state_.copiedBytes += state_.heldBytes;
        if (state_.copiedBytes > replyCopiedByteLimit) {
            failTooLarge("The reply changed more often than is shown.", date);
            return EventOutcome::ended;
        }
        state_.putOut = true;
        emitter_->submit(state_.reducer.message(), true);
    } else if (sum.changed) {
        // Read only when the paced snapshot goes out: a flood of tiny deltas costs no copy of the
        // message each.
        emitter_->submitLatest([shared = shared_] { return shared->reducer.message(); });
    }
    return EventOutcome::goOn;
}

// Ends the turn with what came, said as a reply too large.
void AssistantAPIService::TurnReader::failTooLarge(std::string detail, Date date) {
    AssistantTurnError error = AssistantTurnError::replyTooLarge(std::move(detail));
    error.traceID = state_.traceID;
    state_.reducer.finishOpenParts(date);
    emitter_->finish({AssistantTurnEvent::Failed{std::move(error), state_.reducer.message()}});
}

// The answer ended without a failure of its own: finished, called off, or cut short.
void AssistantAPIService::TurnReader::conclude() {
    if (isCancelled()) {
        emitter_->close();
    } else if (state_.didFinish) {
        emitter_->finish(finishedEvent(state_));
    } else {
        state_.reducer.finishOpenParts(now_());
        AssistantTurnError error = AssistantTurnError::interrupted();
        error.traceID = state_.traceID;
        emitter_->finish({AssistantTurnEvent::Failed{std::move(error), state_.reducer.message()}});
    }
}

bool AssistantAPIService::holdToReplyLimits(AssistantUIMessage& message) {
    bool held = message.parts.size() > replyPartLimit;
    if (held) {
        message.parts.erase(message.parts.begin() + std::ptrdiff_t(replyPartLimit), message.parts.end());
    }
    const auto dropFrom = [&](std::size_t i) {
        message.parts.erase(message.parts.begin() + std::ptrdiff_t(i), message.parts.end());
    };
    std::size_t bytes = 0, lines = 0, heldBytes = 0;
    for (std::size_t i = 0; i < message.parts.size(); ++i) {
        const std::size_t size = message.parts[i].heldBytes();
        std::string* text = nullptr;
        if (auto* part = message.parts[i].as<AssistantTextPart>()) {
            text = &part->text;
        } else if (auto* reasoning = message.parts[i].as<AssistantReasoningPart>()) {
            text = &reasoning->text;
        }
        if (!text) {
            // As a turn reads it: the part that would take the reply past what it may hold, and
            // everything after it, never came.
            if (heldBytes + size > replyByteLimit) {
                dropFrom(i);
                return true;
            }
            heldBytes += size;
            continue;
        }
        const std::size_t room = size - text->size();
        const std::size_t heldRoom =
            heldBytes + room <= replyByteLimit ? replyByteLimit - heldBytes - room : 0;
        const std::size_t fits =
            std::min({replyTextLimit - bytes, bytesWithLines(*text, replyLineLimit - lines), heldRoom});
        if (fits < text->size()) {
            *text = leadingBytes(*text, fits);
            dropFrom(i + 1);
            return true;
        }
        bytes += text->size();
        lines += std::size_t(std::count(text->begin(), text->end(), '\n'));
        heldBytes += size;
    }
    return held;
}

Async<AssistantAttachmentUpload> AssistantAPIService::uploadAttachment(AssistantAttachmentFile file,
                                                                       std::function<void(double)> progress) {
    return isolated([self = shared_from_this(), file = std::move(file),
                     progress = std::move(progress)]() mutable -> Async<AssistantAttachmentUpload> {
        co_return co_await AssistantAttachmentUpload::upload(self->restClient_, std::move(file),
                                                             std::move(progress));
    });
}

Async<std::optional<std::vector<AssistantUIMessage>>>
AssistantAPIService::decodeMessages(std::string messagesJSON) {
    return isolated(
        [text = std::move(messagesJSON)]() -> Async<std::optional<std::vector<AssistantUIMessage>>> {
            std::optional<JSONValue> json = JSONValue::fromJSONString(text);
            if (!json || json->kind() != JSONValue::Kind::array) {
                co_return std::nullopt;
            }
            co_return AssistantUIMessage::decodeList(text);
        });
}

} // namespace korvane
