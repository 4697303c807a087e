/*
 * Reduces the output of a photo, person or video action to the one summary value that says what
 * changed. Each factory picks the variant alternative and fills in a default where the output has
 * no value.
 */
#include "KorvaneAppCore/assistant/ChatRefActionSummary.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

const std::unordered_set<std::string_view>& ChatRefActionSummary::visibilityValues() {
    static const std::unordered_set<std::string_view> values{"private", "protected", "public"};
    return values;
}

ChatRefActionSummary ChatRefActionSummary::fromPhotoUpdate(const UpdatePhotoOutput& output) {
    switch (output.field) {
    case UpdatePhotoOutput::Field::visibility: {
        std::string raw = output.valueText();
        std::optional<std::string> key;
        // "private" gets the key "chat.entity.visibility.private"; an unlisted value gets no key,
        // and a card has only the raw text to show.
        if (visibilityValues().contains(raw)) {
            key = "chat.entity.visibility." + raw;
        }
        return {Visibility{std::move(key), std::move(raw)}};
    }
    case UpdatePhotoOutput::Field::title:
        return {Title{output.valueText()}};
    case UpdatePhotoOutput::Field::description:
        return {Description{}};
    case UpdatePhotoOutput::Field::rating:
        return {Rating{output.ratingValue().value_or(0)}};
    case UpdatePhotoOutput::Field::rotation:
        // Rotation is returned after the switch, so each path through the function returns a
        // value.
        break;
    }
    return {Rotation{output.rotation.value_or(0)}};
}

ChatRefActionSummary ChatRefActionSummary::fromPersonRename(const RenamePersonOutput& output) {
    return {Renamed{output.name}};
}

ChatRefActionSummary ChatRefActionSummary::fromVideoUpdate(const UpdateVideoOutput& output) {
    // A blank value becomes none, which stands for a cleared field.
    return {Video{output.field, trimmedNonEmpty(output.value)}};
}

} // namespace korvane
