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

Async<void> AssistantAPIService::pumpEvents(OpenedStream stream, std::shared_ptr<TurnEmitter> emitter) {
    SSEParser parser;
    // Shared with the emitter, which reads the live message on this strand when a paced snapshot
    // goes out, and with the idle watchdog, which runs there too.
    const auto shared =
        std::make_shared<TurnState>(Text::asciiLowercased(Crypto::randomUUID()), stream.traceID);
    TurnState& state = *shared;
    const auto now = now_;
    const Clock::Duration grace = settleGrace_;

    // Ends the turn with what came, said as a reply too large.
    auto failTooLarge = [&](std::string detail, AssistantStreamReducer::Date date) {
        AssistantTurnError error = AssistantTurnError::replyTooLarge(std::move(detail));
        error.traceID = state.traceID;
        state.reducer.finishOpenParts(date);
        emitter->finish({AssistantTurnEvent::Failed{std::move(error), state.reducer.message()}});
    };

    auto handleEvent = [&](const SSEParser::Event& event) -> EventOutcome {
        if (AssistantStreamChunk::isEndMarker(event.data)) {
            return EventOutcome::endMarker;
        }
        if (state.didFinish) {
            return EventOutcome::goOn;
        }
        std::optional<AssistantStreamChunk> chunk;
        try {
            chunk = AssistantStreamChunk::fromJSON(JSONValue::fromJSONData(event.data, eventHeldLimit));
        } catch (const JSONValue::TooLarge&) {
            failTooLarge(
                "An event of the reply held more than " + Text::binaryByteCount(eventHeldLimit) + ".", now());
            return EventOutcome::ended;
        } catch (const JSONValue::ParseError&) {
            return EventOutcome::goOn;
        }
        if (!chunk) {
            return EventOutcome::goOn;
        }
        state.lastChunkAt = clock_.now();
        std::optional<std::string> tooLarge;
        if (const std::size_t size = streamedSize(*chunk); size > 0) {
            std::size_t room = replyTextLimit - state.streamedBytes;
            if (size > room) {
                tooLarge = "The reply was longer than " + Text::binaryByteCount(replyTextLimit) + ".";
            }
            if (const std::size_t held = replyByteLimit - std::min(replyByteLimit, state.heldBytes);
                size > held && held < room) {
                room = held;
                tooLarge = "The reply held more than " + Text::binaryByteCount(replyByteLimit) + ".";
            }
            if (const std::string* text = shownDelta(*chunk)) {
                const std::size_t lines = bytesWithLines(*text, replyLineLimit - state.streamedLines);
                if (lines < text->size() && lines < room) {
                    room = lines;
                    tooLarge = "The reply had more than " + std::to_string(replyLineLimit) + " lines.";
                }
            }
            if (tooLarge) {
                chunk = cutDelta(*chunk, room);
            }
            state.streamedBytes += streamedSize(*chunk);
            if (const std::string* text = shownDelta(*chunk)) {
                state.streamedLines += std::size_t(std::count(text->begin(), text->end(), '\n'));
            }
        }
        const auto date = now();
        const AssistantStreamSignals signals = state.reducer.apply(*chunk, date);
        if (!signals.empty()) {
            state.changedInRead = true;
        }
        // Each part is measured when it comes or changes, a delta's only by what it adds: what the
        // reply holds is known at every chunk without walking it.
        const auto& parts = state.reducer.message().parts;
        if (parts.size() < state.partBytes.size()) {
            state.partBytes.resize(parts.size());
            state.heldBytes = std::accumulate(state.partBytes.begin(), state.partBytes.end(), std::size_t{0});
        }
        if (const std::optional<std::size_t> at = state.reducer.changedPart()) {
            const bool appended = *at >= state.partBytes.size();
            if (appended) {
                state.partBytes.resize(*at + 1, 0);
            }
            const std::size_t before = state.partBytes[*at];
            const std::size_t grown = streamedSize(*chunk);
            const std::size_t measured = !appended && grown > 0 ? before + grown : parts[*at].heldBytes();
            state.partBytes[*at] = measured;
            state.heldBytes = state.heldBytes - before + measured;
            if (state.heldBytes > replyByteLimit && !tooLarge) {
                // The part that would take the reply past what it may hold is not kept.
                state.reducer.removePart(*at);
                state.partBytes.erase(state.partBytes.begin() + std::ptrdiff_t(*at));
                state.heldBytes -= measured;
                tooLarge = "The reply held more than " + Text::binaryByteCount(replyByteLimit) + ".";
            }
        }
        if (!tooLarge && state.reducer.message().parts.size() > replyPartLimit) {
            tooLarge = "The reply had more than " + std::to_string(replyPartLimit) + " parts.";
        }
        const bool isStart = chunk->kind() == AssistantStreamChunk::Case::start;
        if (isStart && !state.didStart) {
            state.didStart = true;
            state.putOut = true;
            emitter->started(chunk->as<AssistantStreamChunk::Start>()->messageId,
                             state.reducer.message().metadata);
        }
        bool changed = false, structural = false, finished = false;
        for (const AssistantStreamSignal& signal : signals) {
            switch (signal.kind()) {
            case AssistantStreamSignal::Case::changed:
                changed = true;
                structural = structural || signal.as<AssistantStreamSignal::Changed>()->structural;
                break;
            case AssistantStreamSignal::Case::metadata:
                if (!isStart) { // the started event carries it
                    changed = true;
                }
                break;
            case AssistantStreamSignal::Case::failed: {
                AssistantTurnError error = signal.as<AssistantStreamSignal::Failed>()->error;
                if (!error.traceID) {
                    error.traceID = state.traceID;
                }
                state.reducer.finishOpenParts(date);
                emitter->finish({AssistantTurnEvent::Failed{std::move(error), state.reducer.message()}});
                return EventOutcome::ended;
            }
            case AssistantStreamSignal::Case::aborted:
                state.reducer.finishOpenParts(date);
                emitter->finish({AssistantTurnEvent::Aborted{state.reducer.message()}});
                return EventOutcome::ended;
            case AssistantStreamSignal::Case::finished:
                state.didFinish = true;
                finished = true;
                break;
            }
        }
        if (tooLarge && !finished) {
            // What came so far stays, and the reading stops: the rest would only grow it further.
            failTooLarge(std::move(*tooLarge), date);
            return EventOutcome::ended;
        }
        if (finished) {
            state.reducer.finishOpenParts(date);
            emitter->submit(state.reducer.message(), true);
            emitter->finish(finishedEvent(state), grace);
        } else if (changed && structural) {
            // Each goes out as a copy of the whole reply: a flood of small changes to a large one
            // is let go once the copies come to far more than any reply makes.
            state.copiedBytes += state.heldBytes;
            if (state.copiedBytes > replyCopiedByteLimit) {
                failTooLarge("The reply changed more often than is shown.", date);
                return EventOutcome::ended;
            }
            state.putOut = true;
            emitter->submit(state.reducer.message(), true);
        } else if (changed) {
            // Read only when the paced snapshot goes out: a flood of tiny deltas costs no copy of
            // the message each.
            emitter->submitLatest([shared] { return shared->reducer.message(); });
        }
        return EventOutcome::goOn;
    };
    auto conclude = [&] {
        if (isCancelled()) {
            emitter->close();
        } else if (state.didFinish) {
            emitter->finish(finishedEvent(state));
        } else {
            state.reducer.finishOpenParts(now());
            AssistantTurnError error = AssistantTurnError::interrupted();
            error.traceID = state.traceID;
            emitter->finish({AssistantTurnEvent::Failed{std::move(error), state.reducer.message()}});
        }
    };

    // A server that goes silent after its head or its first part (keep-alive comments are
    // silence too) is given up once no chunk came for the idle limit: the transfer is let go, and
    // the read fails as a connection that timed out.
    state.lastChunkAt = clock_.now();
    state.body = &stream.opened.body;
    struct Watchdog {
        std::shared_ptr<TurnState> state;
        Task<void> task;
        ~Watchdog() {
            state->body = nullptr;
            task.cancel();
        }
    } watchdog{shared, detached([shared, &clock = clock_]() -> Async<void> {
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

    // The body is read no faster than the consumer takes the events: what the server sends while
    // it is busy waits in the socket, not in memory, and no more than one snapshot waits for the
    // consumer however many events a read holds. A turn called off while it waits lets its
    // connection go then and there, not once its executor gets to it.
    auto waitForConsumer = [&]() -> Async<void> {
        AssistantStreamBody* body = &stream.opened.body;
        CancellationCallback abandon(currentTask(), [body] { body->abandonFromAnyThread(); });
        state.waitingOnConsumer = true;
        co_await emitter->drained();
        state.waitingOnConsumer = false;
        state.putOut = false;
    };

    std::exception_ptr readFailure;
    try {
        for (;;) {
            co_await waitForConsumer();
            std::optional<std::string> piece = co_await stream.opened.body.next();
            if (!piece) {
                break;
            }
            if (!piece->empty()) {
                state.receivedBytes = true;
            }
            for (const SSEParser::Event& event : parser.feed(*piece)) {
                const EventOutcome outcome = handleEvent(event);
                if (outcome == EventOutcome::ended) {
                    co_return;
                }
                if (outcome == EventOutcome::endMarker) {
                    stream.opened.body.cancel();
                    conclude();
                    co_return;
                }
                if (state.putOut) {
                    co_await waitForConsumer();
                }
            }
            // Whatever a server sends costs the reading: a flood of comments or of events that
            // place nothing is let go soon, any answer past what a reply is ever made of at last.
            state.readBytes += piece->size();
            state.quietBytes = state.changedInRead ? 0 : state.quietBytes + piece->size();
            state.changedInRead = false;
            std::optional<std::string> flood;
            if (state.quietBytes > replyQuietByteLimit) {
                flood = "The answer sent more than " + Text::binaryByteCount(replyQuietByteLimit) +
                        " without a change to the reply.";
            } else if (state.readBytes > replyReadLimit) {
                flood = "The answer was longer than " + Text::binaryByteCount(replyReadLimit) + ".";
            }
            if (flood) {
                stream.opened.body.cancel();
                if (state.didFinish || isCancelled()) {
                    conclude();
                } else {
                    failTooLarge(std::move(*flood), now());
                }
                co_return;
            }
        }
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (readFailure) {
        if (state.stalled && !isCancelled()) {
            readFailure = std::make_exception_ptr(URLError(URLError::Code::timedOut, "idle"));
        }
        if (isCancelled()) {
            emitter->close();
        } else if (state.didFinish) {
            emitter->finish(finishedEvent(state));
        } else if (isAnswerTooLarge(readFailure)) {
            // One event larger than is ever read: the reply as far as it came, said as too large.
            failTooLarge(descriptionOf(readFailure), now());
        } else if (!state.receivedBytes) {
            emitter->fail(turnErrorMapping(readFailure));
        } else {
            state.reducer.finishOpenParts(now());
            AssistantTurnError error = AssistantTurnError::network(readFailure);
            error.traceID = state.traceID;
            emitter->finish({AssistantTurnEvent::Failed{std::move(error), state.reducer.message()}});
        }
        co_return;
    }
    if (!isCancelled()) {
        for (const SSEParser::Event& event : parser.finish()) {
            const EventOutcome outcome = handleEvent(event);
            if (outcome == EventOutcome::ended) {
                co_return;
            }
            if (outcome == EventOutcome::endMarker) {
                break;
            }
        }
    }
    conclude();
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
