#pragma once

#include "Concurrency/Async.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "KorvaneSFTP/ssh/SSHSession.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvane {

class SFTPChannel;

// One remote file open for writing.
class SFTPFile {
public:
    SFTPFile(std::shared_ptr<SSHSession::Impl> session, std::shared_ptr<SFTPChannel> channel,
             std::string handle, std::string path);
    ~SFTPFile();
    SFTPFile(const SFTPFile&) = delete;
    SFTPFile& operator=(const SFTPFile&) = delete;

    // A rolling window of writes at the file's end. `pending` runs from the first byte the server
    // has not acknowledged yet: the bytes of earlier calls still unacknowledged, unchanged and in
    // the same order, then any new ones. The new bytes are cut into WRITE requests of at most
    // 32 KiB, all outstanding at once, and this completes once the server has acknowledged at
    // least `atLeast` more of them (all of them when there are fewer; in file order, whatever
    // order its answers come in), answering how many bytes from the start of `pending` are
    // acknowledged now. The caller may change the buffer between calls, never during one.
    Async<std::size_t> send(std::span<const std::uint8_t> pending, std::size_t atLeast);
    // The file's last bytes (`pending`, as for `send`) and its close, sent together: `handedOver`
    // is told on the connection's I/O thread as soon as both are queued on the channel, so that
    // the next file's requests may follow them at once, and this completes once the server has
    // acknowledged every write and closed the handle; `acknowledged` hears, on that thread, of
    // the bytes from the start of `pending` acknowledged so far as answers come. The file is
    // closed afterwards either way.
    Async<void> finish(std::span<const std::uint8_t> pending, std::function<void()> handedOver,
                       std::function<void(std::size_t)> acknowledged);
    // Completes when the server has closed the handle.
    Async<void> close();

private:
    struct Write {
        std::uint32_t id;
        std::size_t length;
    };
    void queueWrites(std::span<const std::uint8_t> pending);
    std::size_t takeAcknowledged(std::optional<SSHError>& failed);
    void abandonWrites();

    std::shared_ptr<SSHSession::Impl> session_;
    std::shared_ptr<SFTPChannel> channel_;
    std::string handle_;
    bool open_;
    std::string path_;
    // The writes sent and not yet acknowledged, in file order, and the bytes they carry.
    std::deque<Write> writes_;
    std::size_t inFlight_ = 0;
    std::uint64_t offset_ = 0;
};

} // namespace korvane
