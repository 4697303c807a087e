#pragma once

#include "Base/Error.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneDesktop/CameraCertificatePins.h"

#include <exception>
#include <optional>
#include <string>

namespace korvane {

// A camera reached over HTTPS showed a certificate other than the one pinned the first time. Not
// an unreachable camera: the connect must not go on without TLS. Its message is what users read;
// `change` names the two certificates when they are known.
class CameraCertificateChangedError : public Error {
public:
    explicit CameraCertificateChangedError(std::optional<CameraCertificateChange> change = std::nullopt);

    const std::optional<CameraCertificateChange>& change() const noexcept { return change_; }

private:
    std::optional<CameraCertificateChange> change_;
};

// The change a failure names, when it is a CameraCertificateChangedError that names one.
std::optional<CameraCertificateChange> certificateChangeOf(const std::exception_ptr& failure);

// A certificate's SHA-256 (lower-case hexadecimal) as people compare it, the way SSH shows host
// keys: "SHA256:" and the unpadded base64 of the digest. A text that is not 64 hexadecimal
// digits is shown as it is.
std::string cameraCertificateFingerprint(const std::string& sha256);

// How a connect over HTTPS uses the pins, all blocking file work (call them off the strands).

// The options with the camera's pin, when TLS is used and the camera has one.
CCAPIClientOptions withCertificatePin(CCAPIClientOptions options, const CameraCertificatePins& pins);

// After a successful connect over TLS: pins the certificate the client accepted when the camera
// had no pin yet (or another one). Nothing for a plain connection.
void keepCertificatePin(const CCAPIClientOptions& options, const CCAPIClient& client,
                        const CameraCertificatePins& pins);

// What the client, made with `options`, was shown in place of the pinned certificate; none while
// no handshake refused one.
std::optional<CameraCertificateChange> refusedCertificate(const CCAPIClientOptions& options,
                                                          const CCAPIClient& client);

// A failed connect's error: CameraCertificateChangedError naming both certificates when the
// client, made with `options`, refused the camera's certificate for not being the pinned one,
// else the failure unchanged.
std::exception_ptr certificateFailure(const CCAPIClientOptions& options, const CCAPIClient& client,
                                      std::exception_ptr failure);

} // namespace korvane
