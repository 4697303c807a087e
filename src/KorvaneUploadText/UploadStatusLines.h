#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneUploadText/UploadPresentOptions.h"
#include "KorvaneUploadText/UploadPresentation.h"

#include <chrono>
#include <optional>
#include <string>

// The few texts of the compact surfaces (tray menu, island, videos grid) that the page itself does
// not show. Where they reuse the page's words they compose it with compactOptions.
namespace korvane::UploadPresenter {

// The page options of a compact surface: nothing visited and no first-use facts.
PresentOptions compactOptions(std::chrono::system_clock::time_point now, const Text::TimeZone& timeZone,
                              const Text::Locale& locale);

// "Retry 3 Files" while an upload runs with failed or interrupted files, unless it is held.
std::optional<Action> menuRetryAction(const UploadQueueState& state, const Text::Locale& locale,
                                      std::chrono::system_clock::time_point now,
                                      const Text::TimeZone& timeZone);
std::optional<Action> menuRetryAction(const UploadQueueState& state, const Text::Locale& locale);

// "Preparing “<name>”…" while only preparing videos are being sent, else the page's short text.
std::string uploadIslandLine(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                             const Text::Locale& locale, std::chrono::system_clock::time_point now,
                             const Text::TimeZone& timeZone);
std::string uploadIslandLine(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                             const Text::Locale& locale);

// "1.2 MB/s · about 4 min left" while uploading; empty otherwise.
std::string rateLine(const UploadQueueState& state);

// "Uploading 2 videos" while videos wait or are sent.
std::optional<std::string> sendingVideosCaption(const UploadQueueState& state, const Text::Locale& locale);

} // namespace korvane::UploadPresenter
