#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Async.h"
#include "KorvaneApp/Catalog/LocalCatalogDatabase.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The only owner of the catalog database. An actor over the worker threads: each operation is
// one statement or a short fixed sequence, some inside one transaction, run to its end before
// the next starts, so no transaction ever interleaves with another operation.
class LocalCatalogStore : public Actor, public std::enable_shared_from_this<LocalCatalogStore> {
public:
    struct PresenceCandidate {
        std::string id;
        std::string filename;
        std::string capturedAt;

        bool operator==(const PresenceCandidate&) const = default;
    };
    struct FileStamp {
        std::string id;
        std::int64_t size = -1;
        double mtimeMs = 0;
        // As stored; none for a photo whose metadata gave none.
        std::optional<std::string> capturedAt;
    };
    // Where a photo stands in `page`, for photos not written yet: its ORDER BY in C++.
    struct PageKey {
        // The capture time in whole seconds, else the file's modification time in seconds.
        double seconds = 0;
        std::string filename;
        std::string id;

        static PageKey of(const std::optional<std::string>& capturedAt, double mtimeMs, std::string filename,
                          std::string id);
        // Newest first, then the file name without regard to ASCII case, then the id.
        bool operator<(const PageKey& other) const;
    };
    struct FileInfo {
        std::string canonicalPath;
        bool isRaw = false;
        double mtimeMs = 0;
    };
    struct Folders {
        std::vector<LocalFolderSummary> folders;
        std::optional<std::string> selectedId;
    };
    // One file a scan writes: with the metadata just read (perhaps empty, with the reason), or,
    // unchanged since it was written, only linked again.
    struct ScannedFile {
        std::string id;
        DiscoveredFile file;
        std::optional<LocalPhotoMetadata> metadata;
        std::optional<std::string> metadataError;
    };
    struct Page {
        std::vector<LocalImageSummary> images;
        int total = 0;
    };

    // Opens (or creates) the file and brings it to the current schema, on a worker thread.
    // Throws the database's failure, or the catalog's for a file of a newer version.
    static Async<std::shared_ptr<LocalCatalogStore>> open(std::string path);
    // The same, blocking, for callers already on a worker.
    static std::shared_ptr<LocalCatalogStore> openNow(const std::string& path);

    Async<void> close();

    Async<Folders> listFolders(std::string account);
    Async<std::string> addFolder(std::string path);
    Async<std::pair<std::string, std::string>> folder(std::string id);
    Async<void> selectFolder(std::string id);
    Async<std::vector<std::string>> forgetFolder(std::string id);
    Async<void> setFolderAvailable(std::string id, bool available);
    // The stamps of every photo the catalog holds below a folder's resolved path (also those it
    // knows through other folders), by canonical path: one read for a whole scan.
    Async<std::map<std::string, FileStamp>> fileStamps(std::string folderPath);
    Async<void> upsertImage(std::string id, DiscoveredFile file, LocalPhotoMetadata metadata,
                            std::optional<std::string> metadataError, std::string folderId,
                            std::string generation);
    Async<void> relink(std::string folderId, std::string imageId, std::string relativePath,
                       std::string generation);
    // The files in order, as upsertImage and relink write each, in one transaction: a failure
    // keeps the files before it and is thrown.
    Async<void> writeScanned(std::string folderId, std::string generation, std::vector<ScannedFile> files);
    Async<std::vector<std::string>> finishScan(std::string folderId, std::string generation,
                                               std::string scannedAt);
    Async<Page> page(std::string folderId, std::string account, int offset, int limit);
    Async<LocalImageDetail> detail(std::string imageId, std::string account);
    Async<LocalImageSummary> summary(std::string imageId, std::string account);
    Async<FileInfo> fileInfo(std::string imageId);
    Async<std::vector<std::string>> pathsNotPresent(std::string folderId, std::string account);
    Async<std::vector<PresenceCandidate>> presenceCandidates(std::string folderId);
    Async<void> upsertPresence(std::string account,
                               std::vector<std::pair<std::string, std::optional<std::int64_t>>> entries,
                               std::string checkedAt);
    Async<bool> markPresent(std::string account, std::string path, std::optional<std::int64_t> remoteImageId,
                            std::string checkedAt);

    explicit LocalCatalogStore(std::unique_ptr<LocalCatalogDatabase> database);

private:
    template <class F> auto call(F fn) -> Async<decltype(fn(std::declval<LocalCatalogDatabase&>()))> {
        using R = decltype(fn(std::declval<LocalCatalogDatabase&>()));
        return isolated([self = shared_from_this(), fn = std::move(fn)]() -> Async<R> {
            co_return fn(self->database());
        });
    }
    LocalCatalogDatabase& database();

    std::unique_ptr<LocalCatalogDatabase> database_;
};

// The exif entries of a stored exif_json text: array-index keys first by their number, then the
// others in their stored order, each value written as text.
std::vector<LocalExifEntry> exifEntries(const std::string& json);

} // namespace korvane
