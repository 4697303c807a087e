#include "KorvaneApp/LibraryScreen/PhotoFilmstripRules.h"

namespace korvane {

bool FilmstripMarks::update(const std::vector<std::int64_t>& ids, std::optional<std::int64_t> current) {
    const bool rebuild = ids != shown;
    if (rebuild)
        shown = ids;
    currentID = current;
    return rebuild;
}

std::optional<RemoteImageSource> filmstripSource(const PhotoSummary& photo) {
    const auto image = photo.displayImage();
    if (!image)
        return std::nullopt;
    RemoteImageSource source;
    source.url = remoteImageAddress(image->url);
    source.blurhash = image->blurhash;
    source.rotation = normalisedRotation(photo.rotation);
    if (image->width && image->height && *image->width >= 1 && *image->height >= 1)
        source.aspect = static_cast<double>(*image->width) / static_cast<double>(*image->height);
    return source;
}

std::string viewerPhotoName(const PhotoSummary& photo) {
    return photo.details.originalFilename.value_or(photo.filename);
}

} // namespace korvane
