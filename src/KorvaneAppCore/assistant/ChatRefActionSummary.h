/*
 * Holds the outcome of a reference action as a variant with one small struct per kind of change,
 * so a card can branch on the kind and read only the data that goes with it. The three factories
 * build it from tool outputs, and equality and the hash at the end both work on the variant, which
 * lets summaries be compared and used as keys in hashed containers.
 */
#pragma once

#include "KorvaneCore/assistant/AlbumActionToolOutputs.h"
#include "KorvaneCore/assistant/AlbumUpdateToolOutputs.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

namespace korvane {

// What a reference action changed, in one value a card words: a photo's visibility, title,
// description, rating or turn, a person's new name, or a video's field.
struct ChatRefActionSummary {
    struct Visibility {
        // None for a value outside visibilityValues; raw is filled in either case.
        std::optional<std::string> visibilityKey; // for the three values the text table words
        std::string raw;                          // the service's value
        bool operator==(const Visibility&) const = default;
    };
    struct Title {
        std::string text;
        bool operator==(const Title&) const = default;
    };
    // Carries no text: the summary says only that the description changed, so any two of these are
    // equal.
    struct Description {
        bool operator==(const Description&) const = default;
    };
    struct Rating {
        // Also 0 when the output had no rating.
        std::int64_t value = 0;
        bool operator==(const Rating&) const = default;
    };
    struct Rotation {
        // Also 0 when the output had no rotation.
        std::int64_t degrees = 0;
        bool operator==(const Rotation&) const = default;
    };
    struct Renamed {
        std::string name;
        bool operator==(const Renamed&) const = default;
    };
    struct Video {
        UpdateVideoOutput::Field field = UpdateVideoOutput::Field::title;
        std::optional<std::string> value; // none: the field was cleared
        bool operator==(const Video&) const = default;
    };

    using Value = std::variant<Visibility, Title, Description, Rating, Rotation, Renamed, Video>;
    // A default-built summary holds the first alternative, a Visibility without a key and with
    // empty raw text. Reordering the alternatives changes that and the index used in the hash.
    Value value;

    // "private", "protected" and "public": the visibilities with a key of their own.
    static const std::unordered_set<std::string_view>& visibilityValues();

    static ChatRefActionSummary fromPhotoUpdate(const UpdatePhotoOutput& output);
    static ChatRefActionSummary fromPersonRename(const RenamePersonOutput& output);
    static ChatRefActionSummary fromVideoUpdate(const UpdateVideoOutput& output);

    bool operator==(const ChatRefActionSummary&) const = default;
};

} // namespace korvane

// Has to agree with operator==: a field added to an alternative should be hashed here too, or
// summaries that differ only in it will collide.
template <> struct std::hash<korvane::ChatRefActionSummary> {
    std::size_t operator()(const korvane::ChatRefActionSummary& v) const {
        using S = korvane::ChatRefActionSummary;
        // The index keeps alternatives with equal contents apart: a rating of 3 is hashed as 3 and
        // 3, a rotation of 3 as 4 and 3.
        std::size_t index = v.value.index();
        if (const auto* s = std::get_if<S::Visibility>(&v.value)) {
            return korvane::hashValues(index, s->visibilityKey, s->raw);
        }
        if (const auto* s = std::get_if<S::Title>(&v.value)) {
            return korvane::hashValues(index, s->text);
        }
        if (const auto* s = std::get_if<S::Rating>(&v.value)) {
            return korvane::hashValues(index, s->value);
        }
        if (const auto* s = std::get_if<S::Rotation>(&v.value)) {
            return korvane::hashValues(index, s->degrees);
        }
        if (const auto* s = std::get_if<S::Renamed>(&v.value)) {
            return korvane::hashValues(index, s->name);
        }
        if (const auto* s = std::get_if<S::Video>(&v.value)) {
            return korvane::hashValues(index, static_cast<int>(s->field), s->value);
        }
        // Reached for Description, which has nothing but its index to hash.
        return korvane::hashValues(index);
    }
};
