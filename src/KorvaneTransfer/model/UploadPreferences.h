#pragma once

#include "KorvaneDesktop/DesktopUploadPreferences.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/model/UploadConcurrency.h"

namespace korvane {

// The user's upload settings as the queues carry them. The settings file (uploads.json) is read
// leniently by DesktopUploadPreferences; this value's own JSON form is strict.
struct UploadPreferences {
    int concurrency = UploadConcurrency::standard;
    bool autoStart = false;
    bool autoStartOffered = false;

    UploadPreferences() = default;
    UploadPreferences(int concurrency, bool autoStart, bool autoStartOffered)
        : concurrency(concurrency)
        , autoStart(autoStart)
        , autoStartOffered(autoStartOffered) {}
    // The settings as read from the settings file, which has already applied its rules.
    explicit UploadPreferences(const DesktopUploadPreferences& stored);

    bool operator==(const UploadPreferences&) const = default;

    // {"concurrency", "autoStart", "autoStartOffered"} in that order.
    OrderedJSON::Object json() const;
    // All three keys are required with their types (no defaults); throws UploadDecodingError.
    static UploadPreferences fromJSON(const OrderedJSON& value);
};

} // namespace korvane
