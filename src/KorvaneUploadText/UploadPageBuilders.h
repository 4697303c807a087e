#pragma once

#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenter.h"

// The page builders behind `present`: each fills the fields its page names and leaves the rest at
// the values every page starts from. Only the presenter's own sources include this.
namespace korvane::UploadPresenter::detail {

// What every builder reads, worked out once per composition.
struct PageContext {
    const UploadQueueState& state;
    const std::optional<UploadReviewProgress>& review;
    const PresentOptions& options;
    UploadQueueView view;
    UploadSummary summary;
    int percent;
    bool blockedAndReady;
    Action pause;
    Action resume;
    Action viewLibrary;
    Action discard;

    const Text::Locale& locale() const { return options.locale; }
};

void buildReviewPage(const PageContext& context, Presentation& page);  // empty, checking, ready, nothingNew
void buildSendingPage(const PageContext& context, Presentation& page); // connecting to signedOut
void buildBlockedPage(const PageContext& context, Presentation& page); // blockedStorage, blockedCheck
void buildDonePage(const PageContext& context, Presentation& page);    // done, doneIssues
void buildStoppedPage(const PageContext& context, Presentation& page); // stopped

// A button with the given fields, not disabled, without a title.
Action button(ActionID id, std::string label, bool accent,
              std::optional<std::string_view> shortcut = std::nullopt);

// The texts joined with " · ".
std::string joinedParts(const std::vector<std::string>& parts);

// Appends "<count><words>" (" cancelled", " already in Korvane") when the count is above 0.
void addCountPart(std::vector<std::string>& parts, std::int64_t count, std::string_view words,
                  const Text::Locale& locale);

} // namespace korvane::UploadPresenter::detail
