/*
 * Checks how a failed assistant turn becomes an error value, whether the failure arrived as an
 * HTTP answer, as text in the reply stream or from the client itself. A body is first tried as a
 * JSON envelope; without one its trimmed text becomes the message and the reason comes from the
 * status, or is streamFailed on the stream path. The reason, sometimes with the detail, then
 * decides the notice key and whether a retry is offered. The tests share no state, so they can run
 * in any order.
 */
#include "KorvaneCore/assistant/AssistantTurnError.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

using E = AssistantTurnError;
using R = E::Reason;

} // namespace

TEST(AssistantTurnErrors, RefusedAnswersBecomeTheirReasons) {
    // One answer and what must come of it. The status and body go in; the remaining fields are the
    // expected parts of the error and the two answers derived from it.
    struct Case {
        const char* name;
        std::int64_t status;
        std::string body;
        R reason;
        std::optional<std::string> message;
        std::optional<std::string> detail;
        bool retryable;
        const char* key;
    };
    // A usable reason in the envelope beats the status: 500 with turn_in_progress is
    // turnInProgress. Otherwise the status decides, so 401 with the client-only word network is
    // unauthorized, and 402 with the number 3 as reason is insufficientCredits. Without a text
    // error member the reason member is not used either: 500 with start_failed stays unknown.
    // Texts are trimmed, and blank ones become absent.
    const Case cases[] = {
        {"no credits", 402, R"({"error":"No credits","reason":"insufficient_credits"})",
         R::insufficientCredits, "No credits", std::nullopt, false, "chat.error.insufficientCredits"},
        {"402 without an object", 402, "payment required", R::insufficientCredits, "payment required",
         std::nullopt, false, "chat.error.insufficientCredits"},
        {"a turn still running", 500, R"({"error":"busy","reason":"turn_in_progress","detail":"x"})",
         R::turnInProgress, "busy", "x", true, "chat.notice.turnInProgress"},
        {"a client-only reason is ignored", 401, R"({"error":"nope","reason":"network"})", R::unauthorized,
         "nope", std::nullopt, false, "chat.error.unauthorized"},
        {"a reason outside the vocabulary", 409, R"({"error":"clash","reason":"conflict"})", R::unknown,
         "clash", std::nullopt, true, "chat.error.failed"},
        {"a capital is another word", 400, R"({"error":"e","reason":"Unauthorized"})", R::unknown, "e",
         std::nullopt, true, "chat.error.failed"},
        {"no error member, no envelope", 403, R"( {"reason":"email_verification_required"} )",
         R::emailVerificationRequired, R"({"reason":"email_verification_required"})", std::nullopt, false,
         "chat.error.emailVerificationRequired"},
        {"an error member of another type", 500, R"({"error":5,"reason":"start_failed"})", R::unknown,
         R"({"error":5,"reason":"start_failed"})", std::nullopt, true, "chat.error.failed"},
        {"a body of spaces", 413, " \n\t ", R::requestTooLarge, std::nullopt, std::nullopt, false,
         "chat.error.requestTooLarge"},
        {"an empty body", 418, "", R::unknown, std::nullopt, std::nullopt, true, "chat.error.failed"},
        {"a blank error member", 503, R"({"error":"  ","reason":" start_failed ","detail":" d "})",
         R::startFailed, std::nullopt, "d", true, "chat.error.startFailed"},
        {"a reason of another type", 402, R"({"error":"e","reason":3,"detail":[]})", R::insufficientCredits,
         "e", std::nullopt, false, "chat.error.insufficientCredits"},
        {"bytes that are not UTF-8", 500, "bad \xFF text", R::unknown, "bad \uFFFD text", std::nullopt, true,
         "chat.error.failed"},
        {"reservation failed", 500, R"({"error":"e","reason":"reservation_failed"})", R::reservationFailed,
         "e", std::nullopt, true, "chat.error.reservationFailed"},
        {"reservation failed, a turn running", 500,
         R"({"error":"e","reason":"reservation_failed","detail":"Turn ALREADY IN PROGRESS"})",
         R::reservationFailed, "e", "Turn ALREADY IN PROGRESS", true, "chat.notice.turnInProgress"},
        {"article context", 422, R"({"error":"e","reason":"article_context_unavailable"})",
         R::articleContextUnavailable, "e", std::nullopt, false, "chat.error.articleContextUnavailable"},
    };
    for (const auto& c : cases) {
        const E error = E::fromHTTPResponse(c.body, c.status, "trace-1");
        // Comparing whole values also proves that the status and the trace id are carried over
        // unchanged, which the separate checks below would not show.
        EXPECT_EQ(error, E(c.reason, c.status, c.message, c.detail, "trace-1")) << c.name;
        EXPECT_EQ(error.isRetryable(), c.retryable) << c.name;
        EXPECT_EQ(error.noticeKey(), c.key) << c.name;
        // This is not the same as reason == turnInProgress: the reservationFailed row whose detail
        // says a turn is already in progress, in capitals, must answer true as well. The
        // string_view makes this a comparison of text rather than of pointers.
        EXPECT_EQ(error.isTurnInProgress(), std::string_view(c.key) == "chat.notice.turnInProgress")
            << c.name;
    }
}

TEST(AssistantTurnErrors, LongPlainTextIsCutAtTwoThousandCharacters) {
    // "é" written as e and a combining accent is one character of two scalars.
    std::string whole;
    // The result is 2000 characters but 4000 scalars and 6000 UTF-8 bytes, so a limit counted in
    // either of those units would cut it and fail the next check.
    for (int i = 0; i < 2000; ++i) {
        whole += "e\u0301";
    }
    // Exactly at the limit nothing is cut and no ellipsis is added.
    EXPECT_EQ(E::fromHTTPResponse(whole, 500, std::nullopt).message, whole);
    // With 2001 characters the first 2000 stay and the ellipsis comes on top, so a cut message is
    // 2001 characters long.
    EXPECT_EQ(E::fromHTTPResponse(whole + "x", 500, std::nullopt).message, whole + "\u2026");
    // Trimming has to come before cutting. The other way round, the two leading spaces would use
    // up two of the 2000 characters.
    EXPECT_EQ(E::fromStreamError("  " + whole + "xyz\n").message, whole + "\u2026");
}

TEST(AssistantTurnErrors, StreamErrorsAndClientFailures) {
    EXPECT_EQ(E::fromStreamError("  Model overloaded \n"),
              E(R::streamFailed, std::nullopt, "Model overloaded"));
    // A stream error may carry the same envelope as an HTTP body, and its reason then replaces
    // streamFailed.
    EXPECT_EQ(E::fromStreamError(R"({"error":"down","reason":"provider_unavailable"})"),
              E(R::providerUnavailable, std::nullopt, "down"));
    // The word interrupted belongs to the client, so it is refused when the service sends it. The
    // envelope's message is still used.
    EXPECT_EQ(E::fromStreamError(R"({"error":"x","reason":"interrupted"})"),
              E(R::streamFailed, std::nullopt, "x"));
    EXPECT_EQ(E::fromStreamError(""), E(R::streamFailed));

    const E network = E::network();
    EXPECT_EQ(network, E(R::network));
    EXPECT_EQ(network.noticeKey(), "chat.notice.network");
    EXPECT_TRUE(network.isRetryable());
    // The text of the caught exception goes into detail, not into message.
    EXPECT_EQ(E::network(std::make_exception_ptr(std::runtime_error("Connection reset"))).detail,
              "Connection reset");
    EXPECT_EQ(E::interrupted(), E(R::interrupted));
    EXPECT_EQ(E::interrupted().noticeKey(), "chat.notice.interrupted");
    // A reply too large to read is said as such, never as a lost connection, and is not tried again:
    // the same reply would come.
    EXPECT_EQ(E::replyTooLarge("limit").noticeKey(), "chat.notice.replyTooLarge");
    EXPECT_FALSE(E::replyTooLarge("limit").isRetryable());
    EXPECT_EQ(E::fromStreamError(R"({"error":"x","reason":"reply_too_large"})").reason, R::streamFailed);

    // Every reason knows its way back from its wire string, and only the eight transient ones retry.
    int retryable = 0;
    // Both directions are checked together, so a reason whose wire string is missing or shared
    // with another one fails here. The loop sees just what allReasons lists.
    for (R reason : E::allReasons) {
        EXPECT_EQ(E::reasonFromWireString(E::wireString(reason)), reason);
        // A bool adds 0 or 1. The error is built from the reason alone, so no status, message or
        // detail can influence the answer.
        retryable += E(reason).isRetryable();
    }
    EXPECT_EQ(retryable, 8);
    // Wire strings are case-sensitive, which is why the 400 row in the table above ends as
    // unknown.
    EXPECT_EQ(E::reasonFromWireString("Unauthorized"), std::nullopt);
    EXPECT_EQ(E::reasonForStatus(401), R::unauthorized);
    EXPECT_EQ(E::reasonForStatus(500), R::unknown);
    EXPECT_EQ(E::errorBodyLimit, 32768u);

    // Equality covers every field; hashing follows it.
    const std::hash<E> hash;
    // These two differ in nothing but the trace id.
    EXPECT_NE(E(R::unknown, 500), E(R::unknown, 500, std::nullopt, std::nullopt, "t"));
    EXPECT_EQ(hash(E(R::unknown, 500, "m")), hash(E(R::unknown, 500, "m")));
    // A hash may collide in general; this pair shows that the status takes part in it.
    EXPECT_NE(hash(E(R::unknown, 500)), hash(E(R::unknown, 501)));
}

TEST(AssistantTurnErrors, EnvelopesNeedATextErrorMember) {
    using Envelope = E::Envelope;
    // Space around the object and inside its texts is dropped, and the unknown member x is
    // ignored.
    EXPECT_EQ(Envelope::parse(R"(  {"error":" e ","reason":"r","detail":"d","x":1} )"),
              (Envelope{"e", "r", "d"}));
    // An empty error text still makes an envelope, just one with nothing in it. That differs from
    // nullopt, which sends the caller to the plain text path.
    EXPECT_EQ(Envelope::parse(R"({"error":""})"), (Envelope{}));
    EXPECT_EQ(Envelope::parse(R"({"reason":"r"})"), std::nullopt);
    EXPECT_EQ(Envelope::parse(R"([{"error":"e"}])"), std::nullopt);
    // The closing brace is missing, so a body that was cut off is not read in part.
    EXPECT_EQ(Envelope::parse(R"({"error":"e")"), std::nullopt);
    EXPECT_EQ(Envelope::parse("error"), std::nullopt);
}
