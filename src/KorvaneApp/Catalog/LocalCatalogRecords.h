#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// One supported photo file found by the folder walk.
struct DiscoveredFile {
    std::string canonicalPath;
    std::string filename;
    std::string relativePath;
    std::string fileExtension;
    std::int64_t size = 0;
    double mtimeMs = 0;

    bool operator==(const DiscoveredFile&) const = default;
};

// What the metadata reader finds in one photo. The empty value (every optional absent,
// orientation 1, "{}") is what the catalog keeps for a photo whose metadata could not be read.
struct LocalPhotoMetadata {
    std::optional<std::string> fileType;
    std::optional<std::string> mimeType;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::string> capturedAt;
    int orientation = 1;
    std::optional<std::string> cameraMake;
    std::optional<std::string> cameraModel;
    std::optional<std::string> lensMake;
    std::optional<std::string> lensModel;
    std::optional<std::string> focalLength;
    std::optional<std::string> exposureTime;
    std::optional<std::string> aperture;
    std::optional<std::string> iso;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::string exifJSON = "{}";

    bool operator==(const LocalPhotoMetadata&) const = default;
};

enum class LocalRemoteStatus { unknown, checking, available, present };
std::string rawValue(LocalRemoteStatus status);

enum class LocalScanPhase { idle, discovering, extracting, checkingKorvane, complete, error };
std::optional<LocalScanPhase> localScanPhase(const std::string& raw);
std::string rawValue(LocalScanPhase phase);

struct LocalImageSummary {
    std::string id;
    std::string folderId;
    std::string filename;
    std::string relativePath;
    std::string canonicalPath;
    std::string fileExtension;
    std::int64_t size = 0;
    double modifiedAtMs = 0;
    std::optional<std::string> capturedAt;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::string> cameraMake;
    std::optional<std::string> cameraModel;
    int orientation = 1;
    bool isRaw = false;
    LocalRemoteStatus remoteStatus = LocalRemoteStatus::unknown;
    std::optional<std::int64_t> remoteImageId;
    std::optional<std::string> remoteCheckedAt;
    std::optional<std::string> metadataError;

    bool operator==(const LocalImageSummary&) const = default;

    // The address of the photo's grid preview; its "v" follows the modification time, so a
    // changed file gets a new address.
    std::string gridPreviewURL() const;
};

struct LocalExifEntry {
    std::string key;
    std::string value;

    bool operator==(const LocalExifEntry&) const = default;
};

struct LocalImageDetail {
    LocalImageSummary image;
    std::string folderName;
    std::string folderPath;
    std::optional<std::string> fileType;
    std::optional<std::string> mimeType;
    std::optional<std::string> lensMake;
    std::optional<std::string> lensModel;
    std::optional<std::string> focalLength;
    std::optional<std::string> exposureTime;
    std::optional<std::string> aperture;
    std::optional<std::string> iso;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::vector<LocalExifEntry> exif;
    bool fileAvailable = false;

    bool operator==(const LocalImageDetail&) const = default;
};

struct LocalFolderSummary {
    std::string id;
    std::string name;
    std::string path;
    int imageCount = 0;
    int eligibleCount = 0;
    std::optional<std::string> lastScannedAt;
    bool available = true;

    bool operator==(const LocalFolderSummary&) const = default;
};

struct LocalScanState {
    LocalScanPhase phase = LocalScanPhase::idle;
    std::optional<std::string> folderId;
    int processed = 0;
    int total = 0;
    int failed = 0;
    std::optional<std::string> message;

    bool operator==(const LocalScanState&) const = default;

    static LocalScanState idle() { return {}; }
    bool isActive() const {
        return phase == LocalScanPhase::discovering || phase == LocalScanPhase::extracting ||
               phase == LocalScanPhase::checkingKorvane;
    }
};

// A failure of the catalog; its message is what the user sees.
class LocalCatalogError : public Error {
public:
    explicit LocalCatalogError(std::string message)
        : Error(std::move(message)) {}
};

// A failed system call on a path, described with the error's code name as
// "ENOENT: no such file or directory, scandir '/x'".
class LocalFileSystemError : public Error {
public:
    LocalFileSystemError(int code, std::string syscall, std::string path);

    int code() const noexcept { return code_; }
    const std::string& syscall() const noexcept { return syscall_; }
    const std::string& path() const noexcept { return path_; }

    static std::string describe(int code, const std::string& syscall, const std::string& path);

private:
    int code_;
    std::string syscall_;
    std::string path_;
};

// The catalog's timestamp text: 2024-05-01T13:45:07.042Z; "Invalid Date" beyond the range of
// dates.
std::string formatISO8601Milliseconds(double milliseconds);
// Milliseconds since 1970 of a catalog timestamp text (with a space or "T", an optional fraction
// that is dropped, and "Z" or an offset); none for anything else.
std::optional<double> parseCatalogTimestamp(const std::optional<std::string>& text);

// The one text every catalog failure is shown and logged with.
std::string errorMessageOrFallback(const std::exception_ptr& error, const std::string& fallback);

// The photo upload's image and RAW extensions: the walk lists only these.
const std::set<std::string, std::less<>>& localPhotoExtensions();
const std::set<std::string, std::less<>>& localRawExtensions();

// A fresh random id in lower-case UUID text.
std::string newCatalogId();

} // namespace korvane
