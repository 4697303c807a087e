/*
 * Turns a capture candidate into JSON and back, and hashes it. One field table serves both
 * directions of the coder, while jsonText spells the same two keys by hand, so a key changed in
 * one place has to change in the other.
 */
#include "KorvaneCore/photo/CaptureCandidate.h"

#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/ValueHash.h"

namespace korvane {

std::string CaptureCandidate::jsonText() const {
    // Written by hand: an object of JSONValue keeps its keys sorted, and "tag" leads here.
    return "{\"tag\":" + JSONValue(tag).compactJSONString() +
           ",\"capturedAt\":" + JSONValue(capturedAt).compactJSONString() + "}";
}

CaptureCandidate CaptureCandidate::fromJSONText(std::string_view text) {
    return RecordCoding::decodeBytes<CaptureCandidate>(text);
}

namespace {

constexpr auto captureCandidateFields = RecordCoding::FieldTable<CaptureCandidate>("CaptureCandidate")
                                            .required("tag", &CaptureCandidate::tag)
                                            .required("capturedAt", &CaptureCandidate::capturedAt);

} // namespace

JSONValue JSONCoder<CaptureCandidate>::encode(const CaptureCandidate& value) {
    return captureCandidateFields.encode(value);
}

CaptureCandidate JSONCoder<CaptureCandidate>::decode(const JSONValue& value) {
    return captureCandidateFields.decode(value);
}

} // namespace korvane

// Takes in both fields that equality compares, so equal candidates hash alike and two that differ
// only in their tag are still told apart.
std::size_t
std::hash<korvane::CaptureCandidate>::operator()(const korvane::CaptureCandidate& candidate) const noexcept {
    return korvane::hashValues(candidate.tag, candidate.capturedAt);
}
