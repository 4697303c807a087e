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
AlbumEntity album(const JourneyEdge& edge);
VideoEntity video(const VideoEdge& edge);
ArticleEntity article(const ArticleEdge& edge);
// The default language, then the other available ones in order, without empty entries and "und".
std::vector<std::string> articleLanguages(const std::string& defaultLanguage,
                                          const std::vector<std::string>& availableLanguages);

} // namespace ChatLibraryItems

} // namespace korvane
