#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The tasks of the batch that the paths of an add stand for, in the order of the paths and, within
// a folder, of its files. Relative paths are taken from the current directory; a folder stands for
// the files under it. What cannot be sent (a path with a hidden component, a path gone, a symbolic
// link, something that is not a file or folder) is a task that says why in `words`. At most
// `width` paths are listed and `width` files examined at once, on workers; `tick` is called with
// how many more files were examined, every few files, so that the counts it was given add up to
// all of them once the scan ends.
Async<std::vector<StoredUploadTask>> scanAddedPaths(std::vector<std::string> paths, std::string batchId,
                                                    std::string accountId, int width,
                                                    std::function<void(int)> tick, UploadWording words);

} // namespace korvane
