#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What the program knows of a camera's certificate: the SHA-256 of the one it accepted the first
// time (lower-case hexadecimal), or nothing for a camera never met over TLS.
struct CCAPITrustRecord {
    std::string host;
    int port = 0;
    std::optional<std::string> certificateSHA256;

    bool operator==(const CCAPITrustRecord&) const = default;
};

// The trust decision of one camera client's TLS handshakes. A camera's certificate is
// self-signed, so no chain can vouch for it: the first certificate met is accepted and handed
// back for storing, and from then on only that one. Anyone else on the network posing as the
// camera is refused in the handshake, before any request is sent. Called on the network thread.
class CCAPITrust {
public:
    explicit CCAPITrust(CCAPITrustRecord record)
        : record_(std::move(record)) {}

    // The peer certificate (DER) of a handshake with the camera: true to go on.
    bool accepts(std::string_view certificateDER);

    // The record with the certificate accepted on first use, once one was; the record as given
    // while none was met.
    CCAPITrustRecord record() const;

    // The SHA-256 of the last certificate refused because it was not the one pinned: the camera
    // (or what answers at its address) shows a certificate other than the one met before.
    std::optional<std::string> refusedCertificateSHA256() const;

    // Called on the network thread after each refusal, outside the trust's lock: a camera whose
    // certificate changes during a session is known at the first new connection. It must not
    // block.
    void setRefusalHandler(std::function<void()> handler);

private:
    mutable std::mutex lock_;
    CCAPITrustRecord record_;
    std::optional<std::string> refused_;
    std::function<void()> refusalHandler_;
};

} // namespace korvane
