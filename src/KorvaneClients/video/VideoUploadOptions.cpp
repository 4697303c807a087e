/*
 * Clamps each option before it is stored, so the getters need no checks; there is no upper limit:
 * 0 attempts become 1, 50 stay 50.
 */
#include "KorvaneClients/video/VideoUploadOptions.h"

#include <cmath>

namespace korvane {

VideoUploadOptions::VideoUploadOptions(int partConcurrency, int maxPartAttempts, double posterFrameSeconds)
    : partConcurrency_(partConcurrency < 1 ? 1 : partConcurrency)
    , maxPartAttempts_(maxPartAttempts < 1 ? 1 : maxPartAttempts)
    , posterFrameSeconds_(std::isnan(posterFrameSeconds) || posterFrameSeconds < 0 ? 0 : posterFrameSeconds) {
}

} // namespace korvane
