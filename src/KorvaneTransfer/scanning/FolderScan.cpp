/*
 * Walks a folder tree depth first and appends its regular files to one shared list. Each listing
 * is sorted before it is followed, so the files of a subfolder stand where its name sorts among
 * its siblings.
 */
#include "KorvaneTransfer/scanning/FolderScan.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/scanning/SortLocalized.h"

namespace korvane {

void collectFolderEntries(const std::string& folder, std::vector<ScanEntry>& entries,
                          const UploadWording& words) {
    std::vector<POSIX::DirectoryEntry> listed;
    try {
        listed = POSIX::listDirectoryEntries(folder);
    } catch (const POSIXFailure&) {
        // An unreadable folder becomes an entry with a note, so the walk goes on with its siblings
        // and keeps what was already collected.
        entries.push_back({folder, words(UploadNote{.kind = UploadNoteKind::folderUnreadable})});
        return;
    }
    sortLocalized(listed);
    for (const auto& entry : listed) {
        // Skips hidden names, and with them "." and "..", which would make the recursion endless.
        if (entry.name.empty() || entry.name.front() == '.') {
            continue;
        }
        const std::string child =
            !folder.empty() && folder.back() == '/' ? folder + entry.name : folder + "/" + entry.name;
        // The listing tells each entry's kind; a file's own status is read as it is examined.
        if (entry.kind == POSIX::EntryKind::directory) {
            collectFolderEntries(child, entries, words);
        } else if (entry.kind == POSIX::EntryKind::regularFile) {
            entries.push_back({child, std::nullopt});
        }
    }
}

} // namespace korvane
