/*
 * Turns the edges of the service's list answers into assistant entities, keeping no state between
 * calls. The list functions walk their edges in order and hand them one at a time to the matching
 * single-item function. Albums and articles share one cover rule and are the two kinds filtered
 * for secrecy, which happens in the list functions, before an item is converted.
 */
#include "KorvaneAppCore/assistant/ChatLibraryItems.h"

#include "Text/Text.h"

#include <optional>

namespace korvane::ChatLibraryItems {

namespace {

// The text when it is not empty, else "#" and the item's id.
std::string label(std::string text, std::int64_t id) {
    // An empty title with id 42 becomes "#42"; a title of spaces is not empty and stays.
    return text.empty() ? "#" + std::to_string(id) : std::move(text);
}

// A missing size stays missing instead of turning into 0.
std::optional<double> side(const std::optional<std::int64_t>& pixels) {
    return pixels ? std::optional<double>(static_cast<double>(*pixels)) : std::nullopt;
}

// The journey's cover: its cover image when that has a thumbnail, else its first preview image
// when that has one (later ones are not looked at), else none.
template <class Journey> std::optional<AssistantEntityImage> journeyCover(const Journey& journey) {
    // Dereferences the thumbnail address, so it may be called only after the hasText checks below.
    const auto picture = [](const auto& image) {
        return AssistantEntityImage{*image.thumbnailUrl(), side(image.width()), side(image.height()),
                                    image.blurhash(), image.rotation()};
    };
    if (const auto cover = journey.coverImage(); cover && Text::hasText(cover->thumbnailUrl())) {
        return picture(*cover);
    }
    const auto previews = journey.previewImages();
    // The emptiness test must come first, since front() of an empty vector is undefined.
    if (!previews.empty() && Text::hasText(previews.front().thumbnailUrl())) {
        return picture(previews.front());
    }
    return std::nullopt;
}

} // namespace

AssistantEntityImage photoThumbnail(const ImageEdge& edge) {
    // With false, an edited photo's picture carries no width or height; an unedited one still has
    // its sizes.
    return photoThumbnailOf(edge, false);
}

PhotoEntity photo(const ImageEdge& edge) {
    PhotoEntity out;
    out.id = edge.id();
    out.name = label(edge.originalFilename(), edge.id());
    out.thumbnail = photoThumbnail(edge);
    // The picture itself gets no rotation here; the original's rotation goes into originalRotation
    // below.
    out.original = {edge.url(), side(edge.width()), side(edge.height()), edge.blurhash(), std::nullopt};
    out.rotation = edge.rotation();
    out.originalRotation = edge.originalRotation();
    out.capturedAt = edge.capturedAt();
    return out;
}

// Does not look at secrecy itself: a caller that bypasses albums() has to check isSecret first.
AlbumEntity album(const JourneyEdge& edge) {
    AlbumEntity out;
    out.id = edge.id();
    // An empty name is passed on as it is, without the "#" label the other kinds get.
    out.name = edge.name();
    out.cover = journeyCover(edge);
    out.photoCount = edge.imageCount();
    // A permission this client does not know is passed on as the service wrote it.
    out.visibility = std::string(edge.permission().rawValue());
    // Journey edges come from the `me` part of the query, so they are the user's own.
    out.owned = true;
    return out;
}

VideoEntity video(const VideoEdge& edge) {
    VideoEntity out;
    out.id = edge.id();
    out.title = label(edge.title(), edge.id());
    // Without a thumbnail the poster stays unset. With one, the width and height are those of the
    // video, not of the thumbnail.
    if (const auto thumbnail = edge.thumbnailUrl(); Text::hasText(thumbnail)) {
        out.poster =
            AssistantEntityImage{*thumbnail, side(edge.width()), side(edge.height()), edge.blurhash(), 0};
    }
    out.durationSeconds = edge.durationSeconds();
    out.status = std::string(edge.status().rawValue());
    out.createdAt = edge.createdAt();
    return out;
}

ArticleEntity article(const ArticleEdge& edge) {
    ArticleEntity out;
    out.id = edge.id();
    out.title = label(edge.title(), edge.id());
    out.status = std::string(edge.status().rawValue());
    const auto journey = edge.journey();
    // The journey supplies the album fields and the cover; the article edge supplies the rest.
    out.albumId = journey.id();
    out.albumName = journey.name();
    out.cover = journeyCover(journey);
    out.languages = articleLanguages(edge.defaultLanguage(), edge.availableLanguages());
    out.updatedAt = edge.updatedAt();
    return out;
}

// Default "de" with available "en", "de", "", "und", "fr" gives "de", "en", "fr". Only repeats of
// the default are dropped; another language listed twice stays twice.
std::vector<std::string> articleLanguages(const std::string& defaultLanguage,
                                          const std::vector<std::string>& availableLanguages) {
    std::vector<std::string> listed{defaultLanguage};
    for (const auto& language : availableLanguages) {
        if (language != defaultLanguage) {
            listed.push_back(language);
        }
    }
    // Filtering comes second so that it covers the default too: a default of "und" disappears and
    // the first usable available language leads.
    std::vector<std::string> out;
    for (auto& language : listed) {
        if (!language.empty() && language != "und") {
            out.push_back(std::move(language));
        }
    }
    return out;
}

std::vector<AssistantEntity> photos(const std::vector<ImageEdge>& edges) {
    std::vector<AssistantEntity> out;
    for (const auto& edge : edges) {
        out.emplace_back(photo(edge));
    }
    return out;
}

std::vector<AssistantEntity> albums(const std::vector<JourneyEdge>& edges) {
    std::vector<AssistantEntity> out;
    for (const auto& edge : edges) {
        // The result can be shorter than the input: 48 edges with 3 secret journeys give 45
        // albums, so its length says nothing about whether a page was full.
        if (!edge.isSecret()) {
            out.emplace_back(album(edge));
        }
    }
    return out;
}

std::vector<AssistantEntity> videos(const std::vector<VideoEdge>& edges) {
    std::vector<AssistantEntity> out;
    for (const auto& edge : edges) {
        out.emplace_back(video(edge));
    }
    return out;
}

std::vector<AssistantEntity> articles(const std::vector<ArticleEdge>& edges) {
    std::vector<AssistantEntity> out;
    for (const auto& edge : edges) {
        // Secrecy belongs to the journey, so an article is judged by the one it is in.
        if (!edge.journey().isSecret()) {
            out.emplace_back(article(edge));
        }
    }
    return out;
}

} // namespace korvane::ChatLibraryItems
