#include "KorvaneApp/Camera/CameraCertificateTrust.h"

namespace korvane {

CameraCertificateChangedError::CameraCertificateChangedError()
    : Error("The camera’s certificate has changed since this computer last connected to it. If the camera "
            "was reset, forget it and add it again; otherwise another device may be answering at its "
            "address.") {}

CCAPIClientOptions withCertificatePin(CCAPIClientOptions options, const CameraCertificatePins& pins) {
    if (options.useTLS)
        options.certificateSHA256 = pins.pin(CameraCertificatePins::connectionID(options.host, options.port));
    return options;
}

void keepCertificatePin(const CCAPIClientOptions& options, const CCAPIClient& client,
                        const CameraCertificatePins& pins) {
    if (!options.useTLS)
        return;
    const auto accepted = client.trustRecord().certificateSHA256;
    if (!accepted || accepted == options.certificateSHA256)
        return;
    pins.store(CameraCertificatePins::connectionID(options.host, options.port), *accepted);
}

std::exception_ptr certificateFailure(const CCAPIClient& client, std::exception_ptr failure) {
    if (client.refusedCertificateSHA256())
        return std::make_exception_ptr(CameraCertificateChangedError());
    return failure;
}

} // namespace korvane
