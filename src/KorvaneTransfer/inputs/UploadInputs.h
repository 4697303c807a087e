#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The paths of one add, split into what goes to the photo half, to the video half, and the
// sidecar files beside them. Absolute paths, in the order found.
struct UploadInputs {
    std::vector<std::string> photoPaths;
    std::vector<std::string> videoPaths;
    std::vector<std::string> sidecarPaths;

    bool operator==(const UploadInputs&) const = default;
};

// Called with the running count of files found; from the calling thread.
using UploadScanCallback = std::function<void(std::int64_t)>;

// Splits the added paths (files, folders, a memory card). Folders are walked depth first in the
// locale's name order; hidden names, symbolic links and anything that is not a regular file are
// left out inside them. At the top level a path that cannot be read, a symbolic link or a
// special file goes on in `photoPaths` uncounted, for the photo half to refuse with its own
// words; a path given twice (also as "./name") counts once. Never fails.
//
// It blocks on the file system: run it on the WorkerPool, never on the main executor.
UploadInputs collectUploadInputs(const std::vector<std::string>& paths,
                                 const UploadScanCallback& onScanned = {});

} // namespace korvane
