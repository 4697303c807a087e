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
#include "KorvaneSFTP/ssh/SSHSession.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace korvane {

namespace {

using Level = SFTPLogRecord::Level;

constexpr std::int64_t chunkSize = 1'048'576;
constexpr const char* sessionFailed = "Unable to start the SFTP session";

std::string describe(const std::exception_ptr& failure) {
    // A failure reading the local file is worded with its code's name ("ENOENT: no such file
    // or directory, stat '…'"), which is what tells a file that went away from any other.
    if (const auto* local = findError<POSIXFailure>(failure))
        return posixErrorText(local->code(), local->operation(), local->path());
    if (const auto* e = findError<std::exception>(failure))
        return e->what();
    return "unknown error";
}

bool isCancellationFailure(const std::exception_ptr& failure) {
    return findError<CancellationError>(failure) != nullptr;
}

// The connect limit for the clock: whole milliseconds, held at the largest count when it does
// not fit in nanoseconds.
Clock::Duration connectLimit(std::chrono::milliseconds limit) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max() / 1'000'000;
    if (limit.count() >= most)
        return Clock::Duration::max();
    if (limit.count() <= -most)
        return Clock::Duration::min();
    return std::chrono::duration_cast<Clock::Duration>(limit);
}

} // namespace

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
            // A retired channel that fails to close is dropped all the same; nothing waits on it.
        }
    }) {}

SFTPConnection::~SFTPConnection() {
    if (silenceWatch_)
        silenceWatch_->cancel();
    // Whoever owns the connection closes it; this only makes sure the socket goes with it.
    if (auto session = client())
        session->abort();
}

void SFTPConnection::log(Level level, std::string event, std::string message,
                         std::map<std::string, std::string> fields) const {
    if (!options_.log)
        return;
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

std::uint64_t SFTPConnection::bytesHeard() const {
    auto session = client();
    return session ? session->bytesHeard() : 0;
}

bool SFTPConnection::isConnected() const {
    auto session = client();
    if (!session || !session->isActive() || !pool_.isActive())
        return false;
    auto channels = pool_.channels();
    return !channels.empty() &&
           std::all_of(channels.begin(), channels.end(), [](const Channel& c) { return c->isActive(); });
}

Async<std::optional<std::string>> SFTPConnection::connect() {
    return isolated([self = shared_from_this()]() -> Async<std::optional<std::string>> {
        if (self->isConnected())
            co_return self->observedHostKey();
        co_await self->closeNow();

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
        // The limit covers everything up to usable channels: a server that accepts and then says
        // nothing must not hold the connect for ever.
        Task<void> limit = spawn(self->executor(),
                                 [&clock = self->clock_, weak = std::weak_ptr(session),
                                  duration = connectLimit(self->options_.connectTimeout)]() -> Async<void> {
                                     if (co_await clock.sleepReporting(duration) == SleepEnd::elapsed) {
                                         if (auto s = weak.lock())
                                             s->abort(SSHError::Kind::timedOut);
                                     }
                                 });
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
                if (!verifier.checkHostKey(key))
                    throw HostKeyRejected();
                co_await session->authenticatePassword(self->options_.username, self->options_.password);
                signedIn = true;
                channels = co_await self->openChannels(session, self->pool_.channelCount());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        limit.cancel();
        if (failure) {
            co_await session->close();
            if (isCancelled())
                throw CancellationError();
            if (!signedIn)
                throw self->mapConnectError(failure, verifier);
            self->log(Level::error, "sftp.channel_failed", "could not start the sftp session",
                      {{"host", host}, {"port", port}, {"error", describe(failure)}});
            throw SFTPTransportError::connectionFailed(sessionFailed);
        }

        {
            std::lock_guard lock(self->mutex_);
            self->client_ = session;
            self->observedHostKey_ = verifier.observed();
        }
        const int opened = int(channels.size());
        self->pool_.activate(std::move(channels), [session]() -> Async<Channel> {
            try {
                co_return co_await session->openSFTP();
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                throw SFTPTransportError::connectionFailed(sessionFailed);
            }
        });
        self->watchForSilence(session);
        self->log(Level::debug, "sftp.ready", "sftp connection is ready",
                  {{"host", host}, {"port", port}, {"channelCount", std::to_string(opened)}});

        // A setChannelCount that ran while the channels were being opened is made up for now.
        if (self->pool_.channelCount() != opened) {
            spawn(self->executor(), [weak = self->weak_from_this()]() -> Async<void> {
                auto me = weak.lock();
                if (!me)
                    co_return;
                const auto resized = co_await attempt(me->resize(me->pool_.channelCount()));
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
// aborted, which fails every operation waiting on it as a dropped connection. An idle connection
// may stay quiet. The watch sleeps under the strand, not on it, so that it keeps nothing alive.
void SFTPConnection::watchForSilence(const std::shared_ptr<SSHSession>& session) {
    if (silenceWatch_)
        silenceWatch_->cancel();
    silenceWatch_.reset();
    const Clock::Duration limit = connectLimit(options_.connectTimeout);
    if (limit <= Clock::Duration::zero())
        return;
    const Clock::Duration step = std::max(limit / 4, Clock::Duration(1));
    silenceWatch_ = spawn(ThreadPool::shared(),
                          [weak = weak_from_this(), watched = std::weak_ptr(session), &clock = clock_, limit,
                           step]() -> Async<void> {
                              std::uint64_t heard = 0;
                              Clock::Duration quiet = Clock::Duration::zero();
                              for (;;) {
                                  if (co_await clock.sleepReporting(step) == SleepEnd::cancelled)
                                      co_return;
                                  auto me = weak.lock();
                                  auto session = watched.lock();
                                  if (!me || !session || !session->isActive())
                                      co_return;
                                  const std::uint64_t now = session->bytesHeard();
                                  if (now != heard || me->uploading_.load() == 0) {
                                      heard = now;
                                      quiet = Clock::Duration::zero();
                                      continue;
                                  }
                                  quiet += step;
                                  if (quiet >= limit) {
                                      session->abort(SSHError::Kind::timedOut);
                                      co_return;
                                  }
                              }
                          });
}

Async<std::vector<SFTPConnection::Channel>>
SFTPConnection::openChannels(const std::shared_ptr<SSHSession>& session, int count) {
    TaskGroup<Channel> group;
    for (int i = 0; i < count; ++i)
        group.spawn([session]() -> Async<Channel> { co_return co_await session->openSFTP(); });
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
        if (!next)
            break;
        channels.push_back(std::move(*next));
    }
    if (first) {
        for (auto& channel : channels) {
            try {
                co_await channel->close();
            } catch (...) {
                // The opening's own failure is rethrown below; a failed close adds nothing.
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
            return true;
        default:
            break;
        }
    }
    auto session = client();
    if (!session || !session->isActive())
        return true;
    return !channel->isActive();
}

Async<void> SFTPConnection::upload(std::string file, std::string remotePath, Progress progress) {
    return isolated([self = shared_from_this(), file = std::move(file), remotePath = std::move(remotePath),
                     progress = std::move(progress)]() -> Async<void> {
        if (!self->client())
            throw SFTPTransportError::notConnected();
        Channel channel = co_await self->pool_.acquire();
        std::exception_ptr failure;
        self->uploading_.fetch_add(1);
        failure = (co_await attempt(self->writeFile(channel, file, remotePath, progress))).error();
        self->uploading_.fetch_sub(1);
        self->pool_.release(channel);
        if (!failure)
            co_return;
        if (isCancellationFailure(failure))
            throw CancellationError();
        if (findError<SFTPTransportError>(failure))
            std::rethrow_exception(failure);
        if (isCancelled())
            throw CancellationError();
        const std::string text = describe(failure);
        if (self->mapUploadError(failure, channel)) {
            self->log(Level::warning, "sftp.connection_lost", "sftp connection dropped during an upload",
                      {{"error", text}});
            throw SFTPTransportError::connectionLost(text, failure);
        }
        self->log(Level::error, "sftp.upload_failed", "sftp upload failed", {{"error", text}});
        throw SFTPTransportError::transferFailed(text, failure);
    });
}

Async<void> SFTPConnection::writeFile(const Channel& channel, const std::string& file,
                                      const std::string& remotePath, const Progress& progress) {
    auto& workers = WorkerPool::shared();
    const std::int64_t size = co_await workers.run([file] { return POSIX::fileStatus(file, true).size; });
    auto local = std::make_shared<POSIX::ReadHandle>(
        co_await workers.run([file] { return POSIX::openForReading(file); }));
    auto remote = co_await channel->openForWriting(remotePath);
    std::exception_ptr failure;
    try {
        if (size == 0 && progress)
            progress(0, 0);
        std::int64_t written = 0;
        for (;;) {
            auto chunk = co_await workers.run(
                [local, written] { return POSIX::readBytes(*local, written, chunkSize); });
            if (chunk.empty())
                break;
            checkCancellation();
            // Every slice of the plan is in flight at once; together they are the whole chunk,
            // which the SSH client pipelines as WRITE requests of at most 30,000 bytes.
            const auto slices = planWriteSlices(chunk.size(), options_.writeWindow);
            const std::size_t inFlight = slices.empty() ? 0 : slices.back().offset + slices.back().length;
            co_await remote->write(std::span(chunk.data(), inFlight));
            written += std::int64_t(chunk.size());
            if (progress)
                progress(written, size);
        }
        co_await remote->close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await remote->close();
        } catch (...) {
            // The write's own failure is rethrown below; a failed close adds nothing.
        }
        std::rethrow_exception(failure);
    }
}

Async<void> SFTPConnection::setChannelCount(int count) {
    return isolated(&SFTPConnection::resize, count);
}

Async<void> SFTPConnection::resize(int count) {
    auto result = co_await pool_.resize(count);
    if (!result.inactive) {
        log(Level::debug, "sftp.channels.resized", "resized the sftp channel pool",
            {{"channelCount", std::to_string(result.channels)}});
    }
}

Async<void> SFTPConnection::close() {
    return isolated(&SFTPConnection::closeNow);
}

Async<void> SFTPConnection::closeNow() {
    if (silenceWatch_)
        silenceWatch_->cancel();
    silenceWatch_.reset();
    std::shared_ptr<SSHSession> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(client_);
    }
    auto channels = pool_.drain();
    for (auto& channel : channels) {
        try {
            co_await channel->close();
        } catch (...) {
            // The session closes below and takes any channel that would not close.
        }
    }
    if (session)
        co_await session->close();
}

Async<std::pair<std::string, std::string>> SFTPConnection::negotiatedAlgorithms() {
    auto session = client();
    if (!session)
        throw SFTPTransportError::notConnected();
    auto cipher = co_await session->negotiatedCipher();
    auto mac = co_await session->negotiatedMAC();
    co_return std::pair{cipher, mac};
}

} // namespace korvane
