/*
 * Decodes the answers about album covers: a generated cover, a page of candidate pictures and the
 * cover finally set. Field tables map the JSON keys to members, and each decode runs its table
 * over the value taken as an object. The candidates nest: the page's table reads a list of
 * candidates and a page description, which have tables and decoders of their own. Two conversions
 * then turn decoded records into the entities the assistant uses for pictures, giving none where a
 * candidate has no picture to show.
 */
#include "KorvaneCore/assistant/AlbumCoverToolOutputs.h"

#include "KorvaneCore/assistant/ImageEditToolOutput.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <utility>

namespace korvane {

namespace {

// Drops a size that cannot be one: 0 and negative numbers become none, and so does NaN, since it
// fails the comparison. 640.0 passes unchanged.
std::optional<double> positive(std::optional<double> size) {
    return size && *size > 0 ? size : std::nullopt;
}

} // namespace

// The whole record is handed to generatedPictureEntity, which decides whether there is an entity
// to return.
std::optional<AssistantEntity> AlbumCoverToolOutput::generatedImageEntity() const {
    return generatedPictureEntity(*this);
}

std::optional<PhotoEntity> AlbumCoverCandidatesOutput::Candidate::photoEntity() const {
    // A candidate without an address has nothing to display, so there is no entity for it. The
    // presence test must precede the dereference.
    if (!previewUrl || previewUrl->empty()) {
        return std::nullopt;
    }
    // Width and height are filtered separately, so a candidate sent with width 800 and height 0
    // keeps its width and loses only the height.
    AssistantEntityImage picture{*previewUrl, positive(width), positive(height), blurhash, std::nullopt};
    PhotoEntity photo;
    photo.id = id;
    // The id leads the name so that pictures with equal names can be told apart: id 12 named
    // "Sunset" becomes "#12 · Sunset".
    photo.name = "#" + std::to_string(id) + " · " + name;
    // Original and thumbnail share the preview's address, sizes and blurhash. The original must be
    // copied before the next line, or it would also get the explicit rotation of 0 meant for the
    // thumbnail; after that the picture is no longer needed and can be moved.
    photo.original = picture;
    picture.rotation = 0;
    photo.thumbnail = std::move(picture);
    photo.rotation = 0;
    return photo;
}

namespace {

using CoverCandidate = AlbumCoverCandidatesOutput::Candidate;
using CoverPageInfo = AlbumCoverCandidatesOutput::PageInfo;

const auto albumCoverOutputFields =
    RecordCoding::FieldTable<AlbumCoverToolOutput>("AlbumCoverToolOutput")
        .member(LenientFields::defaulted("success", &AlbumCoverToolOutput::success, false))
        .member(LenientFields::optional("error", &AlbumCoverToolOutput::error))
        .member(LenientFields::defaulted("albumId", &AlbumCoverToolOutput::albumId, 0))
        .member(LenientFields::optional("imageChatId", &AlbumCoverToolOutput::imageChatId))
        .member(LenientFields::optional("messageId", &AlbumCoverToolOutput::messageId))
        .member(LenientFields::text("imageUrl", &AlbumCoverToolOutput::imageUrl))
        .member(LenientFields::optional("imageWidth", &AlbumCoverToolOutput::imageWidth))
        .member(LenientFields::optional("imageHeight", &AlbumCoverToolOutput::imageHeight))
        .member(LenientFields::text("imageBlurhash", &AlbumCoverToolOutput::imageBlurhash))
        .member(LenientFields::defaulted("applied", &AlbumCoverToolOutput::applied, false));

// The lambda makes a name out of the candidate's own id, 12 giving "#12", so it needs the id to be
// filled in by the time it runs; the id is listed ahead of the name here.
const auto coverCandidateFields =
    RecordCoding::FieldTable<CoverCandidate>("Candidate")
        .member(LenientFields::integer("id", &CoverCandidate::id))
        .member(LenientFields::named(
            "name", &CoverCandidate::name,
            [](const CoverCandidate& candidate) { return "#" + std::to_string(candidate.id); }))
        .member(LenientFields::text("previewUrl", &CoverCandidate::previewUrl))
        .member(LenientFields::optional("width", &CoverCandidate::width))
        .member(LenientFields::optional("height", &CoverCandidate::height))
        .member(LenientFields::text("blurhash", &CoverCandidate::blurhash))
        .member(LenientFields::optional("rating", &CoverCandidate::rating))
        .member(LenientFields::optional("capturedAt", &CoverCandidate::capturedAt));

// Pages count from 1 in the fallback. The totals stay optional, so an unknown total can be told
// from a total of 0, and without word of a next page there is none.
const auto coverPageInfoFields =
    RecordCoding::FieldTable<CoverPageInfo>("PageInfo")
        .member(LenientFields::defaulted("page", &CoverPageInfo::page, 1))
        .member(LenientFields::optional("totalCount", &CoverPageInfo::totalCount))
        .member(LenientFields::optional("totalPages", &CoverPageInfo::totalPages))
        .member(LenientFields::defaulted("hasNextPage", &CoverPageInfo::hasNextPage, false));

// The element type of the image list and the type of the page description are decoded by the
// Candidate and PageInfo coders below. The fallback for the page description is a default-built
// PageInfo.
const auto coverCandidatesOutputFields =
    RecordCoding::FieldTable<AlbumCoverCandidatesOutput>("AlbumCoverCandidatesOutput")
        .member(LenientFields::defaulted("success", &AlbumCoverCandidatesOutput::success, false))
        .member(LenientFields::defaulted("albumId", &AlbumCoverCandidatesOutput::albumId, 0))
        .member(LenientFields::lossyList("images", &AlbumCoverCandidatesOutput::images))
        .member(LenientFields::defaulted("pageInfo", &AlbumCoverCandidatesOutput::pageInfo, CoverPageInfo{}));

// The image id and the message id are both optional and independent here: the table does not
// demand that one of them be present, so callers must check before using either.
const auto setAlbumCoverOutputFields =
    RecordCoding::FieldTable<SetAlbumCoverOutput>("SetAlbumCoverOutput")
        .member(LenientFields::defaulted("success", &SetAlbumCoverOutput::success, false))
        .member(LenientFields::defaulted("albumId", &SetAlbumCoverOutput::albumId, 0))
        .member(LenientFields::defaulted("applied", &SetAlbumCoverOutput::applied, false))
        .member(LenientFields::optional("imageId", &SetAlbumCoverOutput::imageId))
        .member(LenientFields::optional("messageId", &SetAlbumCoverOutput::messageId));

} // namespace

AlbumCoverToolOutput JSONCoder<AlbumCoverToolOutput>::decode(const JSONValue& value) {
    return albumCoverOutputFields.read(decodeObject(value, "AlbumCoverToolOutput"));
}

AlbumCoverCandidatesOutput::Candidate
JSONCoder<AlbumCoverCandidatesOutput::Candidate>::decode(const JSONValue& value) {
    return coverCandidateFields.read(decodeObject(value, "Candidate"));
}

AlbumCoverCandidatesOutput::PageInfo
JSONCoder<AlbumCoverCandidatesOutput::PageInfo>::decode(const JSONValue& value) {
    return coverPageInfoFields.read(decodeObject(value, "PageInfo"));
}

AlbumCoverCandidatesOutput JSONCoder<AlbumCoverCandidatesOutput>::decode(const JSONValue& value) {
    return coverCandidatesOutputFields.read(decodeObject(value, "AlbumCoverCandidatesOutput"));
}

SetAlbumCoverOutput JSONCoder<SetAlbumCoverOutput>::decode(const JSONValue& value) {
    return setAlbumCoverOutputFields.read(decodeObject(value, "SetAlbumCoverOutput"));
}

} // namespace korvane
