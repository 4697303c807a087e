#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/video/DesktopVideoAPI.h"
#include "KorvaneTransfer/video/DesktopVideoAudio.h"
#include "KorvaneTransfer/video/DesktopVideoInit.h"
#include "KorvaneTransfer/video/DesktopVideoThumbnail.h"
#include "KorvaneTransfer/video/VideoTransferHooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The bytes of completed parts so far, reported after each part.
struct DesktopVideoPartProgress {
    std::int64_t uploadedBytes = 0;
    std::int64_t totalBytes = 0;
    double percent = 0; // 0 to 100

    bool operator==(const DesktopVideoPartProgress&) const = default;
};

struct DesktopVideoUploadOptions {
    std::optional<DesktopVideoThumbnail> thumbnail;
    std::optional<DesktopVideoAudio> audio;
    // Called with the uploader's lock held, so reports never overlap and never go down: it must be
    // quick and must not call back into the uploader.
    std::function<void(const DesktopVideoPartProgress&)> onProgress;
    // Asked before every request, so that a sign-out or an account switch during a long upload is
    // refused by the API's post.
    std::function<Async<std::optional<VideoAccount>>()> pinnedAccount;
};

// The bytes of the file from `start` up to, not including, `end`; part numbers count from 1.
// Called by several workers at once.
using DesktopVideoPartReader =
    std::function<Async<std::string>(std::int64_t partNumber, std::int64_t start, std::int64_t end)>;

// Sends one prepared video: announces it, checks the plan, sends the poster and the sound (best
// effort), then the file in presigned parts over several workers with a bounded number of
// attempts per part, and completes it. Holds nothing between uploads; a failed upload is not
// resumed, a new call starts again from the announcement.
struct DesktopVideoUploader {
    static constexpr std::int64_t sizeLimit = 107374182400; // 100 GiB

    struct CompletedPart {
        std::int64_t partNumber = 0;
        std::string etag;

        bool operator==(const CompletedPart&) const = default;
    };

    DesktopVideoAPI api;
    int concurrency = 3;
    int maxAttempts = 3;
    // The words of the uploader's refusals, set by whoever makes it (the application's transfer,
    // a test): `uploadWording()`.
    UploadWording words;

    // Answers the service's identifier of the video. Fails with UploadFailure for every refusal,
    // with the error of the API's operations or of `readPart` when a step gives up, or with
    // CancellationError. Once one part has used its attempts no further part is started and the
    // parts in flight are abandoned: the upload fails with that part's error either way.
    Async<std::int64_t> upload(DesktopVideoInit input, DesktopVideoPartReader readPart,
                               DesktopVideoUploadOptions options) const;

    // The announcement: the required keys in a fixed order, then the optional ones that carry
    // something (no empty text, no zero bit rate, no zero or NaN frame rate).
    static OrderedJSON initBody(const DesktopVideoInit& input);
    // {"chunks": [{"endSeconds", "index", "sizeBytes", "startSeconds"} ...], "mimeType"}.
    static OrderedJSON manifestBody(const DesktopVideoAudio& audio);

    // The one way every request of an upload goes: the pinned account asked afresh, the body
    // sent as compact JSON, the answer judged by status and envelope. None for an empty 2xx
    // answer.
    Async<std::optional<OrderedJSON>> sendJSON(std::string path, OrderedJSON body,
                                               const DesktopVideoUploadOptions& options) const;

private:
    // The steps of one upload, in the order `upload` takes them.
    struct Plan;
    struct PartsInFlight;
    Async<Plan> announce(const DesktopVideoInit& input, const DesktopVideoUploadOptions& options) const;
    Async<void> sendThumbnail(std::int64_t videoId, const DesktopVideoThumbnail& thumbnail,
                              const DesktopVideoUploadOptions& options) const;
    Async<void> sendAudio(std::int64_t videoId, const DesktopVideoAudio& audio,
                          const DesktopVideoUploadOptions& options) const;
    Async<std::vector<CompletedPart>> sendParts(const Plan& plan, std::int64_t size,
                                                const DesktopVideoPartReader& readPart,
                                                const DesktopVideoUploadOptions& options) const;
    Async<void> partWorker(const Plan& plan, std::int64_t size, const DesktopVideoPartReader& readPart,
                           PartsInFlight& parts, const DesktopVideoUploadOptions& options) const;
    Async<std::string> sendPart(std::int64_t videoId, std::int64_t partNumber,
                                const std::shared_ptr<const std::string>& bytes,
                                const DesktopVideoUploadOptions& options) const;
    Async<std::string> attemptPart(std::int64_t videoId, std::int64_t partNumber,
                                   const std::shared_ptr<const std::string>& bytes,
                                   const DesktopVideoUploadOptions& options) const;
    Async<std::int64_t> complete(const Plan& plan, std::vector<CompletedPart> completed,
                                 const DesktopVideoUploadOptions& options) const;
};

} // namespace korvane
