#pragma once

#include "Concurrency/Async.h"
#include "Observation/Observable.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane {

class NetworkService;

// The version of the AI consent the user accepts by switching AI on; sent with every switch-on.
inline constexpr std::string_view currentAIConsentVersion = "2026-09-11";

// The two calls the AI preference makes of the service.
class AIPreferenceClient {
public:
    virtual ~AIPreferenceClient() = default;
    // The account's `aiFeaturesEnabled`.
    virtual Async<bool> load() = 0;
    // Sends the wanted value (with the consent when switching on); the value the service holds after.
    virtual Async<bool> save(bool enabled, std::optional<std::string> consentProvider) = 0;
};

// The client over the GraphQL service: PreferencesQuery always asked of the server, and
// UpdatePreferencesMutation with only the AI fields given.
class NetworkServiceAIPreferenceClient final : public AIPreferenceClient {
public:
    explicit NetworkServiceAIPreferenceClient(std::shared_ptr<NetworkService> service)
        : service_(std::move(service)) {}
    Async<bool> load() override;
    Async<bool> save(bool enabled, std::optional<std::string> consentProvider) override;

private:
    std::shared_ptr<NetworkService> service_;
};

// The account's AI-features switch as the interface shows it: loaded, saved with its consent,
// put back with a message when a save fails. A generation counter drops answers that a newer save
// or a reset overtook. GUI thread only; every field tells its observers only of real changes.
class AIPreferences {
public:
    static constexpr std::string_view saveFailureMessage =
        "Could not save AI preferences. Your previous setting has been restored.";

    AIPreferences() = default;
    AIPreferences(const AIPreferences&) = delete;
    AIPreferences& operator=(const AIPreferences&) = delete;

    // The one instance the settings share, made on first use.
    static AIPreferences& shared();

    bool isEnabled() const { return isEnabled_.get(); }
    bool isSaving() const { return isSaving_.get(); }
    bool isLoaded() const { return isLoaded_.get(); }
    const std::optional<std::string>& errorMessage() const { return errorMessage_.get(); }
    int generation() const { return generation_.get(); }

    // Nothing while a save runs. Failures land in the fields.
    Async<void> load(AIPreferenceClient& client);
    // Nothing while a save runs or before a load succeeded. Switching off shows at once.
    Async<void> save(bool enabled, AIPreferenceClient& client, std::optional<std::string> consentProvider);
    void reset();
    Async<void> reload(AIPreferenceClient& client);

private:
    Observable<bool> isEnabled_{false};
    Observable<bool> isSaving_{false};
    Observable<bool> isLoaded_{false};
    Observable<std::optional<std::string>> errorMessage_;
    Observable<int> generation_{0};
};

} // namespace korvane
