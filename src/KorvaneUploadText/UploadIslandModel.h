/*
 * Declares the values an upload island is drawn from and the functions that make them. A queue
 * snapshot becomes a Summary, a display becomes Metrics, and State holds both with the viewport
 * that picks one of two sizes. To place the island, a caller finds a screen with cutoutDisplay,
 * converts it with asDisplay, then passes it to metrics and, with the result, to frame. The
 * structs are plain values compared field by field, so an unchanged state can be told by comparing
 * it with the one before.
 */
#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the island at the top of a screen with a cut-out shows while uploads run, in the page's words,
// and where the island sits on such a screen.
namespace korvane::UploadIslandModel {

// An idle queue has no value here: phase() and summary() return none for it instead. A new value
// also needs its string in the RawValues table at the end.
enum class Phase { checking, connecting, running, pausing, paused, completed };

struct Bar {
    UploadPresenter::Bar::Mode mode = UploadPresenter::Bar::Mode::none;
    int value = 0;
    int tail = 0;
    bool operator==(const Bar&) const = default;
};

// A copy taken when the summary is made, with the status already worded, so it does not follow
// later changes to the queue's item.
struct Item {
    std::string id;
    UploadMediaKind kind = UploadMediaKind::photo;
    std::string name;
    std::string status;
    int progress = 0;
    bool operator==(const Item&) const = default;
};

struct Summary {
    std::string batchId;
    Phase phase = Phase::checking;
    std::string label;
    std::string line;
    // The headline and figure are the two parts of the line when it has a separator. Without one
    // the headline is the whole line, and the figure is a percentage or empty.
    std::string headline;
    std::string figure;
    std::string detail;
    std::string idle;
    std::string speed;
    UploadPresenter::Tone tone = UploadPresenter::Tone::accent;
    UploadPresenter::Glyph glyph = UploadPresenter::Glyph::arrowUp;
    Bar bar;
    int percent = 0;
    int uploaded = 0;
    // Files not yet uploaded, whatever the reason, and never below zero.
    int toGo = 0;
    int attention = 0;
    std::vector<Item> activeItems;

    bool operator==(const Summary&) const = default;
};

namespace Words {
inline constexpr std::string_view uploaded = "Uploaded";
inline constexpr std::string_view toGo = "To go";
inline constexpr std::string_view needAttention = "Need attention";
inline constexpr std::string_view uploadingNow = "Uploading now";
inline constexpr std::string_view openHint = "Click to open Upload";
} // namespace Words

// The summary's batch id while the queue has no current batch, so code that compares ids must
// expect it.
inline constexpr std::string_view pendingBatchId = "checking";
inline constexpr int maxActiveItems = 3;

// The queue's phase decides the result for the view nothingNew only; for the others the view is
// enough.
std::optional<Phase> phase(UploadQueueView view, UploadPhase queuePhase);
// The time and zone are arguments, so a caller can fix them; the overload below takes them from
// the system at each call.
std::optional<Summary> summary(const UploadQueueState& state,
                               const std::optional<UploadReviewProgress>& review, const Text::Locale& locale,
                               std::chrono::system_clock::time_point now, const Text::TimeZone& timeZone);
std::optional<Summary> summary(const UploadQueueState& state,
                               const std::optional<UploadReviewProgress>& review, const Text::Locale& locale);
std::string spokenSummary(const Summary& summary);
std::string itemLine(const Item& item);

// Geometry, in points.
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Display {
    bool isInternal = false;
    bool detected = false;
    double rotation = 0; // degrees
    Rect bounds;
    Rect workArea; // below the menu bar
    bool operator==(const Display&) const = default;
};

// Anything that describes a display the way Display does.
template <class D>
concept DisplayLike = requires(const D& d) {
    { d.isInternal } -> std::convertible_to<bool>;
    { d.detected } -> std::convertible_to<bool>;
    { d.rotation } -> std::convertible_to<double>;
    { d.bounds } -> std::convertible_to<Rect>;
    { d.workArea } -> std::convertible_to<Rect>;
};

// Both heights are measured from the top edge of the screen and include the inset, and the
// expanded one includes the collapsed one.
struct Metrics {
    double topInset = 0, cutoutWidth = 0, islandWidth = 0, collapsedHeight = 0, expandedHeight = 0;
    bool operator==(const Metrics&) const = default;
};

enum class Viewport { collapsed, expanded };

struct State {
    Summary summary;
    Metrics metrics;
    Viewport viewport = Viewport::collapsed;
    bool operator==(const State&) const = default;
};

namespace Geometry {
// Serves twice: as the least inset hasCutout accepts and as the lower bound in metrics. It must
// not exceed the maximum, as std::clamp requires; the same holds for the cut-out widths.
inline constexpr double minTopInset = 30;
inline constexpr double maxTopInset = 44;
inline constexpr double maxAspectRatio = 1.58;
inline constexpr double cutoutWidthPerInset = 5.78;
// With the present inset bounds the computed width runs from 173 to 254, inside these limits, so
// they take effect only if the other measures change.
inline constexpr double minCutoutWidth = 140;
inline constexpr double maxCutoutWidth = 260;
inline constexpr double sideWing = 104;
inline constexpr double collapsedExtraHeight = 4;
inline constexpr double expandedExtraHeight = 180;
inline constexpr double expandedMargin = 40;
} // namespace Geometry

bool hasCutout(const Display& display);
Metrics metrics(const Display& display);
Rect frame(const Metrics& metrics, Viewport viewport, const Display& display);

// The casts are needed because braces refuse narrowing: a rotation held as an int would not
// compile without one.
template <DisplayLike D> Display asDisplay(const D& d) {
    return Display{static_cast<bool>(d.isInternal), static_cast<bool>(d.detected),
                   static_cast<double>(d.rotation), Rect(d.bounds), Rect(d.workArea)};
}
// The first match in the given order wins, and an empty list gives none. The result is a copy in
// the caller's own type, so it keeps fields that Display lacks.
template <DisplayLike D> std::optional<D> cutoutDisplay(const std::vector<D>& displays) {
    for (const D& display : displays) {
        if (hasCutout(asDisplay(display))) {
            return display;
        }
    }
    return std::nullopt;
}

} // namespace korvane::UploadIslandModel

namespace korvane {

// Pairs each phase with its string; a phase left out here would have no string form in the table.
template <> struct RawValues<UploadIslandModel::Phase> {
    using P = UploadIslandModel::Phase;
    static constexpr std::array cases{
        std::pair{P::checking, std::string_view("checking")},
        std::pair{P::connecting, std::string_view("connecting")},
        std::pair{P::running, std::string_view("running")},
        std::pair{P::pausing, std::string_view("pausing")},
        std::pair{P::paused, std::string_view("paused")},
        std::pair{P::completed, std::string_view("completed")},
    };
};

template <> struct RawValues<UploadIslandModel::Viewport> {
    using V = UploadIslandModel::Viewport;
    static constexpr std::array cases{
        std::pair{V::collapsed, std::string_view("collapsed")},
        std::pair{V::expanded, std::string_view("expanded")},
    };
};

} // namespace korvane
