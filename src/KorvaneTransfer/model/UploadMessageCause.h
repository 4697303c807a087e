#pragma once

#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/model/UploadStopReason.h"

#include <optional>

namespace korvane {

// What a half knew of its message when it set it: the cause of the failure the message tells of
// (none for a message that tells of no failure) and the stop of the whole queue that failure calls
// for (none when it calls for none). Read from the failure where it was caught, so nobody reading
// the state has to guess it from the words.
struct UploadMessageCause {
    std::optional<UploadFailureCause> failure;
    std::optional<UploadStopReason> stop;

    bool operator==(const UploadMessageCause&) const = default;
};

} // namespace korvane
