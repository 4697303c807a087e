/*
 * Works out what the notices and skeleton show and how a folder drag is answered, without touching
 * a widget. Looks and tiles are plain values made from the arguments alone. A drag keeps state:
 * `entered()` decides, `updated()` repeats that answer, `perform()` yields the folders and
 * `concluded()` clears up.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosViewsRules.h"

#include <filesystem>
#include <system_error>

namespace korvane {

LocalNoticeLook localProgressNotice(std::string title, std::string detail, bool reduceMotion) {
    LocalNoticeLook look;
    look.tone = LocalNoticeTone::progress;
    // Built before `title` and `detail` are moved from. "Scanning" with "12 photos" reads
    // "Scanning, 12 photos"; an empty detail leaves no trailing comma.
    look.accessibleLabel = detail.empty() ? title : title + ", " + detail;
    look.title = std::move(title);
    look.detailVisible = !detail.empty();
    look.detail = std::move(detail);
    look.spinnerVisible = true;
    look.spinnerAnimates = !reduceMotion;
    look.titleSemibold = true;
    look.readsAsProgress = true;
    return look;
}

LocalNoticeLook localErrorNotice(std::string message) {
    LocalNoticeLook look;
    look.tone = LocalNoticeTone::error;
    look.accessibleLabel = message;
    look.title = std::move(message);
    look.iconVisible = true;
    return look;
}

std::vector<LocalSkeletonTile> localSkeletonTiles(double width) {
    constexpr double gap = 12;
    // Three tiles share what two gaps leave: 324 gives (324 - 24) / 3 = 100, with columns at 0,
    // 112 and 224. A width of 24 or less gives no tiles.
    const double tileWidth = (width - 2 * gap) / 3;
    if (tileWidth <= 0) {
        return {};
    }
    const double tileHeight = 0.75 * tileWidth;
    std::vector<LocalSkeletonTile> tiles;
    tiles.reserve(12);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            tiles.push_back({column * (tileWidth + gap), row * (tileHeight + gap), tileWidth, tileHeight});
        }
    }
    return tiles;
}

LocalDropOperation LocalFolderDrop::entered(bool fromInside, bool accepts, std::vector<std::string> folders) {
    // A refused drag leaves nothing behind: an earlier drag's folders are never dropped for it.
    dropping_.clear();
    overlayShown_ = false;
    if (fromInside || !accepts || folders.empty()) {
        return LocalDropOperation::none;
    }
    dropping_ = std::move(folders);
    overlayShown_ = true;
    return LocalDropOperation::copy;
}

LocalDropOperation LocalFolderDrop::updated() const {
    return dropping_.empty() ? LocalDropOperation::none : LocalDropOperation::copy;
}

// Takes away the highlight only; the accepted folders stay until `entered()` or `concluded()`
// clears them.
void LocalFolderDrop::exited() {
    overlayShown_ = false;
}

std::vector<std::string> LocalFolderDrop::perform(std::vector<std::string> folders) {
    overlayShown_ = false;
    // `dropping_` serves here only as the sign of an accepted drag; the folders returned are those
    // just passed in.
    if (dropping_.empty()) {
        return {};
    }
    return folders;
}

void LocalFolderDrop::concluded() {
    overlayShown_ = false;
    dropping_.clear();
}

std::vector<std::string> localDroppedFolders(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        std::error_code error;
        // This overload reports through `error` instead of throwing, so one unreadable path does
        // not lose the others. Links are followed: a link to a folder counts.
        if (std::filesystem::is_directory(path, error) && !error) {
            folders.push_back(path);
        }
    }
    return folders;
}

} // namespace korvane
