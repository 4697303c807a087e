#pragma once

#include <filesystem>

namespace korvane {

// Makes every missing folder on the way to `folder`, the folder itself included, with mode 0700;
// folders already there keep their mode. Throws FileFailure ("mkdir"; ENOTDIR when a file stands
// where a folder should be).
void makeMissingFolders(const std::filesystem::path& folder);

// A folder of our own that only this user may enter: the missing folders are made as above, and
// the folder itself is brought to mode 0700 when it has another (an earlier run, or another
// program, made it 0755). Ancestors that were there are not ours to change. Throws FileFailure
// ("mkdir", "stat", "chmod").
void makePrivateFolder(const std::filesystem::path& folder);

} // namespace korvane
