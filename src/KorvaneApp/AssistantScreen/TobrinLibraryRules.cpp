/*
 * Turns plain values from the library pane, such as widths, counts, flags and picks, into the
 * texts, sizes and decisions it acts on. The functions keep no state between calls. Wording per
 * kind goes through one lookup helper, and picks are compared with the tray by key.
 */
#include "KorvaneApp/AssistantScreen/TobrinLibraryRules.h"

#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"

#include <QString>
#include <algorithm>
#include <set>

namespace korvane::TobrinLibraryRules {

namespace {

// The raw value is appended as it is, so the prefix has to end with its dot.
std::string keyed(std::string_view prefix, ChatLibraryKind kind) {
    return TobrinTexts::text(std::string(prefix) + std::string(rawValue(kind)));
}

} // namespace

std::set<std::string> keysOf(const std::vector<AssistantContextRefData>& references) {
    std::set<std::string> keys;
    for (const auto& reference : references) {
        keys.insert(reference.key());
    }
    return keys;
}

std::string segmentLabel(ChatLibraryKind kind) {
    return keyed("tobrinStudio.library.kind.", kind);
}

std::string searchPlaceholder(ChatLibraryKind kind) {
    return keyed("tobrinStudio.library.search.", kind);
}

std::string emptyText(ChatLibraryKind kind) {
    return keyed("tobrinStudio.library.empty.", kind);
}

Tile tile(int contentWidth, std::optional<ChatLibraryKind> kind) {
    // Two gaps come off before the division: 248 gives (248 - 8) / 3 = 80, and a width too small
    // for three columns still gives 1.
    const int width = std::max((contentWidth - tileSpacing * (columns - 1)) / columns, 1);
    const bool captioned = !kind || *kind != ChatLibraryKind::photo;
    return {width, captioned ? width + captionRoom : width};
}

Status status(bool hasItems, const std::optional<std::string>& error, bool hasLoadedCurrentSearch,
              const std::string& searchText, ChatLibraryKind kind) {
    if (hasItems) {
        return {};
    }
    if (error) {
        return {*error, true};
    }
    if (!hasLoadedCurrentSearch) {
        return {};
    }
    const std::string trimmed = QString::fromStdString(searchText).trimmed().toStdString();
    if (!trimmed.empty()) {
        return {TobrinTexts::format("tobrinStudio.library.noMatches %@", {trimmed}), false};
    }
    return {emptyText(kind), false};
}

std::string pickedText(std::size_t picks) {
    return std::to_string(picks) + " in the chat";
}

// A full selection hides the count behind the limit's warning.
CountLine countLine(std::size_t picks, bool isFull) {
    if (isFull) {
        return {TobrinTexts::format("tobrinStudio.library.full %lld", {std::int64_t(pickLimit)}), true};
    }
    if (picks == 0) {
        return {"Nothing picked", false};
    }
    return {pickedText(picks), false};
}

bool canAttach(const std::vector<AssistantContextRefData>& picks,
               const std::vector<AssistantContextRefData>& tray) {
    // Sets ignore order and repeats; clearing every pick while the tray holds some also counts as
    // a difference.
    return keysOf(picks) != keysOf(tray);
}

bool shouldLoadMore(bool hasNextPage, bool isLoading, int visibleBottom, int contentHeight) {
    // With a content height of 1000, a visible bottom of 701 is due and 700 is not.
    return hasNextPage && !isLoading && visibleBottom > contentHeight - loadMoreDistance;
}

QMimeData* dragData(const AssistantContextRefData& reference) {
    return TobrinDrag::mimeData({reference});
}

} // namespace korvane::TobrinLibraryRules
