#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include <QRect>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace korvane {

// The two ways the screen and its detail view reach the rest of the application.
struct LocalPhotosShell {
    // A failure as an error notice of the local catalog; the text is the fallback message.
    std::function<void(std::exception_ptr, std::string)> report;
    std::function<void()> showUploads;
};

// What the screen gives the detail view it opens for a photo.
struct LocalPhotoDetailContext {
    LocalImageSummary image;
    // The listed photo beside one (−1 previous, +1 next), loading the next page when the step
    // passes the listed end; none at either end.
    std::function<Async<std::optional<LocalImageSummary>>(std::string imageId, int offset)> neighbor;
    // Whether that photo is listed or can still be loaded after the end (`pagerHasNeighbor`);
    // the previous/next control is off where it says no, and everywhere without it.
    std::function<bool(const std::string& imageId, int offset)> hasNeighbor;
    // Back to the grid, with the photo shown last selected there.
    std::function<void(const std::string& shownImageId)> close;
    std::function<void(const std::vector<LocalImageSummary>&)> addToUpload;
    std::function<void(const std::vector<LocalImageSummary>&)> showInFiles;
};

// The detail view and the own preview window, which the screen is given rather than builds:
// without them the grid works and opening or previewing a photo does nothing.
struct LocalPhotosDetailAndPreview {
    // A new detail view for the photo; the screen shows it in place of the list and deletes it
    // on close.
    std::function<QWidget*(LocalPhotoDetailContext)> makeDetail;
    // The window's Refresh while that detail view is open: it reads its photo again.
    std::function<void(QWidget* detail)> reloadDetail;
    // Presents the photo in the preview window, zooming from the tile's frame on screen when it is
    // known; `toggle` (Space) closes the window when it already shows this photo.
    std::function<void(const LocalImageSummary&, bool toggle, std::optional<QRect> sourceFrame)>
        presentPreview;
    // Whether the preview window is up: the preview then follows the grid's selection.
    std::function<bool()> previewIsVisible;
    // The photo the preview window was last asked to show, if any: the selection moving onto it
    // asks for nothing again.
    std::function<std::optional<std::string>()> previewRequestedId;
};

} // namespace korvane
