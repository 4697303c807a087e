#include "KorvaneApp/Camera/CameraCertificateTrust.h"

#include "Base/FindError.h"
#include "Crypto/Crypto.h"

#include <cstdint>
#include <span>
#include <utility>

namespace korvane {

CameraCertificateChangedError::CameraCertificateChangedError(std::optional<CameraCertificateChange> change)
    : Error("The camera’s certificate has changed since this computer last connected to it. If the camera "
            "was reset, trust its new certificate; otherwise another device may be answering at its "
            "address.")
    , change_(std::move(change)) {}

std::optional<CameraCertificateChange> certificateChangeOf(const std::exception_ptr& failure) {
    if (const auto* error = findError<CameraCertificateChangedError>(failure)) {
        return error->change();
    }
    return std::nullopt;
}

std::string cameraCertificateFingerprint(const std::string& sha256) {
    const std::optional<std::string> digest = sha256.size() == 64 ? Crypto::hexDecoded(sha256) : std::nullopt;
    if (!digest) {
        return sha256;
    }
    std::string text = Crypto::base64Encoded(
        std::span(reinterpret_cast<const std::uint8_t*>(digest->data()), digest->size()));
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    return "SHA256:" + text;
}

CCAPIClientOptions withCertificatePin(CCAPIClientOptions options, const CameraCertificatePins& pins) {
    if (options.useTLS) {
        options.certificateSHA256 = pins.pin(CameraCertificatePins::connectionID(options.host, options.port));
    }
    return options;
}

void keepCertificatePin(const CCAPIClientOptions& options, const CCAPIClient& client,
                        const CameraCertificatePins& pins) {
    if (!options.useTLS) {
        return;
    }
    const auto accepted = client.trustRecord().certificateSHA256;
    if (!accepted || accepted == options.certificateSHA256) {
        return;
    }
    pins.store(CameraCertificatePins::connectionID(options.host, options.port), *accepted);
}

std::optional<CameraCertificateChange> refusedCertificate(const CCAPIClientOptions& options,
                                                          const CCAPIClient& client) {
    const std::optional<std::string> refused = client.refusedCertificateSHA256();
    if (!refused) {
        return std::nullopt;
    }
    return CameraCertificateChange{.host = options.host,
                                   .port = options.port,
                                   .pinned = client.trustRecord().certificateSHA256.value_or(""),
                                   .offered = *refused};
}

std::exception_ptr certificateFailure(const CCAPIClientOptions& options, const CCAPIClient& client,
                                      std::exception_ptr failure) {
    if (std::optional<CameraCertificateChange> change = refusedCertificate(options, client)) {
        return std::make_exception_ptr(CameraCertificateChangedError(std::move(*change)));
    }
    return failure;
}

} // namespace korvane
