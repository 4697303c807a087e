#pragma once

#include "KorvaneAppCore/assistant/ChatLibraryPickerModel.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

class QMimeData;

namespace korvane {

// What the library pane decides without a display: its texts per kind, the grid's tiles, the
// line over an empty grid, the count line, when Attach does anything and when the next page is
// due.
namespace TobrinLibraryRules {

inline constexpr int columns = 3;
inline constexpr int tileSpacing = 4;
inline constexpr int rowSpacing = tileSpacing + 2;
inline constexpr int captionRoom = 22;
// The next page is asked for once the visible bottom is this near the grid's end.
inline constexpr int loadMoreDistance = 300;
// An item among the last this many shown checks for the next page.
inline constexpr int loadMoreLead = 6;
inline constexpr int pickLimit = 6;

std::string segmentLabel(ChatLibraryKind kind);
std::string searchPlaceholder(ChatLibraryKind kind);
std::string emptyText(ChatLibraryKind kind);

struct Tile {
    int width = 1;
    int height = 1;
    bool operator==(const Tile&) const = default;
};
// For the grid's content width; photos are square, the other kinds leave room for a caption.
Tile tile(int contentWidth, std::optional<ChatLibraryKind> kind);

// The line over an empty grid: the error with Try Again, once a page answers the current query
// the kind's empty text or the no-match text, else nothing. Never shown over items.
struct Status {
    std::optional<std::string> text;
    bool retry = false;
    bool operator==(const Status&) const = default;
};
Status status(bool hasItems, const std::optional<std::string>& error, bool hasLoadedCurrentSearch,
              const std::string& searchText, ChatLibraryKind kind);

struct CountLine {
    std::string text;
    bool warning = false;
    bool operator==(const CountLine&) const = default;
};
CountLine countLine(std::size_t picks, bool isFull);
// "3 in the chat".
std::string pickedText(std::size_t picks);

// The references' keys (kind, colon, id).
std::set<std::string> keysOf(const std::vector<AssistantContextRefData>& references);

// The keys of the picks differ from the tray's, in any order.
bool canAttach(const std::vector<AssistantContextRefData>& picks,
               const std::vector<AssistantContextRefData>& tray);

// Only with a next page, no load running, and the visible bottom within reach of the end.
bool shouldLoadMore(bool hasNextPage, bool isLoading, int visibleBottom, int contentHeight);

// What a drag of a library item carries: its one reference, in the composer's drag format.
QMimeData* dragData(const AssistantContextRefData& reference);

} // namespace TobrinLibraryRules

} // namespace korvane
