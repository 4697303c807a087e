/*
 * Reduces a group of photo facts to the camera, place and day they all share, then joins those
 * into one line. Each fact goes through the same comparison, so a single photo that lacks it or
 * differs drops that fact alone.
 */
#include "KorvaneCore/assistant/SharedPhotoFacts.h"

#include "Text/Text.h"

#include <utility>

namespace korvane {

namespace {

// The first element's value when every element has one equal to it.
template <class Get>
std::optional<std::string> common(const std::vector<PhotoCardFacts>& facts, const Get& get) {
    // Calling front() on an empty vector is undefined, so an empty group leaves here with nothing
    // in common.
    if (facts.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> first = get(facts.front());
    if (!first) {
        return std::nullopt;
    }
    for (const auto& fact : facts) {
        std::optional<std::string> value = get(fact);
        // Canonical equality lets the same text in different Unicode compositions match; the first
        // photo's spelling is returned.
        if (!value || !Text::canonicallyEqual(*value, *first)) {
            return std::nullopt;
        }
    }
    return first;
}

} // namespace

SharedPhotoFacts::SharedPhotoFacts(std::optional<std::string> camera, std::optional<std::string> place,
                                   std::optional<std::string> day)
    : camera(std::move(camera))
    , place(std::move(place))
    , day(std::move(day)) {}

SharedPhotoFacts::SharedPhotoFacts(const std::vector<PhotoCardFacts>& facts,
                                   const std::function<std::optional<std::string>(double)>& dayText) {
    camera = common(facts, [](const PhotoCardFacts& f) { return f.camera; });
    place = common(facts, [](const PhotoCardFacts& f) { return f.place; });
    // The day texts are compared, not the times, so captures hours apart agree when dayText gives
    // both the same text.
    day = common(
        facts, [&](const PhotoCardFacts& f) { return f.capturedAt ? dayText(*f.capturedAt) : std::nullopt; });
}

std::optional<std::string> SharedPhotoFacts::line() const {
    std::optional<std::string> out;
    for (const auto* part : {&camera, &place, &day}) {
        if (!*part) {
            continue;
        }
        out = out ? *out + " · " + **part : **part;
    }
    return out;
}

} // namespace korvane
