#pragma once

#include "KorvaneCore/json/ValueHash.h"
#include "KorvaneHome/text/RawValues.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// What is on the camera's cards, what comes with the live-view picture and how far a download
// has got: plain values compared member by member.

enum class CameraMediaKind { photo, movie };

template <> struct RawValues<CameraMediaKind> {
    static constexpr std::array cases{
        std::pair{CameraMediaKind::photo, std::string_view("photo")},
        std::pair{CameraMediaKind::movie, std::string_view("movie")},
    };
};

// Which files a folder listing shows, in the order of the album's segmented control.
enum class CameraAlbumFilter { photos, movies, all };

template <> struct RawValues<CameraAlbumFilter> {
    static constexpr std::array cases{
        std::pair{CameraAlbumFilter::photos, std::string_view("photos")},
        std::pair{CameraAlbumFilter::movies, std::string_view("movies")},
        std::pair{CameraAlbumFilter::all, std::string_view("all")},
    };
};

// One card of the camera.
struct CameraStorageSummary {
    std::string name;
    std::optional<std::int64_t> maxSizeBytes;
    std::optional<std::int64_t> freeSizeBytes;
    std::optional<std::int64_t> contentsCount;
    std::optional<std::string> accessCapability;

    bool operator==(const CameraStorageSummary&) const = default;
};

// One folder on a card; `movieReel` marks the camera's movie-clip folders.
struct CameraAlbumDirectory {
    std::string id;
    std::string name;
    bool movieReel = false;

    bool operator==(const CameraAlbumDirectory&) const = default;
};

// One file of a listing page; `contentId` is its path on the camera.
struct CameraAlbumEntry {
    std::string contentId;
    std::string name;
    CameraMediaKind kind = CameraMediaKind::photo;

    bool operator==(const CameraAlbumEntry&) const = default;
};

// One page of a folder listing under a filter, newest first; page 1 holds the newest files.
struct CameraAlbumPage {
    std::vector<CameraAlbumEntry> items;
    int page = 1;
    int totalPages = 0;
    bool hasNextPage = false;
    // Files the camera listed on this page that the filter left out.
    int hiddenCount = 0;

    bool operator==(const CameraAlbumPage&) const = default;
};

// One file in detail.
struct CameraContentDetail {
    std::string contentId;
    std::string name;
    CameraMediaKind kind = CameraMediaKind::photo;
    std::optional<std::int64_t> sizeBytes;
    std::optional<std::string> capturedAt;
    std::optional<std::string> rating;
    bool isProtected = false;
    bool archived = false;
    // 0, 90, 180 or 270; absent for any other text of the camera.
    std::optional<int> rotation;
    std::optional<int> durationSeconds;
    std::optional<std::string> hdr;
    bool canSetGps = false;
    bool canSetXmp = false;

    bool operator==(const CameraContentDetail&) const = default;
};

// The live-view picture size asked of the camera.
enum class CameraLiveViewSize { small, medium };

template <> struct RawValues<CameraLiveViewSize> {
    static constexpr std::array cases{
        std::pair{CameraLiveViewSize::small, std::string_view("small")},
        std::pair{CameraLiveViewSize::medium, std::string_view("medium")},
    };
};

// A rectangle in the coordinates of the camera's live-view picture.
struct CameraLiveViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const CameraLiveViewRect&) const = default;
};

struct CameraLiveViewAfFrame {
    CameraLiveViewRect rect;
    std::optional<int> status;
    bool selected = false;

    bool operator==(const CameraLiveViewAfFrame&) const = default;
};

// Bucket counts as the camera sends them; a channel it did not send is absent, not empty.
struct CameraHistogram {
    std::vector<int> luminance;
    std::optional<std::vector<int>> red;
    std::optional<std::vector<int>> green;
    std::optional<std::vector<int>> blue;

    bool operator==(const CameraHistogram&) const = default;
};

struct CameraLevel {
    std::optional<int> posture;
    std::optional<double> rollDegrees;
    std::optional<double> pitchDegrees;

    bool operator==(const CameraLevel&) const = default;
};

// Everything drawn over the live-view picture.
struct CameraLiveViewInfo {
    std::optional<CameraHistogram> histogram;
    std::vector<CameraLiveViewAfFrame> afFrames;
    std::optional<CameraLiveViewRect> image;
    std::optional<CameraLevel> level;

    bool operator==(const CameraLiveViewInfo&) const = default;
};

// Progress of one download run; the defaults are the idle state of a fresh model.
struct CameraTransferState {
    enum class Status { idle, running, done, cancelled };

    // The file being received.
    struct Current {
        std::string name;
        std::int64_t receivedBytes = 0;
        std::optional<std::int64_t> totalBytes;

        bool operator==(const Current&) const = default;
    };

    Status status = Status::idle;
    int total = 0;
    int completed = 0;
    int failed = 0;
    std::optional<Current> current;

    bool operator==(const CameraTransferState&) const = default;
};

template <> struct RawValues<CameraTransferState::Status> {
    static constexpr std::array cases{
        std::pair{CameraTransferState::Status::idle, std::string_view("idle")},
        std::pair{CameraTransferState::Status::running, std::string_view("running")},
        std::pair{CameraTransferState::Status::done, std::string_view("done")},
        std::pair{CameraTransferState::Status::cancelled, std::string_view("cancelled")},
    };
};

} // namespace korvane

template <> struct std::hash<korvane::CameraAlbumDirectory> {
    std::size_t operator()(const korvane::CameraAlbumDirectory& directory) const {
        return korvane::hashValues(directory.id, directory.name, directory.movieReel);
    }
};

template <> struct std::hash<korvane::CameraAlbumEntry> {
    std::size_t operator()(const korvane::CameraAlbumEntry& entry) const {
        return korvane::hashValues(entry.contentId, entry.name, entry.kind);
    }
};
