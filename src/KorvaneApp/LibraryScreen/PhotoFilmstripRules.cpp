/*
 * Works out what a filmstrip shows: whether its thumbnails must be rebuilt, which run of them fits
 * around the current one, and each one's picture and name. Only FilmstripMarks keeps state between
 * calls.
 */
#include "KorvaneApp/LibraryScreen/PhotoFilmstripRules.h"

#include <algorithm>
#include <cmath>

namespace korvane {

bool FilmstripMarks::update(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> current) {
    // Order counts too: the same ids in another order mean a rebuild.
    const bool rebuild = ids != shown;
    if (rebuild) {
        shown = ids;
    }
    currentID = current;
    return rebuild;
}

std::pair<std::size_t, std::size_t> filmstripShownRange(std::size_t count, std::optional<std::size_t> current,
                                                        double width) {
    // n thumbnails take 66n - 6 points, hence the 6 added first: 390 points hold 6. With 10 photos
    // and index 8 current, first is 8 - 3 = 5, cut to 4, giving [4, 10).
    const double fits = std::floor((std::max(width, 0.0) + 6) / 66);
    const std::size_t capacity = std::max<std::size_t>(1, static_cast<std::size_t>(fits));
    if (count <= capacity) {
        return {0, count};
    }
    const std::size_t middle = current && *current < count ? *current : count / 2;
    // Compared before subtracting, because unsigned indices would wrap below zero.
    std::size_t first = middle >= capacity / 2 ? middle - capacity / 2 : 0;
    first = std::min(first, count - capacity);
    return {first, first + capacity};
}

std::optional<RemoteImageSource> filmstripSource(const PhotoSummary& photo) {
    const auto image = photo.displayImage();
    if (!image) {
        return std::nullopt;
    }
    RemoteImageSource source;
    source.url = remoteImageAddress(image->url);
    source.blurhash = image->blurhash;
    source.rotation = normalisedRotation(photo.rotation);
    if (image->width && image->height && *image->width >= 1 && *image->height >= 1) {
        source.aspect = static_cast<double>(*image->width) / static_cast<double>(*image->height);
    }
    return source;
}

std::string viewerPhotoName(const PhotoSummary& photo) {
    return photo.details.originalFilename.value_or(photo.filename);
}

} // namespace korvane
