#pragma once

#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <QUrl>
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
