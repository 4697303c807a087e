/*
 * Turns the JSON answers of five editing tools into their output structs. Each struct's decode
 * runs the value through decodeObject and gives the result to a constant field table, which fills
 * the struct; nothing here encodes. The two Field enums travel as text: rawValue defines the
 * spelling, and the reverse lookup searches allFields through rawValue, so each spelling is
 * written in one place per enum. UpdatedAlbumName joins its table as a custom reader because its
 * value sits one level deeper than the other members.
 */
#include "KorvaneCore/assistant/AlbumUpdateToolOutputs.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// Compares the text of each entry with rawValue until one matches, so "hashtags" is found at the
// fifth entry of the video fields and "Hashtags" not at all. An enumerator left out of the array
// can't be found, even if raw has a text for it.
template <class Field, std::size_t N>
std::optional<Field> fieldNamed(const std::array<Field, N>& all, std::string_view (*raw)(Field) noexcept,
                                std::string_view rawValue) noexcept {
    for (Field f : all) {
        if (raw(f) == rawValue) {
            return f;
        }
    }
    return std::nullopt;
}

// A value that isn't a string and a string that names no field end in the same exception, so this
// never picks a default field. The caller passes its own lookup, which lets both Field enums share
// the code.
template <class Field>
Field decodeField(const JSONValue& value, std::optional<Field> (*named)(std::string_view) noexcept) {
    if (const std::string* text = value.stringValue()) {
        if (auto field = named(*text)) {
            return *field;
        }
    }
    throw AssistantDecodingError("field", "Cannot initialize Field from an unknown value");
}

// The album's name as the updated album under `album` tells it; empty when it does not.
struct UpdatedAlbumName {
    // Takes the members of the whole object, since it needs "album" first and then "name" inside
    // it. With {"album":{"name":"Rome"}} albumName becomes "Rome"; with no "album", or with a
    // number as the name, it becomes empty.
    void read(const JSONValue::Object& members, UpdateAlbumOutput& output) const {
        const auto album = members.find("album");
        // An absent "album" gives end(), which must not be dereferenced, so that case turns into a
        // null pointer for the test below.
        const JSONValue* name = album == members.end() ? nullptr : album->second["name"];
        output.albumName = name && name->stringValue() ? *name->stringValue() : std::string();
    }
};

const auto updateVideoOutputFields =
    RecordCoding::FieldTable<UpdateVideoOutput>("UpdateVideoOutput")
        .member(LenientFields::defaulted("success", &UpdateVideoOutput::success, false))
        .member(LenientFields::integer("videoId", &UpdateVideoOutput::videoId))
        .member(LenientFields::coded("field", &UpdateVideoOutput::field))
        .member(LenientFields::defaulted("value", &UpdateVideoOutput::value, ""))
        .member(LenientFields::coded("video", &UpdateVideoOutput::video));

const auto createAlbumOutputFields =
    RecordCoding::FieldTable<CreateAlbumOutput>("CreateAlbumOutput")
        .member(LenientFields::defaulted("success", &CreateAlbumOutput::success, false))
        .member(LenientFields::integer("albumId", &CreateAlbumOutput::albumId))
        .member(LenientFields::requiredText("name", &CreateAlbumOutput::name))
        .member(LenientFields::defaulted("visibility", &CreateAlbumOutput::visibility, "private"))
        .member(LenientFields::defaulted("added", &CreateAlbumOutput::added, 0))
        .member(LenientFields::lossyList("failedImageIds", &CreateAlbumOutput::failedImageIds));

// albumName is read apart from value, so it can be filled in even when the changed field is the
// description or the visibility.
const auto updateAlbumOutputFields =
    RecordCoding::FieldTable<UpdateAlbumOutput>("UpdateAlbumOutput")
        .member(LenientFields::defaulted("success", &UpdateAlbumOutput::success, false))
        .member(LenientFields::integer("albumId", &UpdateAlbumOutput::albumId))
        .member(LenientFields::coded("field", &UpdateAlbumOutput::field))
        .member(LenientFields::defaulted("value", &UpdateAlbumOutput::value, ""))
        .member(UpdatedAlbumName{});

const auto changeAlbumPhotosOutputFields =
    RecordCoding::FieldTable<ChangeAlbumPhotosOutput>("ChangeAlbumPhotosOutput")
        .member(LenientFields::defaulted("success", &ChangeAlbumPhotosOutput::success, false))
        .member(LenientFields::integer("albumId", &ChangeAlbumPhotosOutput::albumId))
        .member(LenientFields::requiredText("name", &ChangeAlbumPhotosOutput::name))
        .member(LenientFields::defaulted("added", &ChangeAlbumPhotosOutput::added, 0))
        .member(LenientFields::defaulted("removed", &ChangeAlbumPhotosOutput::removed, 0))
        .member(LenientFields::lossyList("failedImageIds", &ChangeAlbumPhotosOutput::failedImageIds))
        .member(LenientFields::defaulted("photoCount", &ChangeAlbumPhotosOutput::photoCount, 0));

// Here "added" and "removed" are read as lists, whereas the same keys in
// changeAlbumPhotosOutputFields are numbers that default to 0, so the rows can't be shared between
// the tables.
const auto tagPhotosOutputFields =
    RecordCoding::FieldTable<TagPhotosOutput>("TagPhotosOutput")
        .member(LenientFields::defaulted("success", &TagPhotosOutput::success, false))
        .member(LenientFields::defaulted("photoCount", &TagPhotosOutput::photoCount, 0))
        .member(LenientFields::lossyList("added", &TagPhotosOutput::added))
        .member(LenientFields::lossyList("removed", &TagPhotosOutput::removed))
        .member(LenientFields::lossyList("createdTags", &TagPhotosOutput::createdTags))
        .member(LenientFields::lossyList("failedImageIds", &TagPhotosOutput::failedImageIds));

} // namespace

// The decoder accepts exactly these texts, and the struct's hash uses them too. A new enumerator
// needs a case here as well as a place in allFields.
std::string_view UpdateVideoOutput::rawValue(Field field) noexcept {
    switch (field) {
    case Field::title:
        return "title";
    case Field::description:
        return "description";
    case Field::titleZh:
        return "titleZh";
    case Field::descriptionZh:
        return "descriptionZh";
    case Field::hashtags:
        return "hashtags";
    }
    // Reached only by a value outside the enumerators, such as one made with a cast.
    return {};
}

std::optional<UpdateVideoOutput::Field>
UpdateVideoOutput::fieldFromRawValue(std::string_view rawValue) noexcept {
    return fieldNamed(allFields, &UpdateVideoOutput::rawValue, rawValue);
}

// The text "description" also belongs to the video fields. The two enums are separate types, each
// searched through its own allFields, so the shared spelling causes no mix-up.
std::string_view UpdateAlbumOutput::rawValue(Field field) noexcept {
    switch (field) {
    case Field::name:
        return "name";
    case Field::description:
        return "description";
    case Field::visibility:
        return "visibility";
    }
    return {};
}

std::optional<UpdateAlbumOutput::Field>
UpdateAlbumOutput::fieldFromRawValue(std::string_view rawValue) noexcept {
    return fieldNamed(allFields, &UpdateAlbumOutput::rawValue, rawValue);
}

UpdateVideoOutput::Field JSONCoder<UpdateVideoOutput::Field>::decode(const JSONValue& value) {
    return decodeField(value, &UpdateVideoOutput::fieldFromRawValue);
}

UpdateAlbumOutput::Field JSONCoder<UpdateAlbumOutput::Field>::decode(const JSONValue& value) {
    return decodeField(value, &UpdateAlbumOutput::fieldFromRawValue);
}

UpdateVideoOutput JSONCoder<UpdateVideoOutput>::decode(const JSONValue& value) {
    return updateVideoOutputFields.read(decodeObject(value, "UpdateVideoOutput"));
}

CreateAlbumOutput JSONCoder<CreateAlbumOutput>::decode(const JSONValue& value) {
    return createAlbumOutputFields.read(decodeObject(value, "CreateAlbumOutput"));
}

UpdateAlbumOutput JSONCoder<UpdateAlbumOutput>::decode(const JSONValue& value) {
    return updateAlbumOutputFields.read(decodeObject(value, "UpdateAlbumOutput"));
}

ChangeAlbumPhotosOutput JSONCoder<ChangeAlbumPhotosOutput>::decode(const JSONValue& value) {
    return changeAlbumPhotosOutputFields.read(decodeObject(value, "ChangeAlbumPhotosOutput"));
}

TagPhotosOutput JSONCoder<TagPhotosOutput>::decode(const JSONValue& value) {
    return tagPhotosOutputFields.read(decodeObject(value, "TagPhotosOutput"));
}

} // namespace korvane
