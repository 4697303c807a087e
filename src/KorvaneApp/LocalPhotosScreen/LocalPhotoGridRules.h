#pragma once

#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "Text/Locale.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The grid's measures: four columns from 1280 points of window width, three from 1024, two from
// 640, else one; rows hold a 3:4 photo and 55 points of name and caption below it.
namespace LocalGridMetrics {
constexpr double sideInset = 32;
constexpr double spacing = 13;
constexpr double captionHeight = 55;
constexpr double footerHeight = 64;
constexpr double topInset = 4;

int columns(double windowWidth);
int rowHeight(double contentWidth, int columns);
} // namespace LocalGridMetrics

// The key of a photo's grid preview in the loader's cache and failed set: its address (which
// follows the file's modification time) and its orientation.
std::string localPreviewKey(const LocalImageSummary& image);

// What a tile's photo area shows.
enum class LocalTileState { none, loading, shown, failed };
LocalTileState localTileState(bool hasKey, bool hasImage, bool failed);

// The paging state the grid last took, shown in its footer.
struct LocalGridFooterState {
    bool loadingMore = false;
    bool hasNextPage = false;
    int totalCount = 0;
    bool operator==(const LocalGridFooterState&) const = default;
};

std::string localGridFooterText(const LocalGridFooterState& state, const Text::Locale& locale);

// The grid's photos, selection and anchor, without widgets. The selection survives updates of
// the shown folder (photos that left drop out of it) and is cleared by another folder; the
// anchor names the photo single-photo commands act on.
class LocalGridSelection {
public:
    struct Update {
        bool listChanged = false;
        // Photos listed before whose record changed: their tiles are configured again.
        std::set<std::string> reloaded;
        bool scrollToTop = false;
        bool selectionChanged = false;
    };

    Update update(std::vector<LocalImageSummary> images, const std::optional<std::string>& folderId,
                  LocalGridFooterState footer);

    const std::vector<LocalImageSummary>& images() const { return images_; }
    const LocalGridFooterState& footer() const { return footer_; }
    const std::set<int>& selection() const { return selection_; }
    const std::optional<std::string>& anchorId() const { return anchorId_; }
    int lastColumns() const { return lastColumns_; }

    std::vector<LocalImageSummary> selectedImages() const;
    std::optional<LocalImageSummary> currentImage() const;

    // A mouse-down on a tile, before the selection changes.
    void pressed(int index);
    // The user's selection changed: `newlySelected` are the items that were not selected before.
    void userSelected(std::set<int> selection, const std::set<int>& newlySelected);
    // Sets the selection without the anchor rule (an update or a deselection).
    void setSelection(std::set<int> selection) { selection_ = std::move(selection); }
    // The context menu on an item: whether there is a menu, and whether the selection changed.
    struct Menu {
        bool shown = false;
        bool selectionChanged = false;
    };
    Menu contextMenu(int index);
    // Selects exactly that photo and makes it the anchor; its position, or none when unlisted.
    std::optional<int> select(const std::string& imageId);
    // Whether the column count changed (the layout is then invalidated).
    bool noteColumns(int columns);
    // Whether displaying the item asks for the next page.
    bool wantsMore(int index) const;

private:
    std::vector<LocalImageSummary> images_;
    std::map<std::string, LocalImageSummary> byId_;
    std::optional<std::string> shownFolderId_;
    bool hasShown_ = false;
    LocalGridFooterState footer_;
    std::set<int> selection_;
    std::optional<std::string> anchorId_;
    int lastColumns_ = 0;
};

} // namespace korvane
