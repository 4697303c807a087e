#pragma once

#include "Concurrency/Async.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadPresentOptions.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// What the uploads page, its commands and its page model are given of the application, so that
// none of them refers to the application controller, the runtime, the sign-in service or the
// memory cards; the shell makes it for the running application. A value of closures: copies
// share what the closures captured. Every closure is called on the GUI thread.
struct UploadShell {
    // A failure notice under the uploads scope; the error may be absent.
    std::function<void(std::exception_ptr error, std::string message)> report;
    // The link opened by the desktop.
    std::function<void(std::string url)> openURL;
    // The running environment's web host, exactly as configured (possibly empty).
    std::function<std::optional<std::string>()> webHost;
    // The signed-in user's public page name.
    std::function<std::optional<std::string>()> slug;
    std::function<void()> showLibrary;
    std::function<void()> showUploadSettings;
    // Another host's own confirmation prompts; empty: the screen asks with its own alert.
    std::function<Async<bool>(UploadPresenter::Commands::Prompt)> confirm;
    // The text on the clipboard; false when the clipboard did not take it.
    std::function<bool(std::string text)> copy;
    // First-use facts for the page's guidance.
    std::function<UploadPresenter::Setup()> setup;
    // The confirmation e-mail asked for again, and the state checked again: the text to show.
    std::function<Async<std::string>()> resendEmail;
    std::function<Async<std::string>()> checkEmail;
    // The inserted memory card added to the uploads.
    std::function<Async<void>()> backUpCard;
};

} // namespace korvane
