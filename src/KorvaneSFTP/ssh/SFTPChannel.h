#pragma once

#include "Concurrency/Async.h"
#include "KorvaneSFTP/ssh/SSHSession.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

class Executor;
class SFTPFile;

// An SSH channel running the SFTP subsystem.
class SFTPChannel : public std::enable_shared_from_this<SFTPChannel> {
public:
    SFTPChannel(std::shared_ptr<SSHSession::Impl> session, void* channel);
    ~SFTPChannel();
    SFTPChannel(const SFTPChannel&) = delete;
    SFTPChannel& operator=(const SFTPChannel&) = delete;

    // The channel and its connection are up. Safe from any thread.
    bool isActive() const noexcept;
    // Bytes of requests sent and of answers read on the channel so far. Safe from any thread.
    std::uint64_t bytesMoved() const noexcept;
    // The I/O thread its connection runs on: code that awaits several of its operations in a
    // row runs there, and each of them then starts and ends without leaving the thread.
    Executor& executor() const noexcept;
    // Opens the remote path for writing, creating it or truncating what is there. Several files
    // may be open on one channel at once, each with its requests under way.
    Async<std::unique_ptr<SFTPFile>> openForWriting(std::string path);
    // Ends the channel; failures are ignored. A transfer under way on it stops at its next step,
    // but a file whose last writes and close are sent still hears their answers, and the channel
    // goes once they came.
    Async<void> close();

    struct State;

private:
    friend class SFTPFile;
    friend class SSHSession;
    // An operation awaiting answers on the channel, from its first request to its last answer.
    class Use {
    public:
        explicit Use(std::shared_ptr<SFTPChannel> channel);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        std::shared_ptr<SFTPChannel> channel_;
    };
    std::shared_ptr<SSHSession::Impl> session_;
    std::shared_ptr<State> state_;
};

} // namespace korvane
