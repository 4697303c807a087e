#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/PortableUploadState.h"
#include "KorvaneSFTP/SFTPConnectionOptions.h"
#include "KorvaneSFTP/SFTPLogRecord.h"
#include "KorvaneSFTP/connection/UploadTransport.h"
#include "KorvaneTransfer/dependencies/UploadCredential.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The photo half's one SFTP connection: the transport, the channel count it was last given, the
// closes of the transports let go of, and the epoch that tells a connect under way whether it is
// still wanted. Connects are shared: whoever needs the connection while one is being made waits
// for that one. A connect may be begun ahead of the start that will need it (while the add it
// follows is reviewed): the start then joins it, and connects again itself when it failed. A host
// key is trusted on first use and checked on every later connect. A password the host refuses is
// never sent again within the connect: a new credential is asked for once and tried once, and a
// second refusal ends the connect.
//
// Part of its owner, an actor: every call is made on the owner's strand, and its connects,
// resizes and closes run there as its own work. `release` lets go of the transport and awaits
// every close begun, so that once it returns no SSH session is left shutting down; `shutdown`
// does the same after leaving a connect under way, and awaits the rest of its work.
class PhotoConnection {
public:
    // What the connection needs of the outside world.
    struct Steps {
        // The SFTP credential of the signed-in account.
        std::function<Async<UploadCredential>()> credential;
        // A credential in place of one whose password the host refused; absent: none.
        std::function<Async<UploadCredential>(UploadCredential refused)> renewCredential;
        // A new transport, not connected yet, for the options.
        std::function<std::shared_ptr<UploadTransport>(SFTPConnectionOptions)> transport;
        // Waits between attempts; returns early and quietly when the caller is cancelled.
        std::function<Async<void>(Clock::Duration)> sleep;
        // The photo dependencies' wording, for a connect that failed or was given up.
        UploadWording words;
    };

    // What the connection asks of its owner.
    class Owner {
    public:
        // Admits a connect to the credential's endpoint (the account's upload lease); fails to
        // refuse it.
        virtual Async<void> admitConnect(std::string endpoint) = 0;
        // Undoes `admitConnect` after a connect that failed.
        virtual void connectFailed() = 0;
        // Whether the owner still wants a connection (not paused): checked after every wait.
        virtual bool wantsConnection() const = 0;
        // The channels wanted now.
        virtual int channelsWanted() const = 0;
        // A host key was trusted for the first time: the known hosts changed.
        virtual void hostTrusted() = 0;

    protected:
        ~Owner() = default;
    };

    PhotoConnection(Executor& strand, Steps steps, Owner& owner, int writeWindow,
                    std::shared_ptr<KorvaneLogger> logger);
    ~PhotoConnection();
    PhotoConnection(const PhotoConnection&) = delete;
    PhotoConnection& operator=(const PhotoConnection&) = delete;

    // The owner its work holds while it runs, and its SFTP log records weakly.
    void attach(std::weak_ptr<Actor> owner);

    // Connects unless connected, joining a connect under way. Fails with what the last attempt
    // failed with; a connect given up by `release` or by the owner no longer wanting it fails as
    // an interrupted connection.
    Async<void> ensureConnected();
    // Begins a connect ahead of a start that is about to need it, unless connected or connecting.
    // Nobody waits for it and nobody hears of its failure: the start connects again itself, except
    // after a refused password, which the start's own connect would only send again.
    void connectAhead();
    // A connection (or a connect under way) begun ahead that no caller has taken up yet.
    bool heldAhead() const { return heldAhead_; }
    // The transport, when connected.
    const std::shared_ptr<UploadTransport>& transport() const { return transport_; }
    bool isConnected() const { return transport_ != nullptr; }
    // Gives the transport the channels wanted now, after the resizes before it.
    void resize();
    // Lets go of `used` after a failure on it, and closes it, unless another transport has taken
    // its place meanwhile.
    Async<void> drop(std::shared_ptr<UploadTransport> used);
    // Lets go of the transport and gives up a connect under way; awaits every close begun.
    Async<void> release();
    // Cancels a connect under way and awaits its end.
    Async<void> leaveConnect();
    // Leaves a connect under way, releases, then cancels and awaits the rest of its work.
    Async<void> shutdown();

    // The host keys trusted so far, as stored with the queue.
    const std::vector<KnownHost>& knownHosts() const { return knownHosts_; }
    void setKnownHosts(std::vector<KnownHost> hosts) { knownHosts_ = std::move(hosts); }

    // Worth another attempt: a dropped or failed connection. A refused password is not (every
    // retry sends it again and brings the account closer to a lock-out), nor an opening the user
    // stopped.
    static bool isRetryable(const std::exception_ptr& error);
    // The failure ended only the channel it ran on: the connection's other channels go on, with
    // the answers on their way on them, and a new channel takes its place. Closing the connection
    // for it would cut those answers off and send files again that the host already has.
    static bool brokeOneChannel(const std::exception_ptr& error);

private:
    Async<void> openConnection();
    // A new connect, as `connecting_`.
    Task<void> beginOpening();
    // A connect that ended is neither the one under way nor the one begun ahead any more.
    void forgetOpening(const Task<void>& opening);
    Async<std::shared_ptr<UploadTransport>> connectTransport(UploadCredential credential, int channels,
                                                             std::uint64_t epoch);
    // Connects once more with the credential given in place of `refused`.
    Async<std::shared_ptr<UploadTransport>> renewAndConnect(UploadCredential refused, int channels,
                                                            std::uint64_t epoch);
    std::optional<std::string> knownHostFingerprint(const std::string& hostKey) const;
    bool stillWanted(std::uint64_t epoch) const;
    static void log(KorvaneLogger& logger, const SFTPLogRecord& record);

    Executor& strand_;
    const Steps steps_;
    Owner& owner_;
    const int writeWindow_;
    const std::shared_ptr<KorvaneLogger> logger_;
    std::weak_ptr<Actor> actor_;
    std::shared_ptr<UploadTransport> transport_;
    std::optional<int> appliedChannels_;
    // Closes of transports let go of, until they end.
    std::vector<Task<void>> closes_;
    std::optional<Task<void>> resizing_;
    std::optional<Task<void>> connecting_;
    // The connect begun ahead, while it runs.
    std::optional<Task<void>> ahead_;
    bool heldAhead_ = false;
    std::uint64_t epoch_ = 0;
    std::vector<KnownHost> knownHosts_;
    TaskScope work_;
};

} // namespace korvane
