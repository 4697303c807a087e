#include "KorvaneSFTP/connection/SFTPConnection.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/Clock.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/ThreadPool.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/POSIXErrorText.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneSFTP/connection/HostKeyVerifier.h"
#include "KorvaneSFTP/connection/WritePlan.h"
#include "KorvaneSFTP/ssh/SFTPChannel.h"
#include "KorvaneSFTP/ssh/SFTPFile.h"
#include "KorvaneSFTP/ssh/SSHSession.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <limits>

namespace korvane {

namespace {

using Level = SFTPLogRecord::Level;

constexpr std::int64_t chunkSize = 1'048'576;
constexpr const char* sessionFailed = "Unable to start the SFTP session";
// SSH connections one set of channels is spread over at most: the host sees as many sign-ins as
// there are connections, and eight already encrypt on eight threads.
constexpr int mostConnections = 8;
// How long a file's close may wait for its answer while the host is heard: far longer than a host
// takes to answer it after writing a large file where it keeps it. Every other request is answered
// as soon as the host has read it, and waits only as long as the connect limit.
constexpr Clock::Duration closeAnswerLimit = std::chrono::minutes(2);

// The I/O threads of the SSH connections after the first of each set (which runs on the
// connection's own I/O thread): made when first wanted and kept for the process, shared by every
// set, so that a connection never outlives the thread its socket belongs to.
IoThread& extraIoThread(std::size_t index) {
    static std::mutex mutex;
    static std::deque<IoThread> threads;
    std::lock_guard lock(mutex);
    while (threads.size() <= index % (mostConnections - 1)) {
        threads.emplace_back();
    }
    return threads[index % (mostConnections - 1)];
}

std::string describe(const std::exception_ptr& failure) {
    // A failure reading the local file is worded with its code's name ("ENOENT: no such file
    // or directory, stat '…'"), which is what tells a file that went away from any other.
    if (const auto* local = findError<POSIXFailure>(failure)) {
        return posixErrorText(local->code(), local->operation(), local->path());
    }
    if (const auto* e = findError<std::exception>(failure)) {
        return e->what();
    }
    return "unknown error";
}

bool isCancellationFailure(const std::exception_ptr& failure) {
    return findError<CancellationError>(failure) != nullptr;
}

// The connect limit for the clock: whole milliseconds, held at the largest count when it does
// not fit in nanoseconds.
Clock::Duration connectLimit(std::chrono::milliseconds limit) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max() / 1'000'000;
    if (limit.count() >= most) {
        return Clock::Duration::max();
    }
    if (limit.count() <= -most) {
        return Clock::Duration::min();
    }
    return std::chrono::duration_cast<Clock::Duration>(limit);
}

} // namespace

// One SSH connection of the set.
struct SFTPConnection::Link {
    std::shared_ptr<SSHSession> session;
    // The sign-in of a connection after the first, which every channel opened on it waits for.
    std::optional<Task<void>> signedIn;
    // Channels being opened on it now.
    int opening = 0;
    // Uploads between taking one of its channels and giving it back; read by the silence watch.
    std::atomic<int> uploading{0};
};

int SFTPConnection::connectionsFor(int channels) {
    return std::clamp(channels, 1, mostConnections);
}

int SFTPConnection::channelsPerConnection(int channels) {
    const int connections = connectionsFor(channels);
    return (std::max(channels, 1) + connections - 1) / connections;
}

std::shared_ptr<SFTPConnection> SFTPConnection::make(SFTPConnectionOptions options) {
    return make(std::move(options), ContinuousClock::shared(), IoThread::shared());
}

std::shared_ptr<SFTPConnection> SFTPConnection::make(SFTPConnectionOptions options, Clock& clock,
                                                     IoThread& io) {
    return std::make_shared<SFTPConnection>(std::move(options), clock, io);
}

SFTPConnection::SFTPConnection(SFTPConnectionOptions options, Clock& clock, IoThread& io)
    : options_(std::move(options))
    , clock_(clock)
    , io_(io)
    , pool_(std::max(1, options_.channelCount), [](Channel channel) -> Async<void> {
        try {
            co_await channel->close();
        } catch (...) {
            // A retired channel that fails to close, or whose close is cancelled with the pool, is
            // dropped all the same; nothing waits on it.
        }
    }) {}

SFTPConnection::~SFTPConnection() {
    if (silenceWatch_) {
        silenceWatch_->cancel();
    }
    // Whoever owns the connection closes it; this only makes sure the socket goes with it.
    if (auto session = client()) {
        session->abort();
    }
}

void SFTPConnection::log(Level level, std::string event, std::string message,
                         std::map<std::string, std::string> fields) const {
    if (!options_.log) {
        return;
    }
    options_.log(SFTPLogRecord{level, std::move(event), std::move(message), std::move(fields)});
}

std::shared_ptr<SSHSession> SFTPConnection::client() const {
    std::lock_guard lock(mutex_);
    return client_;
}

std::optional<std::string> SFTPConnection::observedHostKey() const {
    std::lock_guard lock(mutex_);
    return observedHostKey_;
}

std::uint64_t SFTPConnection::activity() const {
    std::uint64_t moved = 0;
    for (const auto& channel : pool_.channels()) {
        moved += channel->bytesMoved();
    }
    return moved;
}

std::uint64_t SFTPConnection::bytesHeard() const {
    std::lock_guard lock(mutex_);
    std::uint64_t heard = 0;
    for (auto& link : links_) {
        heard += link->session->bytesHeard();
    }
    return heard;
}

bool SFTPConnection::isProbing() const {
    std::lock_guard lock(mutex_);
    return std::any_of(links_.begin(), links_.end(),
                       [](const std::shared_ptr<Link>& link) { return link->session->isProbing(); });
}

int SFTPConnection::connectionCount() const {
    std::lock_guard lock(mutex_);
    return int(links_.size());
}

std::shared_ptr<SFTPConnection::Link> SFTPConnection::linkOf(const Channel& channel) const {
    std::lock_guard lock(mutex_);
    for (auto& link : links_) {
        if (link->session->carries(*channel)) {
            return link;
        }
    }
    return nullptr;
}

void SFTPConnection::forget(const std::shared_ptr<Link>& link) {
    {
        std::lock_guard lock(mutex_);
        std::erase(links_, link);
    }
    link->session->abort();
}

// The connect limit over a session being opened: a server that accepts and then says nothing
// must not hold the connect for ever. The caller cancels the task once the session is usable.
Task<void> SFTPConnection::limitConnect(const std::shared_ptr<SSHSession>& session) {
    return spawn(executor(),
                 [&clock = clock_, weak = std::weak_ptr(session),
                  duration = connectLimit(options_.connectTimeout)]() -> Async<void> {
                     if (co_await clock.sleepReporting(duration) == SleepEnd::elapsed) {
                         if (auto s = weak.lock()) {
                             s->abort(SSHError::Kind::timedOut);
                         }
                     }
                 });
}

// One more channel for the pool, on the connection of the set with room for it, or on a new
// connection when every one is full and the set may grow. Runs on the actor.
Async<SFTPConnection::Channel> SFTPConnection::openChannel() {
    const int perLink = channelsPerConnection(pool_.channelCount());
    const auto held = pool_.channels();
    std::shared_ptr<Link> link;
    bool fresh = false;
    {
        std::lock_guard lock(mutex_);
        if (links_.empty()) {
            throw SFTPTransportError::connectionFailed(sessionFailed);
        }
        // A later connection that went down, with nothing left on it, makes room for a new one.
        const auto first = links_.front();
        std::erase_if(links_, [&](const std::shared_ptr<Link>& l) {
            return l != first && l->signedIn && l->signedIn->isFinished() && l->opening == 0 &&
                   !l->session->isActive() && std::none_of(held.begin(), held.end(), [&](const Channel& c) {
                       return l->session->carries(*c);
                   });
        });
        std::shared_ptr<Link> leastLoaded;
        int leastLoad = std::numeric_limits<int>::max();
        for (auto& candidate : links_) {
            if (!candidate->session->isActive() &&
                !(candidate->signedIn && !candidate->signedIn->isFinished())) {
                continue;
            }
            const int load =
                candidate->opening + int(std::count_if(held.begin(), held.end(), [&](const Channel& c) {
                    return candidate->session->carries(*c);
                }));
            if (load < perLink) {
                link = candidate;
                break;
            }
            if (load < leastLoad) {
                leastLoad = load;
                leastLoaded = candidate;
            }
        }
        if (!link && int(links_.size()) < mostConnections) {
            link = std::make_shared<Link>();
            link->session = std::make_shared<SSHSession>(extraIoThread(links_.size() - 1));
            links_.push_back(link);
            fresh = true;
        }
        if (!link) {
            link = leastLoaded ? leastLoaded : links_.front();
        }
    }
    ++link->opening;
    if (fresh) {
        link->signedIn = spawn(executor(), [self = shared_from_this(), link]() -> Async<void> {
            co_await self->signInAgain(link);
        });
    }
    std::exception_ptr failure;
    Channel channel;
    bool signedIn = !link->signedIn;
    try {
        if (link->signedIn) {
            co_await *link->signedIn;
        }
        signedIn = true;
        channel = co_await link->session->openSFTP();
    } catch (...) {
        failure = std::current_exception();
    }
    --link->opening;
    if (!failure) {
        co_return channel;
    }
    // A connection that could not be signed in is let go of once nobody waits for it, and the
    // next channel wanted tries a new one; one that is up keeps the channels it carries.
    if (!signedIn && link->opening == 0) {
        forget(link);
    }
    if (isCancellationFailure(failure)) {
        throw CancellationError();
    }
    if (findError<SFTPTransportError>(failure)) {
        std::rethrow_exception(failure);
    }
    throw SFTPTransportError::connectionFailed(sessionFailed, failure);
}

// Signs in one more connection of the set, with the options' credential, accepting only the host
// key the first connection was shown: every connection reaches the same host or none does.
Async<void> SFTPConnection::signInAgain(std::shared_ptr<Link> link) {
    HostKeyVerifier verifier(HostKeyPolicy::verify(observedHostKey()));
    const auto& endpoint = options_.endpoint;
    Task<void> limit = limitConnect(link->session);
    std::exception_ptr failure;
    bool signedIn = false;
    try {
        auto key = co_await link->session->handshake(endpoint.host, endpoint.port);
        if (!verifier.checkHostKey(key)) {
            throw HostKeyRejected();
        }
        co_await link->session->authenticatePassword(options_.username, options_.password);
        signedIn = true;
    } catch (...) {
        failure = std::current_exception();
    }
    limit.cancel();
    if (!failure) {
        co_return;
    }
    link->session->abort();
    if (!signedIn) {
        throw mapConnectError(failure, verifier);
    }
    std::rethrow_exception(failure);
}

bool SFTPConnection::isConnected() const {
    auto session = client();
    if (!session || !session->isActive() || !pool_.isActive()) {
        return false;
    }
    auto channels = pool_.channels();
    return !channels.empty() &&
           std::all_of(channels.begin(), channels.end(), [](const Channel& c) { return c->isActive(); });
}

// Whole on purpose: one coroutine frame for the handshake, whose steps share its state (the session,
// the verifier, the time limit, the settling guard) and one way out on failure or cancellation.
Async<std::optional<std::string>> SFTPConnection::connect() {
    return isolated([self = shared_from_this()]() -> Async<std::optional<std::string>> {
        if (self->isConnected()) {
            co_return self->observedHostKey();
        }
        co_await self->closeOnStrand();

        HostKeyVerifier verifier(self->options_.hostKeyPolicy);
        const auto& endpoint = self->options_.endpoint;
        const std::string host = endpoint.host;
        const std::string port = std::to_string(endpoint.port);
        self->log(Level::debug, "sftp.connect", "connecting over sftp",
                  {{"host", host},
                   {"port", port},
                   {"channelCount", std::to_string(self->pool_.channelCount())},
                   {"pinned", verifier.expected() ? "true" : "false"}});

        auto session = std::make_shared<SSHSession>(self->io_);
        self->settling_ = true;
        struct Settled {
            SFTPConnection& connection;
            ~Settled() { connection.settling_ = false; }
        } settled{*self};
        // The limit covers everything up to usable channels.
        Task<void> limit = self->limitConnect(session);
        // The first connection carries its share of the channels; the others follow below.
        const int target = self->pool_.channelCount();
        std::exception_ptr failure;
        bool signedIn = false;
        std::vector<Channel> channels;
        {
            // The SSH client finishes a call it has begun; a caller that leaves ends the attempt.
            CancellationCallback leaving(currentTask(),
                                         [session] { session->abort(SSHError::Kind::closed); });
            try {
                auto key = co_await session->handshake(host, endpoint.port);
                // The key is judged before the password goes out.
                if (!verifier.checkHostKey(key)) {
                    throw HostKeyRejected();
                }
                co_await session->authenticatePassword(self->options_.username, self->options_.password);
                signedIn = true;
                channels = co_await self->openChannels(session, channelsPerConnection(target));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        limit.cancel();
        if (failure) {
            co_await session->close();
            if (isCancelled()) {
                throw CancellationError();
            }
            if (!signedIn) {
                throw self->mapConnectError(failure, verifier);
            }
            self->log(Level::error, "sftp.channel_failed", "could not start the sftp session",
                      {{"host", host}, {"port", port}, {"error", describe(failure)}});
            // What kept the channels from opening stays under it: a server that does not speak
            // SFTP as it should is not a network that went.
            throw SFTPTransportError::connectionFailed(sessionFailed, failure);
        }

        {
            std::lock_guard lock(self->mutex_);
            self->client_ = session;
            self->observedHostKey_ = verifier.observed();
            auto first = std::make_shared<Link>();
            first->session = session;
            self->links_ = {std::move(first)};
        }
        self->pool_.activate(std::move(channels), [weak = self->weak_from_this()]() -> Async<Channel> {
            auto me = weak.lock();
            if (!me) {
                throw SFTPTransportError::connectionFailed(sessionFailed);
            }
            co_return co_await me->openChannel();
        });
        self->watchForSilence(session);
        // The rest of the channels on the other connections of the set, opened together while
        // uploads may already use the first ones. A connection that cannot be opened costs its
        // channels, not the connect.
        if (const auto rest = co_await attempt(self->pool_.topUp(target)); !rest.ok()) {
            if (isCancellationFailure(rest.error()) || isCancelled()) {
                co_await self->closeOnStrand();
                throw CancellationError();
            }
            self->log(Level::warning, "sftp.channels.resize_failed", "could not open every sftp channel",
                      {{"channelCount", std::to_string(self->pool_.channelCount())},
                       {"error", describe(rest.error())}});
        }
        const int opened = self->pool_.channelCountHeld();
        self->settling_ = false;
        self->log(Level::debug, "sftp.ready", "sftp connection is ready",
                  {{"host", host}, {"port", port}, {"channelCount", std::to_string(opened)}});

        // A setChannelCount that ran while the channels were being opened is made up for now.
        if (self->pool_.channelCount() != target) {
            self->detached([weak = self->weak_from_this()]() -> Async<void> {
                auto me = weak.lock();
                if (!me) {
                    co_return;
                }
                const auto resized = co_await attempt(me->setChannelCountOnStrand(me->pool_.channelCount()));
                if (!resized.ok()) {
                    me->log(Level::warning, "sftp.channels.resize_failed",
                            "could not open every sftp channel",
                            {{"channelCount", std::to_string(me->pool_.channelCount())},
                             {"error", describe(resized.error())}});
                }
            });
        }
        co_return verifier.observed();
    });
}

// A link that goes dark mid-upload (a cable pulled, a router that forgot the connection) never
// closes the socket, so uploads waiting for the server's acknowledgements or for room in the
// window would wait for ever. While an upload is under way, the connection counts as lost once
// nothing at all has been heard from the server for as long as the connect limit: the session is
// aborted, which fails every operation waiting on it as a dropped connection. Half-way there the
// server's SSH layer is asked for an answer, so that a host that is still there is heard however
// long its SFTP answers take. An SFTP channel whose requests the host has received whole go
// unanswered while the host is heard is the server's fault, told once they have waited for the
// connect limit too (for `closeAnswerLimit` when a file's close is among them), so that a host
// that takes the connection and then says nothing stops the batch within a minute and a half of
// three tries. An idle connection may stay quiet. The watch sleeps under the strand, not on it, so
// that it keeps nothing alive.
void SFTPConnection::watchForSilence(const std::shared_ptr<SSHSession>& session) {
    if (silenceWatch_) {
        silenceWatch_->cancel();
    }
    silenceWatch_.reset();
    const Clock::Duration limit = connectLimit(options_.connectTimeout);
    if (limit <= Clock::Duration::zero()) {
        return;
    }
    const Clock::Duration step = std::max(limit / 4, Clock::Duration(1));
    silenceWatch_ = spawn(ThreadPool::shared(),
                          [weak = weak_from_this(), watched = std::weak_ptr(session), &clock = clock_, limit,
                           step, looks = silenceLooks_]() -> Async<void> {
                              struct Quiet {
                                  std::weak_ptr<Link> link;
                                  std::uint64_t heard = 0;
                                  Clock::Duration quiet = Clock::Duration::zero();
                              };
                              std::vector<Quiet> seen;
                              for (;;) {
                                  if (co_await clock.sleepReporting(step) == SleepEnd::cancelled) {
                                      co_return;
                                  }
                                  auto me = weak.lock();
                                  auto first = watched.lock();
                                  if (!me || !first || !first->isActive()) {
                                      co_return;
                                  }
                                  std::vector<std::shared_ptr<Link>> links;
                                  {
                                      std::lock_guard lock(me->mutex_);
                                      links = me->links_;
                                  }
                                  std::vector<Quiet> next;
                                  for (auto& link : links) {
                                      link->session->endUnansweredChannels(step, limit, closeAnswerLimit);
                                      auto it = std::find_if(seen.begin(), seen.end(), [&](const Quiet& q) {
                                          return q.link.lock() == link;
                                      });
                                      Quiet q = it != seen.end() ? *it : Quiet{link, 0, {}};
                                      const std::uint64_t now = link->session->bytesHeard();
                                      if (now != q.heard || link->uploading.load() == 0) {
                                          q.heard = now;
                                          q.quiet = Clock::Duration::zero();
                                      } else {
                                          q.quiet += step;
                                          if (q.quiet >= limit && link->session->isActive()) {
                                              link->session->abort(SSHError::Kind::timedOut);
                                          } else if (q.quiet >= limit / 2) {
                                              link->session->probe();
                                          }
                                      }
                                      next.push_back(q);
                                  }
                                  seen = std::move(next);
                                  looks->fetch_add(1);
                              }
                          });
}

Async<std::vector<SFTPConnection::Channel>>
SFTPConnection::openChannels(const std::shared_ptr<SSHSession>& session, int count) {
    TaskGroup<Channel> group;
    for (int i = 0; i < count; ++i) {
        group.spawn([session]() -> Async<Channel> { co_return co_await session->openSFTP(); });
    }
    std::vector<Channel> channels;
    std::exception_ptr first;
    for (;;) {
        auto taken = co_await attempt(group.next());
        if (!taken.ok()) {
            if (!first) {
                first = taken.error();
                group.cancelAll();
            }
            continue;
        }
        auto next = std::move(taken).value();
        if (!next) {
            break;
        }
        channels.push_back(std::move(*next));
    }
    if (first) {
        for (auto& channel : channels) {
            try {
                co_await channel->close();
            } catch (...) {
                // The opening's own failure is rethrown below; a failed or cancelled close adds nothing.
            }
        }
        std::rethrow_exception(first);
    }
    co_return channels;
}

SFTPTransportError SFTPConnection::mapConnectError(std::exception_ptr failure,
                                                   const HostKeyVerifier& verifier) {
    const auto& endpoint = options_.endpoint;
    const std::string host = endpoint.host;
    const std::string port = std::to_string(endpoint.port);
    if (auto mismatch = verifier.mismatch()) {
        log(Level::error, "sftp.hostkey.mismatch", "sftp host key does not match the pinned fingerprint",
            {{"host", host},
             {"port", port},
             {"expected", mismatch->expected},
             {"observed", mismatch->received}});
        return SFTPTransportError::hostKeyMismatch(endpoint.description(), mismatch->expected,
                                                   mismatch->received);
    }
    const std::string text = describe(failure);
    const std::string lower = Text::asciiLowercased(text);
    const auto* ssh = findError<SSHError>(failure);
    const bool rejected = (ssh && ssh->kind() == SSHError::Kind::authentication) ||
                          lower.find("permission denied") != std::string::npos ||
                          lower.find("authentication failed") != std::string::npos;
    if (rejected) {
        log(Level::error, "sftp.auth_rejected", "sftp authentication rejected",
            {{"host", host}, {"port", port}});
        return SFTPTransportError::authenticationFailed();
    }
    log(Level::error, "sftp.connect_failed", "sftp connection failed",
        {{"host", host}, {"port", port}, {"error", text}});
    // A server that hangs up before the handshake completes (the SSH client's "disconnected").
    if ((ssh && ssh->kind() == SSHError::Kind::peerClosed) ||
        lower.find("connection lost before handshake") != std::string::npos) {
        return SFTPTransportError::connectionFailed(
            endpoint.description() + " closed the connection before the SFTP handshake. The server may be "
                                     "temporarily refusing this client (for example "
                                     "after repeated failed sign-ins), restarting, or not serving SFTP. Try "
                                     "again later, and check the endpoint if it persists.");
    }
    return SFTPTransportError::connectionFailed("Unable to connect to " + endpoint.description());
}

bool SFTPConnection::mapUploadError(std::exception_ptr failure, const Channel& channel) const {
    if (const auto* ssh = findError<SSHError>(failure)) {
        switch (ssh->kind()) {
        case SSHError::Kind::sftpStatus:
        case SSHError::Kind::sftpProtocol:
            return false;
        case SSHError::Kind::transport:
        case SSHError::Kind::peerClosed:
        case SSHError::Kind::closed:
        case SSHError::Kind::timedOut:
        // The channel cannot go on: the next try makes a new one, as after a dropped connection.
        case SSHError::Kind::serverFault:
            return true;
        default:
            break;
        }
    }
    auto link = linkOf(channel);
    if (!client() || !link || !link->session->isActive()) {
        return true;
    }
    return !channel->isActive();
}

bool SFTPConnection::brokeAlone(std::exception_ptr failure, const Channel& channel,
                                const std::shared_ptr<Link>& link) const {
    // A channel ended because the host left its requests unanswered speaks for the host: its other
    // channels are as silent, and the connection goes as a dropped one does.
    if (const auto* ssh = findError<SSHError>(failure); ssh && ssh->isUnanswered()) {
        return false;
    }
    return client() && link && link->session->isActive() && !channel->isActive();
}

void SFTPConnection::replace(const Channel& channel) {
    const auto owed = pool_.discard(channel);
    if (!owed) {
        return; // another upload on it let go of it first, or the pool has moved on
    }
    std::shared_ptr<TaskScope> scope;
    {
        std::lock_guard lock(mutex_);
        scope = replacing_;
    }
    // Opened on the actor, where channels are opened; nobody waits for it but the uploads that
    // wait for a channel, and a close, which ends it first.
    scope->spawn(executor(), [weak = weak_from_this(), generation = *owed]() -> Async<void> {
        auto me = weak.lock();
        if (!me) {
            co_return;
        }
        const auto opened = co_await attempt(me->pool_.openOwed(generation));
        if (!opened.ok() && !isCancellationFailure(opened.error()) && !isCancelled()) {
            me->log(Level::warning, "sftp.channels.resize_failed", "could not open every sftp channel",
                    {{"channelCount", std::to_string(me->pool_.channelCount())},
                     {"error", describe(opened.error())}});
        }
    });
}

Async<void> SFTPConnection::upload(std::string file, std::string remotePath, Progress progress,
                                   HandedOver handedOver) {
    return uploadBody(shared_from_this(), std::move(file), std::move(remotePath), std::move(progress),
                      std::move(handedOver));
}

// Not on the actor: the pool, the links and the log sink are safe from any thread, and the
// actor's strand, shared by every upload, would be one more hop before and after each step of
// each photo. The steps themselves run on the I/O thread of the channel's connection.
Async<void> SFTPConnection::uploadBody(std::shared_ptr<SFTPConnection> self, std::string file,
                                       std::string remotePath, Progress progress, HandedOver handedOver) {
    if (!self->client()) {
        throw SFTPTransportError::notConnected();
    }
    Channel channel = co_await self->pool_.acquire();
    auto link = self->linkOf(channel);
    if (link) {
        link->uploading.fetch_add(1);
    }
    // The channel goes back to the pool as soon as the file's last requests are queued on it: the
    // next file's open then follows them on the wire while this one's answers are still to come.
    auto given = std::make_shared<std::atomic<bool>>(false);
    const auto giveBack = [self, channel, given] {
        if (!given->exchange(true)) {
            self->pool_.release(channel);
        }
    };
    std::exception_ptr failure = (co_await attempt(self->writeFile(channel, file, remotePath, progress, [&] {
                                     giveBack();
                                     if (handedOver) {
                                         handedOver();
                                     }
                                 }))).error();
    if (link) {
        link->uploading.fetch_sub(1);
    }
    // A channel that broke under a connection still up goes alone: the connection's other channels,
    // and the answers on their way on them, are none of its business, and a new channel takes its
    // place. A file whose answers all came has landed, whatever another channel does.
    const bool channelBroke = failure && self->brokeAlone(failure, channel, link);
    if (channelBroke) {
        given->store(true);
        self->replace(channel);
    }
    giveBack();
    if (!failure) {
        co_return;
    }
    if (isCancellationFailure(failure)) {
        throw CancellationError();
    }
    if (findError<SFTPTransportError>(failure)) {
        std::rethrow_exception(failure);
    }
    if (isCancelled()) {
        throw CancellationError();
    }
    const std::string text = describe(failure);
    if (self->mapUploadError(failure, channel)) {
        self->log(Level::warning, "sftp.connection_lost", "sftp connection dropped during an upload",
                  {{"error", text}});
        if (channelBroke) {
            throw SFTPTransportError::channelLost(text, failure);
        }
        throw SFTPTransportError::connectionLost(text, failure);
    }
    self->log(Level::error, "sftp.upload_failed", "sftp upload failed", {{"error", text}});
    throw SFTPTransportError::transferFailed(text, failure);
}

// The local file as a photo's upload begins with it: looked at and opened in one go, and read
// whole when it fits in one read (a small photo); a read that comes back short found its end.
struct SFTPConnection::LocalFile {
    std::int64_t size = 0;
    std::shared_ptr<POSIX::ReadHandle> handle;
    WriteWindow window;
    bool ended = false;
};

SFTPConnection::LocalFile SFTPConnection::openLocalFile(const std::string& file, int writeWindow) {
    const std::int64_t size = POSIX::fileStatus(file, true).size;
    LocalFile local{size, std::make_shared<POSIX::ReadHandle>(POSIX::openForReading(file)),
                    WriteWindow::forWriteWindow(writeWindow, size)};
    if (std::uint64_t(size) < local.window.readLength()) {
        auto room = local.window.readSpace();
        const std::size_t count =
            POSIX::readAt(*local.handle, 0, reinterpret_cast<char*>(room.data()), room.size());
        local.window.filled(count);
        local.ended = count < room.size();
    }
    return local;
}

// One file goes from a worker, where the local file is opened before anything is made on the
// server, straight on to the I/O thread of the channel's connection, where the channel's own
// operations run: each request to the server is sent, and its answer taken, without leaving that
// thread, and the task comes back to the caller once, at the end.
Async<void> SFTPConnection::writeFile(const Channel& channel, const std::string& file,
                                      const std::string& remotePath, const Progress& progress,
                                      const HandedOver& handedOver) {
    Executor& back = *currentTask().executor();
    co_await withCleanup(
        [&]() -> Async<void> {
            co_await switchTo(WorkerPool::shared().executor());
            LocalFile local = openLocalFile(file, options_.writeWindow);
            co_await switchTo(channel->executor());
            co_await sendFile(channel, std::move(local), remotePath, progress, handedOver);
        },
        [&back] { return switchTo(back); });
}

Async<void> SFTPConnection::sendFile(const Channel& channel, LocalFile opened, const std::string& remotePath,
                                     const Progress& progress, const HandedOver& handedOver) {
    auto& workers = WorkerPool::shared();
    const std::int64_t size = opened.size;
    auto local = std::move(opened.handle);
    WriteWindow& window = opened.window;
    bool ended = opened.ended;
    // The next read runs while earlier bytes wait for the server: the window holds both, and a
    // read only ever fills the room it was given, which nothing else touches until it is done.
    std::optional<Task<std::size_t>> reading;
    const auto readNext = [&] {
        if (reading || ended) {
            return;
        }
        auto room = window.readSpace();
        if (room.empty()) {
            return;
        }
        reading = spawn(workers.executor(), [local, room, offset = window.readEnd()]() -> Async<std::size_t> {
            co_return POSIX::readAt(*local, offset, reinterpret_cast<char*>(room.data()), room.size());
        });
    };
    // The first read of a larger file runs while the server opens the remote file.
    readNext();
    std::unique_ptr<SFTPFile> remote;
    std::exception_ptr failure;
    try {
        remote = co_await channel->openForWriting(remotePath);
        if (size == 0 && progress) {
            progress(0, 0);
        }
        // Progress once per 1 MiB acknowledged, and at the end.
        std::int64_t reported = 0;
        std::int64_t nextReport = chunkSize;
        const auto reportUpTo = [&](std::int64_t acknowledgedEnd) {
            while (progress && acknowledgedEnd >= nextReport) {
                progress(nextReport, size);
                reported = nextReport;
                nextReport += chunkSize;
            }
        };
        for (;;) {
            readNext();
            if (reading && (reading->isFinished() || window.allAcknowledged())) {
                const std::size_t count = co_await *reading;
                reading.reset();
                if (count == 0) {
                    ended = true;
                }
                window.filled(count);
                checkCancellation();
                continue;
            }
            if (ended && !reading) {
                // Everything is read: the rest of the bytes and the close go out together, and
                // the channel may carry the next file while their answers come.
                const auto last = window.pending();
                const std::int64_t from = window.acknowledgedEnd();
                co_await remote->finish(last, handedOver,
                                        [&](std::size_t done) { reportUpTo(from + std::int64_t(done)); });
                window.acknowledged(last.size());
                break;
            }
            if (window.allAcknowledged()) {
                continue;
            }
            // While reads go on, a window less one read stays with the server as the next read's
            // bytes go out after it; at the file's end every byte is waited for.
            window.acknowledged(
                co_await remote->send(window.pending(), window.acknowledgementsToAwait(!ended)));
            reportUpTo(window.acknowledgedEnd());
        }
        if (progress && window.readEnd() != reported && window.readEnd() > 0) {
            progress(window.readEnd(), size);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A read still under way writes into the window: it ends before the window goes.
        if (reading) {
            (void)co_await attempt(*reading);
        }
        if (remote) {
            try {
                co_await remote->close();
            } catch (...) {
                // The write's own failure is rethrown below; a failed or cancelled close adds nothing.
            }
        }
        std::rethrow_exception(failure);
    }
}

Async<void> SFTPConnection::setChannelCount(int count) {
    return isolated(&SFTPConnection::setChannelCountOnStrand, count);
}

Async<void> SFTPConnection::setChannelCountOnStrand(int count) {
    if (settling_) {
        // Opening channels beside the connect's own would race it for the same count.
        pool_.setTarget(count);
        co_return;
    }
    auto result = co_await pool_.resize(count);
    if (!result.inactive) {
        log(Level::debug, "sftp.channels.resized", "resized the sftp channel pool",
            {{"channelCount", std::to_string(result.channels)}});
    }
}

Async<void> SFTPConnection::close() {
    return isolated(&SFTPConnection::closeOnStrand);
}

Async<void> SFTPConnection::closeOnStrand() {
    if (silenceWatch_) {
        const Task<void> watch = *std::exchange(silenceWatch_, std::nullopt);
        watch.cancel();
        // Its last look may still be running on the pool, and it reads the clock, which the
        // connection's owner may let go once the connection is closed. It ends without an error.
        co_await watch;
    }
    std::vector<std::shared_ptr<Link>> links;
    std::shared_ptr<TaskScope> replacing;
    {
        std::lock_guard lock(mutex_);
        client_.reset();
        links.swap(links_);
        replacing = std::exchange(replacing_, std::make_shared<TaskScope>());
    }
    // Channels being opened in place of broken ones are of no use now; they end once the
    // connections under them have gone, below, and nothing is told of them after the close.
    replacing->cancelAll();
    // A connection still signing in stops at once; its channels would be stale.
    for (auto& link : links) {
        if (link->signedIn && !link->signedIn->isFinished()) {
            link->session->abort();
        }
    }
    auto channels = pool_.drain();
    for (auto& channel : channels) {
        try {
            co_await channel->close();
        } catch (...) {
            // The sessions close below and take any channel that would not close: a cancelled close
            // does not stop the way out.
        }
    }
    for (auto& link : links) {
        co_await link->session->close();
    }
    co_await replacing->shutdown();
}

Async<std::pair<std::string, std::string>> SFTPConnection::negotiatedAlgorithms() {
    auto session = client();
    if (!session) {
        throw SFTPTransportError::notConnected();
    }
    auto cipher = co_await session->negotiatedCipher();
    auto mac = co_await session->negotiatedMAC();
    co_return std::pair{cipher, mac};
}

} // namespace korvane
