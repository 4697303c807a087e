#pragma once

#include <functional>

namespace korvane {

class UploadsSource;

// The uploads as a surface reads them: the runtime's transfer model while the application's
// start-up is ready, nothing before (starting or failed). The surfaces call it inside their
// observation loops, so it must read the start-up state observably.
using UploadsLookup = std::function<UploadsSource*()>;

// Reads the start-up state and, while ready, the uploads' state and review, so that an
// observation loop calling it runs again when any of them changes.
void readUploads(const UploadsLookup& source);

} // namespace korvane
