#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "Observation/Observable.h"
#include "Text/Locale.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the screen shows below its header.
enum class LocalPhotosContent { blank, state, skeleton, grid };

// The state view's texts and its button.
struct LocalStateContent {
    enum class Action { none, retryOpen, chooseFolder, reloadPager };
    std::string symbol;
    std::string title;
    std::string body;
    bool buttonVisible = false;
    std::string buttonTitle;
    std::string buttonSymbol;
    bool buttonPrimary = false;
    // Return presses the button.
    bool buttonIsDefault = false;
    Action action = Action::none;
    bool operator==(const LocalStateContent&) const = default;
};

struct LocalPhotosContentInputs {
    std::optional<std::string> catalogError;
    bool isLoaded = false;
    std::optional<std::string> selectedFolderId;
    std::optional<std::string> pagerError;
    bool pagerEmpty = true;
    bool pagerPending = false;
    std::optional<std::string> pagerFolderId;
    // A scan of the selected folder runs: photos are still coming.
    bool scanningSelected = false;
};

struct LocalPhotosContentChoice {
    LocalPhotosContent content = LocalPhotosContent::blank;
    LocalStateContent state;
};

// The first that holds: the catalog's error, the catalog still opening, no folder, a failed
// first page, a load under way (or the pager still on another folder), photos, a scan of the
// folder that has found none yet, no photos.
LocalPhotosContentChoice chooseLocalPhotosContent(const LocalPhotosContentInputs& in);

// The header's texts.
std::optional<std::string> localAddAllTooltip(const LocalFolderSummary& folder);
std::string localPhotosSubtitle(const LocalFolderSummary& folder, const Text::Locale& locale);
std::string localFolderPopUpTitle(const LocalFolderSummary& folder, const Text::Locale& locale);
std::optional<std::string> localScanNoticeTitle(LocalScanPhase phase);
// The error notice: the last action's failure, else the scan's message; none hides it.
std::optional<std::string> localErrorNoticeText(const std::optional<std::string>& actionError,
                                                const LocalScanState& scan);

// The screen's commands over the catalog, one catalog-changing command at a time: `busy` holds
// the running one's label and refuses the others while it or a scan runs. A failure is shown in
// the screen's notice and reported to the application's notices with the command's own text.
class LocalPhotosCommands {
public:
    struct Operations {
        std::function<Async<void>(std::string path)> addFolder;
        std::function<Async<void>(std::string folderId)> selectFolder;
        std::function<Async<void>(std::string folderId)> scanFolder;
        std::function<Async<void>(std::string folderId)> forgetFolder;
        std::function<Async<void>(std::string folderId)> queueFolder;
        std::function<Async<void>(std::vector<std::string> ids)> queueImages;
        std::function<bool()> scanRunning;
        std::function<std::optional<std::string>()> selectedFolderId;
        // Runs a command's change of the catalog as the catalog's own task, so that it finishes
        // when the screen goes meanwhile (LocalCatalogService::carryOut). Without it the change
        // ends with the commands.
        std::function<Task<void>(std::function<Async<void>()>)> carryOut;
    };
    struct Shell {
        std::function<void(std::exception_ptr, std::string)> report;
        std::function<void()> showUploads;
    };
    // Asks the user; both may be absent in tests that do not reach them.
    struct Prompts {
        // A folder path, or none when the user cancelled.
        std::function<Async<std::optional<std::string>>()> chooseFolder;
        // Whether the user confirmed forgetting the named folder.
        std::function<Async<bool>(std::string folderName)> confirmForget;
        std::function<bool(const std::vector<std::string>& paths)> showInFiles;
    };

    LocalPhotosCommands(Operations operations, Shell shell, Prompts prompts);

    const std::optional<std::string>& busy() const { return busy_.get(); }
    const std::optional<std::string>& actionError() const { return actionError_.get(); }
    bool blocked() const;

    // Each returns the task it started, or none when refused.
    std::optional<Task<void>> chooseFolder();
    std::optional<Task<void>> addFolders(std::vector<std::string> paths);
    std::optional<Task<void>> selectFolder(std::string folderId);
    std::optional<Task<void>> rescan();
    std::optional<Task<void>> uploadAll();
    std::optional<Task<void>> addToUpload(const std::vector<LocalImageSummary>& images);
    std::optional<Task<void>> forget(const LocalFolderSummary& folder);
    void showInFiles(const std::vector<LocalImageSummary>& images) const;

private:
    // Shows `label` as busy while `operation` runs, then its failure, or runs `succeeded`.
    Task<void> runAction(std::string label, std::string failureText, std::function<Async<void>()> operation,
                         std::function<void()> succeeded = nullptr);
    Task<void> carryOut(std::function<Async<void>()> operation);
    // Waits for `change` and reports its failure, if any, with `failureText`.
    Async<void> reportFailure(Task<void> change, std::string failureText);

    Operations operations_;
    Shell shell_;
    Prompts prompts_;
    Observable<std::optional<std::string>> busy_;
    Observable<std::optional<std::string>> actionError_;
    Lifetime lifetime_;
};

} // namespace korvane
