#include "KorvaneApp/LocalPhotosScreen/LocalPhotosScreenRules.h"

#include "Concurrency/MainActor.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"

namespace korvane {

namespace {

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
    if (in.pagerError && in.pagerEmpty) {
        return {LocalPhotosContent::state,
                retryState(*in.pagerError, LocalStateContent::Action::reloadPager)};
    }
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

bool LocalPhotosCommands::blocked() const {
    return busy_.get().has_value() || (operations_.scanRunning && operations_.scanRunning());
}

Task<void> LocalPhotosCommands::runAction(std::string label, std::string failureText,
                                          std::function<Async<void>()> operation) {
    busy_.set(std::move(label));
    actionError_.set(std::nullopt);
    return spawn(MainActor::executor(),
                 [this, alive = alive_, failureText = std::move(failureText),
                  operation = std::move(operation)]() -> Async<void> {
                     std::exception_ptr failure;
                     try {
                         co_await operation();
                     } catch (...) {
                         failure = std::current_exception();
                     }
                     if (!*alive) {
                         co_return;
                     }
                     if (failure) {
                         actionError_.set(errorMessageOrFallback(failure, "The local photo action failed"));
                         if (shell_.report) {
                             shell_.report(failure, failureText);
                         }
                     }
                     busy_.set(std::nullopt);
                 });
}

std::optional<Task<void>> LocalPhotosCommands::chooseFolder() {
    if (busy_.get() || !prompts_.chooseFolder) {
        return std::nullopt;
    }
    busy_.set("choose");
    return spawn(MainActor::executor(), [this, alive = alive_]() -> Async<void> {
        std::optional<std::string> path;
        try {
            path = co_await prompts_.chooseFolder();
        } catch (...) {
        }
        if (!*alive) {
            co_return;
        }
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
                     [this, paths = std::move(paths)]() -> Async<void> {
                         for (const std::string& path : paths) {
                             co_await operations_.addFolder(path);
                         }
                     });
}

std::optional<Task<void>> LocalPhotosCommands::selectFolder(std::string folderId) {
    if (operations_.selectedFolderId && operations_.selectedFolderId() == folderId) {
        return std::nullopt;
    }
    if (!busy_.get()) {
        return runAction("select", "Unable to update local photos",
                         [this, folderId]() { return operations_.selectFolder(folderId); });
    }
    // Another action runs: the selection goes through without the busy state.
    return spawn(MainActor::executor(), [this, alive = alive_, folderId]() -> Async<void> {
        try {
            co_await operations_.selectFolder(folderId);
        } catch (...) {
            if (*alive && shell_.report) {
                shell_.report(std::current_exception(), "Unable to update local photos");
            }
        }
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
                     [this, id = *folderId]() { return operations_.scanFolder(id); });
}

std::optional<Task<void>> LocalPhotosCommands::uploadAll() {
    if (busy_.get()) {
        return std::nullopt;
    }
    const auto folderId = operations_.selectedFolderId ? operations_.selectedFolderId() : std::nullopt;
    if (!folderId) {
        return std::nullopt;
    }
    return runAction("upload", "Couldn\u2019t add these photos to Upload",
                     [this, id = *folderId]() -> Async<void> {
                         co_await operations_.queueFolder(id);
                         if (shell_.showUploads) {
                             shell_.showUploads();
                         }
                     });
}

std::optional<Task<void>> LocalPhotosCommands::addToUpload(const std::vector<LocalImageSummary>& images) {
    if (busy_.get() || images.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    for (const LocalImageSummary& image : images) {
        ids.push_back(image.id);
    }
    const std::string failure = ids.size() == 1 ? "Couldn\u2019t add this photo to Upload"
                                                : "Couldn\u2019t add these photos to Upload";
    return runAction("upload", failure,
                     [queue = operations_.queueImages, show = shell_.showUploads, alive = alive_,
                      ids = std::move(ids)]() -> Async<void> {
                         co_await queue(ids);
                         if (*alive && show) {
                             show();
                         }
                     });
}

std::optional<Task<void>> LocalPhotosCommands::forget(const LocalFolderSummary& folder) {
    if (blocked() || !prompts_.confirmForget) {
        return std::nullopt;
    }
    return spawn(MainActor::executor(),
                 [this, alive = alive_, id = folder.id, name = folder.name]() -> Async<void> {
                     const bool confirmed = co_await prompts_.confirmForget(name);
                     if (!*alive || !confirmed) {
                         co_return;
                     }
                     try {
                         co_await operations_.forgetFolder(id);
                     } catch (...) {
                         if (*alive && shell_.report) {
                             shell_.report(std::current_exception(), "The action failed. Please try again.");
                         }
                     }
                 });
}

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
