#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "Text/Locale.h"

#include <optional>
#include <string>

namespace korvane {

// What the launcher entry shows of the uploads: a bar (muted while the upload is held) and a count
// of the files that need attention. All wording and page logic are the presenter's; this only maps
// its page onto the entry.
namespace LauncherProgress {

struct State {
    std::optional<double> progress; // 0.0 to 1.0; none hides the bar
    bool muted = false;
    std::optional<std::string> badge;

    bool operator==(const State&) const = default;
};

// The entry for the queue; `shows` is this computer's "show upload progress" switch. Reads the
// clock and the current time zone.
State make(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review, bool shows,
           const Text::Locale& locale);
// The entry for a composed page of a queue in the given phase.
State fromPage(const UploadPresenter::Presentation& page, UploadPhase queuePhase, const Text::Locale& locale);

} // namespace LauncherProgress

} // namespace korvane
