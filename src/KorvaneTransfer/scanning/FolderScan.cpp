#include "KorvaneTransfer/scanning/FolderScan.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/scanning/SortLocalized.h"

namespace korvane {

POSIX::EntryKind entryKind(const POSIX::FileStatus& status) {
    return status.isSymbolicLink  ? POSIX::EntryKind::symbolicLink
           : status.isDirectory   ? POSIX::EntryKind::directory
           : status.isRegularFile ? POSIX::EntryKind::regularFile
                                  : POSIX::EntryKind::other;
}

void collectFolderEntries(const std::string& folder, std::vector<ScanEntry>& entries) {
    std::vector<POSIX::DirectoryEntry> listed;
    try {
        listed = POSIX::listDirectoryEntries(folder);
    } catch (const POSIXFailure&) {
        entries.push_back({folder, "The folder could not be read"});
        return;
    }
    sortLocalized(listed);
    for (const auto& entry : listed) {
        if (entry.name.empty() || entry.name.front() == '.')
            continue;
        const std::string child =
            !folder.empty() && folder.back() == '/' ? folder + entry.name : folder + "/" + entry.name;
        // The folder tells what most entries are; the status is read only where it does not. A
        // file's own status is read once more as it is examined.
        auto kind = entry.kind;
        if (kind == POSIX::EntryKind::unknown) {
            try {
                kind = entryKind(POSIX::fileStatus(child, false));
            } catch (const POSIXFailure&) {
                continue;
            }
        }
        if (kind == POSIX::EntryKind::directory) {
            collectFolderEntries(child, entries);
        } else if (kind == POSIX::EntryKind::regularFile) {
            entries.push_back({child, std::nullopt});
        }
    }
}

} // namespace korvane
