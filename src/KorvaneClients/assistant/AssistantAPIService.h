#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneClients/rest/AssistantStreamTransport.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class TurnEmitter;

// The client side of assistant turns: posts a turn with a bearer token kept fresh (one refresh and
// one resend with a new trace identifier after a 401), reads the answer's server-sent events,
// folds their chunks into the live message and hands out paced snapshots of it and one ending.
// Holds no state of a turn: turns and uploads run side by side.
class AssistantAPIService final : public AssistantTurnStreaming,
                                  public Actor,
                                  public std::enable_shared_from_this<AssistantAPIService> {
public:
    using EndpointProvider = std::function<std::string()>;
    using TokenProvider = std::function<std::optional<std::string>(const std::string& url)>;
    using TokenRefresher = std::function<Async<std::string>(const std::string& url)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::seconds tokenRefreshLeeway{600};
    static constexpr std::size_t errorBodyLimit = 32768;
    // What is read of one reply, far above any real one (a long answer is some tens of kilobytes and
    // a few hundred lines in a few dozen parts): past any of them the turn stops with what came, said
    // as a reply too large. The transcript lays a reply out in one column, which cannot be taller
    // than about half a million points: the text and its lines are held to what fits.
    static constexpr std::size_t replyTextLimit = 512 * 1024; // bytes of streamed text and input
    static constexpr std::size_t replyLineLimit = 8000;       // line feeds of streamed text
    static constexpr std::size_t replyPartLimit = 256;
    // What the parts of one reply may hold in all, whatever their kind (texts, tool inputs and
    // outputs, data), as `AssistantMessagePart::heldBytes` counts: the largest real tool outputs
    // (a library search's entities) hold well under a megabyte. A part that would take a reply past
    // it is not kept.
    static constexpr std::size_t replyByteLimit = 8 * 1024 * 1024;
    // What may arrive while the reply does not change (keep-alive comments, events that place
    // nothing): twice the event limit, so that one large event never reaches it on its own.
    static constexpr std::size_t replyQuietByteLimit = 32 * 1024 * 1024;
    // The most that is read of one answer, whatever it holds: a reply at every limit above, in
    // the smallest deltas, is a few tens of megabytes.
    static constexpr std::size_t replyReadLimit = 128 * 1024 * 1024;
    // What the snapshots put out at once may hold together, each a copy of the whole reply: a real
    // reply changes its parts some dozens of times, mostly while it is small.
    static constexpr std::size_t replyCopiedByteLimit = 512 * 1024 * 1024;
    // How long a reply may go without a chunk once its answer has begun: far above the pauses of
    // a real one (a tool that runs a while), and real servers' proxies drop streams silent for a
    // minute. Keep-alive comments are no chunks. Past it the turn fails as a lost connection.
    static constexpr std::chrono::seconds replyIdleLimit{120};
    // Holds a stored message to the same limits, its text cut where they are reached and the parts
    // past them dropped; whether anything was.
    static bool holdToReplyLimits(AssistantUIMessage& message);
    static constexpr std::size_t unauthorizedDrainLimit = 4096;
    static constexpr std::chrono::seconds defaultSettleGrace{10};
    static constexpr std::chrono::milliseconds defaultSnapshotInterval{66};

    struct Options {
        // Where turns go, asked afresh for every turn: the current endpoints' assistant base and
        // "/api/assistant" when absent, so that a switch of the service's environment takes the
        // next turn to the new base.
        EndpointProvider endpoint{};
        std::shared_ptr<const AssistantStreamTransport> transport{};
        // The signed-in user's token for the URL, and a refreshed one, when absent.
        TokenProvider tokenProvider{};
        TokenRefresher tokenRefresher{};
        // Attachments go through it, to the API base; the one of the current configuration when
        // absent.
        std::optional<AuthenticatedRESTClient> restClient{};
        WallClock now{};
        // The pacing and settle timers; the process's continuous clock when absent.
        Clock* clock = nullptr;
        // What the actor's strand runs on; the shared thread pool when absent.
        Executor* base = nullptr;
        Clock::Duration snapshotInterval = defaultSnapshotInterval;
        Clock::Duration settleGrace = defaultSettleGrace;
    };

    static std::shared_ptr<AssistantAPIService> make(Options options);
    static std::shared_ptr<AssistantAPIService> make();
    // The process's service; it keeps no endpoint of its own, so it serves whichever environment
    // is current when a turn starts.
    static const std::shared_ptr<AssistantAPIService>& shared();

    AssistantTurnStream streamTurn(AssistantTurnRequest request) override;
    Async<AssistantAttachmentUpload> uploadAttachment(AssistantAttachmentFile file,
                                                      std::function<void(double)> progress) override;
    Async<std::optional<std::vector<AssistantUIMessage>>> decodeMessages(std::string messagesJSON) override;

    // Where the next turn goes.
    std::string endpoint() const { return endpoint_(); }

    // The take-down: cancels every turn still running and waits until each has ended, its
    // connection closed; a turn asked for afterwards ends at once with neither event nor error.
    Async<void> dispose();

    struct Private;
    AssistantAPIService(Options options, Private);

private:
    struct OpenedStream;
    // Reads one turn's answer into the emitter.
    class TurnReader;

    Async<void> runTurn(AssistantTurnRequest request, std::shared_ptr<TurnEmitter> emitter);
    Async<OpenedStream> sendTurnRequest(std::string body);
    Async<std::string> bearerToken(const std::string& endpoint);
    Async<void> pumpEvents(OpenedStream opened, std::shared_ptr<TurnEmitter> emitter);

    static std::exception_ptr turnErrorMapping(const std::exception_ptr& failure);
    static std::exception_ptr refreshFailureMapping(const std::exception_ptr& failure,
                                                    std::optional<int> status);

    EndpointProvider endpoint_;
    std::shared_ptr<const AssistantStreamTransport> transport_;
    TokenProvider tokenProvider_;
    TokenRefresher tokenRefresher_;
    AuthenticatedRESTClient restClient_;
    WallClock now_;
    Clock& clock_;
    Clock::Duration snapshotInterval_;
    Clock::Duration settleGrace_;
};

} // namespace korvane
