/*
 * Turns the JSON answers of four album, photo and person tools into typed records, and reads an
 * updated photo's new value as text or as a rating. Each record has a field table that ties JSON
 * keys to members; its decode takes the value as an object and runs that table over it. A
 * defaulted member names its fallback next to the key. The changed property is an enum with a
 * decoder of its own, which rests on the same spellings that rawValue gives out.
 */
#include "KorvaneCore/assistant/AlbumActionToolOutputs.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <charconv>
#include <cmath>

namespace korvane {

namespace {

// 2 to the 63rd, one more than the largest int64. A double holds it exactly, which it cannot do
// for the largest int64 itself, so range checks compare with "less than" this value.
constexpr double twoToThe63 = 9223372036854775808.0;

const auto albumPublicLinkOutputFields =
    RecordCoding::FieldTable<AlbumPublicLinkOutput>("AlbumPublicLinkOutput")
        .member(LenientFields::defaulted("success", &AlbumPublicLinkOutput::success, false))
        .member(LenientFields::defaulted("albumId", &AlbumPublicLinkOutput::albumId, 0))
        .member(LenientFields::requiredText("url", &AlbumPublicLinkOutput::url))
        .member(LenientFields::defaulted("created", &AlbumPublicLinkOutput::created, false));

const auto recollectAlbumOutputFields =
    RecordCoding::FieldTable<RecollectAlbumOutput>("RecollectAlbumOutput")
        .member(LenientFields::defaulted("success", &RecollectAlbumOutput::success, false))
        .member(LenientFields::defaulted("albumId", &RecollectAlbumOutput::albumId, 0))
        .member(LenientFields::defaulted("status", &RecollectAlbumOutput::status, ""))
        .member(LenientFields::defaulted("alreadyRunning", &RecollectAlbumOutput::alreadyRunning, false));

// The key "value" is kept as raw JSON because its type depends on the property changed; valueText
// and ratingValue interpret it later.
const auto updatePhotoOutputFields =
    RecordCoding::FieldTable<UpdatePhotoOutput>("UpdatePhotoOutput")
        .member(LenientFields::defaulted("success", &UpdatePhotoOutput::success, false))
        .member(LenientFields::integer("imageId", &UpdatePhotoOutput::imageId))
        .member(LenientFields::coded("field", &UpdatePhotoOutput::field))
        .member(LenientFields::coded("value", &UpdatePhotoOutput::value))
        .member(LenientFields::optional("rotation", &UpdatePhotoOutput::rotation))
        .member(LenientFields::coded("photo", &UpdatePhotoOutput::photo));

const auto renamePersonOutputFields =
    RecordCoding::FieldTable<RenamePersonOutput>("RenamePersonOutput")
        .member(LenientFields::defaulted("success", &RenamePersonOutput::success, false))
        .member(LenientFields::integer("personId", &RenamePersonOutput::personId))
        .member(LenientFields::requiredText("name", &RenamePersonOutput::name))
        .member(LenientFields::coded("person", &RenamePersonOutput::person));

} // namespace

// These spellings serve both directions, as fieldFromRawValue searches them, and the record's hash
// uses them too. A new enumerator needs a case here and an entry in allFields: without the entry
// it is never found, without the case it would match an empty text.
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
    // The match is exact and case-sensitive: "rating" is found, "Rating" is not.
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
        // The shortest form of a double that reads back to the same number takes far fewer than 64
        // characters, so the conversion cannot run out of room.
        char buffer[64];
        std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
        // Keeps a whole double recognisable as a decimal: 5.0 is written as "5" and becomes "5.0",
        // while 4.5 and 1e+22 already carry a mark and stay. The finite test keeps ".0" off "inf",
        // which has neither mark.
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
    // Without this test a title changed to "5" would pass for a rating of 5.
    if (field != Field::rating) {
        return std::nullopt;
    }
    switch (value.kind()) {
    case JSONValue::Kind::int_:
        return value.intValue();
    case JSONValue::Kind::double_: {
        double number = *value.doubleValue();
        // Casting a double outside the int64 range is undefined, so both ends are tested first;
        // the lower bound is included because minus 2 to the 63rd fits. 4.0 gives 4, while 4.5,
        // infinity and NaN give none.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -twoToThe63 &&
            number < twoToThe63) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    case JSONValue::Kind::string: {
        // One optional sign, then ASCII digits only: no blanks, no second sign.
        std::string_view text = *value.stringValue();
        // The digits are checked on a second view, so that text keeps its sign for the conversion
        // below.
        std::string_view digits = text;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        // from_chars accepts a leading minus but no plus, so "+4" must be cut to "4", while "-4"
        // goes in whole. The digit check above has ruled out empty text, so front() is valid.
        if (text.front() == '+') {
            text.remove_prefix(1);
        }
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // After the digit check this catches overflow: "9223372036854775808" is one too large and
        // gives none instead of a clipped number.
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
    return albumPublicLinkOutputFields.read(decodeObject(value, "AlbumPublicLinkOutput"));
}

RecollectAlbumOutput JSONCoder<RecollectAlbumOutput>::decode(const JSONValue& value) {
    return recollectAlbumOutputFields.read(decodeObject(value, "RecollectAlbumOutput"));
}

// A value that is not a string and a string outside the five spellings end in the same error;
// there is no fallback property.
UpdatePhotoOutput::Field JSONCoder<UpdatePhotoOutput::Field>::decode(const JSONValue& value) {
    if (const std::string* text = value.stringValue()) {
        if (auto field = UpdatePhotoOutput::fieldFromRawValue(*text)) {
            return *field;
        }
    }
    throw AssistantDecodingError("field", "Cannot initialize Field from an unknown value");
}

UpdatePhotoOutput JSONCoder<UpdatePhotoOutput>::decode(const JSONValue& value) {
    return updatePhotoOutputFields.read(decodeObject(value, "UpdatePhotoOutput"));
}

RenamePersonOutput JSONCoder<RenamePersonOutput>::decode(const JSONValue& value) {
    return renamePersonOutputFields.read(decodeObject(value, "RenamePersonOutput"));
}

} // namespace korvane
