/*
 * Decides whether a server's host key matches the policy and keeps the outcome for later queries.
 * The constructor settles the policy once; checkHostKey then records the observed fingerprint and
 * any mismatch under the mutex that observed() and mismatch() also take.
 */
#include "KorvaneSFTP/connection/HostKeyVerifier.h"

#include "KorvaneSFTP/SSHFingerprint.h"
#include "KorvaneSFTP/ssh/SSHSession.h"

namespace korvane {

HostKeyVerifier::HostKeyVerifier(const HostKeyPolicy& policy) {
    if (policy.kind() == HostKeyPolicy::Kind::acceptAny) {
        acceptAny_ = true;
    } else if (policy.expected()) {
        expected_ = SSHFingerprint::normalize(*policy.expected());
    }
}

bool HostKeyVerifier::checkHostKey(const SSHHostKey& key) {
    const std::string fingerprint = SSHFingerprint::sha256(
        key.algorithm, std::span(reinterpret_cast<const std::uint8_t*>(key.blob.data()), key.blob.size()));
    std::lock_guard lock(mutex_);
    // Stored before the verdict, so observed() reports a refused key too.
    observed_ = fingerprint;
    if (acceptAny_ || !expected_ || *expected_ == fingerprint) {
        return true;
    }
    mismatch_ = Mismatch{*expected_, fingerprint};
    return false;
}

std::optional<std::string> HostKeyVerifier::observed() const {
    std::lock_guard lock(mutex_);
    return observed_;
}

std::optional<HostKeyVerifier::Mismatch> HostKeyVerifier::mismatch() const {
    std::lock_guard lock(mutex_);
    return mismatch_;
}

} // namespace korvane
