#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What "getAlbumPublicLink" answers. The link itself is the one member it cannot do without.
struct AlbumPublicLinkOutput {
    bool success = false;
    std::int64_t albumId = 0;
    std::string url;      // as sent; may be empty
    bool created = false; // false when the album's existing link was reused

    bool operator==(const AlbumPublicLinkOutput&) const = default;
};

// What "recollectAlbum" answers: the background re-collection started, or one already running.
struct RecollectAlbumOutput {
    bool success = false;
    std::int64_t albumId = 0;
    std::string status; // the album's collection status as the service spells it
    bool alreadyRunning = false;

    bool operator==(const RecollectAlbumOutput&) const = default;
};

// What "updatePhoto" answers: one property of a photo changed to a new value.
struct UpdatePhotoOutput {
    enum class Field { visibility, title, description, rating, rotation };
    static constexpr std::array<Field, 5> allFields{Field::visibility, Field::title, Field::description,
                                                    Field::rating, Field::rotation};
    static std::string_view rawValue(Field field) noexcept;
    static std::optional<Field> fieldFromRawValue(std::string_view rawValue) noexcept;

    bool success = false;
    std::int64_t imageId = 0;
    Field field = Field::visibility;
    JSONValue value; // null when missing
    std::optional<std::int64_t> rotation;
    AssistantContextRefData photo;

    // The new value as text: numbers in decimal, a text as it is, anything else as compact JSON.
    std::string valueText() const;
    // The new rating, for a rating change whose value is a whole number or a decimal integer text.
    std::optional<std::int64_t> ratingValue() const;

    bool operator==(const UpdatePhotoOutput&) const = default;
};

// What "renamePerson" answers.
struct RenamePersonOutput {
    bool success = false;
    std::int64_t personId = 0;
    std::string name; // as sent
    AssistantContextRefData person;

    bool operator==(const RenamePersonOutput&) const = default;
};

template <> struct JSONCoder<AlbumPublicLinkOutput> {
    static AlbumPublicLinkOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<RecollectAlbumOutput> {
    static RecollectAlbumOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<UpdatePhotoOutput::Field> {
    static UpdatePhotoOutput::Field decode(const JSONValue& value);
};
template <> struct JSONCoder<UpdatePhotoOutput> {
    static UpdatePhotoOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<RenamePersonOutput> {
    static RenamePersonOutput decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AlbumPublicLinkOutput> {
    std::size_t operator()(const korvane::AlbumPublicLinkOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.url, v.created);
    }
};
template <> struct std::hash<korvane::RecollectAlbumOutput> {
    std::size_t operator()(const korvane::RecollectAlbumOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.status, v.alreadyRunning);
    }
};
template <> struct std::hash<korvane::UpdatePhotoOutput> {
    std::size_t operator()(const korvane::UpdatePhotoOutput& v) const {
        return korvane::hashValues(v.success, v.imageId, korvane::UpdatePhotoOutput::rawValue(v.field),
                                   v.value, v.rotation, v.photo);
    }
};
template <> struct std::hash<korvane::RenamePersonOutput> {
    std::size_t operator()(const korvane::RenamePersonOutput& v) const {
        return korvane::hashValues(v.success, v.personId, v.name, v.person);
    }
};
