/*
 * Touches the uploads' state and review for the sake of being observed, discarding both values.
 */
#include "KorvaneApp/Surfaces/SurfaceHooks.h"

#include "KorvaneApp/Uploads/UploadsSource.h"

namespace korvane {

void readUploads(const UploadsLookup& source) {
    if (UploadsSource* uploads = source()) {
        (void)uploads->state();
        (void)uploads->review();
    }
}

} // namespace korvane
