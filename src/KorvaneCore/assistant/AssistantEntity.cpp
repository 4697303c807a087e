/*
 * Reads, writes and groups entities, each holding one payload out of a variant. On reading, the
 * kind member selects the payload type, whose own coder then reads the same object; on writing,
 * that coder runs first and the kind is added to its members. Decoding a single entity throws on
 * bad data, while reading a list drops the elements that fail.
 */
#include "KorvaneCore/assistant/AssistantEntity.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

template <std::size_t I = 0> AssistantEntity::Payload readPayload(std::size_t index, const JSONValue& value) {
    if constexpr (I < std::variant_size_v<AssistantEntity::Payload>) {
        if (index == I) {
            return JSONCoder<std::variant_alternative_t<I, AssistantEntity::Payload>>::decode(value);
        }
        return readPayload<I + 1>(index, value);
    } else {
        throw AssistantDecodingError("kind", "Unknown entity kind");
    }
}

} // namespace

std::int64_t AssistantEntity::entityId() const noexcept {
    // std::visit needs a single return type, so every payload must have an id member of the same
    // type.
    return std::visit([](const auto& payload) { return payload.id; }, payload_);
}

// Has the same form as AssistantContextRefData::key(), so an entity and a reference made from it
// share one string.
std::string AssistantEntity::id() const {
    return std::string(rawValue(kind())) + ":" + std::to_string(entityId());
}

std::optional<AssistantContextRefData> AssistantEntity::contextRef() const {
    std::string label;
    std::optional<AssistantEntityImage> thumbnail;
    if (const auto* photo = as<PhotoEntity>()) {
        label = photo->name;
        thumbnail = photo->thumbnail;
    } else if (const auto* album = as<AlbumEntity>()) {
        // Only the user's own albums can be handed to a turn.
        if (!album->owned) {
            return std::nullopt;
        }
        label = album->name;
        thumbnail = album->cover;
    } else if (const auto* place = as<PlaceEntity>()) {
        label = place->label();
    } else if (const auto* dream = as<DreamEntity>()) {
        label = dream->label();
        thumbnail = dream->cover;
    } else if (const auto* person = as<PersonEntity>()) {
        label = person->name.value_or("");
        if (person->portraitUrl) {
            thumbnail = AssistantEntityImage{*person->portraitUrl, {}, {}, {}, {}};
        }
    } else if (const auto* generated = as<GeneratedImageEntity>()) {
        // The label stays empty here, and AssistantChoice::message then shows "#" and the id
        // instead.
        thumbnail = generated->image;
    } else if (const auto* video = as<VideoEntity>()) {
        label = video->title;
        thumbnail = video->poster;
    } else if (const auto* article = as<ArticleEntity>()) {
        label = article->title;
        thumbnail = article->cover;
    }
    // The reference does not limit its label when built from fields, so the label is cut here.
    return AssistantContextRefData{kind(), entityId(), AssistantContextRefData::clampLabel(label),
                                   std::move(thumbnail)};
}

std::vector<AssistantEntity> AssistantEntity::entitiesFromJSON(const JSONValue& value) {
    std::vector<AssistantEntity> out;
    const auto* elements = value.arrayValue();
    if (!elements) {
        return out;
    }
    for (const JSONValue& element : *elements) {
        const JSONValue* kind = element["kind"];
        // Elements with a missing or unknown kind are passed over before any decoding is tried.
        if (!kind || !kind->stringValue() || !assistantEntityKind(*kind->stringValue())) {
            continue;
        }
        try {
            // AssistantDecodingError derives from the type caught below, so one unreadable element
            // is dropped and the others keep their order.
            out.push_back(JSONCoder<AssistantEntity>::decode(element));
        } catch (const JSONValue::DecodingError&) {
        }
    }
    return out;
}

std::vector<std::pair<AssistantEntityKind, std::vector<AssistantEntity>>>
AssistantEntity::groupedByKind(const std::vector<AssistantEntity>& entities) {
    std::vector<std::pair<AssistantEntityKind, std::vector<AssistantEntity>>> groups;
    for (const auto& entity : entities) {
        auto group = groups.begin();
        // Groups stand in the order their kinds first appear: video, photo, video gives a video
        // group of two, then a photo group of one.
        while (group != groups.end() && group->first != entity.kind()) {
            ++group;
        }
        if (group == groups.end()) {
            groups.emplace_back(entity.kind(), std::vector<AssistantEntity>{});
            // Adding a group may move the vector's storage, so the iterator is taken afresh.
            group = groups.end() - 1;
        }
        group->second.push_back(entity);
    }
    return groups;
}

JSONValue JSONCoder<AssistantEntity>::encode(const AssistantEntity& entity) {
    JSONValue written = std::visit(
        [](const auto& payload) {
            return JSONCoder<std::remove_cvref_t<decltype(payload)>>::encode(payload);
        },
        entity.payload());
    // Relies on every payload coder writing a JSON object, since the pointer is dereferenced
    // directly.
    JSONValue::Object members = *written.objectValue();
    RecordCoding::put(members, "kind", entity.kind());
    return members;
}

AssistantEntity JSONCoder<AssistantEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "AssistantEntity");
    AssistantEntityKind kind = decodeEntityKindMember(members);
    // The cast makes the kind's numeric value the variant index, so the enumerators must run from
    // 0 in the order of the payload types. Reordering either one alone would decode a kind as the
    // wrong type.
    return AssistantEntity(readPayload(static_cast<std::size_t>(kind), value));
}

} // namespace korvane
