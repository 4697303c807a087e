#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// The stage a tool call has reached, as the service words it. A word it does not know is kept as
// received and written back unchanged.
class AssistantToolState {
public:
    enum class Case {
        inputStreaming,
        inputAvailable,
        outputAvailable,
        outputError,
        approvalRequested,
        approvalResponded,
        outputDenied,
        unknown
    };

    AssistantToolState(Case named = Case::inputStreaming)
        : case_(named) {}
    // Exact match of the wire word; anything else is `unknown` with that word.
    static AssistantToolState fromWireValue(std::string_view wireValue);
    static AssistantToolState unknown(std::string wireValue);

    Case kind() const noexcept { return case_; }
    std::string wireValue() const;

    bool isFinished() const noexcept {
        return case_ == Case::outputAvailable || case_ == Case::outputError || case_ == Case::outputDenied;
    }
    bool isRunning() const noexcept { return case_ == Case::inputStreaming || case_ == Case::inputAvailable; }

    // An unknown word never equals a named case, even when it spells one.
    bool operator==(const AssistantToolState&) const = default;

private:
    Case case_;
    std::string unknown_;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantToolState> {
    std::size_t operator()(const korvane::AssistantToolState& v) const {
        return std::hash<std::string>{}(v.wireValue()) ^ static_cast<std::size_t>(v.kind());
    }
};
