#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneSFTP/SFTPConnectionOptions.h"
#include "KorvaneSFTP/connection/UploadTransport.h"
#include "KorvaneSFTP/pool/SFTPChannelPool.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

class Clock;
class IoThread;
class SFTPChannel;
class SSHSession;
class HostKeyVerifier;

// The one object through which photos reach the upload host: SSH connections to one host, each
// signed in with the one password after the server's host key has been judged, with a pool of SFTP
// channels so that as many files travel at once as there are channels. One SSH connection encrypts
// on one thread, so the channels are spread over up to eight connections, each driven by an I/O
// thread of its own; the first is made by `connect` with the pinned key, every later one must
// present the key the first one did. Reports what it does through the options' log sink and never
// retries by itself. An actor: connecting, closing and resizing run one at a time but give way
// while they wait on the network. Uploads keep off the actor's strand: each runs on the I/O thread
// of the connection that carries the channel it took, so uploads run side by side.
class SFTPConnection final : public UploadTransport,
                             public Actor,
                             public std::enable_shared_from_this<SFTPConnection> {
public:
    using Channel = std::shared_ptr<SFTPChannel>;

    // `clock` times the connect limit; `io` drives the socket.
    static std::shared_ptr<SFTPConnection> make(SFTPConnectionOptions options);
    static std::shared_ptr<SFTPConnection> make(SFTPConnectionOptions options, Clock& clock, IoThread& io);
    ~SFTPConnection() override;

    Async<std::optional<std::string>> connect() override;
    using UploadTransport::upload;
    Async<void> upload(std::string file, std::string remotePath, Progress progress,
                       HandedOver handedOver) override;
    Async<void> close() override;
    Async<void> setChannelCount(int count) override;
    // The bytes of SFTP requests and answers moved on the pool's channels.
    std::uint64_t activity() const override;

    // An SSH connection that is up, an active pool holding at least one channel, and every one of
    // its channels up (busy ones included).
    bool isConnected() const;
    // Every byte heard from the server on the current SSH connections, as the silence watch counts
    // them; 0 without a connection.
    std::uint64_t bytesHeard() const;
    // How often the silence watch has looked at the connections, and whether a probe of a host's
    // SSH layer it asked for is still under way: what a test waits on between moves of its clock.
    std::uint64_t silenceLooks() const { return silenceLooks_->load(); }
    bool isProbing() const;
    // The pool's target.
    int channelCount() const { return pool_.channelCount(); }
    // SSH connections signed in or being signed in.
    int connectionCount() const;
    // How many SSH connections carry a target of `channels` channels, and how many channels each.
    static int connectionsFor(int channels);
    static int channelsPerConnection(int channels);
    // Uploads waiting in line for a channel.
    std::size_t waitingUploadCount() const { return pool_.waiterCount(); }
    // The fingerprint seen by the last successful connect; kept across close.
    std::optional<std::string> observedHostKey() const;
    // The negotiated client-to-server cipher and MAC of the connection in use (for comparisons).
    Async<std::pair<std::string, std::string>> negotiatedAlgorithms();

    const SFTPConnectionOptions& options() const { return options_; }

    SFTPConnection(SFTPConnectionOptions options, Clock& clock, IoThread& io);

private:
    struct Link;
    struct LocalFile;

    Async<void> closeOnStrand();
    Async<Channel> openChannel();
    Async<void> signInAgain(std::shared_ptr<Link> link);
    Task<void> limitConnect(const std::shared_ptr<SSHSession>& session);
    std::shared_ptr<Link> linkOf(const Channel& channel) const;
    void forget(const std::shared_ptr<Link>& link);
    Async<void> setChannelCountOnStrand(int count);
    void watchForSilence(const std::shared_ptr<SSHSession>& session);
    Async<std::vector<Channel>> openChannels(const std::shared_ptr<SSHSession>& session, int count);
    SFTPTransportError mapConnectError(std::exception_ptr failure, const HostKeyVerifier& verifier);
    bool mapUploadError(std::exception_ptr failure, const Channel& channel) const;
    // The channel can go on no more while its SSH connection and the set are still up, and the
    // failure is its own rather than the host's silence.
    bool brokeAlone(std::exception_ptr failure, const Channel& channel,
                    const std::shared_ptr<Link>& link) const;
    // Takes a broken channel out of the pool, closes it and opens another in its place.
    void replace(const Channel& channel);
    static Async<void> uploadBody(std::shared_ptr<SFTPConnection> self, std::string file,
                                  std::string remotePath, Progress progress, HandedOver handedOver);
    Async<void> writeFile(const Channel& channel, const std::string& file, const std::string& remotePath,
                          const Progress& progress, const HandedOver& handedOver);
    static LocalFile openLocalFile(const std::string& file, int writeWindow);
    Async<void> sendFile(const Channel& channel, LocalFile local, const std::string& remotePath,
                         const Progress& progress, const HandedOver& handedOver);
    void log(SFTPLogRecord::Level level, std::string event, std::string message,
             std::map<std::string, std::string> fields) const;
    std::shared_ptr<SSHSession> client() const;

    SFTPConnectionOptions options_;
    Clock& clock_;
    IoThread& io_;
    SFTPChannelPool<Channel> pool_;
    mutable std::mutex mutex_; // guards the three below for readers off the actor
    std::shared_ptr<SSHSession> client_;
    std::optional<std::string> observedHostKey_;
    // Every SSH connection of the current set, the first one (`client_`'s) first. The list is
    // changed on the actor; its links' counts of channels being opened are the actor's alone.
    std::vector<std::shared_ptr<Link>> links_;
    // The openings of channels in place of broken ones, until they end; guarded by `mutex_`.
    std::shared_ptr<TaskScope> replacing_ = std::make_shared<TaskScope>();
    std::optional<Task<void>> silenceWatch_;
    std::shared_ptr<std::atomic<std::uint64_t>> silenceLooks_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    // While a connect opens its channels, a new count is only noted; the connect makes it up
    // once it is ready. The actor's alone.
    bool settling_ = false;
};

} // namespace korvane
