#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadItem.h"

#include <optional>
#include <string>
#include <string_view>

// How one upload item is worded wherever items are listed: the uploads list, the tray menu and
// the island.
namespace korvane::UploadPresenter {

enum class RowIcon { circle, clock, check, alert, pauseCircle, slash, copy, spinner, bar };

// Also the tone of earlier uploads.
enum class StatusTone { accent, warning, muted };

// rowStatus offers only the first two; views that offer cancelling use the third.
enum class RowActionID { retry, uploadAgain, cancel };

struct RowAction {
    RowActionID id = RowActionID::retry;
    std::string label;

    bool operator==(const RowAction&) const = default;
};

struct RowStatus {
    std::string label;
    RowIcon icon = RowIcon::circle;
    StatusTone tone = StatusTone::muted;
    std::optional<int> progress;      // while a percentage shows
    std::optional<std::string> tip;   // a secondary explanation
    std::optional<std::string> cause; // why the item needs attention
    std::optional<RowAction> action;

    bool operator==(const RowStatus&) const = default;
};

// The wording of one item.
// - complete: its batch is complete (the list passes true once the queue completed and for earlier
//   uploads; the tray menu and the island pass false);
// - earlier: it belongs to an earlier upload, where retrying means uploading again;
// - onHold: the queue is blocked for storage;
// - holding: the queue is blocked while files are still ready; plain retries are not offered then.
RowStatus rowStatus(const UploadItem& item, bool complete, bool earlier, bool onHold, bool holding);

// Why a skipped item was not uploaded.
std::string skipNote(const UploadItem& item);

// "“<name>” is no longer on the card or disk.", the name shortened to 40 units.
std::string missingFileMessage(std::string_view name);

// A video being sent that is still being read (probed, or its audio extracted).
bool isPreparingVideo(const UploadItem& item);

} // namespace korvane::UploadPresenter

namespace korvane {

template <> struct RawValues<UploadPresenter::RowIcon> {
    using I = UploadPresenter::RowIcon;
    static constexpr std::array cases{
        std::pair{I::circle, std::string_view("circle")},
        std::pair{I::clock, std::string_view("clock")},
        std::pair{I::check, std::string_view("check")},
        std::pair{I::alert, std::string_view("alert")},
        std::pair{I::pauseCircle, std::string_view("pause-circle")},
        std::pair{I::slash, std::string_view("slash")},
        std::pair{I::copy, std::string_view("copy")},
        std::pair{I::spinner, std::string_view("spinner")},
        std::pair{I::bar, std::string_view("bar")},
    };
};

template <> struct RawValues<UploadPresenter::StatusTone> {
    using T = UploadPresenter::StatusTone;
    static constexpr std::array cases{
        std::pair{T::accent, std::string_view("accent")},
        std::pair{T::warning, std::string_view("warning")},
        std::pair{T::muted, std::string_view("muted")},
    };
};

template <> struct RawValues<UploadPresenter::RowActionID> {
    using A = UploadPresenter::RowActionID;
    static constexpr std::array cases{
        std::pair{A::retry, std::string_view("retry")},
        std::pair{A::uploadAgain, std::string_view("upload-again")},
        std::pair{A::cancel, std::string_view("cancel")},
    };
};

} // namespace korvane
