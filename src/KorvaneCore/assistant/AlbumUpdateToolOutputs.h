/*
 * Describes the answers of five editing tools as plain values that can be decoded from JSON,
 * compared and hashed. A JSONCoder specialization fills each struct, and the two Field enums have
 * coders of their own. Equality is defaulted and so follows the members by itself, while the
 * hashes list their members by hand: a new member must be added there too if it is to affect the
 * hash. Enum members enter the hash as their rawValue text.
 */
#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What "updateVideo" answers: one text of a video changed.
struct UpdateVideoOutput {
    enum class Field { title, description, titleZh, descriptionZh, hashtags };
    // The lookup from text walks this array, so an enumerator missing here can't be decoded. A
    // sixth field needs both the size and the list changed: raising the size alone would fill the
    // gap with title, the enumerator whose value is 0.
    static constexpr std::array<Field, 5> allFields{Field::title, Field::description, Field::titleZh,
                                                    Field::descriptionZh, Field::hashtags};
    static std::string_view rawValue(Field field) noexcept;
    // The match is exact, case included; any other text gives nullopt.
    static std::optional<Field> fieldFromRawValue(std::string_view rawValue) noexcept;

    bool success = false;
    std::int64_t videoId = 0;
    // Only a starting value: the coder for Field throws on an unknown text and doesn't fall back
    // to title.
    Field field = Field::title;
    std::string value; // empty when none was sent
    AssistantContextRefData video;

    bool operator==(const UpdateVideoOutput&) const = default;
};

// What "createAlbum" answers. `added` counts photos.
struct CreateAlbumOutput {
    bool success = false;
    std::int64_t albumId = 0;
    std::string name;
    std::string visibility = "private";
    std::int64_t added = 0;
    std::vector<std::int64_t> failedImageIds;

    bool operator==(const CreateAlbumOutput&) const = default;
};

// What "updateAlbum" answers: one setting of an album changed. The album's name arrives inside
// the member "album".
struct UpdateAlbumOutput {
    enum class Field { name, description, visibility };
    static constexpr std::array<Field, 3> allFields{Field::name, Field::description, Field::visibility};
    static std::string_view rawValue(Field field) noexcept;
    static std::optional<Field> fieldFromRawValue(std::string_view rawValue) noexcept;

    bool success = false;
    std::int64_t albumId = 0;
    Field field = Field::name;
    std::string value;
    // Empty when "album" or its name is missing or the name isn't text, so an empty string doesn't
    // prove that the album has no name.
    std::string albumName;

    bool operator==(const UpdateAlbumOutput&) const = default;
};

// What "changeAlbumPhotos" answers.
struct ChangeAlbumPhotosOutput {
    bool success = false;
    std::int64_t albumId = 0;
    std::string name;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::vector<std::int64_t> failedImageIds;
    // Also 0 when no count was sent, so 0 alone can't tell an empty album from an answer without a
    // count.
    std::int64_t photoCount = 0;

    bool operator==(const ChangeAlbumPhotosOutput&) const = default;
};

// What "tagPhotos" answers. Here `added` and `removed` are tag names, not counts.
struct TagPhotosOutput {
    bool success = false;
    std::int64_t photoCount = 0;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> createdTags;
    std::vector<std::int64_t> failedImageIds;

    bool operator==(const TagPhotosOutput&) const = default;
};

// Declared ahead of the coder for the whole struct, whose "field" member is decoded through it. A
// specialization has to be declared before the first use that would instantiate the general
// template.
template <> struct JSONCoder<UpdateVideoOutput::Field> {
    static UpdateVideoOutput::Field decode(const JSONValue& value);
};
template <> struct JSONCoder<UpdateVideoOutput> {
    static UpdateVideoOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<CreateAlbumOutput> {
    static CreateAlbumOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<UpdateAlbumOutput::Field> {
    static UpdateAlbumOutput::Field decode(const JSONValue& value);
};
template <> struct JSONCoder<UpdateAlbumOutput> {
    static UpdateAlbumOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<ChangeAlbumPhotosOutput> {
    static ChangeAlbumPhotosOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<TagPhotosOutput> {
    static TagPhotosOutput decode(const JSONValue& value);
};

} // namespace korvane

// Stands outside namespace korvane because a template of std can't be specialized from within an
// unrelated namespace.
template <> struct std::hash<korvane::UpdateVideoOutput> {
    std::size_t operator()(const korvane::UpdateVideoOutput& v) const {
        // Each field has its own text, so two outputs that differ only in field give the hash
        // different input. The views refer to string literals, which live as long as the program.
        return korvane::hashValues(v.success, v.videoId, korvane::UpdateVideoOutput::rawValue(v.field),
                                   v.value, v.video);
    }
};
template <> struct std::hash<korvane::CreateAlbumOutput> {
    std::size_t operator()(const korvane::CreateAlbumOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.name, v.visibility, v.added, v.failedImageIds);
    }
};
template <> struct std::hash<korvane::UpdateAlbumOutput> {
    std::size_t operator()(const korvane::UpdateAlbumOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, korvane::UpdateAlbumOutput::rawValue(v.field),
                                   v.value, v.albumName);
    }
};
template <> struct std::hash<korvane::ChangeAlbumPhotosOutput> {
    std::size_t operator()(const korvane::ChangeAlbumPhotosOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.name, v.added, v.removed, v.failedImageIds,
                                   v.photoCount);
    }
};
template <> struct std::hash<korvane::TagPhotosOutput> {
    std::size_t operator()(const korvane::TagPhotosOutput& v) const {
        return korvane::hashValues(v.success, v.photoCount, v.added, v.removed, v.createdTags,
                                   v.failedImageIds);
    }
};
