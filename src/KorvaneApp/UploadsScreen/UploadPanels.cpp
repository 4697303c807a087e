/*
 * Opens a file chooser for an upload and hands the chosen paths to the transfer model. Both public
 * panels fill a FileChooserOptions with the folder to start in and meet in run(), which places the
 * chooser, remembers the folder and starts the add as a task of lifetime_. Everything outside the
 * class is reached through hooks_. The caller gets its answer before the add has ended, so a
 * failed add is reported through a hook instead.
 */
#include "KorvaneApp/UploadsScreen/UploadPanels.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Defaults/PreferenceStore.h"
#include "Desktop/FileChooserPortal.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "UI/RunFileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <filesystem>

namespace korvane {

namespace {

constexpr const char* addFailedText = "Couldn’t add these files";

} // namespace

UploadPanels::UploadPanels(Hooks hooks)
    : hooks_(std::move(hooks)) {
    // scanCards and desktopChooser get defaults because folderPanelStart() and chooseFolders()
    // call them untested; currentCard, mainWindow and reportBackgroundFailure may stay empty,
    // since each is tested where it is used.
    if (!hooks_.scanCards) {
        hooks_.scanCards = [] { return MemoryCards::scan(VolumeTable::system()); };
    }
    if (!hooks_.desktopChooser) {
        hooks_.desktopChooser = [] { return Desktop::fileChooserPortalAvailable(); };
    }
}

std::shared_ptr<UploadPanels> UploadPanels::make(TransfersModel::PanelHooks model) {
    Hooks hooks;
    hooks.add = std::move(model.add);
    hooks.reportBackgroundFailure = std::move(model.reportBackgroundFailure);
    hooks.currentCard = std::move(model.currentCard);
    hooks.defaults = &PreferenceStore::standard();
    return std::make_shared<UploadPanels>(std::move(hooks));
}

std::optional<std::string> UploadPanels::lastFolder() const {
    if (!hooks_.defaults) {
        return std::nullopt;
    }
    auto folder = hooks_.defaults->stringValue(lastFolderKey);
    std::error_code error;
    // The error_code overload keeps a folder on an unplugged disk, or one that cannot be read,
    // from throwing: it simply counts as gone.
    if (!folder || !std::filesystem::is_directory(*folder, error)) {
        return std::nullopt;
    }
    return folder;
}

// A folder chosen is where the next choice most likely starts; a file, the folder that holds it.
void UploadPanels::remember(const QStringList& chosen) {
    if (!hooks_.defaults || chosen.isEmpty()) {
        return;
    }
    // Only the first path decides, however many were chosen: the file /photos/day1/a.jpg gives
    // /photos/day1, and the folder /photos/day1 gives itself.
    const QFileInfo first(chosen.constFirst());
    const QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    try {
        hooks_.defaults->setString(lastFolderKey, QDir::cleanPath(folder).toStdString());
    } catch (const std::exception&) {
        // Only the next chooser's starting place is lost; the choice itself stands.
    }
}

std::vector<FileChooserFilter> UploadPanels::fileFilters() {
    QStringList patterns;
    for (const auto& extension : uploadDialogExtensions()) {
        patterns.append(QStringLiteral("*.") + QString::fromStdString(extension));
    }
    return {{QStringLiteral("Photos, RAW files and videos"), patterns}, {QStringLiteral("All files"), {}}};
}

std::optional<std::string> UploadPanels::folderPanelStart() const {
    if (hooks_.currentCard) {
        // A hook that knows no card falls through to the scan, just as a missing hook does.
        if (auto card = hooks_.currentCard()) {
            return card;
        }
    }
    auto cards = hooks_.scanCards();
    if (cards.empty()) {
        return std::nullopt;
    }
    return cards.back().url;
}

Async<bool> UploadPanels::chooseFiles() {
    FileChooserOptions options;
    options.title = QStringLiteral("Choose photos and videos");
    options.canChooseFiles = true;
    options.canChooseFolders = true;
    options.filters = fileFilters();
    if (auto start = lastFolder()) {
        options.directory = QString::fromStdString(*start);
    }
    co_return co_await run(std::move(options));
}

Async<bool> UploadPanels::chooseFolders() {
    FileChooserOptions options;
    options.title = QStringLiteral("Choose folders to upload");
    options.canChooseFiles = false;
    options.canChooseFolders = true;
    // Unlike in the files panel a card comes first; the last folder counts only when neither the
    // hook nor the scan has a card.
    if (auto start = folderPanelStart()) {
        options.directory = QString::fromStdString(*start);
    } else if (auto last = lastFolder()) {
        options.directory = QString::fromStdString(*last);
    }
    // Asked anew at each opening, and for this panel only; chooseFiles() leaves the field at its
    // default.
    options.desktopChooser = hooks_.desktopChooser();
    co_return co_await run(std::move(options));
}

Async<bool> UploadPanels::run(FileChooserOptions options) {
    GuiThread::assertIsolated("UploadPanels");
    // On the main window while it is on screen or minimised (brought back first), else on its own.
    QWidget* window = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
    if (window && !window->isVisible() && !window->isMinimized()) {
        window = nullptr;
    }
    if (window) {
        if (window->isMinimized()) {
            // Clears the minimised bit alone, so a maximised window comes back maximised.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        }
        window->show();
        window->raise();
        window->activateWindow();
    }
    auto chosen = co_await runFileChooser(std::move(options), window);
    // No result and an empty one are the same case: nothing is remembered and nothing is added.
    if (!chosen || chosen->isEmpty()) {
        co_return false;
    }
    // Runs before the add, so the folder is kept even when the uploads refuse the files.
    remember(*chosen);

    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen->size()));
    for (const auto& path : std::as_const(*chosen)) {
        paths.push_back(path.toStdString());
    }
    // The caller learns only that something was chosen: whether the uploads took it shows in
    // their own state, and a refusal reaches the user as an uploads notice.
    lifetime_.spawn([this, paths = std::move(paths)]() -> Async<void> {
        const auto added = co_await attempt(hooks_.add(paths));
        // A cancelled add is no failure to the user, so it ends as silently as a success.
        if (added.ok() || isCancellation(added.error())) {
            co_return;
        }
        if (hooks_.reportBackgroundFailure) {
            hooks_.reportBackgroundFailure(added.error(), addFailedText);
        }
    });
    co_return true;
}

} // namespace korvane
