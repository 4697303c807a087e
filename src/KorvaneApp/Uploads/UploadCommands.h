#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Uploads/UploadShell.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneUploadText/UploadAttentionGroups.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadPresentation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class UploadsSource;

// The uploads page's command layer: every button, menu item and row command of the page ends
// here. A command asks for confirmation where the presenter has a prompt, runs on the uploads
// source and never fails towards the screen: a failure goes to the shell's report under the
// command's title, a cancellation is dropped, and a refused prompt ends the command quietly.
// Keeps no state between commands. GUI thread only.
class UploadCommands : public std::enable_shared_from_this<UploadCommands> {
public:
    using Prompt = UploadPresenter::Commands::Prompt;

    UploadCommands(std::shared_ptr<UploadsSource> source, UploadShell shell,
                   std::function<Async<bool>(Prompt)> confirm);

    // The page model follows these.
    Event<> onStorageVisited;
    Event<> onCredentialsVisited;
    Event<std::string> onNotice;

    const UploadShell& shell() const { return shell_; }
    const std::shared_ptr<UploadsSource>& source() const { return source_; }

    Async<void> perform(UploadPresenter::ActionID action);
    Async<void> perform(UploadPresenter::Commands::RowCommand command, UploadItem item);
    Async<void> performAction(UploadPresenter::AttentionGroup group);
    Async<void> forgetEarlier(std::string id, std::string label);
    Async<void> clearHistory();
    // True only when the source took the value.
    Async<bool> setConcurrency(int concurrency);
    Async<void> uploadAgain(std::vector<std::string> ids, std::string failureTitle);
    Async<void> retry(std::vector<std::string> ids, std::string failureTitle);
    Async<void> openStorage();
    Async<void> pauseNow();
    Async<void> uploadPhotosOnly();

    // Runs `command(*this)`, what the user asked for, to its end, also when the page that asked
    // closes meanwhile: the commands are held until then. Only for commands made shared. The page
    // may await the task in its own lifetime to show the outcome.
    template <class F> auto run(F command) {
        return lifetime_.spawn(
            [self = shared_from_this(), command = std::move(command)]() mutable { return command(*self); });
    }

private:
    // Runs the body; a failure other than a cancellation is reported under the title.
    Async<bool> guarded(std::string title, std::function<Async<void>()> body);
    Async<void> uploadAgainChunks(std::vector<std::string> ids);
    Async<void> retryBody(std::vector<std::string> ids);
    void open(const std::string& url);

    std::shared_ptr<UploadsSource> source_;
    UploadShell shell_;
    std::function<Async<bool>(Prompt)> confirm_;
    Lifetime lifetime_;
};

} // namespace korvane
