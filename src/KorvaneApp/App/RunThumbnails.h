#pragma once

#include <memory>

namespace korvane {

class SessionRuntime;
class UploadThumbnails;

// The run's one set of upload thumbnails, finding each item's file through the run's transfer
// model while it lasts. The uploads screen and the upload island both show them, so both take
// them here and share the renders and the cache. GUI thread only.
std::shared_ptr<UploadThumbnails> runUploadThumbnails(const SessionRuntime& runtime);

} // namespace korvane
