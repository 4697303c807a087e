/*
 * Signs the account out, after a confirmation where one is called for. confirmSignOut decides on
 * the GUI thread whether to ask, and both its direct and its confirmed path end in performSignOut.
 * The question and the sign-out each run as a task started through the controller's run, so they
 * end with the controller.
 */
#include "KorvaneApp/App/AccountActions.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneUploadText/UploadNotifications.h"
#include "UI/Alerts.h"

#include <QPointer>
#include <QWidget>

namespace korvane {

void performSignOut(const std::shared_ptr<SessionRuntime>& runtime,
                    const std::shared_ptr<AppController>& app) {
    GuiThread::assertIsolated("performSignOut");
    app->run([runtime, app]() -> Async<void> {
        // attempt turns a throw into a value, so failures can be told apart here: a cancellation
        // is dropped, anything else reaches the error centre.
        std::exception_ptr failure = (co_await attempt(runtime->signOut())).error();
        if (failure && !isCancellation(failure)) {
            app->errors().report(failure, describeError(failure, "Unable to sign out"),
                                 ErrorCenterScope::auth);
        }
    });
}

void confirmSignOut(const std::shared_ptr<AppController>& app, QWidget* window, bool alwaysAsk) {
    GuiThread::assertIsolated("confirmSignOut");
    auto runtime = app->readyRuntime();
    if (!runtime) {
        return;
    }
    std::optional<std::string> warning;
    if (auto uploads = runtime->transfers()->uploads()) {
        warning = UploadPresenter::pauseNote(uploads->state());
    }
    if (!window) {
        performSignOut(runtime, app);
        return;
    }
    if (!alwaysAsk && !warning) {
        performSignOut(runtime, app);
        return;
    }
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QStringLiteral("Sign out of Korvane?");
    options.informativeText = QString::fromStdString(
        warning.value_or("You can sign in again at any time. Your photos stay in your library."));
    options.buttons = {QStringLiteral("Sign Out"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    // The window may be destroyed before the task gets to the alert; the QPointer then reads null
    // instead of dangling.
    QPointer<QWidget> target(window);
    app->run([options, target, runtime, app]() -> Async<void> {
        const int answer = co_await runAlert(options, target.data());
        // The answer is an index into options.buttons: 0 is Sign Out, 1 is Cancel.
        if (answer == 0) {
            performSignOut(runtime, app);
        }
    });
}

} // namespace korvane
