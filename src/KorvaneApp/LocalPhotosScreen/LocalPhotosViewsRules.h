#pragma once

#include <string>
#include <vector>

namespace korvane {

// The two kinds of inline notice under the screen's header: a scan's progress and a failure.
enum class LocalNoticeTone { progress, error };

// What a notice shows: progress turns a spinner (still under reduce motion) beside a semibold
// title and its detail line, and reads as a progress indicator; a failure shows a warning
// symbol beside its message in regular weight, without detail, and reads as static text.
struct LocalNoticeLook {
    LocalNoticeTone tone = LocalNoticeTone::progress;
    std::string title;
    std::string detail;
    bool detailVisible = false;
    bool spinnerVisible = false;
    bool spinnerAnimates = false;
    bool iconVisible = false;
    bool titleSemibold = false;
    bool readsAsProgress = false;
    std::string accessibleLabel;
    bool operator==(const LocalNoticeLook&) const = default;
};

LocalNoticeLook localProgressNotice(std::string title, std::string detail, bool reduceMotion);
LocalNoticeLook localErrorNotice(std::string message);

// One grey tile of the loading skeleton, in points from its top-left corner.
struct LocalSkeletonTile {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const LocalSkeletonTile&) const = default;
};

// The skeleton's tiles across `width`: three columns and four rows of 3:4 tiles with gaps of
// 12, four rows whatever the height; none when the width leaves the tiles no room.
std::vector<LocalSkeletonTile> localSkeletonTiles(double width);

enum class LocalDropOperation { none, copy };

// The screen as a target for folders dragged in from outside: a drag that began inside the
// application, one that arrives while the screen takes no drop (a photo open, an action
// running) and one without a folder are refused without a highlight; the others show the
// overlay until the drag leaves or drops. Only the folders of an accepted drag are dropped.
class LocalFolderDrop {
public:
    // `folders` are those the drag carries (`localDroppedFolders`).
    LocalDropOperation entered(bool fromInside, bool accepts, std::vector<std::string> folders);
    LocalDropOperation updated() const;
    void exited();
    // The drop, with the drag's folders read once more: the folders to add, or none when the
    // drag was refused or carries none now.
    std::vector<std::string> perform(std::vector<std::string> folders);
    void concluded();

    bool overlayShown() const { return overlayShown_; }
    const std::vector<std::string>& dropping() const { return dropping_; }

private:
    std::vector<std::string> dropping_;
    bool overlayShown_ = false;
};

// The folders among dropped local paths, in their order: paths that are not folders, or whose
// kind cannot be read, are left out.
std::vector<std::string> localDroppedFolders(const std::vector<std::string>& paths);

} // namespace korvane
