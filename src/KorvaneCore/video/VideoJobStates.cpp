/*
 * Turns the text codes of the video job service into enumerations, with a catch-all for what is
 * missing or unlisted. A start refusal is matched against its own codes first and then against
 * those of VideoGenerationGate. Status texts and phases share one table indexed by the
 * enumeration's value, and error codes are sorted into categories by a second table. Recipient
 * keys become display names, where an unlisted key stands for itself.
 */
#include "KorvaneCore/video/VideoJobStates.h"

#include <algorithm>
#include <array>

namespace korvane {

// The members start as `other` with the reason `unavailable`, which is what a missing or
// unrecognised code leaves behind. The lookups below run in order and the first match settles the
// kind.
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
    // A hidden reason makes the refusal a `gate` one but leaves `reason_` at `unavailable`, so the
    // caller cannot tell which hidden reason it was. Returning here keeps `reasonFromCode` from
    // replacing that value.
    const auto& hidden = VideoGenerationGate::hiddenReasons;
    if (std::find(hidden.begin(), hidden.end(), *code) != hidden.end()) {
        kind_ = Kind::gate;
        return;
    }
    // Kind and reason are set together, since `reason()` exposes `reason_` just for a `gate`
    // refusal.
    if (const auto reason = VideoGenerationGate::reasonFromCode(*code)) {
        kind_ = Kind::gate;
        reason_ = *reason;
    }
}

namespace VideoDisclosureRecipient {

std::string displayName(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> names{{
        {"anthropic", "Anthropic"},
        {"instabox", "Instabox"},
        {"daytona", "Daytona"},
        {"fish_audio", "Fish Audio"},
        {"elevenlabs", "ElevenLabs"},
    }};
    for (const auto& [k, name] : names) {
        if (k == key) {
            return std::string(name);
        }
    }
    return std::string(key);
}

// The linear search over the names collected so far keeps the order of first appearance, which
// sorting would lose.
std::vector<std::string> displayNames(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const std::string& key : keys) {
        std::string name = displayName(key);
        // Repeats are judged by name and not by key, so a listed key and an unlisted key already
        // spelled like its name give one entry. An empty key has no row, comes back as itself and
        // is dropped.
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(std::move(name));
        }
    }
    return out;
}

} // namespace VideoDisclosureRecipient

namespace {

// The position is the enumerator's value, so a reordered entry would silently change both
// directions of the conversion: "succeeded" is entry 6 and `succeeded` is 6.
constexpr std::array<std::string_view, 11> phaseRawValues{
    "queued",    "provisioning", "preparing", "generating", "uploading", "tagging",
    "succeeded", "failed",       "canceled",  "timed_out",  "unknown"};

} // namespace

std::string_view rawValue(VideoJobPhase phase) noexcept {
    return phaseRawValues[static_cast<std::size_t>(phase)];
}

// The index found is cast straight to the phase, which holds as long as the table has no more
// entries than the enumeration.
std::optional<VideoJobPhase> videoJobPhaseFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < phaseRawValues.size(); ++i) {
        if (phaseRawValues[i] == text) {
            return static_cast<VideoJobPhase>(i);
        }
    }
    return std::nullopt;
}

VideoJobPhase videoJobPhase(std::string_view status) noexcept {
    return videoJobPhaseFromRawValue(status).value_or(VideoJobPhase::unknown);
}

bool isActive(VideoJobPhase phase) noexcept {
    switch (phase) {
    case VideoJobPhase::succeeded:
    case VideoJobPhase::failed:
    case VideoJobPhase::canceled:
    case VideoJobPhase::timedOut:
        return false;
    // `unknown` lands here with the running phases, so a status text that is not in the table does
    // not make a job look finished.
    default:
        return true;
    }
}

bool isFailure(VideoJobPhase phase) noexcept {
    return phase == VideoJobPhase::failed || phase == VideoJobPhase::timedOut;
}

VideoJobFailure videoJobFailure(const std::optional<std::string>& errorCode) noexcept {
    if (!errorCode) {
        return VideoJobFailure::generic;
    }
    static constexpr std::array<std::pair<std::string_view, VideoJobFailure>, 11> codes{{
        {"sandbox_unavailable", VideoJobFailure::ourSide},
        {"queue_timeout", VideoJobFailure::ourSide},
        {"heartbeat_lost", VideoJobFailure::ourSide},
        {"run_too_long", VideoJobFailure::ourSide},
        {"agent_failed", VideoJobFailure::ourSide},
        {"render_invalid", VideoJobFailure::ourSide},
        {"upload_failed", VideoJobFailure::ourSide},
        {"feature_disabled", VideoJobFailure::ourSide},
        {"budget_exhausted", VideoJobFailure::budgetExhausted},
        {"storage_full", VideoJobFailure::storageFull},
        {"content_rejected", VideoJobFailure::contentRejected},
    }};
    // The match is on the whole code, so "storage_full" is found while "Storage_full" runs through
    // the table to `generic`.
    for (const auto& [code, failure] : codes) {
        if (*errorCode == code) {
            return failure;
        }
    }
    return VideoJobFailure::generic;
}

} // namespace korvane
