#pragma once

#include "KorvaneCore/assistant/AlbumCoverToolOutputs.h"
#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string_view>

namespace korvane {

// Whether a journey cover the assistant made is now the journey's cover.
struct ChatAlbumCoverStatus {
    enum class Case {
        applied,
        ready,  // made, not applied
        failed, // applying it was asked for and did not happen
    };
    Case value = Case::ready;

    // "apply": true in the call's input with an output not applied is a failure; otherwise the
    // output's `applied` decides.
    static ChatAlbumCoverStatus of(const AlbumCoverToolOutput& output, const std::optional<JSONValue>& input);

    std::string_view textKey() const noexcept;

    bool operator==(const ChatAlbumCoverStatus&) const = default;
};

} // namespace korvane
