#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "Networking/URLError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>

using namespace korvane;

namespace {

using C = UploadFailureCause;

template <class E> std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// `outer` thrown with `inner` nested in it, as std::throw_with_nested leaves it.
std::exception_ptr nestedIn(const std::string& outer, const std::exception_ptr& inner) {
    try {
        try {
            std::rethrow_exception(inner);
        } catch (...) {
            std::throw_with_nested(std::runtime_error(outer));
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// `count` NodeStyleErrors without a code around `innermost`, the outermost first.
std::exception_ptr wrappedIn(int count, std::exception_ptr innermost) {
    for (int position = count; position >= 1; --position) {
        innermost =
            thrown(NodeStyleError("Error", "link " + std::to_string(position), std::nullopt, innermost));
    }
    return innermost;
}

SSHError sshTransport(std::string message) {
    return SSHError(SSHError::Kind::transport, -7, std::move(message));
}

SSHError sftpStatus(unsigned long status, std::string message) {
    return SSHError(SSHError::Kind::sftpStatus, -31, std::move(message), status);
}

struct Case {
    const char* what;
    std::exception_ptr error;
    UploadFailureCause cause;
};

// `wordsSayOtherwise`: the rows are ones the text rules alone would get wrong.
void expectCauses(const std::vector<Case>& cases, bool wordsSayOtherwise = false) {
    for (const Case& c : cases) {
        EXPECT_EQ(rawValue(classifyFailure(c.error)), rawValue(c.cause)) << c.what;
        if (wordsSayOtherwise) {
            EXPECT_NE(UploadFailureText::classify(uploadErrorMessage(c.error, "")), c.cause) << c.what;
        }
    }
}

} // namespace

// Each row's wording matches no text rule, or a rule of another cause: only the error's type and
// fields can tell what it was.
TEST(UploadFailureClassifier, ReadsTheCauseOffTheErrorsTypeWhateverItsWords) {
    const std::string gone = "/home/ada/Pictures/IMG_0001.JPG";
    expectCauses(
        {
            {"a name curl could not resolve",
             thrown(URLError(URLError::Code::cannotFindHost, "Could not resolve host")), C::network},
            {"a refused connect", thrown(URLError(URLError::Code::cannotConnectToHost)), C::network},
            {"a lost connection", thrown(URLError(URLError::Code::networkConnectionLost)), C::network},
            {"a failed name lookup", thrown(URLError(URLError::Code::dnsLookupFailed)), C::network},
            {"no network at all", thrown(URLError(URLError::Code::notConnectedToInternet)), C::network},
            {"an SFTP socket loss", thrown(SFTPTransportError::connectionLost("Unable to send FXP_WRITE")),
             C::network},
            {"an SFTP session that never started",
             thrown(SFTPTransportError::connectionFailed("Unable to start the SFTP session")), C::network},
            {"an SSH transport failure", thrown(sshTransport("Failure while draining incoming flow")),
             C::network},
            {"a server that hung up", thrown(SSHError(SSHError::Kind::peerClosed, -13, "Remote end hung up")),
             C::network},
            {"an SSH connect that took too long",
             thrown(SSHError(SSHError::Kind::timedOut, -9, "Handshake stalled")), C::network},
            {"a socket's own error number",
             thrown(std::system_error(std::make_error_code(std::errc::connection_reset), "recv")),
             C::network},
            {"an SFTP connection the engine opened",
             thrown(UploadConnectionError("The photo host went away", "recv returned -1")), C::network},
            {"a Node error with a network code",
             thrown(NodeStyleError("Error", "socket went", "EHOSTUNREACH")), C::network},
            {"a source folder that became a file", thrown(POSIXFailure("stat", gone, ENOTDIR)), C::missing},
            {"a gone file as a system error",
             thrown(std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "open")),
             C::missing},
            {"a Node error for a gone file",
             thrown(NodeStyleError("Error", "cannot open the photo", "ENOENT")), C::missing},
            {"a full disk on the host", thrown(sftpStatus(14, "Write refused")), C::storage},
            {"an account over its quota", thrown(sftpStatus(15, "Write refused")), C::storage},
            {"a refused type", thrown(UploadFailure("Not for this library", C::format)), C::format},
            {"a refused size", thrown(UploadFailure("Too much for one upload", C::size)), C::size},
            {"a file that changed while it was read", thrown(UploadFailure("The bytes moved", C::changed)),
             C::changed},
            {"a switch of account or server",
             thrown(UploadFailure("Stopped for the other account", C::switched)), C::switched},
            {"the program closing", thrown(UploadFailure("Korvane is quitting", C::closed)), C::closed},
            {"a sign-out", thrown(UploadFailure("Stopped for the sign-out", C::signout)), C::signout},
            // The type decides before the words: a changed file's text may name a timed-out read.
            {"a changed file worded as a timeout", thrown(UploadFailure("The read timed out", C::changed)),
             C::changed},
            {"a refused login waited out as a failed connection",
             thrown(UploadConnectionError("Sign-in refused", UploadConnectionError::rejectedCredentials,
                                          C::network)),
             C::network},
        },
        true);
    // Rows the words tell alike; the type holds should the words change.
    expectCauses({
        {"an HTTP timeout", thrown(URLError(URLError::Code::timedOut)), C::network},
        {"a source file that is gone", thrown(POSIXFailure("open", gone, ENOENT)), C::missing},
        // A refused host key or login is neither the network nor the file, whatever the words say.
        {"a changed host key",
         thrown(SFTPTransportError::hostKeyMismatch("127.0.0.1:22 (connection timed out)", "SHA256:a",
                                                    "SHA256:b")),
         C::other},
        {"a refused login", thrown(SFTPTransportError::authenticationFailed()), C::other},
        {"a refused login the engine words",
         thrown(UploadConnectionError("Sign-in refused", UploadConnectionError::rejectedCredentials)),
         C::other},
        {"an interrupted opening", thrown(UploadFailure::interruptedConnection(uploadWording())), C::network},
    });
}

// A failure worded for the user keeps the error it was worded from; the cause is read from the
// first error down the chain whose type tells it.
TEST(UploadFailureClassifier, LooksThroughTheErrorsUnderneath) {
    const auto goneFile = thrown(POSIXFailure("open", "/photos/a.jpg", ENOENT));
    expectCauses({
        {"an SFTP transfer failed on the local file",
         thrown(SFTPTransportError::transferFailed("open failed", goneFile)), C::missing},
        {"an SFTP write the quota refused",
         thrown(SFTPTransportError::transferFailed("Write refused", thrown(sftpStatus(15, "quota")))),
         C::storage},
        {"a transfer that failed again after its reconnect",
         thrown(SFTPTransportError::transferFailed(
             "Unable to send FXP_WRITE", thrown(SFTPTransportError::connectionLost(
                                             "Unable to send FXP_WRITE", thrown(sshTransport("EOF")))))),
         C::network},
        {"the engine's failure worded from a gone file", thrown(UploadFailure("Upload failed", goneFile)),
         C::missing},
        {"a Node chain three deep over a socket loss", wrappedIn(3, thrown(sshTransport("EOF"))), C::network},
        {"a nested exception over a lookup that failed",
         nestedIn("sending IMG_0001.JPG", thrown(URLError(URLError::Code::cannotFindHost))), C::network},
        {"an outer cause wins over an inner one",
         thrown(UploadFailure("The bytes moved", thrown(UploadFailure("inner", C::storage)))), C::storage},
        {"an outer cause the raiser set",
         thrown(NodeStyleError("Error", "outer", "ENOENT", thrown(sshTransport("x")))), C::missing},
        // Eight errors are looked at, as for a stop; the ninth is not.
        {"a cause eight deep", wrappedIn(7, thrown(sshTransport("EOF"))), C::network},
        {"a cause nine deep", wrappedIn(8, thrown(sshTransport("EOF"))), C::other},
    });
}

// Where no type tells anything the failure's text decides, by the same rules as a stored text.
TEST(UploadFailureClassifier, FallsBackToTheTextRulesWhereTheTypeTellsNothing) {
    expectCauses({
        {"a plain error with a network code in its words", thrown(std::runtime_error("read ECONNRESET")),
         C::network},
        {"the service's storage answer",
         thrown(UploadFailure::serviceAnswer("Upload refused: insufficient storage quota")), C::storage},
        {"the service's type answer", thrown(UploadFailure::serviceAnswer("File format not allowed")),
         C::format},
        {"the service's size answer", thrown(UploadFailure::serviceAnswer("File exceeds size limit")),
         C::size},
        {"a session change worded only", thrown(std::runtime_error("the session or environment changed")),
         C::switched},
        {"the engine's failure over a plain error, worded with its code",
         thrown(UploadFailure("ETIMEDOUT: connection timed out, read", thrown(std::runtime_error("read")))),
         C::network},
        {"an SFTP transfer failure without its cause",
         thrown(SFTPTransportError::transferFailed("No such file on the host")), C::other},
        {"an SFTP transfer failure that says it timed out",
         thrown(SFTPTransportError::transferFailed("timed out")), C::network},
        {"an HTTP failure that is no network's", thrown(URLError(URLError::Code::badServerResponse)),
         C::other},
        {"a permission the file refused", thrown(POSIXFailure("open", "/photos/a.jpg", EACCES)), C::other},
        {"a refused SFTP write", thrown(sftpStatus(3, "Permission denied")), C::other},
        {"an SFTP failure with a code-named gone file",
         thrown(SFTPTransportError::transferFailed("ENOENT: no such file or directory, stat '/a.jpg'")),
         C::missing},
        {"nothing but words", thrown(std::runtime_error("boom")), C::other},
        {"a thrown value that is no error", thrown(42), C::other},
        {"no error", nullptr, C::other},
    });
}

// The engine's own failure raised without a cause tells none, whatever its words: it is never
// read as the network because its text happens to match a rule.
TEST(UploadFailureClassifier, ReadsNoCauseOffTheWordsOfTheEnginesOwnFailures) {
    expectCauses({
        {"a dropped connection in words only",
         thrown(UploadFailure("Connection dropped; reconnecting\u2026")), C::other},
        {"a refused type in words only", thrown(UploadFailure("File format not allowed")), C::other},
        {"a failure over another of the engine's, both without a cause",
         thrown(UploadFailure("timed out", thrown(UploadFailure("ECONNRESET")))), C::other},
    });
}

// The row's cause goes with the text it was recorded with; a text set otherwise (a retry, a stored
// queue read back) is read by the text rules.
TEST(UploadFailureCauses, KeepsTheCaughtCauseWhileTheRowKeepsItsText) {
    const std::string lost = "Unable to send FXP_WRITE";
    ASSERT_EQ(UploadFailureText::classify(lost), C::other);
    UploadFailureCauses causes;
    EXPECT_EQ(causes.record("p1", lost, thrown(SFTPTransportError::connectionLost(lost))), lost);
    EXPECT_EQ(causes.causeOf("p1", lost), C::network);
    // The same words on another row, and the row with other words, are read as text.
    EXPECT_EQ(causes.causeOf("p2", lost), C::other);
    EXPECT_EQ(causes.causeOf("p1", std::string("Connection dropped; reconnecting\u2026")), C::network);
    EXPECT_EQ(causes.causeOf("p1", std::string("This file is already in the upload queue.")), C::other);
    EXPECT_EQ(causes.causeOf("p1", std::nullopt), std::nullopt);
    EXPECT_EQ(causes.causeOf("p1", std::string()), std::nullopt);
    // Recorded again, the newer failure holds.
    causes.record("p1", lost, thrown(POSIXFailure("open", "/photos/a.jpg", ENOENT)));
    EXPECT_EQ(causes.causeOf("p1", lost), C::missing);
}
