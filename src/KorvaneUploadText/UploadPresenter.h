#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneUploadText/UploadPresentOptions.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The one composition of the uploads page's status block from a queue state, and the pieces its
// pages share. Every surface (page, tray menu, island, badge, notifications) words a state through
// it, so a state reads alike everywhere. Pure: nothing changes and nothing is kept between calls
// but the error-cause cache, which has its own lock; any thread may call it.
namespace korvane::UploadPresenter {

// The status block of the state's page. Always a page: the page state decides which builder runs
// and guarantees it what it reads.
Presentation present(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                     const PresentOptions& options);

// The eyebrow: the batch's label ("This upload" without one), then " · " and the day and time it
// started when its start reads as a date.
std::string batchTitle(const UploadQueueState& state, const PresentOptions& options);

// A bar with the mode and value and, while a rate is measured, the rate ("1.2 MB/s") as title.
Bar rateBar(Bar::Mode mode, int value, const UploadQueueState& state);

// The review step in words with its bar: scanning is indeterminate, reading details fills the
// first 60 points and comparing with the library the last 40.
struct ReviewLine {
    std::string detail;
    Bar bar;
};
ReviewLine reviewLine(const std::optional<UploadReviewProgress>& review, const Text::Locale& locale);

// The check of files added while an upload runs: "Checking 12 added files", or "Checking added
// files" while their number is not known.
std::string addedCheckLine(const std::optional<UploadReviewProgress>& review, const Text::Locale& locale);

// The first size without its unit when the second ends in the same unit ("1.2 GB" against
// "3.4 GB" gives "1.2"); otherwise the first size whole.
std::string dropSharedUnit(std::string_view size, std::string_view other);

// The latest finish among the items, when its text reads as a date.
std::optional<std::chrono::system_clock::time_point> latestFinish(const UploadQueueState& state);

// How a stop reads: its glyph and headline, the button that helps, and its one-line explanation.
struct StopHeadline {
    Glyph glyph;
    std::string headline;
};
StopHeadline stopHeadline(UploadStopReason reason);
Action stopAction(UploadStopReason reason, const PresentOptions& options);
std::string stopDetail(UploadStopReason reason, bool retryingWhenOnline);

// The one cause every problem file of the state shares; none when they give different causes or
// none at all.
std::optional<ErrorCause> attentionCause(const UploadQueueState& state);

} // namespace korvane::UploadPresenter
