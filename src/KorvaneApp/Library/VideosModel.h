#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Library/DetailStore.h"
#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Runtime/InfiniteQuery.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

class NetworkService;
class UploadLandingWatch;
class UploadRevisions;
class PreferenceStore;
namespace Text {
class Locale;
}

struct VideoSummary {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> description;
    std::string filename;
    double sizeBytes = 0;
    std::string mimeType;
    std::optional<double> durationSeconds;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::string status; // "pending", "completed", "failed" or what the service sent
    std::optional<std::string> thumbnailUrl;
    double createdAt = 0;
    double updatedAt = 0;
    bool operator==(const VideoSummary&) const = default;

    // The title trimmed, else the file's name.
    std::string displayTitle() const;
    // "clip.mov · 12.5 MB", each part when there is one; "" without either.
    std::string fileSummary(const Text::Locale& locale) const;
};

struct VideoDetail {
    VideoSummary video;
    std::optional<std::string> url;
    std::optional<std::string> blurhash;
    std::optional<double> recordedAt;
    std::vector<PhotoDetail::Link> journeys;
    std::optional<std::string> containerFormat;
    std::optional<std::string> videoCodec;
    std::optional<std::string> audioCodec;
    std::optional<double> frameRate;
    std::optional<double> bitrateBps;
    bool hasAudio = false;
    // The codecs as people know them ("H.264", "AAC"), read from the tags the service keeps as
    // the uploads sent them ("avc1", "mp4a"); none for a tag the media libraries do not know.
    std::optional<std::string> videoCodecName;
    std::optional<std::string> audioCodecName;
    bool operator==(const VideoDetail&) const = default;

    // "MP4 · H.264 · AAC": the container upper-cased, each codec by its name, else its tag
    // upper-cased; the sound's only when there is sound.
    std::optional<std::string> formatSummary() const;
    // "1920 × 1080 · 29.97 fps", each part when there is one.
    std::optional<std::string> pictureSummary() const;
    // "12 Mbps", "8.5 Mbps", "640 kbps".
    std::optional<std::string> bitrateText() const;
};

// "29.97 fps", "30 fps"; none for no positive finite rate.
std::optional<std::string> frameRateText(std::optional<double> framesPerSecond);

// What a pending route means to the videos screen.
struct VideoRouteTarget {
    enum class Kind { loaded, notLoaded, invalid };
    Kind kind = Kind::invalid;
    std::int64_t id = 0; // for loaded and notLoaded
    bool operator==(const VideoRouteTarget&) const = default;
};
// None for no route or a route of another screen; a video route whose text (spaces and tabs
// trimmed) is a whole number above 0 names a video, loaded or not; any other text is invalid.
std::optional<VideoRouteTarget> resolveVideoRoute(const std::optional<ScreenRoute>& route,
                                                  const std::vector<VideoSummary>& loaded);
// Columns of 260 points or more for the width and spacing; at least 2, else 1.
int videoGridColumns(double width, double spacing);

struct VideosScreenState {
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Grid {
        std::vector<VideoSummary> videos;
        bool operator==(const Grid&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    using Content = std::variant<Failed, Grid, Loading, Empty>;
    enum class LoadMore { hidden, available, loading };

    std::string subtitle;
    Content content = Loading{};
    LoadMore loadMore = LoadMore::hidden;
    bool operator==(const VideosScreenState&) const = default;
};

// Each identifier once, at its first place, with its last value.
std::vector<VideoSummary> dedupeVideosByID(const std::vector<VideoSummary>& videos);
// "1 video", else the count with the locale's grouping and " videos".
std::string videoCountText(std::int64_t count, const Text::Locale& locale);

// The videos screen's model: the paged videos (24 a page), the chosen one, the inspector switch
// (kept in the user defaults), the loaded details and the delete action. Main thread.
class VideosModel {
public:
    using Remove = std::function<Async<void>(std::int64_t id)>;

    // `defaults` may be null (nothing is persisted); it must outlive the model.
    static std::shared_ptr<VideosModel> make(std::shared_ptr<NetworkService> network,
                                             PreferenceStore* defaults,
                                             Clock& clock = ContinuousClock::shared());

    const std::shared_ptr<InfiniteQuery<VideoSummary>>& query() const { return query_; }
    const std::shared_ptr<DetailStore<VideoDetail>>& details() const { return details_; }
    std::optional<std::int64_t> selectedID() const { return selectedID_.get(); }
    void setSelectedID(std::optional<std::int64_t> id) { selectedID_.set(id); }
    bool inspectorShown() const { return inspectorShown_.get(); }
    void setInspectorShown(bool shown);
    bool active = false;
    Remove remove;

    std::vector<VideoSummary> videos() const;
    VideosScreenState screenState(const Text::Locale& locale) const;
    std::optional<VideoSummary> selectedVideo() const;
    // Deletes on the service, then forgets the video's detail and choice and reloads the list.
    Async<void> deleteVideo(std::int64_t id);
    // The account changed: list, details and choice as at creation; reloaded at once only while
    // the screen is shown.
    void reset();
    // More videos finished uploading: the list is stale, and reloaded at once while shown.
    void noteVideosLanded();
    // Follows the upload model's video revision (the model held weakly by the watch).
    void watchLandings(std::weak_ptr<const UploadRevisions> transfers);

private:
    VideosModel() = default;

    std::shared_ptr<InfiniteQuery<VideoSummary>> query_;
    Observable<std::optional<std::int64_t>> selectedID_;
    Observable<bool> inspectorShown_{true};
    std::shared_ptr<DetailStore<VideoDetail>> details_;
    PreferenceStore* defaults_ = nullptr;
    std::shared_ptr<UploadLandingWatch> landing_;
};

Async<PageResult<VideoSummary>> loadVideosPage(std::shared_ptr<NetworkService> network, std::int64_t page);
Async<VideoDetail> loadVideoDetail(std::shared_ptr<NetworkService> network, std::int64_t id);

} // namespace korvane
