/*
 * Reduces a cover tool's output and its call's input to one of three states, and gives each
 * state's message key.
 */
#include "KorvaneAppCore/assistant/ChatAlbumCoverStatus.h"

namespace korvane {

ChatAlbumCoverStatus ChatAlbumCoverStatus::of(const AlbumCoverToolOutput& output,
                                              const std::optional<JSONValue>& input) {
    const JSONValue* apply = input ? (*input)["apply"] : nullptr;
    // A missing input, or one without a true "apply", is no failure: an output not applied then
    // counts as ready.
    if (apply && apply->boolValue() == true && !output.applied) {
        return {Case::failed};
    }
    return {output.applied ? Case::applied : Case::ready};
}

std::string_view ChatAlbumCoverStatus::textKey() const noexcept {
    switch (value) {
    case Case::applied:
        return "chat.message.coverApplied";
    case Case::ready:
        return "chat.message.coverReady";
    case Case::failed:
        break;
    }
    return "chat.message.coverApplyFailed";
}

} // namespace korvane
