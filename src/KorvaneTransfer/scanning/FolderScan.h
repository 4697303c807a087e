#pragma once

#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/scanning/ScanEntry.h"

#include <string>
#include <vector>

namespace korvane {

// Appends everything under the folder, depth first, in the locale's name order: each regular file,
// and the folder itself with the note that it could not be read, worded by `words`, when it cannot
// be listed (the rest of
// the tree is still walked). Hidden names, symbolic links (never followed, so the walk cannot
// loop), other kinds of file and children whose status cannot be read are left out. Blocking:
// call it on a worker.
void collectFolderEntries(const std::string& folder, std::vector<ScanEntry>& entries,
                          const UploadWording& words);

} // namespace korvane
