#include "KorvaneCore/assistant/AlbumUpdateToolOutputs.h"

#include "KorvaneCore/assistant/LenientReading.h"

namespace korvane {

namespace {

const JSONValue& member(const JSONValue::Object& members, std::string_view key) {
    static const JSONValue null;
    auto found = members.find(key);
    return found == members.end() ? null : found->second;
}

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

template <class Field>
Field decodeField(const JSONValue& value, std::optional<Field> (*named)(std::string_view) noexcept) {
    if (const std::string* text = value.stringValue()) {
        if (auto field = named(*text)) {
            return *field;
        }
    }
    throw AssistantDecodingError("field", "Cannot initialize Field from an unknown value");
}

} // namespace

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
    return {};
}

std::optional<UpdateVideoOutput::Field>
UpdateVideoOutput::fieldFromRawValue(std::string_view rawValue) noexcept {
    return fieldNamed(allFields, &UpdateVideoOutput::rawValue, rawValue);
}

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
    const auto& m = decodeObject(value, "UpdateVideoOutput");
    UpdateVideoOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.videoId = decodeLenientInt(m, "videoId");
    o.field = JSONCoder<UpdateVideoOutput::Field>::decode(member(m, "field"));
    o.value = decodeLenient<std::string>(m, "value").value_or("");
    o.video = JSONCoder<AssistantContextRefData>::decode(member(m, "video"));
    return o;
}

CreateAlbumOutput JSONCoder<CreateAlbumOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "CreateAlbumOutput");
    CreateAlbumOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenientInt(m, "albumId");
    o.name = decodeRequiredString(m, "name");
    o.visibility = decodeLenient<std::string>(m, "visibility").value_or("private");
    o.added = decodeLenient<std::int64_t>(m, "added").value_or(0);
    o.failedImageIds = decodeLossyArray<std::int64_t>(m, "failedImageIds");
    return o;
}

UpdateAlbumOutput JSONCoder<UpdateAlbumOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "UpdateAlbumOutput");
    UpdateAlbumOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenientInt(m, "albumId");
    o.field = JSONCoder<UpdateAlbumOutput::Field>::decode(member(m, "field"));
    o.value = decodeLenient<std::string>(m, "value").value_or("");
    if (const JSONValue* name = member(m, "album")["name"]; name && name->stringValue()) {
        o.albumName = *name->stringValue();
    }
    return o;
}

ChangeAlbumPhotosOutput JSONCoder<ChangeAlbumPhotosOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "ChangeAlbumPhotosOutput");
    ChangeAlbumPhotosOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenientInt(m, "albumId");
    o.name = decodeRequiredString(m, "name");
    o.added = decodeLenient<std::int64_t>(m, "added").value_or(0);
    o.removed = decodeLenient<std::int64_t>(m, "removed").value_or(0);
    o.failedImageIds = decodeLossyArray<std::int64_t>(m, "failedImageIds");
    o.photoCount = decodeLenient<std::int64_t>(m, "photoCount").value_or(0);
    return o;
}

TagPhotosOutput JSONCoder<TagPhotosOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "TagPhotosOutput");
    TagPhotosOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.photoCount = decodeLenient<std::int64_t>(m, "photoCount").value_or(0);
    o.added = decodeLossyArray<std::string>(m, "added");
    o.removed = decodeLossyArray<std::string>(m, "removed");
    o.createdTags = decodeLossyArray<std::string>(m, "createdTags");
    o.failedImageIds = decodeLossyArray<std::int64_t>(m, "failedImageIds");
    return o;
}

} // namespace korvane
