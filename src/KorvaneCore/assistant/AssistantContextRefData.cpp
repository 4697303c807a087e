/*
 * Gives references to library items their identity, their limits and their JSON form. The key
 * built from kind and id is what uniqueCapped compares. The JSON coder runs a table of fields in
 * which kind and id have their own readers, and a bad id ends the whole reading with an error.
 */
#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "Text/Text.h"
#include "Text/UTF16.h"

#include <unordered_set>

namespace korvane {

std::string AssistantContextRefData::key() const {
    return std::string(rawValue(kind)) + ":" + std::to_string(id);
}

std::string AssistantContextRefData::clampLabel(std::string_view label) {
    if (Text::utf16Length(label) <= maxLabelLength) {
        return std::string(label);
    }
    // The prefix of n characters grows with n, so the longest one that fits is found by halving;
    // no label longer than 200 units can keep more than 200 characters.
    std::size_t fits = 0;
    // Throughout the loop a prefix of `fits` characters fits and one of `tooLong` does not. For
    // 150 emoji of two units each, the first middle is 100, exactly 200 units, so fits becomes
    // 100; the next is 150, too long; the search closes on 100.
    std::size_t tooLong = maxLabelLength + 1;
    while (tooLong - fits > 1) {
        std::size_t middle = fits + (tooLong - fits) / 2;
        if (Text::utf16Length(Text::graphemePrefix(label, middle)) <= maxLabelLength) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    // If the first character alone takes more than 200 units, fits stays 0 and the label comes out
    // empty.
    return std::string(Text::graphemePrefix(label, fits));
}

std::vector<AssistantContextRefData>
AssistantContextRefData::uniqueCapped(const std::vector<AssistantContextRefData>& refs) {
    std::vector<AssistantContextRefData> out;
    std::unordered_set<std::string> keys;
    for (const auto& ref : refs) {
        // The cap counts references kept, not seen, so a duplicate takes no place: seven
        // references of which two share a key still give six.
        if (out.size() >= maxCount) {
            break;
        }
        // insert tells whether the key was new, so the first reference with a key stays, with its
        // own label and thumbnail.
        if (keys.insert(ref.key()).second) {
            out.push_back(ref);
        }
    }
    return out;
}

namespace {

struct ContextRefKind {
    void read(const JSONValue::Object& members, AssistantContextRefData& ref) const {
        ref.kind = decodeEntityKindMember(members);
    }
    template <class Writer> void write(Writer& writer, const AssistantContextRefData& ref) const {
        writer.put("kind", ref.kind);
    }
};

// A reference names an item of the library, whose ids start at 1.
struct ContextRefId {
    void read(const JSONValue::Object& members, AssistantContextRefData& ref) const {
        ref.id = decodeLenientInt(members, "id");
        if (ref.id < 1) {
            throw AssistantDecodingError("id", "A context ref id must be positive");
        }
    }
    template <class Writer> void write(Writer& writer, const AssistantContextRefData& ref) const {
        writer.put("id", ref.id);
    }
};

const auto contextRefFields =
    RecordCoding::FieldTable<AssistantContextRefData>("AssistantContextRefData")
        .member(ContextRefKind{})
        .member(ContextRefId{})
        .member(LenientFields::requiredText("label", &AssistantContextRefData::label))
        .member(LenientFields::optional("thumbnail", &AssistantContextRefData::thumbnail));

} // namespace

JSONValue JSONCoder<AssistantContextRefData>::encode(const AssistantContextRefData& value) {
    return contextRefFields.encode(value);
}

AssistantContextRefData JSONCoder<AssistantContextRefData>::decode(const JSONValue& value) {
    return contextRefFields.read(decodeObject(value, "AssistantContextRefData"));
}

} // namespace korvane
