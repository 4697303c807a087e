#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/video/DesktopVideoAPI.h"
#include "KorvaneTransfer/video/DesktopVideoPreparation.h"
#include "KorvaneTransfer/video/DesktopVideoTools.h"
#include "KorvaneTransfer/video/DesktopVideoUploader.h"
#include "KorvaneTransfer/video/VideoTransferHooks.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

// The preparation and the upload of one video, as the transfer run uses them.
struct DesktopVideoTransfer {
    std::function<Async<DesktopPreparedVideo>(std::string path,
                                              std::function<void(DesktopVideoPreparationPhase)> onPhase)>
        prepare;
    std::function<Async<std::int64_t>(DesktopVideoInit input, DesktopVideoPartReader readPart,
                                      DesktopVideoUploadOptions options)>
        upload;
    // The words of the transfer's own refusals, handed in by whoever makes it: `uploadWording()`.
    UploadWording words;

    // The application's transfer: preparation over its tools, and an uploader over its API with 3
    // part workers and 3 attempts per part, all worded by `words`.
    static DesktopVideoTransfer make(DesktopVideoTools tools, DesktopVideoAPI api, UploadWording words);
};

// What the video queue's transfer does for one video: checks the session and the file, prepares
// the video while reporting its stage, checks that the measurement is complete, uploads the file
// through positioned reads on one descriptor, and reports progress and, once the last byte is
// sent, the finalizing stage. Answers the service's video identifier. The file is closed and the
// preparation's temporary files removed on every way out after a successful preparation.
Async<std::int64_t> runDesktopVideoTransfer(DesktopVideoTransfer transfer, std::string path,
                                            VideoTransferHooks hooks);

} // namespace korvane
