#include "KorvaneTransfer/photos/PhotoConnection.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/SSHFingerprint.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <algorithm>

namespace korvane {

namespace {

bool isInterruption(const std::exception_ptr& error) {
    const auto* failure = findError<UploadFailure>(error);
    return failure && failure->kind() == UploadFailure::Kind::interruptedConnection;
}

bool isRefusedLogin(const std::exception_ptr& error) {
    const auto* failure = findError<UploadConnectionError>(error);
    return failure && failure->isRejectedCredentials();
}

} // namespace

bool PhotoConnection::isRetryable(const std::exception_ptr& error) {
    return isConnectionError(error) && !isInterruption(error) && !isRefusedLogin(error);
}

bool PhotoConnection::brokeOneChannel(const std::exception_ptr& error) {
    const auto* transport = findError<SFTPTransportError>(error);
    return transport && transport->isChannelOnly();
}

PhotoConnection::PhotoConnection(Executor& strand, Steps steps, Owner& owner, int writeWindow,
                                 std::shared_ptr<KorvaneLogger> logger)
    : strand_(strand)
    , steps_(std::move(steps))
    , owner_(owner)
    , writeWindow_(std::max(writeWindow, 1))
    , logger_(logger ? std::move(logger) : KorvaneLogger::silent()) {}

PhotoConnection::~PhotoConnection() = default;

void PhotoConnection::attach(std::weak_ptr<Actor> owner) {
    actor_ = std::move(owner);
}

bool PhotoConnection::stillWanted(std::uint64_t epoch) const {
    return epoch_ == epoch && owner_.wantsConnection();
}

std::optional<std::string> PhotoConnection::knownHostFingerprint(const std::string& hostKey) const {
    for (const auto& known : knownHosts_) {
        if (known.host == hostKey) {
            return known.fingerprint;
        }
    }
    return std::nullopt;
}

Task<void> PhotoConnection::beginOpening() {
    // A task of its own, so that every transfer that needs the connection meanwhile waits for
    // this one connect rather than each opening a session.
    auto opening =
        work_.spawn(strand_, [this, owner = actor_.lock()]() -> Async<void> { co_await openConnection(); });
    connecting_ = opening;
    return opening;
}

void PhotoConnection::connectAhead() {
    if (transport_ || connecting_) {
        return;
    }
    auto opening = beginOpening();
    ahead_ = opening;
    heldAhead_ = true;
    // Nobody awaits the connect begun ahead until a start needs it: this one clears it away when
    // it ends, so that the next caller connects anew rather than meeting its outcome.
    work_.spawn(strand_, [this, owner = actor_.lock(), opening]() -> Async<void> {
        (void)co_await attempt(opening);
        forgetOpening(opening);
    });
}

void PhotoConnection::forgetOpening(const Task<void>& opening) {
    if (connecting_ && *connecting_ == opening) {
        connecting_.reset();
    }
    if (ahead_ && *ahead_ == opening) {
        ahead_.reset();
    }
}

Async<void> PhotoConnection::ensureConnected() {
    heldAhead_ = false;
    if (transport_) {
        co_return;
    }
    if (connecting_ && ahead_ && *connecting_ == *ahead_) {
        // Begun ahead of this caller, who has not tried yet: a connect that failed while the
        // review ran (the host was not reachable then, or it was given up) is tried again here,
        // with its own attempts. A refused password is the exception: this connect would send it
        // once more and meet the same refusal.
        const auto early = *ahead_;
        const auto outcome = co_await attempt(early);
        forgetOpening(early);
        if (transport_) {
            co_return;
        }
        if (!outcome.ok() && isRefusedLogin(outcome.error())) {
            std::rethrow_exception(outcome.error());
        }
    }
    if (connecting_) {
        auto running = *connecting_;
        co_await running;
        co_return;
    }
    auto opening = beginOpening();
    std::exception_ptr failure = (co_await attempt(opening)).error();
    forgetOpening(opening);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Async<void> PhotoConnection::openConnection() {
    const auto epoch = epoch_;
    auto credential = co_await steps_.credential();
    if (!stillWanted(epoch)) {
        throw UploadFailure::interruptedConnection(steps_.words);
    }
    co_await owner_.admitConnect(credential.endpoint);
    const int channels = std::max(owner_.channelsWanted(), 1);
    auto connected = co_await attempt(connectTransport(credential, channels, epoch));
    if (!connected.ok() && steps_.renewCredential && isRefusedLogin(connected.error())) {
        // The stored password is stale: the credential was revoked on the web or replaced
        // elsewhere, and asking for it again would answer the same. One new credential is tried;
        // when the host refuses that too, the refusal stands.
        logger_->warn("the upload host refused the stored SFTP password; asking for a new credential",
                      {{"event", "upload.credential.refused"}});
        connected = co_await attempt(renewAndConnect(std::move(credential), channels, epoch));
    }
    if (!connected.ok()) {
        owner_.connectFailed();
        std::rethrow_exception(connected.error());
    }
    transport_ = std::move(connected).value();
    appliedChannels_ = channels;
    if (owner_.channelsWanted() != channels) {
        resize();
    }
}

Async<std::shared_ptr<UploadTransport>> PhotoConnection::renewAndConnect(UploadCredential refused,
                                                                         int channels, std::uint64_t epoch) {
    auto renewed = co_await steps_.renewCredential(std::move(refused));
    if (!stillWanted(epoch)) {
        throw UploadFailure::interruptedConnection(steps_.words);
    }
    co_await owner_.admitConnect(renewed.endpoint);
    co_return co_await connectTransport(std::move(renewed), channels, epoch);
}

Async<std::shared_ptr<UploadTransport>> PhotoConnection::connectTransport(UploadCredential credential,
                                                                          int channels, std::uint64_t epoch) {
    const auto parsed = RuntimeConfiguration::sftpHostAndPort(credential.endpoint);
    if (!parsed) {
        throw UploadFailure(
            steps_.words(UploadNote{.kind = UploadNoteKind::invalidEndpoint, .name = credential.endpoint}),
            UploadFailureCause::other);
    }
    const SFTPEndpoint endpoint{parsed->first, parsed->second};
    const std::string hostKey = endpoint.description();
    for (int attempt = 0;; ++attempt) {
        // Chosen afresh for every attempt: a key trusted by an attempt that ran meanwhile is
        // checked during the handshake, before the password goes out.
        std::optional<std::string> expected;
        if (credential.hostFingerprint) {
            expected = SSHFingerprint::normalize(*credential.hostFingerprint);
        } else {
            expected = knownHostFingerprint(hostKey);
        }
        SFTPConnectionOptions options(endpoint, credential.username, credential.password,
                                      HostKeyPolicy::verify(expected), std::max(channels, 1), writeWindow_,
                                      std::chrono::seconds(20),
                                      [owner = actor_, logger = logger_](const SFTPLogRecord& record) {
                                          if (auto alive = owner.lock()) {
                                              log(*logger, record);
                                          }
                                      });
        auto transport = steps_.transport(std::move(options));
        std::exception_ptr failure;
        try {
            const auto observed = co_await transport->connect();
            if (!expected && observed) {
                const auto known = knownHostFingerprint(hostKey);
                if (known && *known != *observed) {
                    throw UploadFailure(steps_.words(UploadNote{.kind = UploadNoteKind::hostKeyChanged,
                                                                .name = hostKey,
                                                                .detail = *known,
                                                                .otherDetail = *observed}),
                                        UploadFailureCause::other);
                }
                if (!known) {
                    knownHosts_.push_back({hostKey, *observed});
                    owner_.hostTrusted();
                }
                logger_->info("trusted an sftp host key on first use",
                              {{"event", "sftp.hostkey.trusted"},
                               {"sftp", LogFields{{"host", endpoint.host},
                                                  {"port", endpoint.port},
                                                  {"fingerprint", *observed}}}});
            }
            if (!stillWanted(epoch)) {
                throw UploadFailure::interruptedConnection(steps_.words);
            }
            co_return transport;
        } catch (const SFTPTransportError& error) {
            if (error.kind() == SFTPTransportError::Kind::authenticationFailed) {
                // Shown as a connection that could not be made, and waited out as one.
                failure = std::make_exception_ptr(UploadConnectionError(
                    steps_.words(UploadNote{.kind = UploadNoteKind::unableToConnectTo, .name = hostKey}),
                    UploadConnectionError::rejectedCredentials, UploadFailureCause::network));
            } else {
                failure = std::current_exception();
            }
        } catch (...) {
            // Kept, cancellation too, and handled below once the step is cleaned up.
            failure = std::current_exception();
        }
        co_await transport->close();
        if (!isRetryable(failure) || attempt == 2) {
            std::rethrow_exception(failure);
        }
        co_await steps_.sleep(attempt == 0 ? Clock::Duration(std::chrono::milliseconds(250))
                                           : Clock::Duration(std::chrono::seconds(1)));
        if (!stillWanted(epoch)) {
            throw UploadFailure::interruptedConnection(steps_.words);
        }
    }
}

void PhotoConnection::resize() {
    if (!transport_) {
        return;
    }
    auto previous = resizing_;
    auto captured = transport_;
    resizing_ = work_.spawn(strand_, [this, owner = actor_.lock(), previous, captured]() -> Async<void> {
        if (previous) {
            try {
                co_await *previous;
            } catch (...) {
                // That resize logged its own failure, or was cancelled; this one only waits for its turn.
            }
        }
        if (transport_ != captured) {
            co_return;
        }
        const int count = owner_.channelsWanted();
        if (appliedChannels_ == count) {
            co_return;
        }
        std::exception_ptr failure = (co_await attempt(captured->setChannelCount(count))).error();
        if (failure) {
            logger_->warn("could not open every upload channel",
                          {{"event", "upload.concurrency.channels_failed"},
                           {"upload", LogFields{{"concurrency", count}}},
                           {"err", uploadErrorMessage(failure, "channel failed")}});
            co_return;
        }
        if (transport_ == captured) {
            appliedChannels_ = count;
        }
    });
}

Async<void> PhotoConnection::drop(std::shared_ptr<UploadTransport> used) {
    if (!used || transport_ != used) {
        co_return;
    }
    transport_.reset();
    appliedChannels_.reset();
    co_await used->close();
}

Async<void> PhotoConnection::release() {
    ++epoch_;
    heldAhead_ = false;
    auto transport = std::move(transport_);
    transport_.reset();
    appliedChannels_.reset();
    // A batch that ends closes its connection in the background. A close of the owner (the
    // program quitting) must still wait for that: once it returns, the process may end, and the
    // crypto library is torn down at exit while the SSH client still uses it to shut down its
    // channels. So each close is a task of its own that every later release also waits for.
    if (transport) {
        closes_.push_back(
            work_.spawn(strand_, [transport]() -> Async<void> { co_await transport->close(); }));
    }
    for (;;) {
        std::erase_if(closes_, [](const Task<void>& closing) { return closing.isFinished(); });
        if (closes_.empty()) {
            break;
        }
        const auto closing = closes_.front();
        try {
            co_await closing;
        } catch (...) {
            // A failed or cancelled close leaves nothing more to undo here; what follows a release
            // goes on.
        }
    }
}

Async<void> PhotoConnection::leaveConnect() {
    // A connect under way would go on until it gave up or got through, and only then close its
    // session. Leaving it ends the attempt at once.
    if (!connecting_) {
        co_return;
    }
    const auto opening = *connecting_;
    opening.cancel();
    try {
        co_await opening;
    } catch (...) {
        // The connect was cancelled on purpose; how it ended no longer matters.
    }
}

Async<void> PhotoConnection::shutdown() {
    co_await leaveConnect();
    co_await release();
    co_await work_.shutdown();
}

void PhotoConnection::log(KorvaneLogger& logger, const SFTPLogRecord& record) {
    LogLevel level = LogLevel::info;
    switch (record.level) {
    case SFTPLogRecord::Level::debug:
        level = LogLevel::debug;
        break;
    case SFTPLogRecord::Level::info:
        level = LogLevel::info;
        break;
    case SFTPLogRecord::Level::warning:
        level = LogLevel::warn;
        break;
    case SFTPLogRecord::Level::error:
        level = LogLevel::error;
        break;
    }
    LogFields fields; // std::map keeps the keys sorted
    for (const auto& [key, value] : record.fields) {
        fields.object.setValue(key, OrderedJSON(value));
    }
    logger.log(level, record.message, {{"event", record.event}, {"sftp", fields}});
}

} // namespace korvane
