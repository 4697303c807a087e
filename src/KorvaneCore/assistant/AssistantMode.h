#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <array>
#include <optional>
#include <string_view>

namespace korvane {

class PreferenceStore;

// The composer's choice for a turn: `plan` looks things up and proposes without changing
// anything; `edit` may change the user's photos, drafts and journeys when asked. Remembered on
// this computer between launches; travels as its raw value.
class AssistantMode {
public:
    enum class Case { plan, edit };

    // The user-defaults key the chat stores the mode's raw value under.
    static constexpr std::string_view defaultsKey = "assistantMode";
    static const std::array<AssistantMode, 2> allCases;

    constexpr AssistantMode(Case named) noexcept
        : case_(named) {}

    // Exact match; none for any other text.
    static std::optional<AssistantMode> fromRawValue(std::string_view rawValue) noexcept;
    // The mode remembered in the store: `plan` only for exactly "plan", `edit` for anything else,
    // nothing stored included.
    static AssistantMode stored(const PreferenceStore& defaults);

    Case kind() const noexcept { return case_; }
    std::string_view rawValue() const noexcept;

    bool operator==(const AssistantMode&) const = default;

private:
    Case case_;
};

// The raw value; any other string fails to decode.
template <> struct JSONCoder<AssistantMode> {
    static JSONValue encode(AssistantMode mode);
    static AssistantMode decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantMode> {
    std::size_t operator()(korvane::AssistantMode mode) const noexcept {
        return std::hash<std::string_view>{}(mode.rawValue());
    }
};
