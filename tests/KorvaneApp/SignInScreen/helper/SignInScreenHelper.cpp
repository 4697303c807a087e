// The sign-in screen in a plain window of a real X display, for the tests that drive it with
// the X server's own input:
//
//   SignInScreenHelper API_BASE WEB_BASE
//
// Signs in against the service at API_BASE (a loopback test server) into the credentials file
// of $HOME, opens the browser through the desktop's URL handler, prints each sign-in status
// ("status twoFactor") as it changes and exits 0 once signed in.

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "ConcurrencyQt/QtMainExecutor.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/SignIn/SharedCredentialsRecovery.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/SignInScreen/SignInView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/DeviceLoginAPIService.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

using namespace korvane;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s API_BASE WEB_BASE\n", argv[0]);
        return 64;
    }
    QApplication application(argc, argv);
    QtMainExecutor executor;
    ScopedMainExecutor main(executor);
    Brand::registerFonts();

    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : ".";
    auto logger =
        std::make_shared<KorvaneLogger>(LogLevel::debug, OrderedJSON::Object{}, std::vector<std::string>{},
                                        std::make_shared<MemoryLogDestination>());
    auto session =
        SharedCredentialsSession::make(CredentialsStore(home + "/.korvane/credentials.json", "staging"));
    auto api = std::make_shared<AuthAPIService>();
    auto recovery = std::make_shared<SharedCredentialsRecovery>(session, api, *logger);
    KorvaneClientConfiguration configuration;
    configuration.source = "desktop";
    configuration.version = "1.0.0";
    configuration.userAgent = "korvane-desktop/1.0.0";
    configuration.endpoints = KorvaneEndpoints(argv[1], argv[2]);
    configuration.session = session;
    configuration.recovery = recovery;
    KorvaneClient::configure(configuration);
    auto network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    auto auth = SignInService::make({
        .session = session,
        .network = network,
        .logger = logger->child("auth"),
        .api = api,
        .deviceLogin = std::make_shared<DeviceLoginAPIService>(),
        // What the application's run opens pages with: the desktop's URL handler (xdg-open).
        .openURL =
            [](const std::string& url, std::function<void()> failed) {
                if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url)))) {
                    failed();
                }
            },
    });

    QWidget window;
    window.setWindowTitle("Korvane sign-in test");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    SignInView* screen = nullptr;
    spawn(GuiThread::executor(), [&]() -> Async<void> {
        co_await auth->validateStoredCredentials(session->current(), false);
        screen = new SignInView(auth, argv[2], ContinuousClock::shared(),
                                [] { return std::chrono::system_clock::now(); });
        layout->addWidget(screen);
        window.resize(900, 760);
        window.show();
    });
    // Each status as it settles, so that the driving test knows when the screen has moved on.
    Observing signedIn([&] {
        static const char* names[] = {"loading",       "unauthenticated", "authenticating", "twoFactor",
                                      "devicePending", "authenticated",   "error"};
        std::printf("status %s\n", names[static_cast<int>(auth->status())]);
        std::fflush(stdout);
        if (auth->status() == SignInService::Status::authenticated) {
            QApplication::exit(0);
        }
    });
    const int code = QApplication::exec();
    auth->stop();
    return code;
}
