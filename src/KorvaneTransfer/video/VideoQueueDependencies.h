#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "KorvaneCore/video/VideoMetadata.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadStorage.h"
#include "KorvaneTransfer/video/VideoTransferHooks.h"
#include "KorvaneTransfer/video/VideoUploadIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The probe's refusal of a container it cannot read at all, as opposed to a file that is damaged.
// The queue words the skip by its kind; `message` is the prober's own, for whoever logs it.
class VideoProbeError : public Error {
public:
    enum class Kind { unsupportedFormat };

    explicit VideoProbeError(Kind kind = Kind::unsupportedFormat, std::string message = {})
        : Error(std::move(message))
        , kind(kind) {}

    Kind kind;
};

// What the application gives the video queue of the outside world. The queue calls every one of
// them from its own actor.
struct VideoQueueDependencies {
    // The signed-in account with its session generation; none when signed out. Never fails.
    using Account = std::function<Async<std::optional<VideoAccount>>()>;
    // A VideoProbeError for a format that cannot be read at all; any other failure is a damaged file.
    using Probe = std::function<Async<VideoMetadata>(std::string path)>;
    // Uploads one video and answers the service's id for it.
    using Transfer = std::function<Async<std::int64_t>(std::string path, VideoTransferHooks hooks)>;
    // Called with the identities answered so far and their number, from any thread.
    using Progress = std::function<void(std::size_t completed, std::size_t total)>;
    // For each identity the service already holds: its client key to the service's video id.
    // Never fails.
    using FindExisting =
        std::function<Async<std::map<std::string, std::int64_t>>(std::vector<VideoUploadIdentity>, Progress)>;
    // The same, with a call for when the check could not be made.
    using FindExistingReportingUnavailable = std::function<Async<std::map<std::string, std::int64_t>>(
        std::vector<VideoUploadIdentity>, Progress, std::function<void()> unavailable)>;
    // Bytes left in the account's storage; none when unknown. Never fails.
    using RemainingStorage = std::function<Async<std::optional<std::int64_t>>()>;
    using Storage = std::function<Async<std::optional<UploadStorage>>()>;

    Account account;
    Probe probe;
    Transfer transfer;
    FindExisting findExisting;
    RemainingStorage remainingStorage;
    FindExistingReportingUnavailable findExistingReportingUnavailable; // may be empty
    Storage storage;                                                   // may be empty
    // The words of the rows, refusals and notes the queue tells of, and that its file keeps; the
    // application hands in `uploadWording()`.
    UploadWording words;

    VideoQueueDependencies(Account account, Probe probe, Transfer transfer, FindExisting findExisting,
                           RemainingStorage remainingStorage, UploadWording words);
    // Fills `findExisting` and `remainingStorage` (quota less used, at least 0) from the two given.
    VideoQueueDependencies(Account account, Probe probe, Transfer transfer,
                           FindExistingReportingUnavailable findExistingReportingUnavailable, Storage storage,
                           UploadWording words);
};

} // namespace korvane
