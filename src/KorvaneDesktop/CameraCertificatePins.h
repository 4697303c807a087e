#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The certificates of cameras reached over HTTPS, pinned on first use: for each camera, by its
// connection id (host, ":" and port), the SHA-256 of the certificate it showed the first time, in
// lower-case hexadecimal. A camera's certificate is self-signed, so only this pin tells the camera
// from anyone else on the network answering at its address.
//
// The file is read on every call and replaced whole in one rename, private to the user (0600): a
// failed write throws POSIXFailure and leaves the pins as they were. A missing file, or content
// that is not a pins file, reads as no pins; an entry that is not a pin is ignored and kept.
// Blocking: call it off the strands (WorkerPool).
class CameraCertificatePins {
public:
    explicit CameraCertificatePins(std::string path)
        : path_(std::move(path)) {}

    // "host:port".
    static std::string connectionID(std::string_view host, int port);

    std::optional<std::string> pin(std::string_view connectionID) const;
    void store(std::string_view connectionID, std::string_view certificateSHA256) const;
    // Nothing happens when the camera has no pin.
    void drop(std::string_view connectionID) const;

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

} // namespace korvane
