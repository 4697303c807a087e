#include "KorvaneTransfer/errors/UploadStopClassifier.h"

#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "Text/Regex.h"

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

Text::Regex caseless(const char* pattern) {
    return Text::Regex(pattern, {.caseInsensitive = true});
}

bool anyMessageMatches(const std::vector<ChainEntry>& chain, const Text::Regex& regex) {
    return std::any_of(chain.begin(), chain.end(),
                       [&](const ChainEntry& entry) { return regex.search(entry.message); });
}

const Text::Regex& hostKeyPattern() {
    static const Text::Regex regex = caseless("host key (?:mismatch|changed)");
    return regex;
}

const std::vector<Text::Regex>& credentialPatterns() {
    static const std::vector<Text::Regex> patterns{
        caseless("has no SFTP username"),
        caseless("Shared config sftp\\.username is"),
        caseless("no enabled SFTP credential"),
        caseless("must not be accessible by group or others"),
        caseless("did not return the new SFTP credential"),
        caseless("authentication methods failed"),
    };
    return patterns;
}

// The upload lease of another program.
const Text::Regex& busyPattern() {
    static const Text::Regex regex = caseless("holds the .*lease");
    return regex;
}

const Text::Regex& fetchPattern() {
    static const Text::Regex regex = caseless("fetch failed|network");
    return regex;
}

} // namespace

const std::set<std::string, std::less<>>& networkErrorCodes() {
    static const std::set<std::string, std::less<>> codes{"ECONNRESET",   "ECONNREFUSED", "ECONNABORTED",
                                                          "ETIMEDOUT",    "ENOTFOUND",    "ENETUNREACH",
                                                          "EHOSTUNREACH", "EAI_AGAIN",    "EPIPE"};
    return codes;
}

bool isNetworkChainEntry(const ChainEntry& entry) {
    if (entry.name == "SftpConnectionError") {
        return true;
    }
    if (entry.code && networkErrorCodes().contains(*entry.code)) {
        return true;
    }
    if (entry.name == "TypeError" && fetchPattern().search(entry.message)) {
        return true;
    }
    return UploadFailureText::causeOf(entry.message) == UploadFailureCause::network;
}

std::optional<UploadStopReason> classifyStopReason(const std::exception_ptr& value) {
    const std::vector<ChainEntry> chain = uploadErrorChain(value);
    const auto any = [&](auto&& test) { return std::any_of(chain.begin(), chain.end(), test); };

    if (any([](const ChainEntry& entry) { return entry.name == "HostKeyError"; }) ||
        anyMessageMatches(chain, hostKeyPattern())) {
        return UploadStopReason::hostKey;
    }
    if (any([](const ChainEntry& entry) { return entry.code == emailUnconfirmedCode; })) {
        return UploadStopReason::emailUnconfirmed;
    }
    for (const Text::Regex& pattern : credentialPatterns()) {
        if (anyMessageMatches(chain, pattern)) {
            return UploadStopReason::credentials;
        }
    }
    if (anyMessageMatches(chain, busyPattern())) {
        return UploadStopReason::busy;
    }
    if (any(isNetworkChainEntry)) {
        return UploadStopReason::network;
    }
    return std::nullopt;
}

std::string firstChainMessage(const std::exception_ptr& value) {
    const std::vector<ChainEntry> chain = uploadErrorChain(value);
    if (!chain.empty() && !chain.front().message.empty()) {
        return chain.front().message;
    }
    return "The upload stopped.";
}

} // namespace korvane
