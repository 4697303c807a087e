#pragma once

#include "Base/Error.h"
#include "KorvaneCore/json/ValueHash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Why one assistant turn failed, as one value whichever road the failure took: an HTTP answer
// that refused the turn, an error chunk in the answer stream, or a connection that failed.
//
// `what()` is fixed when the error is made, from the reason, message and detail; a trace id
// given later does not change it.
class AssistantTurnError : public Error {
public:
    // The server and the client share these reasons; the raw value is the wire string.
    enum class Reason {
        unauthorized,
        invalidRequest,
        requestTooLarge,
        emailVerificationRequired,
        insufficientCredits,
        reservationFailed,
        attachmentUnavailable,
        imageSourceUnavailable,
        articleContextUnavailable,
        providerUnavailable,
        streamFailed,
        startFailed,
        turnInProgress,
        // Never taken from a server, even when one sends these words.
        network,
        interrupted,
        // A reply longer, or in more parts, than is read: the reading stopped and kept what came.
        replyTooLarge,
        unknown,
    };
    static const std::array<Reason, 17> allReasons;
    static std::string_view wireString(Reason reason) noexcept;
    // Exact and case-sensitive; none for any other text.
    static std::optional<Reason> reasonFromWireString(std::string_view wireString) noexcept;
    // 401, 402, 403 and 413 have reasons of their own; every other status is `unknown`.
    static Reason reasonForStatus(std::int64_t status) noexcept;

    // The most of a refused turn's answer body that is read and handed to `fromHTTPResponse`.
    static constexpr std::size_t errorBodyLimit = 32768;

    // The error object a server sends as an error body or as the text of an error chunk.
    struct Envelope {
        std::optional<std::string> error;
        std::optional<std::string> reason;
        std::optional<std::string> detail;

        // None unless the trimmed text is a JSON object with a string "error"; each member is
        // trimmed and absent when blank.
        static std::optional<Envelope> parse(std::string_view text);

        bool operator==(const Envelope&) const = default;
    };

    AssistantTurnError(Reason reason, std::optional<std::int64_t> status = std::nullopt,
                       std::optional<std::string> message = std::nullopt,
                       std::optional<std::string> detail = std::nullopt,
                       std::optional<std::string> traceID = std::nullopt);

    // A refused turn. `body` is what was read of the answer (at most `errorBodyLimit` bytes).
    static AssistantTurnError fromHTTPResponse(std::string_view body, std::int64_t status,
                                               std::optional<std::string> traceID);
    // The text of an error chunk: plain words or the server's error object.
    static AssistantTurnError fromStreamError(std::string_view text);
    // A connection that failed; the failure's description, when there is one, is the detail.
    static AssistantTurnError network(const std::exception_ptr& error = nullptr);
    // An answer that ended before the server said the turn was finished.
    static AssistantTurnError interrupted();
    // A reply that outgrew what is read of one, or one of its events that outgrew the event limit;
    // `detail` says which limit.
    static AssistantTurnError replyTooLarge(std::string detail);

    // The error only says that a turn of this chat is still running.
    bool isTurnInProgress() const;
    bool isRetryable() const noexcept;
    // The interface-text key of the notice that describes the error.
    std::string noticeKey() const;

    Reason reason;
    std::optional<std::int64_t> status;
    std::optional<std::string> message; // hides `Error::message()`: the server's text, not `what()`
    std::optional<std::string> detail;
    std::optional<std::string> traceID;

    bool operator==(const AssistantTurnError& other) const {
        return reason == other.reason && status == other.status && message == other.message &&
               detail == other.detail && traceID == other.traceID;
    }
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantTurnError> {
    std::size_t operator()(const korvane::AssistantTurnError& v) const {
        return korvane::hashValues(korvane::AssistantTurnError::wireString(v.reason), v.status, v.message,
                                   v.detail, v.traceID);
    }
};
