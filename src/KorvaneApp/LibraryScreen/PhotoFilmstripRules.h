#pragma once

#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The filmstrip's thumbnails: rebuilt only when the photos' ids change; otherwise only the mark
// of the current one moves.
struct FilmstripMarks {
    std::vector<std::int64_t> shown;
    std::optional<std::int64_t> currentID;

    // Takes the photos' ids and the current id; answers whether the thumbnails must be rebuilt.
    bool update(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> current);
    bool isCurrent(std::int64_t id) const { return currentID && *currentID == id; }
    // The row shows from two photos on.
    bool visible() const { return shown.size() >= 2; }
};

// Which thumbnails show in a row too narrow for all of them: as many as fit (60 points each, 6
// apart), kept around the current one; [first, last) of `count`. All when they fit.
std::pair<std::size_t, std::size_t> filmstripShownRange(std::size_t count, std::optional<std::size_t> current,
                                                        double width);

// The picture of one thumbnail: the display picture turned by the photo's rotation, with its
// aspect ratio when both sides are known; none without a display picture.
std::optional<RemoteImageSource> filmstripSource(const PhotoSummary& photo);
// The name a thumbnail, the stage and the viewer use: the original file name, else the file name.
std::string viewerPhotoName(const PhotoSummary& photo);

} // namespace korvane
