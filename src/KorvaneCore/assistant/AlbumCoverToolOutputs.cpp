#include "KorvaneCore/assistant/AlbumCoverToolOutputs.h"

#include "KorvaneCore/assistant/ImageEditToolOutput.h"
#include "KorvaneCore/assistant/LenientReading.h"

#include <utility>

namespace korvane {

namespace {

std::optional<double> positive(std::optional<double> size) {
    return size && *size > 0 ? size : std::nullopt;
}

} // namespace

std::optional<AssistantEntity> AlbumCoverToolOutput::generatedImageEntity() const {
    ImageEditToolOutput picture;
    picture.success = success;
    picture.messageId = messageId;
    picture.imageUrl = imageUrl;
    picture.imageWidth = imageWidth;
    picture.imageHeight = imageHeight;
    picture.imageBlurhash = imageBlurhash;
    return picture.generatedImageEntity();
}

std::optional<PhotoEntity> AlbumCoverCandidatesOutput::Candidate::photoEntity() const {
    if (!previewUrl || previewUrl->empty()) {
        return std::nullopt;
    }
    AssistantEntityImage picture{*previewUrl, positive(width), positive(height), blurhash, std::nullopt};
    PhotoEntity photo;
    photo.id = id;
    photo.name = "#" + std::to_string(id) + " · " + name;
    photo.original = picture;
    picture.rotation = 0;
    photo.thumbnail = std::move(picture);
    photo.rotation = 0;
    return photo;
}

AlbumCoverToolOutput JSONCoder<AlbumCoverToolOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "AlbumCoverToolOutput");
    AlbumCoverToolOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.error = decodeLenient<std::string>(m, "error");
    o.albumId = decodeLenient<std::int64_t>(m, "albumId").value_or(0);
    o.imageChatId = decodeLenient<std::int64_t>(m, "imageChatId");
    o.messageId = decodeLenient<std::int64_t>(m, "messageId");
    o.imageUrl = decodeLenientText(m, "imageUrl");
    o.imageWidth = decodeLenient<double>(m, "imageWidth");
    o.imageHeight = decodeLenient<double>(m, "imageHeight");
    o.imageBlurhash = decodeLenientText(m, "imageBlurhash");
    o.applied = decodeLenient<bool>(m, "applied").value_or(false);
    return o;
}

AlbumCoverCandidatesOutput::Candidate
JSONCoder<AlbumCoverCandidatesOutput::Candidate>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "Candidate");
    AlbumCoverCandidatesOutput::Candidate c;
    c.id = decodeLenientInt(m, "id");
    c.name = decodeLenient<std::string>(m, "name").value_or("#" + std::to_string(c.id));
    c.previewUrl = decodeLenientText(m, "previewUrl");
    c.width = decodeLenient<double>(m, "width");
    c.height = decodeLenient<double>(m, "height");
    c.blurhash = decodeLenientText(m, "blurhash");
    c.rating = decodeLenient<std::int64_t>(m, "rating");
    c.capturedAt = decodeLenient<double>(m, "capturedAt");
    return c;
}

AlbumCoverCandidatesOutput::PageInfo
JSONCoder<AlbumCoverCandidatesOutput::PageInfo>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "PageInfo");
    AlbumCoverCandidatesOutput::PageInfo p;
    p.page = decodeLenient<std::int64_t>(m, "page").value_or(1);
    p.totalCount = decodeLenient<std::int64_t>(m, "totalCount");
    p.totalPages = decodeLenient<std::int64_t>(m, "totalPages");
    p.hasNextPage = decodeLenient<bool>(m, "hasNextPage").value_or(false);
    return p;
}

AlbumCoverCandidatesOutput JSONCoder<AlbumCoverCandidatesOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "AlbumCoverCandidatesOutput");
    AlbumCoverCandidatesOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenient<std::int64_t>(m, "albumId").value_or(0);
    o.images = decodeLossyArray<AlbumCoverCandidatesOutput::Candidate>(m, "images");
    o.pageInfo = decodeLenient<AlbumCoverCandidatesOutput::PageInfo>(m, "pageInfo")
                     .value_or(AlbumCoverCandidatesOutput::PageInfo{});
    return o;
}

SetAlbumCoverOutput JSONCoder<SetAlbumCoverOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "SetAlbumCoverOutput");
    SetAlbumCoverOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenient<std::int64_t>(m, "albumId").value_or(0);
    o.applied = decodeLenient<bool>(m, "applied").value_or(false);
    o.imageId = decodeLenient<std::int64_t>(m, "imageId");
    o.messageId = decodeLenient<std::int64_t>(m, "messageId");
    return o;
}

} // namespace korvane
