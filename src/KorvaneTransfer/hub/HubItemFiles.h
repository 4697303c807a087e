#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadItem.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Where the files of the halves' entries are on disk. An entry's id tells its half: a video's
// begins with "video-". The halves answer the paths; whether a path is still a file is asked
// of the platform, following links.
class HubItemFiles {
public:
    HubItemFiles(std::shared_ptr<TransferPhotoHalf> photos, std::shared_ptr<TransferVideoHalf> videos,
                 std::function<bool(const std::string&)> isFile);

    static bool isVideoId(const std::string& id);
    Async<std::optional<std::string>> localPath(std::string id);
    // The paths the halves know of the items, by id; an item they know no path of is absent.
    Async<std::map<std::string, std::string>> localPaths(std::vector<UploadItem> items);
    // Whether the entry's file is still there to be sent.
    Async<bool> isOnDisk(std::string id);
    bool isFile(const std::string& path) const;

private:
    std::shared_ptr<TransferPhotoHalf> photos_;
    std::shared_ptr<TransferVideoHalf> videos_;
    std::function<bool(const std::string&)> isFile_;
};

} // namespace korvane
