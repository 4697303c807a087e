/*
 * Pins a camera's certificate on first use by comparing SHA-256 digests; one mutex guards the
 * record, the last refused digest and the handler.
 */
#include "KorvaneCCAPI/transport/CCAPITrust.h"

#include "Crypto/Crypto.h"
#include "KorvaneCCAPI/log/CCAPILog.h"

namespace korvane {

bool CCAPITrust::accepts(std::string_view certificateDER) {
    const std::string digest = Crypto::hexString(Crypto::sha256(certificateDER));
    std::string host;
    bool refused = false;
    std::function<void()> refusal;
    {
        std::lock_guard guard(lock_);
        // Test and store share one lock, so two simultaneous first handshakes cannot each pin a
        // different certificate.
        if (!record_.certificateSHA256) {
            record_.certificateSHA256 = digest;
        } else if (*record_.certificateSHA256 != digest) {
            // The pinned digest stays as it was; only the refused one is noted.
            refused_ = digest;
            refused = true;
            refusal = refusalHandler_;
        }
        host = record_.host;
    }
    if (refused) {
        // The handler runs from a copy after unlocking, so it may call record() or
        // setRefusalHandler() without deadlocking on the non-recursive mutex.
        if (refusal) {
            refusal();
        }
        return false;
    }
    CCAPILog::debug(CCAPILogCategory::tls, [&] { return CCAPILogText::trustingSelfSigned(host); });
    return true;
}

CCAPITrustRecord CCAPITrust::record() const {
    std::lock_guard guard(lock_);
    return record_;
}

std::optional<std::string> CCAPITrust::refusedCertificateSHA256() const {
    std::lock_guard guard(lock_);
    return refused_;
}

void CCAPITrust::setRefusalHandler(std::function<void()> handler) {
    std::lock_guard guard(lock_);
    refusalHandler_ = std::move(handler);
}

} // namespace korvane
