#pragma once

#include "KorvaneApp/Journeys/JourneyDetailModel.h"
#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"
#include "UI/Alerts.h"

#include <optional>
#include <string>

namespace korvane {

// The page's media grid: 3 columns below 560 pt of content, 4 below 820, else 6; tiles 4:3.
int journeyPageColumns(double contentWidth);
JourneyGridShape journeyPageShape();
// The page column's side insets for a view width (the list's rule: 24 below 760 pt, else 32,
// and the column centred at most 1176 pt wide).
double journeyPageInset(double viewWidth);

// What the page's commands may do for the journey shown. A viewer who is not the owner can do
// none of them; a secret journey has no link to hand out, nor is it handed to the assistant.
enum class JourneyPageAction { addMedia, edit, remove, share, copyLink, askTobrin };
bool journeyPageAllows(JourneyPageAction action, const std::optional<JourneyDetailData>& data);
// The creations section shows to the owner only, once there is anything to show in it.
bool journeyCreationsShown(const std::optional<JourneyDetailData>& data, const JourneyCreations& creations);

// The message under the header for the page's state; none: hidden.
struct JourneyPageMessage {
    std::string symbol;
    std::string title;
    std::string message;
    std::string button; // empty: none
    enum class Press { none, tryAgain, addMedia };
    Press press = Press::none;
    bool operator==(const JourneyPageMessage&) const = default;
};
std::optional<JourneyPageMessage> journeyPageMessage(const JourneyDetailModel::Phase& phase,
                                                     const std::optional<JourneyDetailData>& data);
// The paging row: what its label reads.
std::string journeyPageFooterText(bool loadingMore, bool loadMoreFailed);

// The confirmation of a deletion, naming the journey.
AlertOptions journeyDeleteAlert(const std::string& title);
AlertOptions journeyRemoveVideoAlert();

// The hero's texts.
struct JourneyVisibilityText {
    std::string symbol; // empty: none
    std::string label;
};
JourneyVisibilityText journeyVisibilityText(const std::optional<JourneyVisibility>& visibility);
// "Journey", and " · " and the subtitle when there is one; upper-cased by the eyebrow's style.
std::string journeyHeroEyebrow(const std::optional<std::string>& subtitle);

// What a tile says to assistive technology; `index` counts from 0.
std::string journeyMediaTileLabel(const JourneyMediaItem& item, int index);
// A tile's picture shape: width ÷ the larger of height and 1, when both are known.
std::optional<double> journeyMediaAspect(const std::optional<std::int64_t>& width,
                                         const std::optional<std::int64_t>& height);

} // namespace korvane
