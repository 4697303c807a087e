/*
 * Reads the uploads' state and review for an observing caller, doing nothing without uploads.
 */
#include "KorvaneMacApp/Surfaces/SurfaceHooks.h"

#include "KorvaneMacApp/Uploads/UploadsSource.h"

namespace korvane {

void readUploads(const UploadsLookup& source) {
    if (UploadsSource* uploads = source()) {
        (void)uploads->state();
        (void)uploads->review();
    }
}

} // namespace korvane
