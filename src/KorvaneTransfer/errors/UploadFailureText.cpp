#include "KorvaneTransfer/errors/UploadFailureText.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace korvane::UploadFailureText {

namespace {

constexpr std::size_t cacheLimit = 10'000;

using C = UploadFailureCause;

std::vector<CompiledErrorRule> compileRules() {
    // The order decides: a closed app that also dropped the connection is `closed`, a file that
    // "does not exist" after a timeout is `missing`.
    const std::pair<const char*, C> sources[] = {
        {"session or environment changed", C::switched},
        {"signed out", C::signout},
        {"Interrupted when Korvane closed|^Upload interrupted$|will restart this file", C::closed},
        {"insufficient storage quota|no storage left|storage quota exceeded|of storage remain", C::storage},
        {"ENOENT|no longer exists|does not exist|no longer a file", C::missing},
        {"format not allowed|nsupported video type|Unsupported file format", C::format},
        {"exceeds size limit|byte limit|100 GB upload limit|between 1 byte and 100 GiB", C::size},
        {"ended early|could not read the|changed while uploading", C::changed},
        // The SFTP connection's words for a host that answered wrongly or not at all while it was
        // heard, and the queue's for a file that waits for it, for a row whose failure is known by
        // its text alone.
        {"the server (sent an SFTP|answered an SFTP|answered without a|ended the SFTP channel|left SFTP "
         "requests unanswered|does not speak SFTP)|the server's SFTP|Waiting for the upload server",
         C::server},
        {"Unable to connect|connection was interrupted|not connected|Connection dropped|before the SFTP "
         "handshake|fetch failed|ECONNRESET|ECONNREFUSED|ETIMEDOUT|ENOTFOUND|ENETUNREACH|EHOSTUNREACH|EPIPE|"
         "socket hang up|timed out|Part \\d+ failed with status (403|5\\d\\d)|retry limit",
         C::network},
    };
    std::vector<CompiledErrorRule> rules;
    for (const auto& [pattern, cause] : sources) {
        try {
            rules.push_back({Text::Regex(pattern, {.caseInsensitive = true}), cause});
        } catch (const Text::Regex::PatternError&) {
            // Leave the rule out; the others still classify.
        }
    }
    return rules;
}

struct CauseCache {
    std::mutex mutex;
    std::unordered_map<std::string, UploadFailureCause> answers;
};

CauseCache& causeCache() {
    static CauseCache cache;
    return cache;
}

} // namespace

const std::vector<CompiledErrorRule>& errorRules() {
    static const std::vector<CompiledErrorRule> rules = compileRules();
    return rules;
}

UploadFailureCause classify(std::string_view message) {
    if (message.empty()) {
        return C::other;
    }
    CauseCache& cache = causeCache();
    std::string key(message);
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.answers.find(key); found != cache.answers.end()) {
            return found->second;
        }
    }
    // Matching runs outside the lock; two threads with the same new text both match and store the
    // same answer.
    UploadFailureCause cause = C::other;
    for (const CompiledErrorRule& rule : errorRules()) {
        if (rule.regex.search(message)) {
            cause = rule.cause;
            break;
        }
    }
    std::lock_guard lock(cache.mutex);
    if (cache.answers.size() >= cacheLimit) {
        cache.answers.clear();
    }
    cache.answers.emplace(std::move(key), cause);
    return cause;
}

std::optional<UploadFailureCause> causeOf(const std::optional<std::string>& message) {
    if (!message || message->empty()) {
        return std::nullopt;
    }
    return classify(*message);
}

std::size_t detail::cachedCauseCount() {
    CauseCache& cache = causeCache();
    std::lock_guard lock(cache.mutex);
    return cache.answers.size();
}

} // namespace korvane::UploadFailureText
