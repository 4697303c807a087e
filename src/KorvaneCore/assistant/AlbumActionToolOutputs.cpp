#include "KorvaneCore/assistant/AlbumActionToolOutputs.h"

#include "KorvaneCore/assistant/LenientReading.h"

#include <charconv>
#include <cmath>

namespace korvane {

namespace {

constexpr double twoToThe63 = 9223372036854775808.0;

const JSONValue& member(const JSONValue::Object& members, std::string_view key) {
    static const JSONValue null;
    auto found = members.find(key);
    return found == members.end() ? null : found->second;
}

} // namespace

std::string_view UpdatePhotoOutput::rawValue(Field field) noexcept {
    switch (field) {
    case Field::visibility:
        return "visibility";
    case Field::title:
        return "title";
    case Field::description:
        return "description";
    case Field::rating:
        return "rating";
    case Field::rotation:
        return "rotation";
    }
    return {};
}

std::optional<UpdatePhotoOutput::Field>
UpdatePhotoOutput::fieldFromRawValue(std::string_view rawValue) noexcept {
    for (Field f : allFields) {
        if (UpdatePhotoOutput::rawValue(f) == rawValue) {
            return f;
        }
    }
    return std::nullopt;
}

std::string UpdatePhotoOutput::valueText() const {
    switch (value.kind()) {
    case JSONValue::Kind::int_:
        return std::to_string(*value.intValue());
    case JSONValue::Kind::double_: {
        double number = *value.doubleValue();
        char buffer[64];
        std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
        if (std::isfinite(number) && text.find_first_of(".e") == std::string::npos) {
            text += ".0";
        }
        return text;
    }
    case JSONValue::Kind::string:
        return *value.stringValue();
    default:
        return value.compactJSONString();
    }
}

std::optional<std::int64_t> UpdatePhotoOutput::ratingValue() const {
    if (field != Field::rating) {
        return std::nullopt;
    }
    switch (value.kind()) {
    case JSONValue::Kind::int_:
        return value.intValue();
    case JSONValue::Kind::double_: {
        double number = *value.doubleValue();
        if (std::isfinite(number) && number == std::trunc(number) && number >= -twoToThe63 &&
            number < twoToThe63) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    case JSONValue::Kind::string: {
        // One optional sign, then ASCII digits only: no blanks, no second sign.
        std::string_view text = *value.stringValue();
        std::string_view digits = text;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        if (text.front() == '+') {
            text.remove_prefix(1);
        }
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return number;
    }
    default:
        return std::nullopt;
    }
}

AlbumPublicLinkOutput JSONCoder<AlbumPublicLinkOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "AlbumPublicLinkOutput");
    AlbumPublicLinkOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenient<std::int64_t>(m, "albumId").value_or(0);
    o.url = decodeRequiredString(m, "url");
    o.created = decodeLenient<bool>(m, "created").value_or(false);
    return o;
}

RecollectAlbumOutput JSONCoder<RecollectAlbumOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "RecollectAlbumOutput");
    RecollectAlbumOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.albumId = decodeLenient<std::int64_t>(m, "albumId").value_or(0);
    o.status = decodeLenient<std::string>(m, "status").value_or("");
    o.alreadyRunning = decodeLenient<bool>(m, "alreadyRunning").value_or(false);
    return o;
}

UpdatePhotoOutput::Field JSONCoder<UpdatePhotoOutput::Field>::decode(const JSONValue& value) {
    if (const std::string* text = value.stringValue()) {
        if (auto field = UpdatePhotoOutput::fieldFromRawValue(*text)) {
            return *field;
        }
    }
    throw AssistantDecodingError("field", "Cannot initialize Field from an unknown value");
}

UpdatePhotoOutput JSONCoder<UpdatePhotoOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "UpdatePhotoOutput");
    UpdatePhotoOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.imageId = decodeLenientInt(m, "imageId");
    o.field = JSONCoder<UpdatePhotoOutput::Field>::decode(member(m, "field"));
    o.value = member(m, "value");
    o.rotation = decodeLenient<std::int64_t>(m, "rotation");
    o.photo = JSONCoder<AssistantContextRefData>::decode(member(m, "photo"));
    return o;
}

RenamePersonOutput JSONCoder<RenamePersonOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "RenamePersonOutput");
    RenamePersonOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.personId = decodeLenientInt(m, "personId");
    o.name = decodeRequiredString(m, "name");
    o.person = JSONCoder<AssistantContextRefData>::decode(member(m, "person"));
    return o;
}

} // namespace korvane
