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

JSONValue JSONCoder<CaptureCandidate>::encode(const CaptureCandidate& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "tag", value.tag);
    RecordCoding::put(members, "capturedAt", value.capturedAt);
    return members;
}

CaptureCandidate JSONCoder<CaptureCandidate>::decode(const JSONValue& value) {
    const auto& members = RecordCoding::object(value, "CaptureCandidate");
    return CaptureCandidate{RecordCoding::required<std::string>(members, "tag"),
                            RecordCoding::required<std::string>(members, "capturedAt")};
}

} // namespace korvane

std::size_t
std::hash<korvane::CaptureCandidate>::operator()(const korvane::CaptureCandidate& candidate) const noexcept {
    return korvane::hashValues(candidate.tag, candidate.capturedAt);
}
