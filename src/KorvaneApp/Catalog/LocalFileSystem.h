#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The catalog's contact with the file system. Blocking except `existingPaths`.
struct LocalFileSystem {
    struct DirectoryEntry {
        std::string name;
        unsigned char type = 0;
    };

    // What the walk left out and went on without: a subfolder it may not read, a name that is
    // not UTF-8 text (it could not be named again by the catalog).
    struct Skipped {
        enum class Reason { unreadableFolder, invalidName };
        Reason reason;
        // The folder's path, or the path of the folder holding the name.
        std::string path;
        // The folder's failure (code and text), for an unreadable folder.
        std::string error;
    };
    using SkipHandler = std::function<void(const Skipped&)>;

    // Appends every photo below `directory`, relative paths taken from `root`. Symbolic links
    // are never followed. The root failing ends the walk with its `LocalFileSystemError`; a
    // subfolder that may not be read (EACCES, EPERM) and a name that is not UTF-8 are skipped
    // and reported to `skipped`; other failures end the walk. Before each folder it asks
    // `cancelled` (the scan's task, seen from the worker thread) and ends with CancellationError.
    static void walk(const std::string& directory, const std::string& root,
                     std::vector<DiscoveredFile>& files, const SkipHandler& skipped = {},
                     const std::function<bool()>& cancelled = {});
    // The entries of one folder, names as their bytes ("." and ".." left out).
    static std::vector<DirectoryEntry> listDirectory(const std::string& directory);
    static std::string fileExtension(const std::string& name);
    // The paths that exist now, in their order; checked on a worker thread.
    static Async<std::vector<std::string>> existingPaths(std::vector<std::string> paths);
    // Writes the bytes to a file that must not exist yet, mode 0600.
    static void writeNewFile(std::string_view bytes, const std::string& path);
};

} // namespace korvane
