#include "KorvaneApp/CameraScreen/CameraAlbumRules.h"

#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"

#include <QString>
#include <algorithm>
#include <regex>

namespace korvane {

std::optional<std::string> CameraAlbumState::currentStorage() const {
    if (search.storage) {
        return search.storage;
    }
    if (storages && !storages->empty()) {
        return storages->front();
    }
    return std::nullopt;
}

std::vector<CameraAlbumDirectory> CameraAlbumState::visibleFolders() const {
    return CameraPresentation::visibleFolders(directories.value_or(std::vector<CameraAlbumDirectory>{}),
                                              currentFilter());
}

std::optional<CameraAlbumDirectory> CameraAlbumState::chosenFolder() const {
    const auto folders = visibleFolders();
    const auto id = CameraPresentation::selectedFolder(search.directory, folders);
    if (!id) {
        return std::nullopt;
    }
    return *std::ranges::find_if(folders, [&](const auto& folder) { return folder.id == *id; });
}

std::optional<std::string> CameraAlbumState::currentPageKey() const {
    const auto storage = currentStorage();
    const auto folder = chosenFolder();
    if (!storage || !folder) {
        return std::nullopt;
    }
    return *storage + "/" + folder->id + "/" + std::to_string(search.page.value_or(1)) + "/" +
           std::string(rawValue(currentFilter()));
}

std::string CameraAlbumState::folderTitle(const std::string& id) const {
    for (const auto& folder : visibleFolders()) {
        if (folder.id == id) {
            return folder.movieReel ? folder.name + " (movies)" : folder.name;
        }
    }
    return id;
}

std::optional<std::string> CameraAlbumState::message() const {
    if (directories && visibleFolders().empty()) {
        return "No folders on this card.";
    }
    if (page && !page->items.empty()) {
        return std::nullopt;
    }
    if (page) {
        return CameraPresentation::emptyFolderText(currentFilter(), page->hiddenCount);
    }
    if (failed) {
        return std::nullopt;
    }
    return "Reading the card\u2026";
}

bool CameraAlbumState::beginPageRead(bool force) {
    const auto key = currentPageKey();
    if (!key) {
        page.reset();
        return false;
    }
    if (key == pageKey) {
        if (!force && page) {
            return false;
        }
    } else {
        selected.clear();
        page.reset();
    }
    pageKey = key;
    return true;
}

std::optional<CameraAlbumSearch> CameraAlbumState::choosingCard(int index) const {
    if (!storages || index < 0 || index >= static_cast<int>(storages->size())) {
        return std::nullopt;
    }
    const std::string& name = (*storages)[static_cast<std::size_t>(index)];
    if (name == currentStorage()) {
        return std::nullopt;
    }
    return CameraAlbumSearch{.storage = name};
}

CameraAlbumSearch CameraAlbumState::choosingFilter(int segment) const {
    const auto folder = chosenFolder();
    const int chosen = segment >= 0 && segment < 3 ? segment : 0;
    return {.storage = currentStorage(),
            .directory = folder ? std::optional(folder->id) : std::nullopt,
            .filter = CameraAlbumRules::filters[chosen]};
}

CameraAlbumSearch CameraAlbumState::choosingFolder(const std::string& id) const {
    return {.storage = currentStorage(), .directory = id, .filter = currentFilter()};
}

CameraAlbumSearch CameraAlbumState::showingNewer() const {
    CameraAlbumSearch next = search;
    next.page = search.page.value_or(1) - 1;
    return next;
}

CameraAlbumSearch CameraAlbumState::showingOlder() const {
    CameraAlbumSearch next = search;
    next.page = search.page.value_or(1) + 1;
    return next;
}

bool CameraAlbumState::eventReloads(const CameraEventNotice& notice) {
    return !notice.addedContents.empty() || !notice.deletedContents.empty() || notice.cardFormatted;
}

namespace CameraAlbumRules {

int filterSegment(const std::optional<CameraAlbumFilter>& filter) {
    if (!filter) {
        return 0;
    }
    return static_cast<int>(std::ranges::find(filters, *filter) - std::begin(filters));
}

std::string cardLabel(const std::string& name) {
    static const std::regex card("^card(\\d+)$", std::regex::icase);
    if (std::regex_match(name, card)) {
        return "Card " + name.substr(4);
    }
    return name;
}

Pager pager(const CameraAlbumSearch& search, const std::optional<CameraAlbumPage>& page) {
    if (!page) {
        return {};
    }
    return {.shown = page->totalPages >= 2,
            .newerEnabled = search.page && *search.page > 1,
            .olderEnabled = page->hasNextPage,
            .label = "Page " + std::to_string(page->page) + " of " + std::to_string(page->totalPages)};
}

std::string saveTitle(std::size_t count) {
    return "Save " + std::to_string(count);
}

std::string badgeText(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    return QString::fromStdString(name.substr(dot + 1)).toUpper().toStdString();
}

bool requestsThumbnail(const CameraAlbumEntry& entry) {
    return !(entry.kind == CameraMediaKind::movie && badgeText(entry.name) == "CRM");
}

std::string deleteSelectedDescription(std::size_t count) {
    return "Remove " + std::to_string(count) + " photo(s) permanently from the camera card?";
}

std::string undeletedText(std::size_t count) {
    return std::to_string(count) +
           " photo(s) could not be deleted. They may be protected. Unprotect them before retrying.";
}

std::string deleteFolderTitle(const std::string& name) {
    return "Delete folder " + name + "?";
}

std::string deleteFolderDescription(const std::string& name) {
    return "Everything in " + name +
           " is removed from the card, except protected files. This cannot be undone.";
}

} // namespace CameraAlbumRules

} // namespace korvane
