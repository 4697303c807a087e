/*
 * Tests the component that holds an account's setup status: its email, whether that is still
 * unconfirmed, and its number of images. The fixture feeds it queued answers and a clock that
 * stands still until a test moves it, so waits are exact and no network is used. Refreshing and
 * checking again go through the load closure, resending goes through the resend closure, and the
 * upload hints are read from the status they leave behind. The last test swaps the queued load for
 * the real query against a scripted server.
 */
#include "KorvaneApp/SignIn/AccountSetup.h"
#include "KorvaneApp/SignIn/SignInServiceTesting.h"
#include "Observation/ObservationTracking.h"

#include <deque>
#include <stdexcept>

using namespace korvane;
using namespace korvane::signintest;
using Status = AccountSetup::Status;

namespace {

// The component with scripted answers and a clock the test moves by hand.
struct AccountSetupTest : ::testing::Test, MainLoop {
    // Each call takes one answer from the front, so a test must queue at least as many as it
    // causes: reading the front of an empty deque is undefined.
    std::deque<std::optional<Status>> loads; // none: the load fails
    std::deque<EmailVerificationResend> resends;
    int loadCalls = 0;
    int resendCalls = 0;
    std::chrono::system_clock::time_point now = std::chrono::sys_days(std::chrono::year(2025) / 3 / 1);

    // Declared after the queues, counters and clock its closures use, so it is built after them
    // and destroyed before them.
    AccountSetup setup{[this]() -> Async<Status> {
                           // Counted before the answer is looked at, so failed loads count as
                           // well.
                           ++loadCalls;
                           auto next = loads.front();
                           loads.pop_front();
                           if (!next) {
                               throw std::runtime_error("offline");
                           }
                           co_return *next;
                       },
                       [this]() -> Async<EmailVerificationResend> {
                           ++resendCalls;
                           auto next = resends.front();
                           resends.pop_front();
                           co_return next;
                       },
                       [this] { return now; }};
};

// The values are the account's ID, its email, whether that is unconfirmed, and the number of
// images.
const Status unconfirmed{"1", "ann@example.com", true, 0};
const Status confirmed{"1", "ann@example.com", false, 12};

} // namespace

TEST_F(AccountSetupTest, ARefreshKeepsOnlyItsOwnAccountsStatus) {
    // One answer for each refresh below: a failure, a status for account "2" although "1" was
    // asked for, and the right one. The first two must leave the status empty.
    loads = {std::nullopt, Status{"2", "b@example.com", false, 3}, unconfirmed};
    EXPECT_EQ(run(setup.refresh("1")), std::nullopt); // the load failed
    EXPECT_EQ(run(setup.refresh("1")), std::nullopt); // another account's status
    EXPECT_FALSE(setup.status());
    EXPECT_EQ(run(setup.refresh("1")), unconfirmed);
    EXPECT_EQ(setup.status(), unconfirmed);

    // The same status loaded again tells nobody.
    int told = 0;
    withObservationTracking([&] { (void)setup.status(); }, [&] { ++told; });
    // The first answer equals the status already held, so the observer stays silent; the second
    // differs and is told once.
    loads = {unconfirmed, confirmed};
    run(setup.refresh("1"));
    EXPECT_EQ(told, 0);
    run(setup.refresh("1"));
    EXPECT_EQ(told, 1);
}

TEST_F(AccountSetupTest, ResendingHonoursTheServicesWait) {
    struct Case {
        EmailVerificationResend answer;
        std::string text;
        std::optional<std::chrono::seconds> wait; // none: unchanged
    } cases[] = {
        {EmailVerificationResend::sent(0), "Sent. Check your inbox, and your spam folder too.", 1s},
        {EmailVerificationResend::sent(60), "Sent. Check your inbox, and your spam folder too.", 60s},
        {EmailVerificationResend::rateLimited(30), "You can ask for another email in 30 seconds.", 30s},
        {EmailVerificationResend::unavailable(), "Couldn\u2019t send the email. Try again in a moment.",
         std::nullopt},
        {EmailVerificationResend::alreadyConfirmed(), "Your email is confirmed. You\u2019re ready to upload.",
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The clock stands still in this loop, so the wait set by one row would keep the next row
        // from asking the service.
        setup.setResendAvailableAt(std::nullopt);
        resends = {c.answer};
        EXPECT_EQ(run(setup.resendConfirmationEmail()), c.text);
        EXPECT_EQ(setup.resendAvailableAt(), c.wait ? std::optional(now + *c.wait)
                                                    : std::optional<std::chrono::system_clock::time_point>());
    }
    EXPECT_EQ(resendCalls, 5);

    // Within the wait the service is not asked.
    setup.setResendAvailableAt(now + 30s);
    // 20 of the 30 seconds have passed, which leaves 10 in the text.
    now += 20s;
    EXPECT_EQ(run(setup.resendConfirmationEmail()), "You can ask for another email in 10 seconds.");
    setup.setResendAvailableAt(now + 400ms);
    EXPECT_EQ(run(setup.resendConfirmationEmail()), "You can ask for another email in 1 second.");
    EXPECT_EQ(resendCalls, 5);

    // Already confirmed: a status there learns it.
    setup.setStatus(unconfirmed);
    // The 400 ms wait set above would otherwise answer this call without asking the service.
    setup.setResendAvailableAt(std::nullopt);
    resends = {EmailVerificationResend::alreadyConfirmed()};
    run(setup.resendConfirmationEmail());
    EXPECT_EQ(setup.status()->emailUnconfirmed, false);
}

// Part of a second counts as a whole one, so the text never promises too early a time: 10.2 s
// gives 11, and 1.001 s gives 2.
TEST_F(AccountSetupTest, TheWaitingTextRoundsUp) {
    EXPECT_EQ(AccountSetup::waitingText(now + 10200ms, now), "You can ask for another email in 11 seconds.");
    EXPECT_EQ(AccountSetup::waitingText(now + 400ms, now), "You can ask for another email in 1 second.");
    EXPECT_EQ(AccountSetup::waitingText(now + 1s, now), "You can ask for another email in 1 second.");
    EXPECT_EQ(AccountSetup::waitingText(now + 1001ms, now), "You can ask for another email in 2 seconds.");
    // A time already past still gives one second, not zero or a negative number.
    EXPECT_EQ(AccountSetup::waitingText(now - 5s, now), "You can ask for another email in 1 second.");
}

TEST_F(AccountSetupTest, CheckingAgain) {
    // Without a status there is no account to load for, so the answer comes without a load.
    EXPECT_EQ(run(setup.checkConfirmation()), "Couldn\u2019t check right now. Try again in a moment.");
    EXPECT_EQ(loadCalls, 0);
    setup.setStatus(unconfirmed);
    loads = {std::nullopt, unconfirmed, confirmed};
    EXPECT_EQ(run(setup.checkConfirmation()), "Couldn\u2019t check right now. Try again in a moment.");
    EXPECT_EQ(run(setup.checkConfirmation()),
              "Not confirmed yet. Open the link in the email, then try again.");
    EXPECT_EQ(run(setup.checkConfirmation()), "Your email is confirmed. You\u2019re ready to upload.");
}

TEST_F(AccountSetupTest, UploadHintsForTheAccountShown) {
    using Setup = UploadPresenter::Setup;
    // The hints are the email to confirm, whether this is the first upload, and the card's name.
    // With no status, only the card's name is passed on.
    EXPECT_EQ(setup.uploadSetup("1", "EOS_DIGITAL"), (Setup{std::nullopt, false, "EOS_DIGITAL"}));
    setup.setStatus(Status{"1", "ann@example.com", false, 0});
    // Confirmed with 0 images gives the first-upload hint; unconfirmed with 4 images, below, gives
    // the email instead.
    EXPECT_EQ(setup.uploadSetup("1", std::nullopt), (Setup{std::nullopt, true, std::nullopt}));
    setup.setStatus(Status{"1", "ann@example.com", true, 4});
    EXPECT_EQ(setup.uploadSetup("1", std::nullopt), (Setup{"ann@example.com", false, std::nullopt}));
    // The status held belongs to account "1", so nothing of it is shown to "2", nor to a missing
    // account.
    EXPECT_EQ(setup.uploadSetup("2", std::nullopt), (Setup{std::nullopt, false, std::nullopt}));
    EXPECT_EQ(setup.uploadSetup(std::nullopt, "CARD"), (Setup{std::nullopt, false, "CARD"}));
    setup.setStatus(std::nullopt); // the account changed
    EXPECT_EQ(setup.uploadSetup("1", std::nullopt), Setup::none);
}

// The application's load: the first-run query through the network service.
TEST_F(SignInServiceTest, AccountSetupLoadsThroughTheNetworkService) {
    toolSignsIn("token-7", "refresh-7");
    build();
    server.route(graphQLPath,
                 ScriptedResponse::json(
                     200, R"({"data":{"me":{"__typename":"User","id":7,"email":"ann@example.com",)"
                          R"("emailVerificationRequired":true},"images":{"__typename":"ImageConnection",)"
                          R"("pageInfo":{"__typename":"PageInfo","totalCount":0}}}})"));
    AccountSetup setup(
        AccountSetup::loadThrough(network),
        []() -> Async<EmailVerificationResend> { co_return EmailVerificationResend::unavailable(); },
        [] { return std::chrono::system_clock::now(); });
    // The service sends the ID as the number 7; it has to arrive as the text "7", or the refresh
    // would drop it as another account's status.
    EXPECT_EQ(run(setup.refresh("7")), (Status{"7", "ann@example.com", true, 0}));
    EXPECT_EQ(server.requests(graphQLPath).back().header("Authorization"), "Bearer token-7");
    EXPECT_NE(server.requests(graphQLPath).back().body.find("DesktopFirstRun"), std::string::npos);
}
