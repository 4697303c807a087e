#include "Media/detail/VideoSupportEntryPoints.h"
#include "Media/ffmpeg/VideoSupport.h"

namespace {

constexpr korvane::detail::VideoSupportEntryPoints entryPoints{
    .readFacts = korvane::detail::readFacts,
    .readFrame = korvane::detail::readFrame,
    .writeAudioM4A = korvane::detail::writeAudioM4A,
    .readPlayable = korvane::detail::readPlayable,
    .readCodecName = korvane::detail::readCodecName,
    .showLibraryMessages = korvane::detail::showLibraryMessages,
};

} // namespace

// The module's only exported symbol (everything else is built hidden); its name is
// detail::videoSupportSymbol.
extern "C" __attribute__((visibility("default"))) const korvane::detail::VideoSupportEntryPoints*
korvane_video_support_entry_points() {
    return &entryPoints;
}
