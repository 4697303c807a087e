/*
 * Builds one error value from an HTTP answer, a stream error text or a failed connection, and
 * answers what the interface asks of it. Both server roads meet in `fromText`, which tries the
 * text as an error object first and otherwise keeps it as a plain message; they differ in the
 * fallback reason they pass in. The retry and notice questions are answered from the stored
 * fields, so changing `reason` later changes those answers but not `what()`.
 */
#include "KorvaneCore/assistant/AssistantTurnError.h"

#include "Base/FindError.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

using Reason = AssistantTurnError::Reason;

// Indexed by the enum's numeric value in both directions, so the order here must match `Reason`
// exactly. A reason inserted in only one of the two would shift every later word onto the wrong
// reason.
constexpr std::array<std::string_view, 17> wireStrings = {
    "unauthorized",
    "invalid_request",
    "request_too_large",
    "email_verification_required",
    "insufficient_credits",
    "reservation_failed",
    "attachment_unavailable",
    "image_source_unavailable",
    "article_context_unavailable",
    "provider_unavailable",
    "stream_failed",
    "start_failed",
    "turn_in_progress",
    "network",
    "interrupted",
    "reply_too_large",
    "unknown",
};

// The most of a server's plain text kept as a message, in user-perceived characters.
constexpr std::size_t messageLimit = 2000;

// Reasons that describe what the client itself saw. `fromText` refuses them as a server's claim,
// though a caller's fallback may still be `unknown`.
bool isClientOnly(Reason reason) {
    return reason == Reason::network || reason == Reason::interrupted || reason == Reason::replyTooLarge ||
           reason == Reason::unknown;
}

std::optional<std::string> trimmedMember(const JSONValue::Object& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->second.stringValue()) {
        return std::nullopt;
    }
    return trimmedNonEmpty(*found->second.stringValue());
}

std::optional<std::string> boundedMessage(std::string_view text) {
    auto message = trimmedNonEmpty(text);
    // The ellipsis comes on top of the limit: a text of 2001 characters keeps its first 2000 and
    // ends up 2001 long. Cutting by grapheme keeps a combined character whole.
    if (message && Text::graphemeCount(*message) > messageLimit) {
        message = std::string(Text::graphemePrefix(*message, messageLimit)) + "\u2026";
    }
    return message;
}

// With both parts the text reads "The assistant turn failed (stream_failed): message — detail";
// with only a detail, the colon introduces that instead.
std::string description(Reason reason, const std::optional<std::string>& message,
                        const std::optional<std::string>& detail) {
    std::string text =
        "The assistant turn failed (" + std::string(AssistantTurnError::wireString(reason)) + ")";
    if (message) {
        text += ": " + *message;
    }
    if (detail) {
        text += (message ? " — " : ": ") + *detail;
    }
    return text;
}

// Steps shared by both roads: a usable server reason wins, else the fallback; an envelope gives
// message and detail, and a text without one is itself the message.
AssistantTurnError fromText(std::string_view text, Reason fallback) {
    // Repaired before anything else, so the JSON parser and the grapheme count both work on valid
    // UTF-8.
    const std::string repaired = Text::repairedUTF8(text);
    const auto envelope = AssistantTurnError::Envelope::parse(repaired);
    if (envelope) {
        Reason reason = fallback;
        // An unrecognised or client-only reason leaves the fallback standing. A 402 answer whose
        // object says "network" stays `insufficientCredits`, but one that says "start_failed"
        // becomes `startFailed`.
        if (envelope->reason) {
            if (auto named = AssistantTurnError::reasonFromWireString(*envelope->reason);
                named && !isClientOnly(*named)) {
                reason = *named;
            }
        }
        return AssistantTurnError(reason, std::nullopt, envelope->error, envelope->detail);
    }
    return AssistantTurnError(fallback, std::nullopt, boundedMessage(repaired));
}

} // namespace

const std::array<Reason, 17> AssistantTurnError::allReasons = {
    Reason::unauthorized,
    Reason::invalidRequest,
    Reason::requestTooLarge,
    Reason::emailVerificationRequired,
    Reason::insufficientCredits,
    Reason::reservationFailed,
    Reason::attachmentUnavailable,
    Reason::imageSourceUnavailable,
    Reason::articleContextUnavailable,
    Reason::providerUnavailable,
    Reason::streamFailed,
    Reason::startFailed,
    Reason::turnInProgress,
    Reason::network,
    Reason::interrupted,
    Reason::replyTooLarge,
    Reason::unknown,
};

std::string_view AssistantTurnError::wireString(Reason reason) noexcept {
    return wireStrings[static_cast<std::size_t>(reason)];
}

std::optional<Reason> AssistantTurnError::reasonFromWireString(std::string_view wireString) noexcept {
    for (std::size_t i = 0; i < wireStrings.size(); ++i) {
        if (wireStrings[i] == wireString) {
            return static_cast<Reason>(i);
        }
    }
    return std::nullopt;
}

Reason AssistantTurnError::reasonForStatus(std::int64_t status) noexcept {
    switch (status) {
    case 401:
        return Reason::unauthorized;
    case 402:
        return Reason::insufficientCredits;
    case 403:
        return Reason::emailVerificationRequired;
    case 413:
        return Reason::requestTooLarge;
    default:
        return Reason::unknown;
    }
}

std::optional<AssistantTurnError::Envelope> AssistantTurnError::Envelope::parse(std::string_view text) {
    const auto trimmed = trimmedNonEmpty(text);
    // Plain words are turned away by their first character, before any JSON parsing.
    if (!trimmed || !trimmed->starts_with('{')) {
        return std::nullopt;
    }
    const auto value = JSONValue::fromJSONString(*trimmed);
    const JSONValue::Object* object = value ? value->objectValue() : nullptr;
    if (!object) {
        return std::nullopt;
    }
    const auto error = object->find("error");
    if (error == object->end() || !error->second.stringValue()) {
        return std::nullopt;
    }
    // A blank "error" still makes an envelope, only without a message, so its reason and detail
    // are not lost.
    return Envelope{trimmedNonEmpty(*error->second.stringValue()), trimmedMember(*object, "reason"),
                    trimmedMember(*object, "detail")};
}

// The base class is initialized first, so the description reads message and detail before they are
// moved into the members.
AssistantTurnError::AssistantTurnError(Reason reason, std::optional<std::int64_t> status,
                                       std::optional<std::string> message, std::optional<std::string> detail,
                                       std::optional<std::string> traceID)
    : Error(description(reason, message, detail))
    , reason(reason)
    , status(status)
    , message(std::move(message))
    , detail(std::move(detail))
    , traceID(std::move(traceID)) {}

AssistantTurnError AssistantTurnError::fromHTTPResponse(std::string_view body, std::int64_t status,
                                                        std::optional<std::string> traceID) {
    AssistantTurnError error = fromText(body, reasonForStatus(status));
    error.status = status;
    error.traceID = std::move(traceID);
    return error;
}

AssistantTurnError AssistantTurnError::fromStreamError(std::string_view text) {
    return fromText(text, Reason::streamFailed);
}

AssistantTurnError AssistantTurnError::network(const std::exception_ptr& error) {
    std::optional<std::string> detail;
    // Without an exception there is no detail at all; one that yields no `std::exception` still
    // gets a generic detail.
    if (error) {
        const auto* e = findError<std::exception>(error);
        detail = std::string(e ? e->what() : "Unknown error");
    }
    return AssistantTurnError(Reason::network, std::nullopt, std::nullopt, std::move(detail));
}

AssistantTurnError AssistantTurnError::interrupted() {
    return AssistantTurnError(Reason::interrupted);
}

AssistantTurnError AssistantTurnError::replyTooLarge(std::string detail) {
    return AssistantTurnError(Reason::replyTooLarge, std::nullopt, std::nullopt, std::move(detail));
}

bool AssistantTurnError::isTurnInProgress() const {
    if (reason == Reason::turnInProgress) {
        return true;
    }
    // A failed reservation can also mean that a turn is running, and then only the server's words
    // tell. Message and detail are both searched, ignoring case, so "Turn Already In Progress" in
    // either one counts.
    if (reason != Reason::reservationFailed) {
        return false;
    }
    auto says = [](const std::optional<std::string>& text) {
        return text && Text::lowercased(*text).find("already in progress") != std::string::npos;
    };
    return says(message) || says(detail);
}

bool AssistantTurnError::isRetryable() const noexcept {
    switch (reason) {
    case Reason::reservationFailed:
    case Reason::providerUnavailable:
    case Reason::streamFailed:
    case Reason::startFailed:
    case Reason::turnInProgress:
    case Reason::network:
    case Reason::interrupted:
    case Reason::unknown:
        return true;
    default:
        return false;
    }
}

std::string AssistantTurnError::noticeKey() const {
    // Asked before the switch, so a failed reservation that reports a running turn gets that
    // notice and not the key of its own reason.
    if (isTurnInProgress()) {
        return "chat.notice.turnInProgress";
    }
    switch (reason) {
    case Reason::network:
        return "chat.notice.network";
    case Reason::interrupted:
        return "chat.notice.interrupted";
    case Reason::replyTooLarge:
        return "chat.notice.replyTooLarge";
    case Reason::unknown:
        return "chat.error.failed";
    default:
        break;
    }
    // The remaining keys come from the wire string turned into camel case: "reservation_failed"
    // splits into "reservation" and "failed" and gives "chat.error.reservationFailed". Renaming a
    // wire string therefore also changes the key that is looked up.
    const std::string_view wire = wireString(reason);
    std::string camel;
    bool first = true;
    std::size_t start = 0;
    while (start <= wire.size()) {
        const auto end = std::min(wire.find('_', start), wire.size());
        std::string_view piece = wire.substr(start, end - start);
        if (!piece.empty()) {
            if (first) {
                camel += piece;
                first = false;
            } else {
                camel += Text::asciiUppercased(piece[0]);
                camel += piece.substr(1);
            }
        }
        // After the last piece `end` is the string's size, so `start` passes it and the loop
        // stops.
        start = end + 1;
    }
    return "chat.error." + (camel.empty() ? std::string(wire) : camel);
}

} // namespace korvane
