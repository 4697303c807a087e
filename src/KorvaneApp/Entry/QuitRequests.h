#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneUploadText/UploadNotifications.h"

#include <functional>
#include <optional>

namespace korvane {

// Every way of quitting (the menu, its shortcut, a signal, the session ending) comes here. While
// uploads run the user is asked first (but not for a signal, see `demand`), once: a quit asked
// while the question is up is refused, keeping the uploads leaves everything running, and once
// confirmed later quits ask no more. The question follows the uploads while it is up (see
// `uploadsChanged`) and only its answer quits: the uploads ending meanwhile quit nothing. The
// shut-down runs once; the process ends after it. GUI thread only.
class QuitRequests {
public:
    struct Hooks {
        // What to ask before quitting now; none when nothing is being uploaded.
        std::function<std::optional<UploadPresenter::QuitPrompt>()> prompt;
        // Shows the question and answers the index of the button chosen (0 keep, 1 quit).
        std::function<Async<int>(UploadPresenter::QuitPrompt)> ask;
        // Words the question on screen anew, its buttons too.
        std::function<void(const UploadPresenter::QuitPrompt&)> reword;
        // Stops the desktop surfaces and takes the runtime down.
        std::function<Async<void>()> shutDown;
        // Ends the process's event loop with this exit code.
        std::function<void(int)> terminate;
    };

    enum class Answer { refused, asking, terminating };

    explicit QuitRequests(Hooks hooks);
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

    Answer request();
    // A quit nobody is there to answer (SIGTERM, SIGINT): no question, also while uploads run, and
    // one already up no longer holds the quit back. The system follows such a signal with a kill
    // when the process lingers, so asking would only lose what a clean take-down keeps.
    Answer demand();
    // What the question asks about may have changed. While it is up it says what holds now; once
    // nothing is left to lose (the uploads finished meanwhile) it says that quitting loses nothing
    // and still waits for its answer, which alone decides.
    void uploadsChanged();
    bool prompting() const { return prompting_; }
    // The question's wording while it is up.
    const std::optional<UploadPresenter::QuitPrompt>& shown() const { return shown_; }
    bool confirmed() const { return confirmed_; }

private:
    Async<void> askThenQuit(UploadPresenter::QuitPrompt prompt);
    Async<void> shutDownThenTerminate();
    void startShutDown();

    Hooks hooks_;
    bool prompting_ = false;
    bool confirmed_ = false;
    std::optional<UploadPresenter::QuitPrompt> shown_;
    Task<void> asking_;
    Task<void> shuttingDown_;
    Lifetime lifetime_;
};

} // namespace korvane
