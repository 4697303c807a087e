#pragma once

#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraModel.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What the album page knows of the card beside the search it shows, and everything it derives
// from the two: which card, filter and folder are shown, the key of the listing page, the texts
// and the searches its controls ask for. Plain values; the page keeps one and renders from it.
struct CameraAlbumState {
    CameraAlbumSearch search;
    // The card names as the camera lists them; none until read.
    std::optional<std::vector<std::string>> storages;
    // The folders of `directoriesStorage`; none until read.
    std::optional<std::vector<CameraAlbumDirectory>> directories;
    // The card whose folders `directories` holds or is reading.
    std::optional<std::string> directoriesStorage;
    std::optional<CameraAlbumPage> page;
    // The key of the listing page held or being read.
    std::optional<std::string> pageKey;
    bool failed = false;
    // The content ids of the selected files.
    std::set<std::string> selected;
    // The outcome of the last save or folder deletion.
    std::optional<std::string> busyMessage;

    // The search's card, else the first card listed.
    std::optional<std::string> currentStorage() const;
    CameraAlbumFilter currentFilter() const { return search.filter.value_or(CameraAlbumFilter::photos); }
    // The folders offered under the current filter, in their order.
    std::vector<CameraAlbumDirectory> visibleFolders() const;
    // The search's folder when it is offered, else the first offered one.
    std::optional<CameraAlbumDirectory> chosenFolder() const;
    // "card1/100A/1/photos"; none without a card and a folder.
    std::optional<std::string> currentPageKey() const;
    // The folder's name, " (movies)" after a movie reel's; an id not offered is shown as it is.
    std::string folderTitle(const std::string& id) const;
    // The line under the controls: none when hidden.
    std::optional<std::string> message() const;

    // The start of a page read: true when one is to be sent for `currentPageKey()`. A new key
    // empties the selection and drops the page; the same key keeps both, and without `force`
    // does not read again while its page is there.
    bool beginPageRead(bool force);

    // The new search of each navigation; none when nothing changes.
    std::optional<CameraAlbumSearch> choosingCard(int index) const;
    CameraAlbumSearch choosingFilter(int segment) const;
    CameraAlbumSearch choosingFolder(const std::string& id) const;
    CameraAlbumSearch showingNewer() const;
    CameraAlbumSearch showingOlder() const;

    // Applies a camera event: true when the listing page is to be read again.
    static bool eventReloads(const CameraEventNotice& notice);
};

// The album's wording and small rules.
namespace CameraAlbumRules {

// The picker's segments, in order.
inline constexpr CameraAlbumFilter filters[] = {CameraAlbumFilter::photos, CameraAlbumFilter::movies,
                                                CameraAlbumFilter::all};
int filterSegment(const std::optional<CameraAlbumFilter>& filter);

// "Card 1" for a card named card1 (any case), any other name unchanged.
std::string cardLabel(const std::string& name);

struct Pager {
    bool shown = false;
    bool newerEnabled = false;
    bool olderEnabled = false;
    std::string label;

    bool operator==(const Pager&) const = default;
};
Pager pager(const CameraAlbumSearch& search, const std::optional<CameraAlbumPage>& page);

std::string saveTitle(std::size_t count);
// The extension after the last ".", upper-cased; empty without a ".".
std::string badgeText(const std::string& name);
// Whether a tile asks the camera for a thumbnail: not for a CRM movie, which has none.
bool requestsThumbnail(const CameraAlbumEntry& entry);

std::string deleteSelectedDescription(std::size_t count);
std::string undeletedText(std::size_t count);
std::string deleteFolderTitle(const std::string& name);
std::string deleteFolderDescription(const std::string& name);

} // namespace CameraAlbumRules

} // namespace korvane
