/*
 * Translates upload preferences to and from a JSON object. Decoding starts with a copy of the
 * fallback and overwrites only the fields that pass their checks, so one bad member does not spoil
 * the others.
 */
#include "KorvaneDesktop/DesktopUploadPreferences.h"

#include <cmath>

namespace korvane {

DesktopUploadPreferences DesktopUploadPreferences::decode(const OrderedJSON& value,
                                                          const DesktopUploadPreferences& fallback) {
    DesktopUploadPreferences result = fallback;
    const OrderedJSON::Object* object = value.objectValue();
    if (!object) {
        return result;
    }
    if (const OrderedJSON* concurrency = object->value("concurrency")) {
        auto number = concurrency->numberValue();
        // 4.0 is accepted, while 4.5 and 17 keep the fallback. NaN fails the equality and infinity
        // the upper bound, so the cast below only sees whole numbers from 1 to 16.
        if (number && std::floor(*number) == *number && *number >= minimumConcurrency &&
            *number <= maximumConcurrency) {
            result.concurrency = static_cast<std::int64_t>(*number);
        }
    }
    // This tests whether a boolean is present, not its value, so a stored false still replaces a
    // true fallback.
    if (const OrderedJSON* autoStart = object->value("autoStart"); autoStart && autoStart->boolValue()) {
        result.autoStart = *autoStart->boolValue();
    }
    if (const OrderedJSON* offered = object->value("autoStartOffered"); offered && offered->boolValue()) {
        result.autoStartOffered = *offered->boolValue();
    }
    return result;
}

OrderedJSON::Object DesktopUploadPreferences::encode(const DesktopUploadPreferences& preferences) {
    return OrderedJSON::Object{{"concurrency", OrderedJSON(preferences.concurrency)},
                               {"autoStart", OrderedJSON(preferences.autoStart)},
                               {"autoStartOffered", OrderedJSON(preferences.autoStartOffered)}};
}

} // namespace korvane
