#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/video/DesktopVideoAudio.h"
#include "KorvaneTransfer/video/DesktopVideoInit.h"
#include "KorvaneTransfer/video/DesktopVideoPreparationPhase.h"
#include "KorvaneTransfer/video/DesktopVideoThumbnail.h"
#include "KorvaneTransfer/video/DesktopVideoTools.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// One video made ready to upload: what is announced, the poster, the sound, and the removal of
// the sound's temporary files.
struct DesktopPreparedVideo {
    DesktopVideoInit initInput;
    std::optional<DesktopVideoThumbnail> thumbnail;
    std::optional<DesktopVideoAudio> audio;
    // Removes the temporary audio folder when one was kept; never fails.
    std::function<Async<void>()> cleanup;
};

struct DesktopVideoPreparation {
    // The MIME type the service is told for a file extension with its dot (".MOV" gives
    // "video/quicktime"); none for one the service does not take.
    static std::optional<std::string> mimeType(std::string_view extension);

    // Checks the type, measures the file, renders the poster with its BlurHash and, for a video
    // with sound, exports the sound in chunks into a folder of its own under the temporary folder.
    // Runs inside the calling task (its executor, its cancellation), reporting each phase it
    // reaches. Fails with UploadFailure for a type the service does not take (worded by `words`)
    // or a file whose status cannot be read (POSIX wording, "stat"), with the probe's error, or
    // with CancellationError; a poster or sound that cannot be made is left out. Nothing of a
    // failed or cancelled preparation stays on disk.
    static Async<DesktopPreparedVideo> prepareVideo(std::string path, DesktopVideoTools tools,
                                                    std::function<void(DesktopVideoPreparationPhase)> onPhase,
                                                    UploadWording words);
};

} // namespace korvane
