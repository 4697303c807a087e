/*
 * Turns a caught error, or the bare words of one, into the reason the whole upload queue should
 * stop, or none. `stopCauseOf` reads each link of the error chain on its own, and `stopReasonOf`
 * then picks one answer by rank, not by depth. Two corrections use the failure's cause from
 * `classifyFailure`: `withServer` turns a missing or network stop into a server stop, and
 * `messageCauseOf` fills a stop that is still missing when the cause is the network. The patterns
 * and codes are built on first use and shared unchanged afterwards.
 */
#include "KorvaneTransfer/errors/UploadStopClassifier.h"

#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "Text/Regex.h"

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

// A pattern that does not compile throws out of the call that first needs it, where the text rules
// would just leave it out, so a pattern added here must be valid.
Text::Regex caseless(const char* pattern) {
    return Text::Regex(pattern, {.caseInsensitive = true});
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
    // The match is on the exact, upper-case code. ECONNABORTED and EAI_AGAIN are not among the
    // text rules' words, so they are recognized by this list alone.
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
    // The word "network" is too broad to trust in any message, so it counts for a TypeError alone;
    // an "Error" saying "network down" matches no text rule and is no network link.
    if (entry.name == "TypeError" && fetchPattern().search(entry.message)) {
        return true;
    }
    // The first matching text rule decides, so "does not exist" beside "timed out" reads as a
    // missing file and not as the network. An empty message has no cause.
    return UploadFailureText::causeOf(entry.message) == UploadFailureCause::network;
}

std::optional<UploadStopReason> stopCauseOf(const ChainEntry& entry) {
    if (entry.name == "HostKeyError" || hostKeyPattern().search(entry.message)) {
        return UploadStopReason::hostKey;
    }
    if (entry.code == emailUnconfirmedCode) {
        return UploadStopReason::emailUnconfirmed;
    }
    if (std::any_of(credentialPatterns().begin(), credentialPatterns().end(),
                    [&](const Text::Regex& pattern) { return pattern.search(entry.message); })) {
        return UploadStopReason::credentials;
    }
    if (busyPattern().search(entry.message)) {
        return UploadStopReason::busy;
    }
    // Tested last because its words are the widest: a lost connection whose message also says
    // "host key changed" has already been answered as `hostKey`.
    if (isNetworkChainEntry(entry)) {
        return UploadStopReason::network;
    }
    return std::nullopt;
}

std::optional<UploadStopReason> stopReasonOf(const std::vector<std::optional<UploadStopReason>>& linkCauses) {
    // Same order as the tests in `stopCauseOf`. A reason absent from this list would be dropped
    // even if a link reported it; `server` is absent because `withServer` adds it afterwards.
    // Links of {network, none, credentials} give `credentials`.
    static constexpr UploadStopReason precedence[] = {
        UploadStopReason::hostKey, UploadStopReason::emailUnconfirmed, UploadStopReason::credentials,
        UploadStopReason::busy, UploadStopReason::network};
    for (const UploadStopReason reason : precedence) {
        if (std::find(linkCauses.begin(), linkCauses.end(), reason) != linkCauses.end()) {
            return reason;
        }
    }
    return std::nullopt;
}

namespace {

// A connection the upload server broke off reads as a lost one; the failure's own cause tells
// that the way to the server was sound.
std::optional<UploadStopReason> withServer(std::optional<UploadStopReason> reason, UploadFailureCause cause) {
    // Host key, e-mail, credentials and busy stops are kept even when the cause is the server.
    if ((!reason || reason == UploadStopReason::network) && cause == UploadFailureCause::server) {
        return UploadStopReason::server;
    }
    return reason;
}

} // namespace

std::optional<UploadStopReason> classifyStopReason(const std::exception_ptr& value) {
    std::vector<std::optional<UploadStopReason>> causes;
    for (const ChainEntry& entry : uploadErrorChain(value)) {
        causes.push_back(stopCauseOf(entry));
    }
    return withServer(stopReasonOf(causes), classifyFailure(value));
}

std::optional<UploadStopReason> stopReasonOfText(const std::string& text) {
    // The text becomes a single link with a neutral name and no code, so only the word rules can
    // apply. "The server ended the SFTP channel" gives no stop by itself, and its `server` cause
    // then makes it `server`. An empty text gives none.
    return withServer(stopReasonOf({stopCauseOf(ChainEntry{"Error", text, std::nullopt})}),
                      UploadFailureText::classify(text));
}

std::optional<UploadStopReason> stopReasonOfFailure(const std::exception_ptr& value) {
    return messageCauseOf(value).stop;
}

UploadMessageCause messageCauseOf(const std::exception_ptr& value) {
    UploadMessageCause cause{classifyFailure(value), classifyStopReason(value)};
    // Catches a failure that is the network by its type while its words match no pattern; a stop
    // already found is not replaced.
    if (!cause.stop && cause.failure == UploadFailureCause::network) {
        cause.stop = UploadStopReason::network;
    }
    return cause;
}

std::string firstChainMessage(const std::exception_ptr& value, const UploadWording& words) {
    const std::vector<ChainEntry> chain = uploadErrorChain(value);
    // Looks at the first link alone: when its message is empty the general wording is used, even
    // if a deeper link has text.
    if (!chain.empty() && !chain.front().message.empty()) {
        return chain.front().message;
    }
    return words(UploadNote{.kind = UploadNoteKind::uploadStopped});
}

} // namespace korvane
