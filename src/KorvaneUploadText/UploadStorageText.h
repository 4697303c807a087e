#pragma once

#include "KorvaneTransfer/model/UploadBlockReason.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "Text/Locale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The uploads screen's storage line, the block's sentence and the texts of the upload
// settings beside it.
namespace korvane::UploadPresenter {

struct StoragePresentation {
    std::string label;  // "5.0 GB free"
    bool tight = false; // show the line as a warning

    bool operator==(const StoragePresentation&) const = default;
};

// The storage line: what is free of the account's quota, tight when blocked for storage or when
// the ready files would leave less than a tenth of it; without a quota, what a storage block says
// is available. None when nothing is known.
std::optional<StoragePresentation> storage(const UploadQueueState& state);

// One sentence on why a batch may not start.
std::string_view blockMessage(UploadBlockReason reason);

// "1 photo at a time", "8 photos at a time".
std::string photosAtATime(std::int64_t count, const Text::Locale& locale);

// The photos-at-a-time popover's explanation; `live` tells whether a change reaches the running
// upload (absent counts as yes).
std::string concurrencyNote(std::optional<bool> live);

inline constexpr std::string_view videoConcurrencyNote = "Videos upload one at a time, next to your photos.";

} // namespace korvane::UploadPresenter
