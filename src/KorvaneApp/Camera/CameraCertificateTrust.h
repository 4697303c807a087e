#pragma once

#include "Base/Error.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneDesktop/CameraCertificatePins.h"

#include <exception>

namespace korvane {

// A camera reached over HTTPS showed a certificate other than the one pinned the first time. Not
// an unreachable camera: the connect must not go on without TLS. Its message is what users read.
class CameraCertificateChangedError : public Error {
public:
    CameraCertificateChangedError();
};

// How a connect over HTTPS uses the pins, all blocking file work (call them off the strands).

// The options with the camera's pin, when TLS is used and the camera has one.
CCAPIClientOptions withCertificatePin(CCAPIClientOptions options, const CameraCertificatePins& pins);

// After a successful connect over TLS: pins the certificate the client accepted when the camera
// had no pin yet (or another one). Nothing for a plain connection.
void keepCertificatePin(const CCAPIClientOptions& options, const CCAPIClient& client,
                        const CameraCertificatePins& pins);

// A failed connect's error: CameraCertificateChangedError when the client refused the camera's
// certificate for not being the pinned one, else the failure unchanged.
std::exception_ptr certificateFailure(const CCAPIClient& client, std::exception_ptr failure);

} // namespace korvane
