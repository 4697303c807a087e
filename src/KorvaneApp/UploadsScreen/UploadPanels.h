#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/UploadsChooser.h"
#include "KorvaneApp/Uploads/MemoryCards.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "UI/FileChooser.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace korvane {
class PreferenceStore;
}

namespace korvane {

// The transfer model's two open panels: photos, videos and folders, or folders only. Each hands
// what was chosen to the uploads in a task of its own and answers at once whether anything was
// chosen; a failure of that add can reach no caller, so it becomes a background failure.
// GUI thread only.
class UploadPanels final : public UploadsChooser {
public:
    // What the panels need of their owner; the hooks hold the owner weakly.
    struct Hooks {
        // The transfer model's add; may throw (more than 5,000 paths, a failed review).
        std::function<Async<void>(std::vector<std::string>)> add;
        std::function<void(std::exception_ptr, std::string)> reportBackgroundFailure;
        // The folder of the memory card the user most likely uploads from, when known.
        std::function<std::optional<std::string>()> currentCard;
        // The memory cards mounted now, for when no card is known; by default a fresh scan.
        std::function<std::vector<MemoryCards::Card>()> scanCards;
        // The main window, or none while there is none at all.
        std::function<QWidget*()> mainWindow;
        // Where the last folder chosen is kept across runs; none: nothing is remembered.
        PreferenceStore* defaults = nullptr;
        // Whether the desktop offers its own chooser; by default, whether the portal answers.
        std::function<bool()> desktopChooser;
    };

    // The preference that holds the folder last chosen in either panel.
    static constexpr const char* lastFolderKey = "uploads.lastFolder";

    explicit UploadPanels(Hooks hooks);
    // The transfer model's panels over its hooks, the folder last chosen kept in the standard
    // defaults.
    static std::shared_ptr<UploadPanels> make(TransfersModel::PanelHooks model);

    Async<bool> chooseFiles() override;
    Async<bool> chooseFolders() override;

    // The files panel's "Show:" choices: the upload extensions (folders always shown), then all.
    static std::vector<FileChooserFilter> fileFilters();
    // Where the folder panel starts: the current card, else the last card a scan finds.
    std::optional<std::string> folderPanelStart() const;
    // The folder last chosen, while it is still there.
    std::optional<std::string> lastFolder() const;

private:
    Async<bool> run(FileChooserOptions options);
    void remember(const QStringList& chosen);

    Hooks hooks_;
    Lifetime lifetime_;
};

} // namespace korvane
