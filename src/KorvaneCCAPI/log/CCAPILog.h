#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The camera client's own threshold. Comparison follows the raw value.
enum class CCAPILogLevel : int { off = 0, error = 1, warning = 2, info = 3, debug = 4, trace = 5 };

// 0 to 5; nothing for any other integer.
std::optional<CCAPILogLevel> ccapiLogLevel(int raw) noexcept;

enum class CCAPILogCategory { transport, tls, auth, lifecycle };

// "transport", "tls", "auth", "lifecycle".
std::string_view rawValue(CCAPILogCategory category) noexcept;
// The four texts exactly, case included; nothing for any other text.
std::optional<CCAPILogCategory> ccapiLogCategory(std::string_view raw) noexcept;

// The camera client's diagnostic log, apart from the application's JSON-lines logger: every
// message one text, written to the system log under the subsystem "app.korvane.ccapi" and one
// of four categories, behind one process-wide level that starts at off. A message below the
// level costs one load and one comparison: its producer never runs.
namespace CCAPILog {

inline constexpr std::string_view subsystem = "app.korvane.ccapi";

CCAPILogLevel level() noexcept;
void setLevel(CCAPILogLevel level) noexcept;

// Whether a message of this level is written at the current threshold.
inline bool passes(CCAPILogLevel messageLevel) noexcept {
    return messageLevel != CCAPILogLevel::off && static_cast<int>(level()) >= static_cast<int>(messageLevel);
}

// Writes a built text at a level (the level test already passed).
void write(CCAPILogLevel messageLevel, CCAPILogCategory category, const std::string& text);

template <class Producer>
void message(CCAPILogLevel messageLevel, CCAPILogCategory category, Producer&& producer) {
    if (passes(messageLevel)) {
        write(messageLevel, category, producer());
    }
}

template <class Producer> void error(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::error, category, producer);
}
template <class Producer> void warning(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::warning, category, producer);
}
template <class Producer> void info(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::info, category, producer);
}
template <class Producer> void debug(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::debug, category, producer);
}
template <class Producer> void trace(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::trace, category, producer);
}

// The text shown for an answer body: "<empty>", else the first `limit` bytes as UTF-8 with
// every invalid or cut sequence as U+FFFD, and "…(N bytes total)" when the body is longer.
std::string bodyPreview(std::string_view bytes, std::size_t limit);

// The preview of an answer body as the log shows it: every "password" member's value is
// "[REDACTED]" first, in a JSON body and in a text that only holds JSON pieces alike. The count
// after "…(" stays the body's own length.
std::string redactedBodyPreview(std::string_view bytes, std::size_t limit = 512);

} // namespace CCAPILog

// The texts of the camera client's messages, one function a message, so that every line is
// written from one place. Methods are their wire names ("GET"), URLs the absolute request URL,
// a platform error its domain, code and description.
namespace CCAPILogText {

// info, lifecycle: "connect: " + base URL
std::string connectStarted(std::string_view baseURL);
// info, lifecycle: "connect: discovered version " + version key
std::string discoveredVersion(std::string_view version);
// info, lifecycle: "connect: ok product=P storage=N lens=true|false"
std::string connected(std::string_view productName, std::size_t storageCount, bool hasLens);
// warning, lifecycle: the listing's keys sorted by character code and joined with ",".
std::string noVersionKeys(std::vector<std::string> keys);

// debug, transport: "→ GET url auth=true|false"
std::string requestSent(std::string_view method, std::string_view url, bool hasAuthorization);
// debug, transport: "← 200 GET url"
std::string answerReceived(int status, std::string_view method, std::string_view url);
// trace, transport; a missing header value is "-". The caller reads the headers inside the
// trace producer, so below trace they are never read.
std::string answerHeaders(std::optional<std::string_view> server, std::optional<std::string_view> contentType,
                          bool hasWWWAuthenticate, std::size_t bodyBytes);
// trace, transport: "← body " + the redacted preview of the body
std::string answerBody(std::string_view body);
// error, transport
std::string nonHTTPAnswer(std::string_view method, std::string_view url);
// error, transport: "send FAILED GET url → notReachable; domain=D code=C desc=T"
std::string sendFailed(std::string_view method, std::string_view url, std::string_view domain, long long code,
                       std::string_view description);
// debug, transport: "send underlying: domain=D code=C desc=T"
std::string sendUnderlying(std::string_view domain, long long code, std::string_view description);
// debug, transport: line 5 followed by " [bytes]"
std::string streamingRequestSent(std::string_view method, std::string_view url, bool hasAuthorization);
// debug, transport: line 6 followed by " [bytes]"
std::string streamingAnswerReceived(int status, std::string_view method, std::string_view url);
// error, transport
std::string streamingNonHTTPAnswer(std::string_view method, std::string_view url);
// error, transport: "bytes FAILED …"
std::string streamingFailed(std::string_view method, std::string_view url, std::string_view domain,
                            long long code, std::string_view description);
// debug, transport: "bytes underlying: …"
std::string streamingUnderlying(std::string_view domain, long long code, std::string_view description);
// error, transport
std::string streamingInvalidURL(std::string_view path, std::string_view baseURL);
// error, transport
std::string invalidURL(std::string_view path, std::string_view baseURL);
// debug, transport: "ensureSuccess: HTTP 404 message=x"; "-" without a message.
std::string unsuccessfulStatus(int status, std::optional<std::string_view> message);
// debug, transport
std::string errorBodyReadFailed(int status, std::string_view description);
// error, transport: "decode T failed: description"
std::string decodeFailure(std::string_view typeName, std::string_view description);
// debug, transport: "decode failed body: " + the redacted preview of the body
std::string decodeFailureBody(std::string_view body);
// debug, transport
std::string nonEventUnitSkipped(int type);
// warning, transport
std::string undecodableEventUnit(std::size_t payloadBytes);

// warning, transport: "binary unit: implausible size N (type=T) — resyncing"
std::string implausibleUnitSize(std::uint64_t size, int type);
// warning, transport: "binary unit: end marker missing after N-byte payload (type=T) — resyncing"
std::string missingUnitEndMarker(std::uint64_t size, int type);
// warning, transport: "jpeg stream: frame exceeded 16777216 bytes — resyncing"
std::string jpegFrameExceeded(std::uint64_t limit);
// warning, transport: "multipart: N bytes buffered without a complete part — dropping"
std::string multipartOverflow(std::uint64_t buffered);

// debug, auth
std::string digestAnswer(int attempt, bool hasCredentials, bool parsedChallenge);
// debug, tls
std::string trustingSelfSigned(std::string_view host);
// debug, tls
std::string defaultChallengeHandling(std::string_view method, std::string_view host);
// warning, tls
std::string hostMismatch(std::string_view host, std::string_view expectedHost);

} // namespace CCAPILogText

} // namespace korvane
