/*
 * Decides what the local photos screen shows and runs its commands on the catalog. The free
 * functions are pure: they turn a snapshot of state into a content choice or a text. Most commands
 * go through runAction, which starts the change with carryOut and then follows it in a second task
 * that owns the busy label, the error notice and the success step. A selection made while another
 * command is busy, and forgetting a folder, use reportFailure instead and leave the busy label and
 * the notice alone.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosScreenRules.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"

namespace korvane {

namespace {

// Both retry states read the same apart from the body; the action alone tells whether the button
// reopens the catalog or reloads the pager.
LocalStateContent retryState(const std::string& body, LocalStateContent::Action action) {
    LocalStateContent state;
    state.symbol = "arrow.clockwise";
    state.title = "Couldn't load local photos";
    state.body = body;
    state.buttonVisible = true;
    state.buttonTitle = "Try again";
    state.action = action;
    return state;
}

} // namespace

// The order of the tests carries the meaning, since several inputs can hold at once. For example,
// a selected folder with an empty, idle pager gives the skeleton while its scan runs, and "No
// supported photos found" once the scan has ended.
LocalPhotosContentChoice chooseLocalPhotosContent(const LocalPhotosContentInputs& in) {
    if (in.catalogError) {
        return {LocalPhotosContent::state,
                retryState(*in.catalogError, LocalStateContent::Action::retryOpen)};
    }
    if (!in.isLoaded) {
        return {LocalPhotosContent::blank, {}};
    }
    if (!in.selectedFolderId) {
        LocalStateContent state;
        state.symbol = "folder.badge.questionmark";
        state.title = "Bring a photo folder into view";
        state.body = "Korvane stores its metadata locally. Your original files stay exactly where they are.";
        state.buttonVisible = true;
        state.buttonTitle = "Choose folder";
        state.buttonSymbol = "folder";
        state.buttonPrimary = true;
        state.buttonIsDefault = true;
        state.action = LocalStateContent::Action::chooseFolder;
        return {LocalPhotosContent::state, state};
    }
    // An error beside listed photos does not count here, so the grid stays up. This test precedes
    // the pending one, so an error still set during a new load would hide the skeleton; the pager
    // clears it before loading into an empty list.
    if (in.pagerError && in.pagerEmpty) {
        return {LocalPhotosContent::state,
                retryState(*in.pagerError, LocalStateContent::Action::reloadPager)};
    }
    // Right after a selection the pager may still hold the previous folder's photos. Comparing the
    // ids keeps those from appearing under the new folder.
    if (in.pagerPending || in.pagerFolderId != in.selectedFolderId) {
        return {LocalPhotosContent::skeleton, {}};
    }
    if (!in.pagerEmpty) {
        return {LocalPhotosContent::grid, {}};
    }
    // Its photos show as the scan writes them; until the first, the folder is not yet empty.
    if (in.scanningSelected) {
        return {LocalPhotosContent::skeleton, {}};
    }
    LocalStateContent state;
    state.symbol = "folder.badge.questionmark";
    state.title = "No supported photos found";
    state.body = "Try another folder or rescan after adding photos and camera RAW files.";
    return {LocalPhotosContent::state, state};
}

// No tooltip means there is something to add. With 12 indexed photos and 0 eligible the text says
// that all are in Korvane already; with 0 indexed it says there are none.
std::optional<std::string> localAddAllTooltip(const LocalFolderSummary& folder) {
    if (folder.eligibleCount > 0) {
        return std::nullopt;
    }
    if (folder.imageCount > 0) {
        return "Every indexed photo is already in Korvane";
    }
    return "No local photos are available";
}

std::string localPhotosSubtitle(const LocalFolderSummary& folder, const Text::Locale& locale) {
    return LocalPhotosText::count(folder.imageCount, locale) + " indexed photos in " + folder.name;
}

std::string localFolderPopUpTitle(const LocalFolderSummary& folder, const Text::Locale& locale) {
    return folder.name + " \u00b7 " + LocalPhotosText::count(folder.imageCount, locale);
}

std::optional<std::string> localScanNoticeTitle(LocalScanPhase phase) {
    switch (phase) {
    case LocalScanPhase::discovering:
        return "Discovering photos";
    case LocalScanPhase::extracting:
        return "Reading photo metadata";
    case LocalScanPhase::checkingKorvane:
        return "Checking what is already in Korvane";
    default:
        return std::nullopt;
    }
}

// An empty string counts as no message, so an empty action error lets the scan's message through.
std::optional<std::string> localErrorNoticeText(const std::optional<std::string>& actionError,
                                                const LocalScanState& scan) {
    if (actionError && !actionError->empty()) {
        return actionError;
    }
    if (scan.message && !scan.message->empty()) {
        return scan.message;
    }
    return std::nullopt;
}

LocalPhotosCommands::LocalPhotosCommands(Operations operations, Shell shell, Prompts prompts)
    : operations_(std::move(operations))
    , shell_(std::move(shell))
    , prompts_(std::move(prompts)) {}

// Stricter than the plain busy test: rescan and forget also wait for a running scan, while adding
// folders and uploading test only the busy label. Without a scanRunning function no scan is
// assumed.
bool LocalPhotosCommands::blocked() const {
    return busy_.get().has_value() || (operations_.scanRunning && operations_.scanRunning());
}

// A change handed to the catalog can outlive this object, so the operations passed in capture
// copies of the functions and ids they need, never `this`. The fallback ties the change to
// lifetime_.
Task<void> LocalPhotosCommands::carryOut(std::function<Async<void>()> operation) {
    if (operations_.carryOut) {
        return operations_.carryOut(std::move(operation));
    }
    return lifetime_.spawn(std::move(operation));
}

// Reports to the shell only; actionError_ and busy_ stay as they are, because they may belong to
// another command that is still running. Cancellation passes through unreported.
Async<void> LocalPhotosCommands::reportFailure(Task<void> change, std::string failureText) {
    try {
        co_await change;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        if (shell_.report) {
            shell_.report(std::current_exception(), failureText);
        }
    }
}

// Callers test busy_ first, as nothing here refuses a second action. The change starts before the
// task that watches it, so cancelling the watcher is separate from cancelling the change.
Task<void> LocalPhotosCommands::runAction(std::string label, std::string failureText,
                                          std::function<Async<void>()> operation,
                                          std::function<void()> succeeded) {
    busy_.set(std::move(label));
    actionError_.set(std::nullopt);
    Task<void> change = carryOut(std::move(operation));
    return lifetime_.spawn([this, change, failureText = std::move(failureText),
                            succeeded = std::move(succeeded)]() -> Async<void> {
        std::exception_ptr failure;
        try {
            co_await change;
        } catch (...) {
            // The commands gone: nothing of theirs runs. Else any failure of the change, its own
            // cancellation included, is shown below.
            if (isCancelled()) {
                throw;
            }
            failure = std::current_exception();
        }
        if (failure) {
            actionError_.set(errorMessageOrFallback(failure, "The local photo action failed"));
            if (shell_.report) {
                shell_.report(failure, failureText);
            }
        } else if (succeeded) {
            succeeded();
        }
        // Cleared last, so the commands that test busy_ are still refused while the failure is
        // reported or the success step runs.
        busy_.set(std::nullopt);
    });
}

std::optional<Task<void>> LocalPhotosCommands::chooseFolder() {
    if (busy_.get() || !prompts_.chooseFolder) {
        return std::nullopt;
    }
    // Set before the chooser opens, so a second request is refused while the first is still
    // asking.
    busy_.set("choose");
    return lifetime_.spawn([this]() -> Async<void> {
        std::optional<std::string> path;
        try {
            path = co_await prompts_.chooseFolder();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A chooser that could not be shown chooses nothing.
        }
        // Released on every outcome that gets here, so a cancelled chooser does not leave the
        // commands busy. With a path, runAction sets the label again at once.
        busy_.set(std::nullopt);
        if (!path) {
            co_return;
        }
        co_await runAction("choose", "Unable to update local photos",
                           [add = operations_.addFolder, path = *path]() { return add(path); });
    });
}

std::optional<Task<void>> LocalPhotosCommands::addFolders(std::vector<std::string> paths) {
    if (busy_.get() || paths.empty()) {
        return std::nullopt;
    }
    // In order; the first failure ends the drop, the folders added before it stay.
    return runAction("choose", "Unable to update local photos",
                     [add = operations_.addFolder, paths = std::move(paths)]() -> Async<void> {
                         for (const std::string& path : paths) {
                             co_await add(path);
                         }
                     });
}

std::optional<Task<void>> LocalPhotosCommands::selectFolder(std::string folderId) {
    // Selecting the folder that is already selected starts nothing, even when no other command
    // runs.
    if (operations_.selectedFolderId && operations_.selectedFolderId() == folderId) {
        return std::nullopt;
    }
    auto select = [select = operations_.selectFolder, folderId]() { return select(folderId); };
    if (!busy_.get()) {
        return runAction("select", "Unable to update local photos", std::move(select));
    }
    // Another action runs: the selection goes through without the busy state.
    return lifetime_.spawn([this, change = carryOut(std::move(select))]() -> Async<void> {
        // Example: choosing folder B during an upload starts the selection at once, and the label
        // stays "upload" until the upload itself ends.
        co_await reportFailure(change, "Unable to update local photos");
    });
}

std::optional<Task<void>> LocalPhotosCommands::rescan() {
    if (blocked()) {
        return std::nullopt;
    }
    const auto folderId = operations_.selectedFolderId ? operations_.selectedFolderId() : std::nullopt;
    if (!folderId) {
        return std::nullopt;
    }
    return runAction("scan", "Unable to update local photos",
                     [scan = operations_.scanFolder, id = *folderId]() { return scan(id); });
}

std::optional<Task<void>> LocalPhotosCommands::uploadAll() {
    if (busy_.get()) {
        return std::nullopt;
    }
    const auto folderId = operations_.selectedFolderId ? operations_.selectedFolderId() : std::nullopt;
    if (!folderId) {
        return std::nullopt;
    }
    // showUploads is the success step, so it runs only after queueing succeeded; runAction skips
    // it when it is empty.
    return runAction(
        "upload", "Couldn\u2019t add these photos to Upload",
        [queue = operations_.queueFolder, id = *folderId]() { return queue(id); }, shell_.showUploads);
}

std::optional<Task<void>> LocalPhotosCommands::addToUpload(const std::vector<LocalImageSummary>& images) {
    if (busy_.get() || images.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    for (const LocalImageSummary& image : images) {
        ids.push_back(image.id);
    }
    // The count is read here, before the ids are moved into the operation.
    const std::string failure = ids.size() == 1 ? "Couldn\u2019t add this photo to Upload"
                                                : "Couldn\u2019t add these photos to Upload";
    return runAction(
        "upload", failure, [queue = operations_.queueImages, ids = std::move(ids)]() { return queue(ids); },
        shell_.showUploads);
}

std::optional<Task<void>> LocalPhotosCommands::forget(const LocalFolderSummary& folder) {
    if (blocked() || !prompts_.confirmForget) {
        return std::nullopt;
    }
    // The id and name are copied because the caller's folder need not live until the user answers.
    // A returned task means only that the question was started, not that the folder was forgotten.
    return lifetime_.spawn([this, id = folder.id, name = folder.name]() -> Async<void> {
        const bool confirmed = co_await prompts_.confirmForget(name);
        if (!confirmed) {
            co_return;
        }
        co_await reportFailure(carryOut([forget = operations_.forgetFolder, id]() { return forget(id); }),
                               "The action failed. Please try again.");
    });
}

// Changes nothing in the catalog, so it works while another command is busy. An empty selection
// asks for nothing.
void LocalPhotosCommands::showInFiles(const std::vector<LocalImageSummary>& images) const {
    std::vector<std::string> paths;
    for (const LocalImageSummary& image : images) {
        paths.push_back(image.canonicalPath);
    }
    if (!paths.empty() && prompts_.showInFiles) {
        prompts_.showInFiles(paths);
    }
}

} // namespace korvane
