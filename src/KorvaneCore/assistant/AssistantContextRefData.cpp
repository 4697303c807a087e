#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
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
    std::size_t tooLong = maxLabelLength + 1;
    while (tooLong - fits > 1) {
        std::size_t middle = fits + (tooLong - fits) / 2;
        if (Text::utf16Length(Text::graphemePrefix(label, middle)) <= maxLabelLength) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    return std::string(Text::graphemePrefix(label, fits));
}

std::vector<AssistantContextRefData>
AssistantContextRefData::uniqueCapped(const std::vector<AssistantContextRefData>& refs) {
    std::vector<AssistantContextRefData> out;
    std::unordered_set<std::string> keys;
    for (const auto& ref : refs) {
        if (out.size() >= maxCount) {
            break;
        }
        if (keys.insert(ref.key()).second) {
            out.push_back(ref);
        }
    }
    return out;
}

JSONValue JSONCoder<AssistantContextRefData>::encode(const AssistantContextRefData& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "kind", value.kind);
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "label", value.label);
    RecordCoding::putIfPresent(members, "thumbnail", value.thumbnail);
    return members;
}

AssistantContextRefData JSONCoder<AssistantContextRefData>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "AssistantContextRefData");
    AssistantContextRefData ref;
    ref.kind = decodeEntityKindMember(members);
    ref.id = decodeLenientInt(members, "id");
    if (ref.id < 1) {
        throw AssistantDecodingError("id", "A context ref id must be positive");
    }
    ref.label = decodeRequiredString(members, "label");
    ref.thumbnail = decodeLenient<AssistantEntityImage>(members, "thumbnail");
    return ref;
}

} // namespace korvane
