/*
 * Sorts raw failure texts into a small set of causes and gives each cause its wording. A text is
 * first looked up in a process-wide table of answers; a new one is tried against the ordered rules
 * and its answer stored. Items reach this through errorCause, which lets the status and the
 * missing flag decide before any text is read, while FriendlyError goes straight from a text to
 * its words.
 */
#include "KorvaneTransfer/presentation/UploadPresenterErrorCause.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace korvane::UploadPresenter {

namespace {

constexpr std::size_t cacheLimit = 10'000;

// The compiled list keeps the order of the table, which classify relies on because it stops at the
// first match. "Part 3 failed with status 503" is a network failure through the 5xx alternative,
// while the same text with status 404 matches no rule and ends as `other`.
std::vector<CompiledErrorRule> compileRules() {
    // The order decides: a closed app that also dropped the connection is `closed`, a file that
    // "does not exist" after a timeout is `missing`.
    const std::pair<const char*, ErrorCause> sources[] = {
        {"session or environment changed", ErrorCause::switched},
        {"signed out", ErrorCause::signout},
        {"Interrupted when Korvane closed|^Upload interrupted$|will restart this file", ErrorCause::closed},
        {"insufficient storage quota|no storage left|storage quota exceeded|of storage remain",
         ErrorCause::storage},
        {"ENOENT|no longer exists|does not exist|no longer a file", ErrorCause::missing},
        {"format not allowed|nsupported video type|Unsupported file format", ErrorCause::format},
        {"exceeds size limit|byte limit|100 GB upload limit|between 1 byte and 100 GiB", ErrorCause::size},
        {"ended early|could not read the|changed while uploading", ErrorCause::changed},
        {"Unable to connect|connection was interrupted|not connected|Connection dropped|before the SFTP "
         "handshake|fetch failed|ECONNRESET|ECONNREFUSED|ETIMEDOUT|ENOTFOUND|ENETUNREACH|EHOSTUNREACH|EPIPE|"
         "socket hang up|timed out|Part \\d+ failed with status (403|5\\d\\d)|retry limit",
         ErrorCause::network},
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

// The mutex guards every use of the table, including reading its size.
struct CauseCache {
    std::mutex mutex;
    std::unordered_map<std::string, ErrorCause> answers;
};

// The static inside the function is built once, on first use, even when several threads arrive
// together.
CauseCache& causeCache() {
    static CauseCache cache;
    return cache;
}

} // namespace

const std::vector<CompiledErrorRule>& errorRules() {
    static const std::vector<CompiledErrorRule> rules = compileRules();
    return rules;
}

ErrorCause classify(std::string_view message) {
    // Returns before the table is touched, so an empty text takes no entry.
    if (message.empty()) {
        return ErrorCause::other;
    }
    CauseCache& cache = causeCache();
    std::string key(message);
    {
        // The inner block releases the mutex before matching. Without it the second lock below
        // would take the same non-recursive mutex twice on one thread.
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.answers.find(key); found != cache.answers.end()) {
            return found->second;
        }
    }
    // Matching runs outside the lock; two threads with the same new text both match and store the
    // same answer.
    ErrorCause cause = ErrorCause::other;
    for (const CompiledErrorRule& rule : errorRules()) {
        if (rule.regex.search(message)) {
            cause = rule.cause;
            break;
        }
    }
    std::lock_guard lock(cache.mutex);
    // The check comes before the insertion, so the table never holds more than the limit: with
    // 10,000 texts stored, the next one empties it and becomes its single entry.
    if (cache.answers.size() >= cacheLimit) {
        cache.answers.clear();
    }
    // When another thread has stored the same text meanwhile, emplace leaves that entry as it is.
    cache.answers.emplace(std::move(key), cause);
    return cause;
}

FriendlyText friendlyText(ErrorCause cause) {
    switch (cause) {
    case ErrorCause::network:
        return {"Couldn’t connect", "Couldn’t connect — the network dropped while sending"};
    case ErrorCause::missing:
        return {"No longer on the card or disk", "No longer on the card or disk — reconnect it, then retry"};
    case ErrorCause::storage:
        return {"Not enough storage", "Not enough storage left on your account"};
    case ErrorCause::format:
        return {"File type not accepted", "Korvane doesn’t accept this file type"};
    case ErrorCause::size:
        return {"Too large", "Larger than the 100 GB upload limit"};
    case ErrorCause::changed:
        return {"Changed while sending", "The file changed or couldn’t be read while sending"};
    case ErrorCause::switched:
        return {"Stopped when you switched accounts", "Stopped when you switched accounts or servers"};
    case ErrorCause::closed:
        return {"Interrupted", "Interrupted — starts over from the beginning when you retry"};
    case ErrorCause::signout:
        return {"Paused when you signed out", "Paused when you signed out"};
    // `other` shares the closing return, which also gives wording to a value outside the named
    // causes.
    case ErrorCause::other:
        break;
    }
    return {"Something went wrong", "Something went wrong — Copy Error has the details"};
}

std::string_view title(ErrorCause cause) {
    // The view stays valid after the temporary is gone because it points into a string literal.
    return friendlyText(cause).title;
}

FriendlyError::FriendlyError(const std::optional<std::string>& message)
    : cause(message && !message->empty() ? classify(*message) : ErrorCause::other) {
    // The cause is set in the initializer list, so it is ready here. The words are copied into
    // strings that the object owns.
    const FriendlyText words = friendlyText(cause);
    title = std::string(words.title);
    text = std::string(words.text);
}

std::optional<ErrorCause> errorCause(const UploadItem& item) {
    // Items that are done, cancelled or skipped leave first, so a missing flag or an old error
    // text on them is ignored.
    switch (item.status) {
    case UploadItemStatus::success:
    case UploadItemStatus::cancelled:
    case UploadItemStatus::skipped:
        return std::nullopt;
    default:
        break;
    }
    // Tested ahead of the status, so a file that has gone is reported while its item is still
    // ready or queued, and a failed item whose file is gone reads as `missing` whatever its error
    // text says.
    if (item.missing) {
        return ErrorCause::missing;
    }
    // Only failed and interrupted items have their text read; an error text left on an item in
    // another state gives no cause.
    if (item.status != UploadItemStatus::failed && item.status != UploadItemStatus::interrupted) {
        return std::nullopt;
    }
    if (!item.error || item.error->empty()) {
        return ErrorCause::other;
    }
    return classify(*item.error);
}

std::size_t detail::cachedCauseCount() {
    CauseCache& cache = causeCache();
    std::lock_guard lock(cache.mutex);
    return cache.answers.size();
}

} // namespace korvane::UploadPresenter
