/*
 * Works out what a journey's page shows and permits, as functions that keep no state and touch no
 * widgets, so each result follows from the arguments alone. Where the journey's data comes as an
 * optional, an empty one means nothing is there to show: commands are refused, the creations
 * section is hidden, and only a failed phase gives a message. Ownership is tested next, and after
 * that secrecy or emptiness refines the answer.
 */
#include "KorvaneApp/JourneysScreen/JourneyPageRules.h"

#include "KorvaneCore/format/DisplayFormat.h"

#include <algorithm>
#include <cmath>

namespace korvane {

// The bounds are exclusive: 559 gives 3 columns, exactly 560 gives 4, and exactly 820 gives 6.
int journeyPageColumns(double contentWidth) {
    if (contentWidth < 560) {
        return 3;
    }
    if (contentWidth < 820) {
        return 4;
    }
    return 6;
}

JourneyGridShape journeyPageShape() {
    JourneyGridShape shape;
    shape.columns = journeyPageColumns;
    shape.gap = 4;
    shape.rowGap = 4;
    // Height follows from the tile's width, so a tile 200 wide becomes 150 high whatever the
    // column count.
    shape.height = [](double tileWidth) { return tileWidth * 0.75; };
    return shape;
}

double journeyPageInset(double viewWidth) {
    return journeysListMargin(viewWidth);
}

// Missing data counts as not being the owner, so every action is refused until the journey has
// loaded.
bool journeyPageAllows(JourneyPageAction action, const std::optional<JourneyDetailData>& data) {
    if (!data || !data->isOwner) {
        return false;
    }
    switch (action) {
    case JourneyPageAction::addMedia:
    case JourneyPageAction::edit:
    case JourneyPageAction::remove:
        return true;
    case JourneyPageAction::share:
    case JourneyPageAction::copyLink:
    case JourneyPageAction::askTobrin:
        return !data->isSecret;
    }
    return false;
}

// A hidden gate does not hide creations that already exist: the owner still sees the section while
// there are items in it.
bool journeyCreationsShown(const std::optional<JourneyDetailData>& data, const JourneyCreations& creations) {
    return data && data->isOwner && (!creations.gate.isHidden() || creations.hasItems());
}

// Loaded data outranks the phase. A reload that fails while data is held gives no failure message,
// so the media already on the page stays undisturbed; without data, phases other than failed give
// none either.
std::optional<JourneyPageMessage> journeyPageMessage(const JourneyDetailModel::Phase& phase,
                                                     const std::optional<JourneyDetailData>& data) {
    using Press = JourneyPageMessage::Press;
    if (!data) {
        if (phase.kind != JourneyDetailModel::Phase::Kind::failed) {
            return std::nullopt;
        }
        return JourneyPageMessage{"exclamationmark.triangle", "Couldn't open this journey", phase.message,
                                  "Try Again", Press::tryAgain};
    }
    if (!data->media.empty()) {
        return std::nullopt;
    }
    if (data->isOwner) {
        return JourneyPageMessage{"photo.on.rectangle", "Nothing here yet",
                                  "Add photos and videos from your library.", "Add Photos or Videos\u2026",
                                  Press::addMedia};
    }
    return JourneyPageMessage{"photo.on.rectangle", "Nothing here yet", "", "", Press::none};
}

// A load in progress wins over an earlier failure, so a retry replaces the failure text at once.
std::string journeyPageFooterText(bool loadingMore, bool loadMoreFailed) {
    if (loadingMore) {
        return "Loading more\u2026";
    }
    return loadMoreFailed ? "Couldn't load more." : "";
}

AlertOptions journeyDeleteAlert(const std::string& title) {
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message =
        QStringLiteral("Delete \u201c") + QString::fromStdString(title) + QStringLiteral("\u201d?");
    options.informativeText = QStringLiteral(
        "Are you sure you want to delete this journey? Its photos and videos stay in your library.");
    options.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    // Counts from 0 into the buttons above, so 1 is Cancel; reordering the buttons means changing
    // this and firstIsDestructive with them.
    options.cancelIndex = 1;
    return options;
}

AlertOptions journeyRemoveVideoAlert() {
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QStringLiteral("Remove this video from the journey?");
    options.informativeText = QStringLiteral("It stays in your library.");
    options.buttons = {QStringLiteral("Remove"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    return options;
}

JourneyVisibilityText journeyVisibilityText(const std::optional<JourneyVisibility>& visibility) {
    if (!visibility) {
        return {};
    }
    switch (*visibility) {
    case JourneyVisibility::onlyYou:
        return {"lock", "Only you"};
    case JourneyVisibility::unlisted:
        return {"person.2", "Signed-in Korvane users"};
    case JourneyVisibility::everyone:
        return {"globe", "Public"};
    case JourneyVisibility::secret:
        return {"key", "Secret \u00b7 Only you"};
    }
    return {};
}

std::string journeyHeroEyebrow(const std::optional<std::string>& subtitle) {
    // An empty subtitle is treated like a missing one, which avoids a label ending in a bare
    // separator.
    if (subtitle && !subtitle->empty()) {
        return "Journey \u00b7 " + *subtitle;
    }
    return "Journey";
}

// Photos are numbered from 1, so index 0 reads "Photo 1". Videos go by title and ignore the index,
// adding the duration only when it is known.
std::string journeyMediaTileLabel(const JourneyMediaItem& item, int index) {
    if (std::holds_alternative<JourneyMediaPhoto>(item.payload)) {
        return "Photo " + std::to_string(index + 1);
    }
    const auto& video = std::get<JourneyVideoItem>(item.payload);
    std::string label = "Video, " + video.title;
    if (video.durationSeconds) {
        label += ", " + DisplayFormat::formatClockDuration(*video.durationSeconds);
    }
    return label;
}

std::optional<double> journeyMediaAspect(const std::optional<std::int64_t>& width,
                                         const std::optional<std::int64_t>& height) {
    if (!width || !height) {
        return std::nullopt;
    }
    // Raising the height to at least 1 prevents a division by zero: 1600 by 1200 gives about 1.33,
    // and 1600 by 0 gives 1600. The width is used as it is.
    return double(*width) / double(std::max<std::int64_t>(*height, 1));
}

} // namespace korvane
