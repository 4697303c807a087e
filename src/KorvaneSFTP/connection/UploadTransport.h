#pragma once

#include "Concurrency/Async.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// How the photo upload manager reaches the upload server. It lives with the SFTP module rather
// than with the transfer module that uses it, because the transfer module depends on this one and
// not the other way round. Every operation returns to the caller's executor.
class UploadTransport {
public:
    // Bytes written so far and the file's total; both 64-bit. May be told on the transport's own
    // threads rather than on the caller's executor.
    using Progress = std::function<void(std::int64_t written, std::int64_t total)>;

    virtual ~UploadTransport() = default;

    // Connects when not connected; answers the fingerprint of the host key the server presented
    // (the connection's in use when already connected). Fails with SFTPTransportError.
    virtual Async<std::optional<std::string>> connect() = 0;
    // Told once, on the transport's own threads, when every byte of the file and its close are on
    // their way and only the server's answers are awaited: the transport can carry the next file
    // meanwhile, so a caller that keeps a number of files going may start one more then.
    using HandedOver = std::function<void()>;

    // Sends the local file to the remote path, used unchanged. Fails with SFTPTransportError or
    // CancellationError.
    virtual Async<void> upload(std::string file, std::string remotePath, Progress progress,
                               HandedOver handedOver) = 0;
    Async<void> upload(std::string file, std::string remotePath, Progress progress) {
        return upload(std::move(file), std::move(remotePath), std::move(progress), {});
    }
    // Never fails.
    virtual Async<void> close() = 0;
    // Fails with the first failure to open a new channel.
    virtual Async<void> setChannelCount(int count) = 0;
    // A count that goes up whenever bytes of the uploads move between this computer and the
    // server, either way, however slowly: it tells a transfer that crawls from one that stopped
    // between the file's progress reports. Safe from any thread; a transport that cannot tell
    // answers 0.
    virtual std::uint64_t activity() const { return 0; }
};

} // namespace korvane
