#pragma once

#include "Media/MediaFacts.h"
#include "Media/VideoFrame.h"
#include "Media/detail/VideoSupportEntryPoints.h"

#include <functional>
#include <string>

// The blocking operations of the video support module, as MediaFile and PlayableProbe describe
// them; the module hands them out through its one table of entry points.
namespace korvane::detail {

MediaFacts readFacts(const std::string& path);
VideoFrame readFrame(const std::string& path, double seconds);
void writeAudioM4A(const std::string& source, const std::string& destination, double startSeconds,
                   double endSeconds, const std::function<bool()>& shouldStop);
bool readPlayable(const std::string& address, const std::function<bool()>& shouldStop);
FFmpegCodecName readCodecName(const std::string& tagOrName, bool audio);
void showLibraryMessages(bool shown);

} // namespace korvane::detail
