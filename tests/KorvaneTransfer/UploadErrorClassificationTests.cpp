/*
 * Pins down how a failure becomes a stop reason, a message for the user, or a verdict on whether
 * the connection dropped. uploadErrorChain unfolds an exception and its causes into entries of
 * name, message and code; stopCauseOf reads one entry, stopReasonOf ranks the causes of several,
 * and classifyStopReason answers for a whole exception. messageCauseOf and stopReasonOfFailure
 * also take in the cause a failure was raised with, while stopReasonOfText has nothing but words.
 * Many tests are tables whose first field names the row when a check fails.
 */
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;

namespace {

// Wraps a value without a throw and catch. The exception holds the static type E, so strings and
// integers can be wrapped as well as error classes, which the tests use for thrown values that are
// no std::exception.
template <class E> std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// Links `count` NodeStyleErrors, the outermost first; the link at `hostKeyAt` (1-based) is a
// host-key error.
std::exception_ptr nodeChain(int count, int hostKeyAt) {
    std::exception_ptr cause;
    // Builds from the inside out, because each link needs its finished cause when it is
    // constructed. With count 10, "link 10" is made first with a null cause and "link 1" last,
    // which is the one returned.
    for (int position = count; position >= 1; --position) {
        const std::string name = position == hostKeyAt ? "HostKeyError" : "Error";
        cause = thrown(NodeStyleError(name, "link " + std::to_string(position), std::nullopt, cause));
    }
    return cause;
}

// An error type of another layer that joins the chain without the classifier knowing it.
class ForeignRefusal : public Error, public UploadErrorChainLink {
public:
    explicit ForeignRefusal(std::exception_ptr cause)
        : Error("refused")
        , cause_(std::move(cause)) {}
    // Differs from the class name on purpose of the check: the entry expected below carries this
    // name, so the chain must have asked the link itself.
    std::string chainName() const override { return "CheckRefusal"; }
    std::string chainMessage() const override { return "refused"; }
    std::optional<std::string> chainCode() const override { return std::nullopt; }
    // Unfolding continues from here, so an error of another layer does not hide the failure
    // beneath it.
    std::exception_ptr chainCause() const override { return cause_; }

private:
    std::exception_ptr cause_;
};

TEST(UploadErrorChain, UnfoldsAtMostEightLinks) {
    const auto chain = uploadErrorChain(nodeChain(10, 9));
    ASSERT_EQ(chain.size(), 8u);
    EXPECT_EQ(chain.front().message, "link 1");
    EXPECT_EQ(chain.back().message, "link 8");
    // The same limit seen through the classifier: a host-key error at position 9 lies beyond the
    // eight links and gives no reason, while at position 8 it is the last one read.
    EXPECT_EQ(classifyStopReason(nodeChain(10, 9)), std::nullopt);
    EXPECT_EQ(classifyStopReason(nodeChain(10, 8)), UploadStopReason::hostKey);
}

TEST(UploadErrorChain, ReadsEachKindOfLink) {
    // A thrown string is treated like an error with that text and gets the name "Error". An
    // integer carries no text, so it yields an empty chain, just as a null pointer does.
    EXPECT_EQ(uploadErrorChain(thrown(std::string("plain words"))),
              (std::vector<ChainEntry>{{"Error", "plain words", std::nullopt}}));
    EXPECT_EQ(uploadErrorChain(thrown(UploadFailure("No room"))),
              (std::vector<ChainEntry>{{"Error", "No room", std::nullopt}}));
    EXPECT_EQ(uploadErrorChain(thrown(std::runtime_error("boom"))),
              (std::vector<ChainEntry>{{"Error", "boom", std::nullopt}}));
    EXPECT_EQ(uploadErrorChain(thrown(42)), std::vector<ChainEntry>{});
    EXPECT_EQ(uploadErrorChain(nullptr), std::vector<ChainEntry>{});
    // The second constructor argument is not part of the message but becomes a link of its own, so
    // its words can be classified separately from those shown first.
    EXPECT_EQ(uploadErrorChain(thrown(UploadConnectionError("Connection dropped", "read ECONNRESET"))),
              (std::vector<ChainEntry>{{"SftpConnectionError", "Connection dropped", std::nullopt},
                                       {"Error", "read ECONNRESET", std::nullopt}}));
    EXPECT_EQ(
        uploadErrorChain(thrown(SFTPTransportError::authenticationFailed())),
        (std::vector<ChainEntry>{{"Error", "The upload server rejected these credentials.", std::nullopt},
                                 {"Error", "All configured authentication methods failed", std::nullopt}}));
    // The code belongs to the outer link only; the string below it has none, and codes are not
    // handed down the chain.
    EXPECT_EQ(
        uploadErrorChain(thrown(NodeStyleError::fetchFailed("ECONNREFUSED", thrown(std::string("deeper"))))),
        (std::vector<ChainEntry>{{"TypeError", "fetch failed", "ECONNREFUSED"},
                                 {"Error", "deeper", std::nullopt}}));
    EXPECT_EQ(uploadErrorChain(thrown(ForeignRefusal(thrown(UploadFailure("inner"))))),
              (std::vector<ChainEntry>{{"CheckRefusal", "refused", std::nullopt},
                                       {"Error", "inner", std::nullopt}}));
}

TEST(UploadStopClassifier, ReadsTheStopReasonOffTheWholeChain) {
    struct Case {
        const char* what;
        std::exception_ptr value;
        std::optional<UploadStopReason> reason;
    };
    // Rows differ in where the evidence lies: in the type, the code, the words, or a cause further
    // down. Several come in pairs that mark the edge of a rule. "lease held" names no other app
    // and gives no reason, and "sftpXusername" must fail because the dot in "sftp.username" stands
    // for itself and not for any character. The two rows with an e-mail code show that the code
    // decides alone but yields to a host-key failure beneath it.
    const Case cases[] = {
        {"authentication failed", thrown(SFTPTransportError::authenticationFailed()),
         UploadStopReason::credentials},
        {"host key mismatch by name alone",
         thrown(SFTPTransportError::hostKeyMismatch("h:22", "SHA256:a", "SHA256:b")),
         UploadStopReason::hostKey},
        {"connection failed", thrown(SFTPTransportError::connectionFailed("refused")),
         UploadStopReason::network},
        {"transfer failed", thrown(SFTPTransportError::transferFailed("disk quota")), std::nullopt},
        {"connection error with reset cause",
         thrown(UploadConnectionError("Upload failed", "read ECONNRESET")), UploadStopReason::network},
        {"rejected credentials as cause",
         thrown(UploadConnectionError("Couldn't sign in", UploadConnectionError::rejectedCredentials)),
         UploadStopReason::credentials},
        {"lease of another app", thrown(UploadFailure("Another app holds the upload lease")),
         UploadStopReason::busy},
        {"lease without holder", thrown(UploadFailure("lease held")), std::nullopt},
        {"e-mail code", thrown(NodeStyleError("Error", "Forbidden", "email_verification_required")),
         UploadStopReason::emailUnconfirmed},
        {"host key beats an earlier e-mail code",
         thrown(NodeStyleError("Error", "Forbidden", "email_verification_required",
                               thrown(NodeStyleError("Error", "SFTP host key changed")))),
         UploadStopReason::hostKey},
        {"credential text deep in the chain",
         thrown(NodeStyleError("Error", "Upload failed", std::nullopt,
                               thrown(std::string("Shared config sftp.username is missing")))),
         UploadStopReason::credentials},
        {"escaped dot", thrown(UploadFailure("Shared config sftpXusername is missing")), std::nullopt},
        {"network code", thrown(NodeStyleError("Error", "socket", "EAI_AGAIN")), UploadStopReason::network},
        {"fetch failed", thrown(NodeStyleError::fetchFailed(std::nullopt, nullptr)),
         UploadStopReason::network},
        {"type error about the network", thrown(NodeStyleError("TypeError", "NetworkError when attempting")),
         UploadStopReason::network},
        {"timeout text only, a network cause to the presenter",
         thrown(UploadFailure("connect ETIMEDOUT 10.0.0.1:22")), UploadStopReason::network},
        {"text the presenter calls other", thrown(UploadFailure("Part 3 failed with status 404")),
         std::nullopt},
        {"plain failure", thrown(UploadFailure("The file is too large")), std::nullopt},
        {"nothing", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyStopReason(c.value), c.reason) << c.what;
    }
}

// A state read back keeps only its words: they call for the stop a failure of those words
// would have.
TEST(UploadStopClassifier, TheWordsOfAStateCallForTheStopOfAFailureWithThem) {
    for (const std::string text : {
             "Another app holds the upload lease",
             "connect ETIMEDOUT 10.0.0.1:22",
             "Couldn't write to /a.jpg: the server left SFTP requests unanswered for 120 seconds",
             "The host key mismatch on h:22",
             "Shared config sftp.username is missing",
             "Part 3 failed with status 404",
             "",
         }) {
        // Compares the two functions with each other and not with a fixed reason, so the rules may
        // change as long as both change together. The empty text is included because neither may
        // treat it differently.
        EXPECT_EQ(stopReasonOfText(text), classifyStopReason(thrown(std::runtime_error(text)))) << text;
    }
    // Checked against a fixed reason, since agreement alone would also hold if both functions gave
    // nothing.
    EXPECT_EQ(
        stopReasonOfText("Couldn't write to /a.jpg: the server sent an SFTP packet of 4294967295 bytes"),
        UploadStopReason::server);
    EXPECT_EQ(stopReasonOfText("Unable to connect to the SFTP server"), UploadStopReason::network);
    EXPECT_EQ(stopReasonOfText("The file is too large"), std::nullopt);
}

TEST(UploadStopClassifier, ACaughtFailureCarriesItsTypedCauseAndStop) {
    // A cause and a stop are separate answers, and either can be present without the other. A
    // missing file has a cause but stops nothing; a changed host key stops the upload though its
    // cause is other.
    struct Case {
        const char* what;
        std::exception_ptr value;
        UploadMessageCause expected;
    };
    const Case cases[] = {
        {"a network cause in words that match no rule",
         thrown(UploadFailure("The line went quiet", UploadFailureCause::network)),
         {UploadFailureCause::network, UploadStopReason::network}},
        {"a dropped connection under plain words",
         thrown(UploadConnectionError("Upload failed", "the peer hung up")),
         {UploadFailureCause::network, UploadStopReason::network}},
        {"a host key mismatch stays a host key",
         thrown(SFTPTransportError::hostKeyMismatch("h:22", "SHA256:a", "SHA256:b")),
         {UploadFailureCause::other, UploadStopReason::hostKey}},
        {"a file that is gone stops nothing",
         thrown(UploadFailure("Gone", UploadFailureCause::missing)),
         {UploadFailureCause::missing, std::nullopt}},
        {"words alone, as before",
         thrown(UploadFailure("Another app holds the upload lease")),
         {UploadFailureCause::other, UploadStopReason::busy}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageCauseOf(c.value), c.expected) << c.what;
        // The two functions must agree on the stop, or a failure would be treated differently
        // depending on which of them is asked.
        EXPECT_EQ(stopReasonOfFailure(c.value), c.expected.stop) << c.what;
    }
    // The words of the first case alone call for no stop: only its cause does.
    EXPECT_EQ(classifyStopReason(thrown(UploadFailure("The line went quiet"))), std::nullopt);
}

TEST(UploadStopClassifier, DecidesOnTheCausesOfTheLinks) {
    using R = UploadStopReason;
    struct Case {
        const char* what;
        std::vector<std::optional<R>> causes;
        std::optional<R> reason;
    };
    // The reason is chosen by rank and not by position. Read together, the rows give the order
    // host key, unconfirmed e-mail, credentials, busy, network. For network followed by busy the
    // answer is busy, although network is nearer the outside; links without a cause are passed
    // over.
    const Case cases[] = {
        {"no links", {}, std::nullopt},
        {"links without a cause", {std::nullopt, std::nullopt}, std::nullopt},
        {"a network link among others", {std::nullopt, R::network, std::nullopt}, R::network},
        {"a deeper host key beats the network", {R::network, R::hostKey}, R::hostKey},
        {"host key beats an unconfirmed e-mail", {R::emailUnconfirmed, R::hostKey}, R::hostKey},
        {"an unconfirmed e-mail beats credentials",
         {R::credentials, R::emailUnconfirmed},
         R::emailUnconfirmed},
        {"credentials beat busy", {R::busy, std::nullopt, R::credentials}, R::credentials},
        {"busy beats the network", {R::network, R::busy}, R::busy},
        {"the same cause twice", {R::busy, R::busy}, R::busy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stopReasonOf(c.causes), c.reason) << c.what;
    }
}

TEST(UploadStopClassifier, ReadsOneCausePerLink) {
    struct Case {
        ChainEntry entry;
        std::optional<UploadStopReason> cause;
    };
    // One entry is judged by its name, code and message together, and one of them can be enough.
    // "Upload failed" says nothing by itself, yet the name SftpConnectionError makes it a network
    // link, and the message "socket" becomes one through the code ECONNRESET. Where two fields
    // point to different causes, the higher rank wins, as with a connection error that carries a
    // refused login.
    const Case cases[] = {
        {{"HostKeyError", "anything", std::nullopt}, UploadStopReason::hostKey},
        {{"Error", "The host key mismatch on h:22", std::nullopt}, UploadStopReason::hostKey},
        {{"Error", "Forbidden", "email_verification_required"}, UploadStopReason::emailUnconfirmed},
        // A connection error whose words are a refused login is a credentials link.
        {{"SftpConnectionError", "All configured authentication methods failed", std::nullopt},
         UploadStopReason::credentials},
        {{"Error", "Another app holds the upload lease", std::nullopt}, UploadStopReason::busy},
        {{"SftpConnectionError", "Upload failed", std::nullopt}, UploadStopReason::network},
        {{"Error", "socket", "ECONNRESET"}, UploadStopReason::network},
        {{"TypeError", "fetch failed", std::nullopt}, UploadStopReason::network},
        {{"Error", "Connection dropped while sending", std::nullopt}, UploadStopReason::network},
        {{"Error", "Part 3 failed with status 404", std::nullopt}, std::nullopt},
        {{"Error", "", std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stopCauseOf(c.entry), c.cause) << c.entry.name << ": " << c.entry.message;
    }
}

TEST(UploadStopClassifier, FirstMessageFallsBackWhenEmpty) {
    // An empty message and a missing exception both end in the general wording, so the user is not
    // shown a blank line. A message that is there is taken from the outermost link, and the cause
    // "x" below does not appear.
    EXPECT_EQ(firstChainMessage(thrown(UploadFailure("")), uploadWording()), "The upload stopped.");
    EXPECT_EQ(firstChainMessage(nullptr, uploadWording()), "The upload stopped.");
    EXPECT_EQ(firstChainMessage(thrown(UploadConnectionError("Connection dropped", "x")), uploadWording()),
              "Connection dropped");
}

TEST(UploadErrorMessage, KeepsAnEmptyFailureAndFallsBackForOthers) {
    // An UploadFailure keeps its empty text, so callers can get an empty string even though they
    // pass a fallback. This differs from firstChainMessage, which replaces an empty message.
    EXPECT_EQ(uploadErrorMessage(UploadFailure(""), "fallback"), "");
    EXPECT_EQ(uploadErrorMessage(UploadFailure("Too big"), "fallback"), "Too big");
    EXPECT_EQ(uploadErrorMessage(std::runtime_error("disk gone"), "fallback"), "disk gone");
    EXPECT_EQ(uploadErrorMessage(thrown(SFTPTransportError::notConnected()), "fallback"),
              "Not connected to the upload server.");
    // The fallback is for thrown values that are no error at all; an integer has neither a message
    // nor an error type to name.
    EXPECT_EQ(uploadErrorMessage(thrown(7), "fallback"), "fallback");
    // Without a text of its own an error is named by its type.
    EXPECT_EQ(uploadErrorMessage(std::runtime_error(""), "fallback"), "std::runtime_error");
}

TEST(IsConnectionError, TellsDroppedConnectionsFromOtherFailures) {
    struct Case {
        const char* text;
        bool connection;
    };
    // These rows go through a plain runtime_error, so the words alone decide. The near misses keep
    // the rules narrow: "Socket is closed" counts but "closed channel" does not, and "socket hang
    // up" is not matched either. Loosening a rule would turn such failures into dropped
    // connections.
    const Case texts[] = {
        {"Channel 3 was closed by the server", true},
        {"Socket is closed", true},
        {"closed channel", false},
        {"socket hang up", false},
        {"Connection reset by peer", true},
        {"No response from server", true},
        {"Operation timed out", true},
        {"Request time out", true},
        {"Permission denied", false},
    };
    for (const Case& c : texts) {
        EXPECT_EQ(isConnectionError(std::runtime_error(c.text)), c.connection) << c.text;
    }
    // For these types the answer is yes even with words that match nothing, such as "anything" or
    // "whatever".
    EXPECT_TRUE(isConnectionError(UploadConnectionError("anything")));
    EXPECT_TRUE(isConnectionError(SFTPTransportError::connectionLost("whatever")));
    EXPECT_TRUE(isConnectionError(SFTPTransportError::notConnected()));
    // The transport's own judgement, whatever its text says.
    EXPECT_FALSE(isConnectionError(SFTPTransportError::transferFailed("connection reset")));
    EXPECT_FALSE(isConnectionError(SFTPTransportError::authenticationFailed()));
    EXPECT_FALSE(isConnectionError(SFTPTransportError::hostKeyMismatch("h:22", "a", "b")));
    EXPECT_FALSE(isConnectionError(thrown(5)));
}

TEST(UploadErrors, ConnectionErrorKnowsRejectedCredentials) {
    // The cause is compared with its exact letters: the same sentence with a small "a" is not
    // taken as rejected credentials, and neither is an error without a cause.
    EXPECT_TRUE(
        UploadConnectionError("x", "All configured authentication methods failed").isRejectedCredentials());
    EXPECT_FALSE(
        UploadConnectionError("x", "all configured authentication methods failed").isRejectedCredentials());
    EXPECT_FALSE(UploadConnectionError("x").isRejectedCredentials());
    NodeStyleError error("Error", "outer");
    // A cause set after construction counts like one passed to the constructor. thrown(error)
    // copies the error, so the two links also show that the copy keeps its cause.
    error.setCause(thrown(UploadFailure("inner")));
    EXPECT_EQ(uploadErrorChain(thrown(error)).size(), 2u);
}

} // namespace
