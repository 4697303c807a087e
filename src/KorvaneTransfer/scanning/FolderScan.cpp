#include "KorvaneTransfer/scanning/FolderScan.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/scanning/SortLocalized.h"

namespace korvane {

void collectFolderEntries(const std::string& folder, std::vector<ScanEntry>& entries) {
    std::vector<std::string> names;
    try {
        names = POSIX::listDirectory(folder);
    } catch (const POSIXFailure&) {
        entries.push_back({folder, "The folder could not be read"});
        return;
    }
    sortLocalized(names);
    for (const auto& name : names) {
        if (name.empty() || name.front() == '.')
            continue;
        const std::string child =
            !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
        POSIX::FileStatus status;
        try {
            status = POSIX::fileStatus(child, false);
        } catch (const POSIXFailure&) {
            continue;
        }
        if (status.isSymbolicLink)
            continue;
        if (status.isDirectory) {
            collectFolderEntries(child, entries);
        } else if (status.isRegularFile) {
            entries.push_back({child, std::nullopt});
        }
    }
}

} // namespace korvane
