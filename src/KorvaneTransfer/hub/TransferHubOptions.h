#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "KorvaneTransfer/connection/IntervalTimer.h"
#include "KorvaneTransfer/history/DerivedUploadLabel.h"
#include "KorvaneTransfer/hub/UploadPreferencesSource.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneTransfer/model/UploadStorage.h"
#include "KorvaneTransfer/status/UploadNotificationEvent.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class UploadLabelsStore;

// The signed-in account as the hub needs it.
struct TransferHubAccount {
    std::string id;
    std::optional<UploadStorage> storage;

    bool operator==(const TransferHubAccount&) const = default;
};

// One element of the hub's event stream.
struct TransferEvent {
    enum class Kind {
        changed,        // a new merged state; also the first element of every stream
        batchFinished,  // the current batch has ended
        reviewProgress, // the review of added files moved on (absent: none runs)
    };
    Kind kind = Kind::changed;
    UploadQueueState state;
    std::optional<UploadReviewProgress> review;

    static TransferEvent changed(UploadQueueState state) { return {Kind::changed, std::move(state), {}}; }
    static TransferEvent batchFinished(UploadQueueState state) {
        return {Kind::batchFinished, std::move(state), {}};
    }
    static TransferEvent reviewProgress(std::optional<UploadReviewProgress> review) {
        return {Kind::reviewProgress, {}, std::move(review)};
    }
    bool operator==(const TransferEvent&) const = default;
};

// One element of the hub's notification stream; the application words it for the desktop.
struct TransferNotification {
    UploadNotificationEvent event = UploadNotificationEvent::finished;
    UploadQueueState state;

    bool operator==(const TransferNotification&) const = default;
};

// The options of one add.
struct EnqueueOptions {
    std::optional<std::vector<std::string>> labelRoots; // where the label is derived from
    std::optional<DerivedUploadLabel> label;            // a ready label for a new session
    bool rejoin = false;                                // join the open session whatever its state
    bool keepLabel = false;                             // when joining, leave its label alone
    bool start = false;                                 // start after the review

    bool operator==(const EnqueueOptions&) const = default;
};

// What a removal from the history left in place.
struct UploadRemoveResult {
    int skipped = 0;

    bool operator==(const UploadRemoveResult&) const = default;
};

// Whether the path names a regular file, following symbolic links; false when it cannot be told.
bool isRegularFile(const std::string& path);

// Everything the hub is given of the rest of the application. Callbacks may be called from any
// thread.
struct TransferHubOptions {
    std::function<void(std::exception_ptr, const std::string&)> reportError = [](std::exception_ptr,
                                                                                 const std::string&) {};
    // The words of the hub's refusals, the titles of the failures it reports, and the text of the
    // rows it marks: the upload wording the application is worded with.
    UploadWording words;
    std::shared_ptr<UploadPreferencesSource> preferences; // in memory when not given
    std::shared_ptr<UploadLabelsStore> labels;            // a new, empty one when not given
    std::function<std::optional<TransferHubAccount>()> account = [] {
        return std::optional<TransferHubAccount>();
    };
    std::function<bool()> isOnline = [] { return true; };
    std::function<bool(const std::string&)> isFile = isRegularFile;
    std::function<void(const std::string&)> showItemInFolder = [](const std::string&) {};
    // Cards are mounted under /media and /run/media here.
    UploadPlatform platform = UploadPlatform::linux;
    Clock::Duration onlinePollInterval = defaultOnlinePollInterval;
    // Empty: the repeating timer of the module on `clock`.
    IntervalTimer intervalTimer;
    Clock::Duration emitInterval = std::chrono::milliseconds(100);
    Text::Locale locale = Text::Locale::named("en_US");
    Text::TimeZone timeZone = Text::TimeZone::current();
    // The continuous clock of emission and polling; the shared one when not given.
    Clock* clock = nullptr;
    // The dates of sessions and pages; the system's when not given.
    std::function<std::chrono::system_clock::time_point()> now;
};

} // namespace korvane
