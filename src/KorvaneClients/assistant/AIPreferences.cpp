/*
 * Loads and saves the account's AI switch over GraphQL and keeps the state the interface shows for
 * it. A load fills the fields from the client's answer or its failure, and a save is accepted only
 * after a load has succeeded. Both suspend while the client works, so each remembers the
 * generation number it started with and writes its result only if that number still stands.
 */
#include "KorvaneClients/assistant/AIPreferences.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/mutations/UpdatePreferencesMutation.h"
#include "KorvaneGraphQL/operations/queries/PreferencesQuery.h"

namespace korvane {

namespace API = KorvaneAPI;

namespace {

std::string localizedDescription(const std::exception_ptr& error) {
    if (const auto* e = findError<std::exception>(error)) {
        return e->what();
    }
    return "The operation couldn’t be completed.";
}

} // namespace

Async<bool> NetworkServiceAIPreferenceClient::load() {
    auto data = co_await service_->fetch(API::PreferencesQuery(), GraphQLCachePolicy::networkOnly, true);
    auto preferences = data.me().preferences();
    co_return preferences ? preferences->aiFeaturesEnabled() : false;
}

Async<bool> NetworkServiceAIPreferenceClient::save(bool enabled, std::optional<std::string> consentProvider) {
    API::UpdateUserPreferencesInput input;
    input.aiFeaturesEnabled = enabled;
    // Switching off leaves both consent fields unset; switching on without a provider sends an
    // empty one.
    if (enabled) {
        input.aiConsentVersion = std::string(currentAIConsentVersion);
        input.aiConsentProvider = consentProvider.value_or(std::string());
    }
    auto data = co_await service_->perform(API::UpdatePreferencesMutation(std::move(input)));
    co_return data.updateUserPreferences().aiFeaturesEnabled();
}

AIPreferences& AIPreferences::shared() {
    // Never deleted, so no destructor runs at program exit.
    static AIPreferences* instance = new AIPreferences;
    return *instance;
}

Async<void> AIPreferences::load(AIPreferenceClient& client) {
    GuiThread::assertIsolated("AIPreferences::load");
    if (isSaving()) {
        co_return;
    }
    // Only read here: saves and resets raise the number, loads do not.
    const int token = generation_.get();
    std::optional<bool> value;
    auto loaded = co_await attempt(client.load());
    const std::exception_ptr failure = loaded.error();
    // Rethrown before any field is written, so a cancelled load leaves the shown state as it was.
    if (isCancellation(failure)) {
        std::rethrow_exception(failure);
    }
    if (loaded.ok()) {
        value = loaded.value();
    }
    if (generation_.get() != token || isSaving()) {
        co_return;
    }
    if (value) {
        isEnabled_.set(*value);
        isLoaded_.set(true);
        errorMessage_.set(std::nullopt);
    } else {
        // With isLoaded false, save returns early until a later load succeeds.
        isEnabled_.set(false);
        isLoaded_.set(false);
        errorMessage_.set(localizedDescription(failure));
    }
}

Async<void> AIPreferences::save(bool enabled, AIPreferenceClient& client,
                                std::optional<std::string> consentProvider) {
    GuiThread::assertIsolated("AIPreferences::save");
    if (isSaving() || !isLoaded()) {
        co_return;
    }
    const int token = generation_.get() + 1;
    generation_.set(token);
    // Taken before the early switch-off below, so a failed save can restore true.
    const bool previous = isEnabled();
    isSaving_.set(true);
    if (!enabled) {
        isEnabled_.set(false);
    }
    errorMessage_.set(std::nullopt);
    try {
        const bool value = co_await client.save(enabled, std::move(consentProvider));
        if (generation_.get() == token) {
            isEnabled_.set(value);
        }
    } catch (...) {
        // Whatever went wrong (a cancelled save too), the switch goes back and the user reads the save
        // failure.
        if (generation_.get() == token) {
            isEnabled_.set(previous);
            errorMessage_.set(std::string(saveFailureMessage));
        }
    }
    // A save started as 5, then a reset (6) and a new save (7): the old one finds 7 and leaves the
    // new save's flag alone.
    if (generation_.get() == token) {
        isSaving_.set(false);
    }
}

void AIPreferences::reset() {
    generation_.set(generation_.get() + 1);
    isEnabled_.set(false);
    isLoaded_.set(false);
    isSaving_.set(false);
    errorMessage_.set(std::nullopt);
}

// The reset also clears isSaving, which would otherwise make load return at once.
Async<void> AIPreferences::reload(AIPreferenceClient& client) {
    reset();
    co_await load(client);
}

} // namespace korvane
