#include "KorvaneApp/Entry/QuitRequests.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"

#include <utility>

namespace korvane {

QuitRequests::QuitRequests(Hooks hooks)
    : hooks_(std::move(hooks)) {}

QuitRequests::Answer QuitRequests::request() {
    GuiThread::assertIsolated("QuitRequests");
    if (shuttingDown_) {
        return Answer::terminating;
    }
    if (!confirmed_) {
        std::optional<UploadPresenter::QuitPrompt> prompt = hooks_.prompt ? hooks_.prompt() : std::nullopt;
        if (prompt) {
            if (prompting_) {
                return Answer::refused;
            }
            prompting_ = true;
            shown_ = prompt;
            asking_ =
                lifetime_.spawn([this, question = std::move(*prompt)]() { return askThenQuit(question); });
            return Answer::asking;
        }
    }
    startShutDown();
    return Answer::terminating;
}

QuitRequests::Answer QuitRequests::demand() {
    GuiThread::assertIsolated("QuitRequests");
    confirmed_ = true;
    startShutDown();
    return Answer::terminating;
}

void QuitRequests::uploadsChanged() {
    GuiThread::assertIsolated("QuitRequests");
    if (!prompting_ || confirmed_) {
        return;
    }
    std::optional<UploadPresenter::QuitPrompt> prompt = hooks_.prompt ? hooks_.prompt() : std::nullopt;
    // The uploads are done: nothing is lost either way now, and the question says so. It still
    // waits: one that went and took the program with it, while the user was still reading it,
    // would end it behind the user's back.
    if (!prompt) {
        prompt = UploadPresenter::quitPromptAfterUploads();
    }
    if (*prompt == shown_) {
        return;
    }
    shown_ = prompt;
    if (hooks_.reword) {
        hooks_.reword(*prompt);
    }
}

Async<void> QuitRequests::askThenQuit(UploadPresenter::QuitPrompt prompt) {
    int answer = 0;
    try {
        answer = co_await hooks_.ask(std::move(prompt));
    } catch (const CancellationError&) {
        // A question called off keeps the application running; once the requests are gone, this
        // ends here.
        checkCancellation();
        answer = 0;
    } catch (...) {
        // A question that could not be shown or was called off keeps the application running.
        answer = 0;
    }
    prompting_ = false;
    shown_.reset();
    // A quit nobody could answer came meanwhile: it is under way already.
    if (confirmed_) {
        co_return;
    }
    if (answer != 1) {
        co_return;
    }
    confirmed_ = true;
    startShutDown();
}

void QuitRequests::startShutDown() {
    if (shuttingDown_) {
        return;
    }
    shuttingDown_ = lifetime_.spawn([this] { return shutDownThenTerminate(); });
}

Async<void> QuitRequests::shutDownThenTerminate() {
    try {
        if (hooks_.shutDown) {
            co_await hooks_.shutDown();
        }
    } catch (const CancellationError&) {
        // A take-down called off still ends the process; once the requests are gone, this ends
        // here.
        checkCancellation();
    } catch (...) {
        // The process ends whatever the take-down came to: a quit is never undone by it.
    }
    if (hooks_.terminate) {
        hooks_.terminate(0);
    }
}

} // namespace korvane
