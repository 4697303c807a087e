/*
 * Makes a real session runtime, builds the sign-in screen from it and checks the texts and steps
 * shown.
 */
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/Shell/ScreenFactory.h"
#include "KorvaneApp/SignInScreen/SignInView.h"

using namespace korvane;
using namespace korvane::runtimetest;

namespace {
using SignInScreenRuntimeTest = RuntimeFixture;
} // namespace

// The window's screen is made from the run alone: it follows the run's sign-in service and
// names the run's web host.
TEST_F(SignInScreenRuntimeTest, TheWindowsSignInScreenFollowsTheRunsServiceAndNamesItsWebHost) {
    // Set before the runtime is made, so that the run starts with this host. The texts below show
    // it without scheme or port.
    korvane::testing::EnvironmentVariables web{
        {"KORVANE_WEB_HOST", std::string("https://web.korvane.test:8443")}};
    auto runtime = loop.run(SessionRuntime::make(makeAppLogger(LogLevel::debug, "1.0.0"), dependencies()));
    ASSERT_EQ(runtime->auth()->status(), SignInService::Status::unauthenticated);
    {
        std::unique_ptr<QWidget> made(makeSignInScreen(nullptr, runtime));
        // A cast to a reference throws if the screen is of another type.
        auto& screen = dynamic_cast<SignInView&>(*made);
        EXPECT_EQ(screen.shownStep(), SignInStep::choices);
        EXPECT_EQ(screen.views().choicesSubtitle->plainText(),
                  "Sign in or create an account on web.korvane.test. This window carries on by itself.");
        // Searching backwards from position 0 matches only at the start of the text.
        EXPECT_EQ(
            screen.views().waitingSubtitle->plainText().rfind("web.korvane.test is open in your browser.", 0),
            0u);
        screen.showEmailForm();
        EXPECT_EQ(screen.shownStep(), SignInStep::email);
    }
    // The screen is already destroyed when its runtime is disposed of.
    loop.run(runtime->dispose());
}
