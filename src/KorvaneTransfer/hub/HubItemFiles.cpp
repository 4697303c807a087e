/*
 * Turns entry ids into paths by asking the half that the id's prefix names, then tests paths with
 * the `isFile` function it was given. A known path does not mean the file is still there, so the
 * two questions are kept apart.
 */
#include "KorvaneTransfer/hub/HubItemFiles.h"

namespace korvane {

HubItemFiles::HubItemFiles(std::shared_ptr<TransferPhotoHalf> photos,
                           std::shared_ptr<TransferVideoHalf> videos,
                           std::function<bool(const std::string&)> isFile)
    : photos_(std::move(photos))
    , videos_(std::move(videos))
    , isFile_(std::move(isFile)) {}

bool HubItemFiles::isVideoId(const std::string& id) {
    // Searching backwards from position 0 can match only at the start: "video-7" is a video's id,
    // "my-video-7" is not.
    return id.rfind("video-", 0) == 0;
}

Async<std::optional<std::string>> HubItemFiles::localPath(std::string id) {
    if (isVideoId(id)) {
        co_return co_await videos_->localPath(id);
    }
    co_return co_await photos_->localPath(id);
}

Async<std::map<std::string, std::string>> HubItemFiles::localPaths(std::vector<UploadItem> items) {
    std::vector<std::string> photoIds;
    std::vector<std::string> videoIds;
    for (const auto& item : items) {
        (isVideoId(item.id) ? videoIds : photoIds).push_back(item.id);
    }
    std::map<std::string, std::string> paths;
    // A half with no ids in the list is not asked at all.
    if (!photoIds.empty()) {
        paths = co_await photos_->localPaths(photoIds);
    }
    if (!videoIds.empty()) {
        auto more = co_await videos_->localPaths(videoIds);
        paths.insert(more.begin(), more.end());
    }
    co_return paths;
}

Async<bool> HubItemFiles::isOnDisk(std::string id) {
    const auto path = co_await localPath(std::move(id));
    // An empty path counts as no file.
    co_return path && !path->empty() && isFile_(*path);
}

bool HubItemFiles::isFile(const std::string& path) const {
    return isFile_(path);
}

} // namespace korvane
