#pragma once

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/PhotoEntity.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What "generateAlbumCover" answers: the new cover picture and whether the service also made it
// the album's cover. Nothing ties `applied` to `success`; both are taken as sent.
struct AlbumCoverToolOutput {
    bool success = false;
    std::optional<std::string> error; // as sent, not trimmed
    std::int64_t albumId = 0;
    std::optional<std::int64_t> imageChatId;
    std::optional<std::int64_t> messageId;
    std::optional<std::string> imageUrl;
    std::optional<double> imageWidth;
    std::optional<double> imageHeight;
    std::optional<std::string> imageBlurhash;
    bool applied = false;

    // The new picture as a library item, by the same rule as the picture tools' outputs.
    std::optional<AssistantEntity> generatedImageEntity() const;

    bool operator==(const AlbumCoverToolOutput&) const = default;
};

// What "listAlbumCoverCandidates" answers: one page of the album's photos that could serve as its
// cover.
struct AlbumCoverCandidatesOutput {
    struct Candidate {
        std::int64_t id = 0;
        std::string name; // "#" and the id when none was sent
        std::optional<std::string> previewUrl;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<std::string> blurhash;
        std::optional<std::int64_t> rating;
        std::optional<double> capturedAt;

        // The candidate shown as a photo card; none without a preview.
        std::optional<PhotoEntity> photoEntity() const;

        bool operator==(const Candidate&) const = default;
    };

    struct PageInfo {
        std::int64_t page = 1;
        std::optional<std::int64_t> totalCount;
        std::optional<std::int64_t> totalPages;
        bool hasNextPage = false;

        bool operator==(const PageInfo&) const = default;
    };

    bool success = false;
    std::int64_t albumId = 0;
    std::vector<Candidate> images; // candidates without a usable id are left out
    PageInfo pageInfo;             // the first page of unknown size when none can be read

    bool operator==(const AlbumCoverCandidatesOutput&) const = default;
};

// What "setAlbumCover" answers.
struct SetAlbumCoverOutput {
    bool success = false;
    std::int64_t albumId = 0;
    bool applied = false;
    std::optional<std::int64_t> imageId;   // the photo that became the cover
    std::optional<std::int64_t> messageId; // the generated picture that became the cover

    bool operator==(const SetAlbumCoverOutput&) const = default;
};

template <> struct JSONCoder<AlbumCoverToolOutput> {
    static AlbumCoverToolOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<AlbumCoverCandidatesOutput::Candidate> {
    static AlbumCoverCandidatesOutput::Candidate decode(const JSONValue& value);
};
template <> struct JSONCoder<AlbumCoverCandidatesOutput::PageInfo> {
    static AlbumCoverCandidatesOutput::PageInfo decode(const JSONValue& value);
};
template <> struct JSONCoder<AlbumCoverCandidatesOutput> {
    static AlbumCoverCandidatesOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<SetAlbumCoverOutput> {
    static SetAlbumCoverOutput decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AlbumCoverToolOutput> {
    std::size_t operator()(const korvane::AlbumCoverToolOutput& v) const {
        return korvane::hashValues(v.success, v.error, v.albumId, v.imageChatId, v.messageId, v.imageUrl,
                                   v.imageWidth, v.imageHeight, v.imageBlurhash, v.applied);
    }
};
template <> struct std::hash<korvane::AlbumCoverCandidatesOutput::Candidate> {
    std::size_t operator()(const korvane::AlbumCoverCandidatesOutput::Candidate& v) const {
        return korvane::hashValues(v.id, v.name, v.previewUrl, v.width, v.height, v.blurhash, v.rating,
                                   v.capturedAt);
    }
};
template <> struct std::hash<korvane::AlbumCoverCandidatesOutput> {
    std::size_t operator()(const korvane::AlbumCoverCandidatesOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.images, v.pageInfo.page, v.pageInfo.totalCount,
                                   v.pageInfo.totalPages, v.pageInfo.hasNextPage);
    }
};
template <> struct std::hash<korvane::SetAlbumCoverOutput> {
    std::size_t operator()(const korvane::SetAlbumCoverOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.applied, v.imageId, v.messageId);
    }
};
