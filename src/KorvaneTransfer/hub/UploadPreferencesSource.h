#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadPreferences.h"

#include <optional>

namespace korvane {

// A partial change of the upload settings: an absent field leaves its value as it is.
struct UploadPreferencesInput {
    std::optional<int> concurrency;
    std::optional<bool> autoStart;
    std::optional<bool> autoStartOffered;

    bool operator==(const UploadPreferencesInput&) const = default;
};

// Where the hub reads and changes the user's upload settings. `get` is called from any thread and
// answers at once; `update` applies every present field and answers the settings as they now
// stand.
class UploadPreferencesSource {
public:
    virtual ~UploadPreferencesSource() = default;

    virtual UploadPreferences get() const = 0;
    virtual Async<UploadPreferences> update(UploadPreferencesInput input) = 0;
};

} // namespace korvane
