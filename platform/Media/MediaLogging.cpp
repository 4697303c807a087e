#include "Media/MediaLogging.h"

#include "Media/detail/VideoSupport.h"

namespace korvane {

void MediaLogging::showLibraryMessages(bool shown) {
    detail::VideoSupport::showLibraryMessages(shown);
}

} // namespace korvane
