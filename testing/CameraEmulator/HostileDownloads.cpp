/*
 * Builds the table of download cases: the two that outrun the file's size share one expected
 * sentence, and the ordinary one expects none.
 */
#include "testing/CameraEmulator/HostileDownloads.h"

namespace korvane::testing {

std::vector<HostileDownload> hostileCameraDownloads() {
    const std::string sentTooMuch = "The camera sent more than the file\u2019s size.";
    return {
        {"ACameraDownloadLongerThanAnnounced", {.announcedLength = std::uint64_t{20} << 30}, sentTooMuch},
        {"ACameraDownloadWithNoLengthThatNeverEnds", {.endless = true}, sentTooMuch},
        {"ACameraDownloadOfItsOwnSize", {}, ""},
    };
}

} // namespace korvane::testing
