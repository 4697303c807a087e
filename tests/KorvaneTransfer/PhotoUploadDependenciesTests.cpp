/*
 * Checks the small pieces that the photo upload is given from outside: the credential step, the
 * sleep step, the transport factory, the value types and the wording of failures. Asynchronous
 * steps run on a TestLoop and time comes from a ManualClock, so the five-second and one-hour
 * sleeps take no real waiting. No test opens a connection. The wording test turns each note into
 * text and classifies that text again, which ties the two sets of rules together. A last test
 * covers Locked, the value holder that runs a closure on its content.
 */
#include "Concurrency/Locked.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

TEST(PhotoUploadDependencies, TheCredentialNeedsASignedInAccount) {
    TestLoop loop;
    // Both closures below capture by reference, so a later change to this variable is seen by the
    // credential step already built.
    std::optional<UploadAccount> signedIn;
    std::vector<std::string> askedFor;
    auto credential = signedInCredential(
        [&]() -> Async<std::optional<UploadAccount>> { co_return signedIn; },
        [&](UploadAccount account) -> Async<UploadCredential> {
            askedFor.push_back(account.id);
            co_return UploadCredential{"sftp://upload.example:2222", "u", "p", std::nullopt};
        },
        uploadWording());
    try {
        // The credential step runs only when the loop drives this coroutine, so its failure comes
        // out of run and has to be caught around it.
        loop.run([&]() -> Async<UploadCredential> { co_return co_await credential(); });
        ADD_FAILURE() << "a credential without an account";
    } catch (const UploadFailure& e) {
        EXPECT_EQ(std::string(e.what()), "Sign in before starting an upload");
        EXPECT_EQ(e.cause(), UploadFailureCause::other);
    }
    // The account check comes first: without an account the credential closure is not reached at
    // all.
    EXPECT_TRUE(askedFor.empty());
    // The same credential step is called again and now succeeds, so it looks the account up on
    // each call instead of keeping the first answer.
    signedIn = UploadAccount{"42", "ada"};
    auto answer = loop.run([&]() -> Async<UploadCredential> { co_return co_await credential(); });
    EXPECT_EQ(answer.endpoint, "sftp://upload.example:2222");
    EXPECT_EQ(askedFor, std::vector<std::string>{"42"});
}

TEST(PhotoUploadDependencies, SleepWaitsOnTheClockAndEndsQuietlyWhenCancelled) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    auto sleep = clockSleep(clock);
    auto sleeper = spawn(loop, [&]() -> Async<void> { co_await sleep(5s); });
    // Lets the sleeper reach its wait before the clock moves; its five seconds count from there,
    // so 4 s leaves it waiting and 1 s more ends it.
    loop.runUntilIdle();
    clock.advance(4s);
    EXPECT_FALSE(sleeper.isFinished());
    clock.advance(1s);
    EXPECT_NO_THROW(loop.run(sleeper));

    auto cancelled = spawn(loop, [&]() -> Async<void> { co_await sleep(1h); });
    // The task must already be asleep here, otherwise the cancellation would not test a sleep
    // under way.
    loop.runUntilIdle();
    cancelled.cancel();
    EXPECT_NO_THROW(loop.run(cancelled)); // back at once, without an error, no time passed
}

TEST(PhotoUploadDependencies, TheFactoryMakesADistinctUnconnectedConnectionPerCall) {
    auto factory = sftpTransportFactory();
    SFTPConnectionOptions options({"127.0.0.1", 22}, "u", "p", HostKeyPolicy::verify(std::nullopt), 3, 4, 20s,
                                  {});
    auto a = factory(options);
    auto b = factory(options);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // The factory hands back the transport interface; the cast shows that the real SFTP connection
    // is behind it and gives access to its channel count, the 3 passed in the options.
    auto connection = std::dynamic_pointer_cast<SFTPConnection>(a);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connection->channelCount(), 3);
}

TEST(PhotoUploadDependencies, ValuesCompareFieldByFieldAndListsInOrder) {
    UploadPreflightResult a{"7", 100, 10, {"a.jpg", "b.jpg"}, {}, {}, false};
    UploadPreflightResult b = a;
    EXPECT_EQ(a, b);
    // Same two names, other order: the lists are compared by position, not as sets.
    b.existingFilenames = {"b.jpg", "a.jpg"};
    EXPECT_NE(a, b);
    // Only the last field differs, absent against present, and that alone makes the values
    // unequal.
    EXPECT_NE((UploadCredential{"e", "u", "p", std::nullopt}), (UploadCredential{"e", "u", "p", "SHA256:x"}));
    EXPECT_EQ((UploadIdentityExtraction{}), (UploadIdentityExtraction{{}, {}}));
}

// The photo half raises these failures with their cause; the command-line tool reads the same
// words back from the queue file by the text rules, and must come to the same cause.
TEST(PhotoUploadDependencies, ARaisedCauseIsTheOneItsStoredWordsReadAs) {
    using K = UploadNoteKind;
    using C = UploadFailureCause;
    // Fields a note does not name keep their defaults. An endpoint that cannot be used counts as
    // other, whereas a host that cannot be reached counts as network.
    const std::pair<UploadNote, UploadFailureCause> raised[] = {
        {{.kind = K::signInToUpload}, C::other},
        {{.kind = K::signInToManage}, C::other},
        {{.kind = K::itemNotFound}, C::other},
        {{.kind = K::finishCurrentBatch}, C::other},
        {{.kind = K::cancelFirst}, C::other},
        {{.kind = K::preflightWrongAccount}, C::other},
        {{.kind = K::notAFile}, C::missing},
        {{.kind = K::invalidEndpoint, .name = "sftp://upload.example:99999"}, C::other},
        {{.kind = K::hostKeyChanged,
          .name = "upload.example:22",
          .detail = "SHA256:known",
          .otherDetail = "SHA256:sent"},
         C::other},
        {{.kind = K::unableToConnectTo, .name = "upload.example:22"}, C::network},
        {{.kind = K::connectionInterrupted}, C::network},
        {{.kind = K::connectionDropped}, C::network},
        {{.kind = K::waitingForServer}, C::server},
        {{.kind = K::uploadInterrupted}, C::closed},
        {{.kind = K::restartsFile}, C::closed},
        {{.kind = K::signedOut}, C::signout},
    };
    for (const auto& [note, cause] : raised) {
        // Only the finished text reaches the classifier, not the kind, so rewording a note can
        // change the cause it reads as.
        const std::string words = uploadNoteText(note);
        EXPECT_EQ(UploadFailureText::classify(words), cause) << words;
    }
}

TEST(Locked, RunsTheClosureWithTheValueAndAnswersItsResult) {
    Locked<int> counter(1);
    // The closure gets a reference: 1 becomes 3 in place, and the new value is also the result.
    EXPECT_EQ(counter.withLock([](int& v) { return v += 2; }), 3);
    // Built without a value, the flag starts as false.
    Locked<bool> flag;
    EXPECT_FALSE(flag.withLock([](bool& v) { return v; }));
}

} // namespace
