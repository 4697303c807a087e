/*
 * Uploads single files over one SFTPConnection and, when the first attempt ends in connectionLost,
 * reconnects and sends the file once more. Connecting, disconnecting and uploading each hand a
 * coroutine to isolated and pass the work on to that connection; upload adds a flag that turns
 * away an overlapping transfer. Events go as records to the sink given at construction, which the
 * connection's options share. systemLog supplies one such sink, which filters by priority before
 * it builds the text.
 */
#include "KorvaneSFTP/transport/SFTPTransport.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/IoThread.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"

#include <syslog.h>

namespace korvane {

namespace {

SFTPConnectionOptions transportOptions(SFTPEndpoint endpoint, std::string username, std::string password,
                                       HostKeyPolicy policy, SFTPConnectionOptions::LogSink log) {
    return SFTPConnectionOptions(std::move(endpoint), std::move(username), std::move(password),
                                 std::move(policy), 1, 1, std::chrono::seconds(20), std::move(log));
}

} // namespace

std::shared_ptr<SFTPTransport> SFTPTransport::make(SFTPEndpoint endpoint, std::string username,
                                                   std::string password, HostKeyPolicy hostKeyPolicy,
                                                   LogSink log) {
    return make(std::move(endpoint), std::move(username), std::move(password), std::move(hostKeyPolicy),
                std::move(log), ContinuousClock::shared(), IoThread::shared());
}

std::shared_ptr<SFTPTransport> SFTPTransport::make(SFTPEndpoint endpoint, std::string username,
                                                   std::string password, HostKeyPolicy hostKeyPolicy,
                                                   LogSink log, Clock& clock, IoThread& io) {
    // The sink is copied into the options here and moved into the transport only below, so that
    // both have one to log to.
    auto connection =
        SFTPConnection::make(transportOptions(std::move(endpoint), std::move(username), std::move(password),
                                              std::move(hostKeyPolicy), log),
                             clock, io);
    return std::make_shared<SFTPTransport>(std::move(connection), std::move(log));
}

SFTPTransport::SFTPTransport(std::shared_ptr<SFTPConnection> connection, LogSink log)
    : connection_(std::move(connection))
    , log_(std::move(log)) {}

// An empty sink is allowed and the record is then dropped. The fields stay empty, so whatever a
// reader needs has to be in the message.
void SFTPTransport::log(SFTPLogRecord::Level level, std::string event, std::string message) const {
    if (log_) {
        log_(SFTPLogRecord{level, std::move(event), std::move(message), {}});
    }
}

Async<void> SFTPTransport::connect() {
    // self keeps the transport alive across the co_await even if the caller lets go of it.
    // shared_from_this needs a shared_ptr that already owns the object, as make provides.
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->connection_->connect();
        self->log(SFTPLogRecord::Level::info, "sftp.connected",
                  "SFTP connected to " + self->connection_->options().endpoint.description());
    });
}

Async<void> SFTPTransport::disconnect() {
    return isolated([self = shared_from_this()]() -> Async<void> { co_await self->connection_->close(); });
}

Async<void> SFTPTransport::upload(std::string file, std::string remoteName,
                                  UploadTransport::Progress progress) {
    return isolated([self = shared_from_this(), file = std::move(file), name = std::move(remoteName),
                     progress = std::move(progress)]() -> Async<void> {
        // The flag stays set while the upload is suspended, so a second call that gets in
        // meanwhile fails at once instead of waiting. This throw stands before the try, so it
        // cannot clear the flag of the transfer under way.
        if (self->isTransferring_) {
            throw SFTPTransportError::transferFailed("A transfer is already in flight on this transport.");
        }
        self->isTransferring_ = true;
        std::exception_ptr failure;
        try {
            const std::string remote = "/" + name;
            // A catch handler may not contain co_await, so the error's text is carried out of it
            // in this variable and the reconnect happens after the handler has ended.
            std::optional<std::string> dropped;
            try {
                co_await self->connection_->upload(file, remote, progress);
            } catch (const SFTPTransportError& e) {
                if (e.kind() != SFTPTransportError::Kind::connectionLost) {
                    throw;
                }
                dropped = e.text();
            }
            if (dropped) {
                self->log(SFTPLogRecord::Level::warning, "sftp.reconnect",
                          "SFTP connection dropped during " + name + "; reconnecting once: " + *dropped);
                // Only connectionLost leads here. An error from the new connect goes to the outer
                // handler and fails the upload without another attempt.
                co_await self->connection_->close();
                co_await self->connection_->connect();
                try {
                    co_await self->connection_->upload(file, remote, progress);
                } catch (const SFTPTransportError& e) {
                    if (e.kind() != SFTPTransportError::Kind::connectionLost) {
                        throw;
                    }
                    self->log(SFTPLogRecord::Level::error, "sftp.upload_failed",
                              "SFTP upload of " + name + " failed after reconnect: " + e.text());
                    // A second loss in the upload becomes transferFailed, with the original
                    // exception passed along, so the caller does not take it for a first drop.
                    throw SFTPTransportError::transferFailed(e.text(), std::current_exception());
                }
            }
            self->log(SFTPLogRecord::Level::info, "sftp.uploaded", "SFTP uploaded " + name);
        } catch (...) {
            // Every failure past the busy check is held until the flag is cleared, then rethrown;
            // otherwise one failed upload would block all later ones.
            failure = std::current_exception();
        }
        self->isTransferring_ = false;
        if (failure) {
            std::rethrow_exception(failure);
        }
    });
}

// The event and level are not part of the text: message "sent" with fields a=1 and b=2 gives "sent
// a=1 b=2".
std::string systemLogText(const SFTPLogRecord& record) {
    std::string text = record.message;
    // The fields are a sorted map already: key order is code-point order of their UTF-8 bytes.
    for (const auto& [key, value] : record.fields) {
        text += " " + key + "=" + value;
    }
    return text;
}

int systemLogPriority(SFTPLogRecord::Level level) {
    switch (level) {
    case SFTPLogRecord::Level::debug:
        return LOG_DEBUG;
    case SFTPLogRecord::Level::info:
        return LOG_INFO;
    case SFTPLogRecord::Level::warning:
    case SFTPLogRecord::Level::error:
        return LOG_ERR;
    }
    // Reached only by a value outside the enumerators, which is logged as an error rather than
    // lost.
    return LOG_ERR;
}

const SFTPTransport::LogSink& SFTPTransport::systemLog() {
    static const LogSink sink = [] {
        // The process's own ident: the photo sync lines are written without a prefix.
        SystemLogger logger{std::string(SystemLog::processSubsystem),
                            std::string(SystemLog::processCategory)};
        return LogSink([logger](const SFTPLogRecord& record) {
            const int priority = systemLogPriority(record.level);
            // Asked first, so that no text is put together for a priority that is switched off.
            if (!logger.isEnabled(priority)) {
                return;
            }
            logger.write(priority, systemLogText(record));
        });
    }();
    return sink;
}

} // namespace korvane
