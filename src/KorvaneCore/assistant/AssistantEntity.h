#pragma once

#include "KorvaneCore/assistant/AlbumEntity.h"
#include "KorvaneCore/assistant/ArticleEntity.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntityKind.h"
#include "KorvaneCore/assistant/DreamEntity.h"
#include "KorvaneCore/assistant/GeneratedImageEntity.h"
#include "KorvaneCore/assistant/PersonEntity.h"
#include "KorvaneCore/assistant/PhotoEntity.h"
#include "KorvaneCore/assistant/PlaceEntity.h"
#include "KorvaneCore/assistant/VideoEntity.h"
#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// One item of the user's library the assistant talks about, of any kind, with its payload. On
// the wire it is one flat object: "kind" beside the payload's own members.
class AssistantEntity {
public:
    // In the order of the kinds, so a payload's position is its kind's.
    using Payload = std::variant<PhotoEntity, AlbumEntity, PlaceEntity, DreamEntity, PersonEntity,
                                 GeneratedImageEntity, VideoEntity, ArticleEntity>;

    AssistantEntity(Payload payload)
        : payload_(std::move(payload)) {}
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, AssistantEntity> &&
                 !std::is_same_v<std::remove_cvref_t<T>, Payload> && std::is_constructible_v<Payload, T>)
    AssistantEntity(T&& payload)
        : payload_(std::forward<T>(payload)) {}

    const Payload& payload() const noexcept { return payload_; }
    template <class T> const T* as() const noexcept { return std::get_if<T>(&payload_); }

    AssistantEntityKind kind() const noexcept { return allAssistantEntityKinds[payload_.index()]; }
    std::int64_t entityId() const noexcept;
    // The kind's word, ":" and the id: the same text as the key of the entity's context reference.
    std::string id() const;

    // The entity as a reference for the next turn; none for an album the user does not own.
    std::optional<AssistantContextRefData> contextRef() const;

    // The entities of a list, each element that is an object of a known kind and reads whole;
    // anything else is passed over. Never throws.
    static std::vector<AssistantEntity> entitiesFromJSON(const JSONValue& value);
    // The entities by kind, in the order the kinds first appear; nothing dropped or merged.
    static std::vector<std::pair<AssistantEntityKind, std::vector<AssistantEntity>>>
    groupedByKind(const std::vector<AssistantEntity>& entities);

    bool operator==(const AssistantEntity&) const = default;

private:
    Payload payload_;
};

// Reading fails for a missing or non-text "kind", a word that is no kind ("Unknown entity kind
// …"), or the payload's own error.
template <> struct JSONCoder<AssistantEntity> {
    static JSONValue encode(const AssistantEntity& entity);
    static AssistantEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantEntity> {
    std::size_t operator()(const korvane::AssistantEntity& v) const {
        return std::visit(
            [&](const auto& payload) { return korvane::hashValues(v.payload().index(), payload); },
            v.payload());
    }
};
