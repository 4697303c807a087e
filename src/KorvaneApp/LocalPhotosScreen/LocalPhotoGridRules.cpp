/*
 * Turns window and content widths into grid measures, picks tile states and footer words, and
 * keeps the grid's photos, selection and anchor apart from widgets. The selection is held as
 * positions in the current list and the anchor as a photo id, so a changed list needs the
 * selection rebuilt by id. Presses, user selections and context menus can move the anchor, which
 * is then read together with the selection to find the current photo.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridRules.h"

#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneCore/format/DisplayFormat.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace LocalGridMetrics {

int columns(double windowWidth) {
    if (windowWidth >= 1280) {
        return 4;
    }
    if (windowWidth >= 1024) {
        return 3;
    }
    if (windowWidth >= 640) {
        return 2;
    }
    return 1;
}

// The gaps come off before the division, so columns must be at least 1. A width of 1280 with 4
// columns leaves 1216 inside the insets and 1177 without the gaps: tiles are 294.25 wide, photos
// 221 high and rows 276.
int rowHeight(double contentWidth, int columns) {
    const double inner = contentWidth - 2 * sideInset;
    if (inner <= 0) {
        return 260;
    }
    const double tileWidth = (inner - spacing * (columns - 1)) / columns;
    return static_cast<int>(std::round(tileWidth * 0.75)) + static_cast<int>(captionHeight);
}

} // namespace LocalGridMetrics

std::string localPreviewKey(const LocalImageSummary& image) {
    return image.gridPreviewURL() + "#" + std::to_string(image.orientation);
}

LocalTileState localTileState(bool hasKey, bool hasImage, bool failed) {
    if (!hasKey) {
        return LocalTileState::none;
    }
    // A picture at hand wins over the failed flag.
    if (hasImage) {
        return LocalTileState::shown;
    }
    return failed ? LocalTileState::failed : LocalTileState::loading;
}

std::string localGridFooterText(const LocalGridFooterState& state, const Text::Locale& locale) {
    if (state.loadingMore) {
        return "Loading more local photos\u2026";
    }
    if (state.hasNextPage) {
        return "Scroll to load more";
    }
    return "All " + DisplayFormat::formatCount(state.totalCount, "local photo", std::nullopt, locale) +
           " loaded";
}

LocalGridSelection::Update LocalGridSelection::update(std::vector<LocalImageSummary> images,
                                                      const std::optional<std::string>& folderId,
                                                      LocalGridFooterState footer) {
    Update result;
    // A folder id of none is a value like the others, so hasShown_ tells the first update apart;
    // that one counts as a new folder and scrolls to the top.
    const bool sameFolder = hasShown_ && folderId == shownFolderId_;
    shownFolderId_ = folderId;
    hasShown_ = true;
    std::set<std::string> kept;
    if (sameFolder) {
        // The selection's positions refer to the old list, so the ids must be gathered before
        // images_ is replaced.
        for (const LocalImageSummary& image : selectedImages()) {
            kept.insert(image.id);
        }
    }
    result.listChanged = images != images_;
    auto oldById = std::move(byId_);
    images_ = std::move(images);
    byId_.clear();
    for (const LocalImageSummary& image : images_) {
        byId_.emplace(image.id, image);
    }
    footer_ = footer;
    if (result.listChanged) {
        for (const auto& [id, image] : byId_) {
            auto old = oldById.find(id);
            if (old != oldById.end() && !(old->second == image)) {
                result.reloaded.insert(id);
            }
        }
        std::set<int> wanted;
        // Positions are worked out anew from the ids: with photo 2 selected and one photo inserted
        // before it, the selection becomes 3 and counts as changed.
        for (int i = 0; i < static_cast<int>(images_.size()); ++i) {
            if (kept.contains(images_[static_cast<std::size_t>(i)].id)) {
                wanted.insert(i);
            }
        }
        if (wanted != selection_) {
            selection_ = std::move(wanted);
            result.selectionChanged = true;
        }
        if (anchorId_ && !byId_.contains(*anchorId_)) {
            anchorId_.reset();
        }
    }
    result.scrollToTop = !sameFolder;
    return result;
}

std::vector<LocalImageSummary> LocalGridSelection::selectedImages() const {
    std::vector<LocalImageSummary> out;
    for (int index : selection_) {
        if (index >= 0 && index < static_cast<int>(images_.size())) {
            out.push_back(images_[static_cast<std::size_t>(index)]);
        }
    }
    return out;
}

std::optional<LocalImageSummary> LocalGridSelection::currentImage() const {
    const auto selected = selectedImages();
    if (selected.empty()) {
        return std::nullopt;
    }
    // The anchor counts only while its photo is selected; otherwise the first selected photo in
    // grid order stands in.
    if (anchorId_) {
        for (const LocalImageSummary& image : selected) {
            if (image.id == *anchorId_) {
                return image;
            }
        }
    }
    return selected.front();
}

void LocalGridSelection::pressed(int index) {
    if (index >= 0 && index < static_cast<int>(images_.size())) {
        anchorId_ = images_[static_cast<std::size_t>(index)].id;
    }
}

void LocalGridSelection::userSelected(std::set<int> selection, const std::set<int>& newlySelected) {
    selection_ = std::move(selection);
    if (newlySelected.empty()) {
        return;
    }
    const int lowest = *newlySelected.begin();
    // One added photo becomes the anchor. Several added at once leave an existing anchor alone,
    // and the lowest of them is taken only when there is none.
    if (lowest < static_cast<int>(images_.size()) && (!anchorId_ || newlySelected.size() == 1)) {
        anchorId_ = images_[static_cast<std::size_t>(lowest)].id;
    }
}

LocalGridSelection::Menu LocalGridSelection::contextMenu(int index) {
    Menu menu;
    if (index < 0 || index >= static_cast<int>(images_.size())) {
        return menu;
    }
    menu.shown = true;
    // An item inside the selection keeps the whole selection, so the menu can act on many photos.
    if (!selection_.contains(index)) {
        selection_ = {index};
        menu.selectionChanged = true;
    }
    anchorId_ = images_[static_cast<std::size_t>(index)].id;
    return menu;
}

std::optional<int> LocalGridSelection::select(const std::string& imageId) {
    for (int i = 0; i < static_cast<int>(images_.size()); ++i) {
        if (images_[static_cast<std::size_t>(i)].id == imageId) {
            selection_ = {i};
            anchorId_ = imageId;
            return i;
        }
    }
    return std::nullopt;
}

bool LocalGridSelection::noteColumns(int columns) {
    if (columns == lastColumns_) {
        return false;
    }
    lastColumns_ = columns;
    return true;
}

// Asks from eight rows before the end: with 100 photos in 4 columns, from index 68 on. Before a
// column count is noted, one column is assumed.
bool LocalGridSelection::wantsMore(int index) const {
    return footer_.hasNextPage && !footer_.loadingMore &&
           index >= static_cast<int>(images_.size()) - 8 * std::max(lastColumns_, 1);
}

} // namespace korvane
