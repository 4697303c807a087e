/*
 * Keeps the camera client's log threshold, hands finished texts to the system logger and words
 * each message. The header's templates test the threshold first and only then run a producer,
 * which can call one of the CCAPILogText functions; its text goes to write, which finds the
 * category's logger and turns the level into a syslog priority. Previews of answer bodies are cut
 * to a limit, and the ones logged here have passwords hidden first. The threshold and the logger
 * table are shared by the whole process and made on first use.
 */
#include "KorvaneCCAPI/log/CCAPILog.h"

#include "KorvaneHome/logging/LogRedactor.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <syslog.h>

namespace korvane {

namespace {

// A function-local static is initialised on the first call, even when threads race for it, so the
// level can be read or set during the start-up of other static objects.
std::atomic<CCAPILogLevel>& levelBox() {
    static std::atomic<CCAPILogLevel> box{CCAPILogLevel::off};
    return box;
}

// The loggers of the categories, each made the first time its category writes and kept for
// the life of the process. Its lock is held only to look a logger up or make it.
struct LoggerTable {
    std::mutex lock;
    // Indexed by the category's enum value, so the size must match the number of categories: a
    // fifth one would have index 4, past the end.
    std::array<std::optional<SystemLogger>, 4> loggers;
};

const SystemLogger& logger(CCAPILogCategory category) {
    static LoggerTable table;
    std::lock_guard guard(table.lock);
    auto& slot = table.loggers[static_cast<std::size_t>(category)];
    if (!slot) {
        slot.emplace(std::string(CCAPILog::subsystem), std::string(rawValue(category)));
    }
    // The reference stays valid after the lock is released, because the table is static and a
    // filled slot is not replaced.
    return *slot;
}

// Warnings are written as errors, trace as debug.
int priority(CCAPILogLevel level) {
    switch (level) {
    // write drops messages marked off before asking for a priority, so this label only completes
    // the switch.
    case CCAPILogLevel::off:
    case CCAPILogLevel::error:
    case CCAPILogLevel::warning:
        return LOG_ERR;
    case CCAPILogLevel::info:
        return LOG_INFO;
    case CCAPILogLevel::debug:
    case CCAPILogLevel::trace:
        return LOG_DEBUG;
    }
    return LOG_ERR;
}

// The one redaction of answer bodies: the value of every "password" member.
const LogRedactor& bodyRedactor() {
    // Built once by the lambda and constant afterwards, so later calls share the same redactor.
    static const LogRedactor redactor = [] {
        LogRedactor only;
        only.keys = {"password"};
        return only;
    }();
    return redactor;
}

// Parses the whole text just to see whether it succeeds and discards the result. Only a ParseError
// means no; any other exception goes on to the caller.
bool isJSON(std::string_view bytes) {
    try {
        OrderedJSON::parse(bytes);
        return true;
    } catch (const OrderedJSON::ParseError&) {
        return false;
    }
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// The common tail of the failure texts, for example domain=net code=-5 desc=timed out. The
// free-form description comes last, so its spaces cannot run into another field.
std::string platformError(std::string_view domain, long long code, std::string_view description) {
    return "domain=" + std::string(domain) + " code=" + std::to_string(code) +
           " desc=" + std::string(description);
}

} // namespace

std::optional<CCAPILogLevel> ccapiLogLevel(int raw) noexcept {
    // The range test must come before the cast, and its bounds follow the first and last
    // enumerators: a new level above trace needs the upper one raised.
    if (raw < 0 || raw > 5) {
        return std::nullopt;
    }
    return static_cast<CCAPILogLevel>(raw);
}

std::string_view rawValue(CCAPILogCategory category) noexcept {
    switch (category) {
    case CCAPILogCategory::transport:
        return "transport";
    case CCAPILogCategory::tls:
        return "tls";
    case CCAPILogCategory::auth:
        return "auth";
    case CCAPILogCategory::lifecycle:
        return "lifecycle";
    }
    return "transport";
}

// Compares against rawValue, so the spellings exist in one place. A new category must also join
// this list, or its text will not be found.
std::optional<CCAPILogCategory> ccapiLogCategory(std::string_view raw) noexcept {
    for (auto category : {CCAPILogCategory::transport, CCAPILogCategory::tls, CCAPILogCategory::auth,
                          CCAPILogCategory::lifecycle}) {
        if (rawValue(category) == raw) {
            return category;
        }
    }
    return std::nullopt;
}

namespace CCAPILog {

CCAPILogLevel level() noexcept {
    // Pairs with the release store in setLevel: a thread that sees the new level also sees what
    // was written before it was set.
    return levelBox().load(std::memory_order_acquire);
}

void setLevel(CCAPILogLevel level) noexcept {
    levelBox().store(level, std::memory_order_release);
}

// Does not compare the message with the client's threshold, so a direct call can write even while
// the threshold is off. The header's templates make that test.
void write(CCAPILogLevel messageLevel, CCAPILogCategory category, const std::string& text) {
    if (messageLevel == CCAPILogLevel::off) {
        return;
    }
    const SystemLogger& categoryLogger = logger(category);
    const int type = priority(messageLevel);
    // A second filter, the system logger's own. By now the text has already been built, so this
    // saves only the write.
    if (!categoryLogger.isEnabled(type)) {
        return;
    }
    categoryLogger.write(type, text);
}

// Does no redaction, so a password in the bytes would appear in the result.
std::string bodyPreview(std::string_view bytes, std::size_t limit) {
    if (bytes.empty()) {
        return "<empty>";
    }
    // The limit counts bytes, so a cut can split a character, and the repair has to follow the
    // cut. With a limit of 4, "abcé" (5 bytes) becomes "abc", U+FFFD and the note of 5 bytes
    // total.
    std::string text = Text::repairedUTF8(bytes.substr(0, limit));
    if (bytes.size() > limit) {
        text += "\u2026(" + std::to_string(bytes.size()) + " bytes total)";
    }
    return text;
}

std::string redactedBodyPreview(std::string_view bytes, std::size_t limit) {
    if (bytes.empty()) {
        return "<empty>";
    }
    // Outside JSON nothing tells where a password ends: such a body is not shown at all.
    if (!isJSON(bytes) && Text::asciiLowercased(bytes).find("password") != std::string::npos) {
        // Only the length is given away: "Password=abc" yields <12 bytes not shown…>. Lowercasing
        // makes the search ignore ASCII case. A JSON body cut off midway does not parse and ends
        // here too if it mentions a password.
        return "<" + std::to_string(bytes.size()) + " bytes not shown: not JSON, and it mentions a password>";
    }
    // The whole body is redacted before the cut. Cutting first could break a password member in
    // two, leaving part of its value in a form the redactor may not recognise.
    const std::string redacted = bodyRedactor().redactText(bytes);
    std::string text = Text::repairedUTF8(std::string_view(redacted).substr(0, limit));
    // Redaction changes the length, so both sizes count. A body of 508 bytes whose one-character
    // password becomes [REDACTED] grows by 9 to 517, is cut at 512 and still reports 508 bytes
    // total. A longer body that shrinks below the limit gets the note as well.
    if (bytes.size() > limit || redacted.size() > limit) {
        text += "\u2026(" + std::to_string(bytes.size()) + " bytes total)";
    }
    return text;
}

} // namespace CCAPILog

namespace CCAPILogText {

std::string connectStarted(std::string_view baseURL) {
    return "connect: " + std::string(baseURL);
}

std::string discoveredVersion(std::string_view version) {
    return "connect: discovered version " + std::string(version);
}

std::string connected(std::string_view productName, std::size_t storageCount, bool hasLens) {
    return "connect: ok product=" + std::string(productName) + " storage=" + std::to_string(storageCount) +
           " lens=" + flag(hasLens);
}

// The keys are taken by value, so sorting leaves the caller's list alone. Keys b and a come out as
// keys=a,b, and an empty list as keys= with nothing after it.
std::string noVersionKeys(std::vector<std::string> keys) {
    // char_traits<char> orders by unsigned code unit: the code-point order of UTF-8 texts.
    std::sort(keys.begin(), keys.end());
    std::string joined;
    for (const auto& key : keys) {
        if (!joined.empty()) {
            joined += ",";
        }
        joined += key;
    }
    return "discoverVersion: discovery returned no ver* keys (keys=" + joined + ") \u2192 noVersions";
}

// Receives only whether an authorization is present, so its value cannot end up in the text. The
// URL is written in full.
std::string requestSent(std::string_view method, std::string_view url, bool hasAuthorization) {
    return "\u2192 " + std::string(method) + " " + std::string(url) + " auth=" + flag(hasAuthorization);
}

std::string answerReceived(int status, std::string_view method, std::string_view url) {
    return "\u2190 " + std::to_string(status) + " " + std::string(method) + " " + std::string(url);
}

std::string answerHeaders(std::optional<std::string_view> server, std::optional<std::string_view> contentType,
                          bool hasWWWAuthenticate, std::size_t bodyBytes) {
    // The dash stands for an absent header only; a header that is present but empty leaves nothing
    // after the equals sign.
    return "\u2190 headers server=" + std::string(server.value_or("-")) +
           " content-type=" + std::string(contentType.value_or("-")) +
           " www-authenticate=" + flag(hasWWWAuthenticate) + " bytes=" + std::to_string(bodyBytes);
}

// Goes through the redacting preview, as decodeFailureBody does, so body texts must not be built
// from the raw bytes here. The 512 counts bytes of the redacted text, without the prefix.
std::string answerBody(std::string_view body) {
    return "\u2190 body " + CCAPILog::redactedBodyPreview(body, 512);
}

std::string nonHTTPAnswer(std::string_view method, std::string_view url) {
    return "\u2190 non-HTTP response for " + std::string(method) + " " + std::string(url) +
           " \u2192 notReachable";
}

// Names the request and the platform error in one line; sendUnderlying words a further error
// without repeating the request.
std::string sendFailed(std::string_view method, std::string_view url, std::string_view domain, long long code,
                       std::string_view description) {
    return "send FAILED " + std::string(method) + " " + std::string(url) + " \u2192 notReachable; " +
           platformError(domain, code, description);
}

std::string sendUnderlying(std::string_view domain, long long code, std::string_view description) {
    return "send underlying: " + platformError(domain, code, description);
}

// Extends the text of requestSent, so a change of wording there carries over: → GET url auth=true
// [bytes].
std::string streamingRequestSent(std::string_view method, std::string_view url, bool hasAuthorization) {
    return requestSent(method, url, hasAuthorization) + " [bytes]";
}

std::string streamingAnswerReceived(int status, std::string_view method, std::string_view url) {
    return answerReceived(status, method, url) + " [bytes]";
}

// Written out in full because its (bytes) mark sits inside the sentence, where a suffix on
// nonHTTPAnswer could not put it.
std::string streamingNonHTTPAnswer(std::string_view method, std::string_view url) {
    return "\u2190 non-HTTP response (bytes) for " + std::string(method) + " " + std::string(url) +
           " \u2192 notReachable";
}

std::string streamingFailed(std::string_view method, std::string_view url, std::string_view domain,
                            long long code, std::string_view description) {
    return "bytes FAILED " + std::string(method) + " " + std::string(url) + " \u2192 notReachable; " +
           platformError(domain, code, description);
}

std::string streamingUnderlying(std::string_view domain, long long code, std::string_view description) {
    return "bytes underlying: " + platformError(domain, code, description);
}

std::string streamingInvalidURL(std::string_view path, std::string_view baseURL) {
    return "invalidRequest (bytes): could not build URL for path=" + std::string(path) +
           " base=" + std::string(baseURL);
}

std::string invalidURL(std::string_view path, std::string_view baseURL) {
    return "invalidRequest: could not build URL for path=" + std::string(path) +
           " base=" + std::string(baseURL);
}

// As with the headers, a dash means that no message was present, while an empty message leaves the
// end of the line blank.
std::string unsuccessfulStatus(int status, std::optional<std::string_view> message) {
    return "ensureSuccess: HTTP " + std::to_string(status) + " message=" + std::string(message.value_or("-"));
}

std::string errorBodyReadFailed(int status, std::string_view description) {
    return "errorBody: reading HTTP " + std::to_string(status) + " body failed: " + std::string(description);
}

std::string decodeFailure(std::string_view typeName, std::string_view description) {
    return "decode " + std::string(typeName) + " failed: " + std::string(description);
}

std::string decodeFailureBody(std::string_view body) {
    return "decode failed body: " + CCAPILog::redactedBodyPreview(body, 512);
}

std::string nonEventUnitSkipped(int type) {
    return "monitoring: skipping non-event unit type=" + std::to_string(type);
}

// Reports only the size of the payload; its content does not enter the log.
std::string undecodableEventUnit(std::size_t payloadBytes) {
    return "monitoring: undecodable event unit (" + std::to_string(payloadBytes) + " bytes) \u2014 skipped";
}

// The size stays unsigned all the way into std::to_string, so a corrupt 64-bit length prints as a
// huge number and not as a negative one.
std::string implausibleUnitSize(std::uint64_t size, int type) {
    return "binary unit: implausible size " + std::to_string(size) + " (type=" + std::to_string(type) +
           ") \u2014 resyncing";
}

std::string missingUnitEndMarker(std::uint64_t size, int type) {
    return "binary unit: end marker missing after " + std::to_string(size) +
           "-byte payload (type=" + std::to_string(type) + ") \u2014 resyncing";
}

std::string jpegFrameExceeded(std::uint64_t limit) {
    return "jpeg stream: frame exceeded " + std::to_string(limit) + " bytes \u2014 resyncing";
}

std::string multipartOverflow(std::uint64_t buffered) {
    return "multipart: " + std::to_string(buffered) +
           " bytes buffered without a complete part \u2014 dropping";
}

// The two flags are kept apart so that a line shows whether credentials were lacking or the
// challenge did not parse. The credentials themselves are not passed in.
std::string digestAnswer(int attempt, bool hasCredentials, bool parsedChallenge) {
    return "401 \u2192 answer Digest challenge attempt=" + std::to_string(attempt) +
           " credentials=" + flag(hasCredentials) + " parsedChallenge=" + flag(parsedChallenge);
}

// The outcome after the arrow is fixed wording, here and in the two functions below: nothing is
// decided, so the caller must use each text only on the path it describes.
std::string trustingSelfSigned(std::string_view host) {
    return "TLS trusting self-signed cert host=" + std::string(host) + " \u2192 useCredential";
}

std::string defaultChallengeHandling(std::string_view method, std::string_view host) {
    return "TLS challenge method=" + std::string(method) + " host=" + std::string(host) +
           " \u2192 performDefaultHandling";
}

// Both names appear in the text, so the line alone shows which host was challenged and which was
// expected.
std::string hostMismatch(std::string_view host, std::string_view expectedHost) {
    return "TLS host mismatch: challenge host=" + std::string(host) +
           " expected=" + std::string(expectedHost) +
           " \u2192 performDefaultHandling (self-signed cert will be REJECTED)";
}

} // namespace CCAPILogText

} // namespace korvane
