/*
 * Checks how failures of the camera connection turn into the sentences shown for them, and how a
 * failed connect turns into a short cause. The first tests are pure mappings: an error goes in as
 * an exception pointer or an errno value and a text or a yes/no comes out. The last two run the
 * real probe over sockets through the helper `cause`, which drives the coroutine on a test loop
 * and returns its result. The cause text made there has the same form that the first test passes
 * in and expects between brackets in the "Could not reach" sentence.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "testing/LoopbackSockets.h"
#include "testing/NetworkNamespace.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/socket.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::NetworkNamespace;

namespace {

// Expected only when no cause is known; a known cause goes in brackets after "camera".
const std::string unreachableText =
    "Could not reach the camera. Check the address, the port, and that both are on the same network.";

TEST(CameraErrorsTests, ClientErrorsBecomeTheirSentences) {
    struct Case {
        CCAPIError error;
        // Passed along in every row, but only the notReachable row shows it: unauthorized and
        // answerTooLarge keep their sentence although a cause is given.
        std::optional<std::string> cause;
        std::string expected;
    };
    // The conflict rows belong together: the camera's own text wins, while an empty text counts as
    // no text and gives the general sentence, so the user never sees a blank message.
    const std::vector<Case> cases = {
        {CCAPIError::conflict("Device busy with AF"), {}, "Device busy with AF"},
        {CCAPIError::conflict(""), {}, "The camera could not make that change."},
        {CCAPIError::conflict(), {}, "The camera could not make that change."},
        {CCAPIError::pairingRequired(), {}, "The camera is busy. Try again in a moment."},
        {CCAPIError::serverError("Out of memory"), {}, "Out of memory"},
        {CCAPIError::forbidden(),
         {},
         "The camera refused the connection. Another device may already be connected — a camera allows only "
         "one "
         "at a time."},
        {CCAPIError::methodNotAllowed(), {}, "The camera rejected the request."},
        {CCAPIError::http(418), {}, "The camera answered with HTTP 418."},
        {CCAPIError::decoding("keyNotFound value"), {}, "The camera sent an answer that could not be read."},
        {CCAPIError::notReachable(), {}, unreachableText},
        {CCAPIError::notReachable(), "connect ECONNREFUSED 10.0.0.2:443",
         "Could not reach the camera (connect ECONNREFUSED 10.0.0.2:443). Check the address, the port, and "
         "that "
         "both are on the same network."},
        {CCAPIError::unauthorized(), "connect ETIMEDOUT x:1",
         "The camera rejected those credentials. Check the CCAPI user name and password set on the camera."},
        {CCAPIError::notDiscovered(), {}, "The camera’s endpoint list has not been read yet."},
        {CCAPIError::answerTooLarge(), "connect ETIMEDOUT x:1",
         "The camera sent an answer too large to read."},
    };
    for (const auto& c : cases) {
        // The trace names only the kind, and three rows share conflict, so the expected text in
        // the failure output is what tells those apart.
        SCOPED_TRACE(caseName(c.error.kind()));
        EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(c.error), c.cause), c.expected);
    }
    // The fixed text ignores what the camera said.
    EXPECT_EQ(cameraMessage(CCAPIError::serverError("Out of memory")),
              "The camera reported an internal error.");
    EXPECT_EQ(cameraMessage(CCAPIError::notReachable()), unreachableText);
}

// A failure that is not std::exception at all.
struct Opaque {};

// The text of an error that is not a CCAPIError is shown as it is. The fallback steps in when that
// text is empty, whatever the error's type, and when there is no text to ask for.
TEST(CameraErrorsTests, OtherErrorsUseTheirDescriptionOrTheFallback) {
    const std::string fallback = "The camera connection failed.";
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(
                  CameraServiceError::conflict("The camera is still handling the last command."))),
              "The camera is still handling the last command.");
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(Error("Disk full."))), "Disk full.");
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(std::runtime_error("bad thing"))), "bad thing");
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(Error(""))), fallback);
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(std::runtime_error(""))), fallback);
    // Opaque has no what(), so a handler for std::exception does not catch it; only a catch-all
    // leads to the fallback.
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(Opaque{})), fallback);
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(CameraServiceError::invalidRequest(""))), fallback);
    // A cancellation gives the fallback, not a description of its own.
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(CancellationError())), fallback);
    // A null pointer holds nothing to rethrow, and std::rethrow_exception requires a non-null one,
    // so null has to be told apart first.
    EXPECT_EQ(cameraErrorMessage(std::exception_ptr()), fallback);

    EXPECT_EQ(CameraServiceError::invalidRequest("a"), CameraServiceError::invalidRequest("a"));
    // The same text under another kind is a different error: the kind takes part in the
    // comparison.
    EXPECT_NE(CameraServiceError::invalidRequest("a"), CameraServiceError::conflict("a"));
    EXPECT_STREQ(CameraDisplayError("Shown as is.").what(), "Shown as is.");
}

// Both error types have a notReachable kind and both count. A camera that answered that it is busy
// was reached, and a null pointer is no error, so these are false.
TEST(CameraErrorsTests, UnreachableErrorsAreTold) {
    EXPECT_TRUE(isUnreachableError(std::make_exception_ptr(CCAPIError::notReachable())));
    EXPECT_TRUE(isUnreachableError(std::make_exception_ptr(CameraServiceError::notReachable("gone"))));
    EXPECT_FALSE(isUnreachableError(std::make_exception_ptr(CCAPIError::pairingRequired())));
    EXPECT_FALSE(isUnreachableError(std::make_exception_ptr(CameraServiceError::conflict("busy"))));
    EXPECT_FALSE(isUnreachableError(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_FALSE(isUnreachableError(std::exception_ptr()));
}

// Errno numbers differ between systems, so the names are checked through the macros. A number
// without a name in the table becomes "E" and the number, as 13 becomes "E13".
TEST(CameraErrorsTests, PosixNamesFollowThisSystemsErrnoValues) {
    EXPECT_EQ(posixErrorName(ECONNREFUSED), "ECONNREFUSED");
    EXPECT_EQ(posixErrorName(ETIMEDOUT), "ETIMEDOUT");
    EXPECT_EQ(posixErrorName(EHOSTUNREACH), "EHOSTUNREACH");
    EXPECT_EQ(posixErrorName(ENETUNREACH), "ENETUNREACH");
    EXPECT_EQ(posixErrorName(ECONNRESET), "ECONNRESET");
    EXPECT_EQ(posixErrorName(13), "E13");
#ifdef __linux__
    EXPECT_EQ(posixErrorName(111), "ECONNREFUSED");
    EXPECT_EQ(posixErrorName(61), "E61"); // another system's number for a refusal
#endif

    using O = TCPProbeResult::Outcome;
    // The cause is "connect", the errno name and the label with the port. With errno 0 there is no
    // name to give, so the message itself is the cause.
    EXPECT_EQ(connectErrorCause({O::failed, ECONNREFUSED, "Connection refused"}, "10.0.0.2", "10.0.0.2:443"),
              "connect ECONNREFUSED 10.0.0.2:443");
    EXPECT_EQ(connectErrorCause({O::failed, 13, "Permission denied"}, "h", "h:1"), "connect E13 h:1");
    EXPECT_EQ(connectErrorCause({O::failed, 0, "handshake failed"}, "h", "h:1"), "handshake failed");
    // A name that did not resolve never got as far as a port, so the text uses the bare host, not
    // the label.
    EXPECT_EQ(connectErrorCause({O::nameNotResolved, 0, "Host not found"}, "cam.local", "cam.local:443"),
              "getaddrinfo ENOTFOUND cam.local");
    EXPECT_EQ(connectErrorCause({O::connected, 0, {}}, "h", "h:1"), std::nullopt);
}

// Runs one probe to its end and returns its cause. `timeout` is the probe's own limit, separate
// from the 30 s given to the loop.
std::optional<std::string> cause(TestLoop& loop, IoThread& io, const std::string& host, int port,
                                 std::chrono::milliseconds timeout) {
    // The coroutine reads its captures through the lambda object. That is a temporary which lives
    // until this return expression is done, and so is still there while run() waits for the
    // result.
    return loop.run(
        [&]() -> Async<std::optional<std::string>> {
            co_return co_await unreachableCause(host, port, timeout, io);
        },
        30s);
}

TEST(CameraErrorsTests, TheProbeNamesARefusedPort) {
    if (const auto reason = NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    NetworkNamespace space;
    // The loop and the I/O thread are made inside the callback because on Linux a new thread
    // inherits the network namespace of the thread that creates it.
    space.run([] {
        TestLoop loop;
        IoThread io;
        // Nothing listens on 443 in a namespace of the test's own.
        EXPECT_EQ(cause(loop, io, "127.0.0.1", 443, 10s), "connect ECONNREFUSED 127.0.0.1:443");
        // Past the port range the connect goes to 65535, the text keeps the port as given.
        EXPECT_EQ(cause(loop, io, "127.0.0.1", 70000, 10s), "connect ECONNREFUSED 127.0.0.1:70000");
        // The top-level domain "invalid" is reserved and never resolves, so the lookup fails
        // before any connect.
        EXPECT_EQ(cause(loop, io, "camera.invalid", 443, 30s), "getaddrinfo ENOTFOUND camera.invalid");
    });
}

TEST(CameraErrorsTests, TheProbeHasNoCauseForAnAnsweringPortAndTimesOutOnSilence) {
    TestLoop loop;
    IoThread io;

    {
        korvane::testing::LoopbackSocket listening;
        // No accept is needed: the kernel completes handshakes for a listening socket by itself,
        // so the probe sees an answering port.
        ASSERT_EQ(::listen(listening.fd, 4), 0);
        EXPECT_EQ(cause(loop, io, "127.0.0.1", listening.port, 10s), std::nullopt);
    }
    const korvane::testing::SilentListener silent;
    const std::string label = "127.0.0.1:" + std::to_string(silent.listener.port);
    // Nothing answers here, so the probe's 50 ms run out, and its own timeout is reported under
    // the same name as the system's ETIMEDOUT.
    EXPECT_EQ(cause(loop, io, "127.0.0.1", silent.listener.port, 50ms), "connect ETIMEDOUT " + label);
}

} // namespace
