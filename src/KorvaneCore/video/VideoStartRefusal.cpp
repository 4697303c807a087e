/*
 * Classifies the code of a refused video job start: first by its own table, then as a gate refusal
 * through VideoGenerationGate, and otherwise as `other`.
 */
#include "KorvaneCore/video/VideoStartRefusal.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace korvane {

VideoStartRefusal::VideoStartRefusal(const std::optional<std::string>& code)
    : kind_(Kind::other)
    , reason_(VideoGenerationGate::Reason::unavailable) {
    if (!code) {
        return;
    }
    static constexpr std::array<std::pair<std::string_view, Kind>, 4> own{{
        {"disclosure_outdated", Kind::disclosureOutdated},
        {"storage_full", Kind::storageFull},
        {"invalid_options", Kind::invalidOptions},
        {"busy", Kind::busy},
    }};
    for (const auto& [text, kind] : own) {
        if (*code == text) {
            kind_ = kind;
            return;
        }
    }
    // Hidden reasons keep the initial `unavailable` and return before `reasonFromCode` is asked,
    // so the refusal says that the gate is closed without saying which hidden reason closed it.
    const auto& hidden = VideoGenerationGate::hiddenReasons;
    if (std::find(hidden.begin(), hidden.end(), *code) != hidden.end()) {
        kind_ = Kind::gate;
        return;
    }
    if (const auto reason = VideoGenerationGate::reasonFromCode(*code)) {
        kind_ = Kind::gate;
        reason_ = *reason;
    }
}

} // namespace korvane
