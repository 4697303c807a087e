#pragma once

#include <cstdint>

namespace korvane {

// The counters of the upload model that rise by one each time more photos, or more videos,
// have finished uploading, and each time a batch has finished. All are observed reads: an
// observation that reads them runs again when they change. GUI thread only.
class UploadRevisions {
public:
    virtual ~UploadRevisions() = default;
    virtual std::uint64_t photoRevision() const = 0;
    virtual std::uint64_t videoRevision() const = 0;
    virtual std::uint64_t batchRevision() const = 0;
};

} // namespace korvane
