#include "KorvaneApp/Camera/CameraCertificateTrust.h"

#include "Crypto/Crypto.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

CameraCertificateChangedError::CameraCertificateChangedError(std::optional<CameraCertificateChange> change)
    : Error("The camera’s certificate has changed since this computer last connected to it. If the camera "
            "was reset, trust its new certificate; otherwise another device may be answering at its "
            "address.")
    , change_(std::move(change)) {}

std::optional<CameraCertificateChange> certificateChangeOf(const std::exception_ptr& failure) {
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const CameraCertificateChangedError& error) {
        return error.change();
    } catch (...) {
        return std::nullopt;
    }
}

std::string cameraCertificateFingerprint(const std::string& sha256) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (sha256.size() != 64)
        return sha256;
    std::vector<std::uint8_t> digest;
    for (std::size_t i = 0; i < sha256.size(); i += 2) {
        const int high = digit(sha256[i]);
        const int low = digit(sha256[i + 1]);
        if (high < 0 || low < 0)
            return sha256;
        digest.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    std::string text = Crypto::base64Encoded(digest);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return "SHA256:" + text;
}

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

std::optional<CameraCertificateChange> refusedCertificate(const CCAPIClientOptions& options,
                                                          const CCAPIClient& client) {
    const std::optional<std::string> refused = client.refusedCertificateSHA256();
    if (!refused)
        return std::nullopt;
    return CameraCertificateChange{.host = options.host,
                                   .port = options.port,
                                   .pinned = client.trustRecord().certificateSHA256.value_or(""),
                                   .offered = *refused};
}

std::exception_ptr certificateFailure(const CCAPIClientOptions& options, const CCAPIClient& client,
                                      std::exception_ptr failure) {
    if (std::optional<CameraCertificateChange> change = refusedCertificate(options, client))
        return std::make_exception_ptr(CameraCertificateChangedError(std::move(*change)));
    return failure;
}

} // namespace korvane
