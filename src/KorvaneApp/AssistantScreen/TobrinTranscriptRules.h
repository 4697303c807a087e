#pragma once

#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <QUrl>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The transcript's plain rules: how its rows are keyed and which row views survive an update,
// when it follows its bottom, and which clicked links it opens.
namespace TobrinTranscriptRules {

// The user keeps following the bottom while closer to it than this.
inline constexpr double followDistance = 80;
// The transcript is scrolled only when further from its target than this.
inline constexpr double scrollSlack = 0.5;

// Rows get their views once within this many screens (heights of the part in view) above or below
// it, so that they are ready when scrolled to, and keep them until further away than the second.
inline constexpr double preparedScreens = 1;
inline constexpr double keptScreens = 3;

// Where the transcript's rows stand, top down and `spacing` apart: each row's height (as its view
// measured it, or an estimate while it has none) and its top.
class RowLayout {
public:
    explicit RowLayout(int spacing = 0)
        : spacing_(spacing) {}

    void assign(std::vector<int> heights);
    void setHeight(std::size_t row, int height);
    std::size_t size() const { return heights_.size(); }
    int height(std::size_t row) const { return heights_[row]; }
    int top(std::size_t row) const;
    int bottom(std::size_t row) const { return top(row) + heights_[row]; }
    // The rows' heights and the spacing between them; 0 for no row.
    int total() const;

    // The rows any part of which lies in [from, to): first and one past the last; an empty span
    // (first == last) where none does.
    struct Span {
        std::size_t first = 0;
        std::size_t last = 0;
        bool contains(std::size_t row) const { return row >= first && row < last; }
        bool operator==(const Span&) const = default;
    };
    Span rowsWithin(int from, int to) const;
    // The first row whose bottom lies below `y`, or the last row when none does (none at all for
    // no row: 0).
    std::size_t rowAt(int y) const;

private:
    void refreshTops() const;

    int spacing_;
    std::vector<int> heights_;
    mutable std::vector<int> tops_;
    // Tops before this row are up to date.
    mutable std::size_t validTops_ = 0;
};

// A row's height before its view has measured it, at the transcript's width: its lines of text at
// the body's size, its attachments, steps and found photos, from the message alone.
int estimatedHeight(const TobrinTranscriptRow& row, int width);

// The key of the last user row, or none.
std::optional<std::string> lastUserRowKey(const std::vector<TobrinTranscriptRow>& rows);

// Which rows of an update keep the view of a shown key and which shown keys lose theirs.
struct RowPlan {
    std::vector<std::string> keys;    // the new rows' keys, in order
    std::vector<bool> reused;         // per row: its key had a view
    std::vector<std::string> dropped; // shown keys no row has any more, in key order
};
RowPlan planRows(const std::set<std::string>& shownKeys, const std::vector<TobrinTranscriptRow>& rows);

// The bottom-following state of one transcript.
class FollowBottom {
public:
    bool follows() const { return follows_; }

    // Before an update of the rows: a chat other than the one shown, or a new last user row,
    // brings the transcript to its bottom. Answers whether the update forced following.
    bool noteRows(const std::optional<std::string>& chatID, const std::vector<TobrinTranscriptRow>& rows);
    // The user scrolled: following goes on only within `followDistance` of the bottom.
    void noteScrolled(double documentHeight, double visibleMaxY);

    // Where the view's top sits when at the bottom, and whether it must move there.
    static double bottomTarget(double documentHeight, double viewportHeight);
    static bool needsScroll(double currentY, double target);

    const std::optional<std::string>& shownChatID() const { return shownChatID_; }

private:
    bool follows_ = true;
    bool chatShown_ = false;
    std::optional<std::string> shownChatID_;
    std::optional<std::string> lastUserKey_;
};

// The address a clicked link opens, or none. A link without a scheme is resolved on the web
// host (`fallbackBase` when the host is empty; trailing "/" removed, one "/" between); only
// http, https and mailto links open.
std::optional<QUrl> openableLink(const QUrl& url, std::string_view webHost, std::string_view fallbackBase);

// The screen a clicked link of the application's own opens, or none. Those links are the web
// host's pages of the viewer's own photos, journeys and videos ("/users/" and the viewer's slug,
// then "/images/", "/journey/" or "/videos/" and the id), which the application shows itself; a
// relative link is resolved on the web host first, as above. A page of another user, of another
// host, or of anything else (an article, a place) is no route and opens on the web.
std::optional<ScreenRoute> ownLinkRoute(const QUrl& url, std::string_view webHost,
                                        std::string_view fallbackBase,
                                        const std::optional<std::string>& viewerSlug);

} // namespace TobrinTranscriptRules

} // namespace korvane
