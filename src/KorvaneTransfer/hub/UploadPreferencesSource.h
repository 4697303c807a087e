#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadPreferences.h"

#include <mutex>
#include <optional>

namespace korvane {

// A partial change of the upload settings: an absent field keeps the stored value.
struct UploadPreferencesInput {
    std::optional<int> concurrency;
    std::optional<bool> autoStart;
    std::optional<bool> autoStartOffered;

    bool operator==(const UploadPreferencesInput&) const = default;
};

// Where the user's upload settings live. `get` may be called from any thread.
class UploadPreferencesSource {
public:
    virtual ~UploadPreferencesSource() = default;
    virtual UploadPreferences get() const = 0;
    // Applies every present field and answers the settings as they now stand.
    virtual Async<UploadPreferences> update(UploadPreferencesInput input) = 0;
};

// The settings of a hub that was given no settings file.
class InMemoryUploadPreferences final : public UploadPreferencesSource {
public:
    explicit InMemoryUploadPreferences(UploadPreferences initial = {})
        : current_(initial) {}

    UploadPreferences get() const override {
        std::lock_guard guard(lock_);
        return current_;
    }
    Async<UploadPreferences> update(UploadPreferencesInput input) override { co_return apply(input); }

private:
    UploadPreferences apply(const UploadPreferencesInput& input) {
        std::lock_guard guard(lock_);
        if (input.concurrency) {
            current_.concurrency = *input.concurrency;
        }
        if (input.autoStart) {
            current_.autoStart = *input.autoStart;
        }
        if (input.autoStartOffered) {
            current_.autoStartOffered = *input.autoStartOffered;
        }
        return current_;
    }

    mutable std::mutex lock_;
    UploadPreferences current_;
};

} // namespace korvane
