/*
 * Fills an UploadShell with closures that connect the uploads page to the rest of the application.
 * makeUploadShell turns its three shared pointers into weak ones and passes one record through
 * three helpers, each of which assigns its own closures, so the order of the helpers does not
 * matter. A closure that depends on an application object locks it when it is called, not when the
 * record is built. If the object is gone, the closure answers an empty value or does nothing.
 */
#include "KorvaneApp/Shell/UploadShellFactory.h"

#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/SignIn/AccountSetup.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Uploads/MemoryCards.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "UI/CommandRouting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace korvane {

namespace {

// What the hub reports and opens: the error centre, links, the library and the clipboard.
void addUploadShellReporting(UploadShell& shell, const std::weak_ptr<AppController>& weakApp,
                             const std::weak_ptr<SessionRuntime>& weakRuntime) {
    shell.report = [weakApp](std::exception_ptr error, std::string message) {
        // The description is added only if there is one: "Upload failed" with an error described
        // as "timed out" becomes "Upload failed — timed out". A null error or an empty description
        // leaves the message as it came.
        if (error) {
            const auto text = describeError(error, "");
            if (!text.empty()) {
                message += " — " + text;
            }
        }
        if (auto app = weakApp.lock()) {
            app->errors().report(error, std::move(message), ErrorCenterScope::uploads);
        }
    };
    shell.openURL = [](std::string url) { openLink(url, nullptr); };
    shell.webHost = [weakRuntime]() -> std::optional<std::string> {
        if (auto runtime = weakRuntime.lock()) {
            return runtime->configuration().webHost;
        }
        return std::nullopt;
    };
    shell.slug = [weakRuntime]() -> std::optional<std::string> {
        auto runtime = weakRuntime.lock();
        if (!runtime || !runtime->auth()) {
            return std::nullopt;
        }
        // The slug is optional in itself, so a user without one gives the same empty answer as
        // nobody being signed in.
        const auto& user = runtime->auth()->user();
        return user ? user->slug : std::nullopt;
    };
    shell.showLibrary = [weakApp] {
        // The selection is set only when it differs, so a call made while the library is on show
        // changes nothing.
        if (auto app = weakApp.lock(); app && app->selection() != SidebarItem::library) {
            app->setSelection(SidebarItem::library);
        }
    };
    shell.showUploadSettings = [] { CommandRouting::send(Command{"showUploadSettings:", {}, nullptr}); };
    shell.copy = [](std::string text) {
        auto* clipboard = QGuiApplication::clipboard();
        if (!clipboard) {
            return false;
        }
        // The system clipboard is shared with other programs and setText returns no result. The
        // text is therefore read back, and true means that it really is there.
        clipboard->clear();
        const auto wanted = QString::fromStdString(text);
        clipboard->setText(wanted);
        return clipboard->text() == wanted;
    };
}

// The account's state and its confirmation mail, as far as uploads need them.
void addUploadShellAccount(UploadShell& shell, const std::weak_ptr<AppController>& weakApp,
                           const std::weak_ptr<SessionRuntime>& weakRuntime) {
    shell.setup = [weakApp, weakRuntime]() -> UploadPresenter::Setup {
        auto app = weakApp.lock();
        auto runtime = weakRuntime.lock();
        // The controller is only checked for being alive; the facts below come from the runtime.
        if (!app || !runtime) {
            return UploadPresenter::Setup::none;
        }
        auto setup = runtime->accountSetup();
        std::optional<std::string> account;
        if (runtime->auth()) {
            if (const auto& user = runtime->auth()->user()) {
                account = user->id;
            }
        }
        const auto& cards = runtime->memoryCards()->cards();
        std::optional<std::string> card;
        // back() must not be called on an empty list. The last card is the one named here and also
        // the one that backUpCard uploads, so the two must keep choosing alike.
        if (!cards.empty()) {
            card = cards.back().name;
        }
        // Without an account setup the card is still passed on, because it does not depend on who
        // is signed in.
        if (!setup) {
            return UploadPresenter::Setup{std::nullopt, false, card};
        }
        return setup->uploadSetup(account, card);
    };
    shell.resendEmail = [weakApp, weakRuntime]() -> Async<std::string> {
        auto app = weakApp.lock();
        // Held in a local across the co_await below, so the runtime stays alive until the request
        // has finished.
        auto runtime = weakRuntime.lock();
        if (!app || !runtime) {
            co_return std::string();
        }
        auto setup = runtime->accountSetup();
        co_return setup ? co_await setup->resendConfirmationEmail() : std::string();
    };
    shell.checkEmail = [weakApp, weakRuntime]() -> Async<std::string> {
        auto app = weakApp.lock();
        auto runtime = weakRuntime.lock();
        if (!app || !runtime) {
            co_return std::string();
        }
        auto setup = runtime->accountSetup();
        co_return setup ? co_await setup->checkConfirmation() : std::string();
    };
}

void addUploadShellCardBackup(UploadShell& shell, const std::weak_ptr<AppController>& weakApp,
                              const std::weak_ptr<SessionRuntime>& weakRuntime,
                              const std::weak_ptr<UploadsSource>& weakUploads) {
    shell.backUpCard = [weakApp, weakRuntime, weakUploads]() -> Async<void> {
        auto app = weakApp.lock();
        auto runtime = weakRuntime.lock();
        auto uploads = weakUploads.lock();
        if (!app || !runtime || !uploads) {
            co_return;
        }
        // Read again at the time of the call, since the card named by an earlier setup answer may
        // have gone. That case throws to the awaiting caller, while a missing application object
        // above ends quietly.
        const auto cards = runtime->memoryCards()->cards();
        if (cards.empty()) {
            throw UploadErrorText("The card was removed");
        }
        co_await uploads->add({cards.back().url});
    };
}

} // namespace

UploadShell makeUploadShell(const std::shared_ptr<AppController>& app,
                            const std::shared_ptr<SessionRuntime>& runtime,
                            const std::shared_ptr<UploadsSource>& uploads) {
    // The closures capture only these weak copies, so an object that stores the shell does not
    // keep itself alive through it.
    std::weak_ptr<AppController> weakApp = app;
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    std::weak_ptr<UploadsSource> weakUploads = uploads;
    UploadShell shell;
    addUploadShellReporting(shell, weakApp, weakRuntime);
    addUploadShellAccount(shell, weakApp, weakRuntime);
    addUploadShellCardBackup(shell, weakApp, weakRuntime, weakUploads);
    return shell;
}

} // namespace korvane
