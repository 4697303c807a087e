#pragma once

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneGraphQL/operations/queries/ImagesQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneysQuery.h"
#include "KorvaneGraphQL/operations/queries/LibraryArticlesQuery.h"
#include "KorvaneGraphQL/operations/queries/VideosQuery.h"

#include <string>
#include <vector>

namespace korvane {

// The library's list answers as the assistant's entities, so that library items are shown by the
// same views as the entities the assistant sends and can be picked as references. Pure; never
// throws. Secret journeys, and the articles of secret journeys, are left out; duplicates are not
// removed.
namespace ChatLibraryItems {

using ImageEdge = KorvaneAPI::ImagesQuery::Data::Images::Edge;
using JourneyEdge = KorvaneAPI::JourneysQuery::Data::Me::Journeys::Edge;
using VideoEdge = KorvaneAPI::VideosQuery::Data::Videos::Edge;
using ArticleEdge = KorvaneAPI::LibraryArticlesQuery::Data::Me::Articles::Edge;

std::vector<AssistantEntity> photos(const std::vector<ImageEdge>& edges);
std::vector<AssistantEntity> albums(const std::vector<JourneyEdge>& edges);
std::vector<AssistantEntity> videos(const std::vector<VideoEdge>& edges);
std::vector<AssistantEntity> articles(const std::vector<ArticleEdge>& edges);

PhotoEntity photo(const ImageEdge& edge);
// The newest edited version's picture, else the photo's thumbnail, else its original.
AssistantEntityImage photoThumbnail(const ImageEdge& edge);
// The same of any answer's image with those fields; an edit keeps its size when asked.
template <class Image> AssistantEntityImage photoThumbnailOf(const Image& image, bool editKeepsSize) {
    const auto side = [](std::optional<std::int64_t> pixels) {
        return pixels ? std::optional<double>(static_cast<double>(*pixels)) : std::nullopt;
    };
    const auto hasText = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    const auto edited = image.editedImages();
    if (!edited.empty()) {
        // The newest; of equal times the earlier one.
        const auto* newest = &edited.front();
        for (const auto& version : edited) {
            if (version.createdAt() > newest->createdAt()) {
                newest = &version;
            }
        }
        const auto thumbnail = newest->thumbnailUrl();
        return {hasText(thumbnail) ? *thumbnail : newest->url(),
                editKeepsSize ? side(newest->width()) : std::nullopt,
                editKeepsSize ? side(newest->height()) : std::nullopt, newest->blurhash(), 0};
    }
    if (const auto thumbnail = image.thumbnailUrl(); hasText(thumbnail)) {
        const auto width = image.thumbnailWidth() ? image.thumbnailWidth() : image.width();
        const auto height = image.thumbnailHeight() ? image.thumbnailHeight() : image.height();
        return {*thumbnail, side(width), side(height), image.blurhash(), image.rotation()};
    }
    return {image.url(), side(image.width()), side(image.height()), image.blurhash(),
            image.originalRotation()};
}
AlbumEntity album(const JourneyEdge& edge);
VideoEntity video(const VideoEdge& edge);
ArticleEntity article(const ArticleEdge& edge);
// The default language, then the other available ones in order, without empty entries and "und".
std::vector<std::string> articleLanguages(const std::string& defaultLanguage,
                                          const std::vector<std::string>& availableLanguages);

} // namespace ChatLibraryItems

} // namespace korvane
