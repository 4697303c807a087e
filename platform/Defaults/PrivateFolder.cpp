#include "Defaults/PrivateFolder.h"

#include "Defaults/FileReplacement.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace korvane {

void makeMissingFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        struct stat status {};
        if (::stat(at.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                throw FileFailure("mkdir", at, ENOTDIR);
            }
            break;
        }
        missing.push_back(at);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            throw FileFailure("mkdir", *it, errno);
        }
    }
}

void makePrivateFolder(const std::filesystem::path& folder) {
    makeMissingFolders(folder);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw FileFailure("stat", folder, errno);
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw FileFailure("chmod", folder, errno);
    }
}

} // namespace korvane
