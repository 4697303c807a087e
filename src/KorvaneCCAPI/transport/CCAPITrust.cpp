#include "KorvaneCCAPI/transport/CCAPITrust.h"

#include "Crypto/Crypto.h"
#include "KorvaneCCAPI/log/CCAPILog.h"

namespace korvane {

bool CCAPITrust::accepts(std::string_view certificateDER) {
    const std::string digest = Crypto::hexString(Crypto::sha256(certificateDER));
    std::string host;
    {
        std::lock_guard guard(lock_);
        if (!record_.certificateSHA256)
            record_.certificateSHA256 = digest;
        else if (*record_.certificateSHA256 != digest) {
            refused_ = digest;
            return false;
        }
        host = record_.host;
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

} // namespace korvane
