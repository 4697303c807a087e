/*
 * Keeps the assistant's switches in step with the account: `load` replaces the whole set of
 * values, `set` changes one switch on screen first and then saves it. Both suspend while the
 * client works, so other calls can change the state meanwhile, and what was read before a wait may
 * be out of date after it. The client at the end translates between the switches and the GraphQL
 * preferences.
 */
#include "KorvaneClients/assistant/TobrinSettings.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/mutations/UpdateMemoryPreferencesMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdatePreferencesMutation.h"
#include "KorvaneGraphQL/operations/queries/PreferencesQuery.h"
#include "KorvaneGraphQL/operations/queries/UserMemoryQuery.h"

namespace korvane {

namespace API = KorvaneAPI;

// The custom provider is no switch and is reached through its field only.
bool TobrinSettings::Values::value(Switch which) const {
    switch (which) {
    case Switch::starRatings:
        return starRatings;
    case Switch::comments:
        return comments;
    case Switch::memory:
        return memory;
    case Switch::learnFromChats:
        return learnFromChats;
    }
    return false;
}

void TobrinSettings::Values::set(Switch which, bool on) {
    switch (which) {
    case Switch::starRatings:
        starRatings = on;
        break;
    case Switch::comments:
        comments = on;
        break;
    case Switch::memory:
        memory = on;
        break;
    case Switch::learnFromChats:
        learnFromChats = on;
        break;
    }
}

void TobrinSettings::reset() {
    GuiThread::assertIsolated("TobrinSettings::reset");
    // Makes a load that is still waiting discard its answer, which would otherwise bring the
    // cleared values back.
    ++generation_;
    values_.set(std::nullopt);
    loadFailed_.set(false);
    saving_.set({});
    saveError_.set(std::nullopt);
}

Async<void> TobrinSettings::load(Client& client) {
    GuiThread::assertIsolated("TobrinSettings::load");
    const int token = ++generation_;
    try {
        Values fetched = co_await client.fetchValues();
        // If loads 1 and 2 overlap, the generation is 2 when the answer to load 1 arrives, so that
        // answer is dropped, whether or not load 2 succeeds later.
        if (generation_ != token) {
            co_return;
        }
        values_.set(std::move(fetched));
        loadFailed_.set(false);
    } catch (const CancellationError&) {
        // Passed on ahead of the general handler, so a cancelled load does not count as a failed
        // one.
        throw;
    } catch (...) {
        if (generation_ != token) {
            co_return;
        }
        // An earlier load stays on screen without an error.
        loadFailed_.set(!values().has_value());
    }
}

Async<void> TobrinSettings::set(Switch which, bool on, Client& client) {
    GuiThread::assertIsolated("TobrinSettings::set");
    // Nothing can be switched before values have loaded, and a second change of the same switch is
    // ignored while its save is running. Different switches may be saved at the same time.
    if (!values() || saving().contains(which)) {
        co_return;
    }
    const Values previous = *values();
    Values changed = previous;
    changed.set(which, on);
    values_.set(changed);
    auto saving = this->saving();
    saving.insert(which);
    saving_.set(saving);
    saveError_.set(std::nullopt);
    const bool failed = !(co_await attempt(client.save(which, on))).ok();
    if (failed) {
        // Only this switch goes back; whatever the others became meanwhile stays.
        if (values()) {
            // Starts from the current values, not from `previous`: if comments were turned off
            // while the star ratings save was failing, restoring `previous` whole would turn them
            // on again.
            Values restored = *values();
            restored.set(which, previous.value(which));
            values_.set(restored);
        }
        saveError_.set(std::string(saveFailureMessage));
    }
    // Read afresh after the wait, since another switch may have started or ended its save. Writing
    // back the earlier copy would undo that.
    auto after = this->saving();
    after.erase(which);
    saving_.set(after);
}

Async<TobrinSettings::Values> NetworkServiceTobrinSettingsClient::fetchValues() {
    // The switches start as true, so an answer without preferences leaves its switches on.
    TobrinSettings::Values values;
    auto preferencesData =
        co_await service_->fetch(API::PreferencesQuery(), GraphQLCachePolicy::networkFirst, true);
    if (auto preferences = preferencesData.me().preferences()) {
        values.starRatings = preferences->aiRatingEnabled();
        values.comments = preferences->aiCommentEnabled();
        std::string provider = preferences->aiConsentProvider();
        // An empty provider name means none and is kept as an absent value.
        if (!provider.empty()) {
            values.consentProvider = std::move(provider);
        }
    }
    auto memoryData =
        co_await service_->fetch(API::UserMemoryQuery(), GraphQLCachePolicy::networkFirst, true);
    if (auto preferences = memoryData.me().preferences()) {
        values.memory = preferences->assistantMemoryEnabled();
        values.learnFromChats = preferences->assistantMemoryFromChats();
    }
    co_return values;
}

Async<void> NetworkServiceTobrinSettingsClient::save(TobrinSettings::Switch which, bool on) {
    API::UpdateUserPreferencesInput input;
    // Memory switches go through a different mutation from ratings and comments, though they share
    // the input type.
    switch (which) {
    case TobrinSettings::Switch::starRatings:
        input.aiRatingEnabled = on;
        co_await service_->perform(API::UpdatePreferencesMutation(std::move(input)));
        break;
    case TobrinSettings::Switch::comments:
        input.aiCommentEnabled = on;
        co_await service_->perform(API::UpdatePreferencesMutation(std::move(input)));
        break;
    case TobrinSettings::Switch::memory:
        input.assistantMemoryEnabled = on;
        co_await service_->perform(API::UpdateMemoryPreferencesMutation(std::move(input)));
        break;
    case TobrinSettings::Switch::learnFromChats:
        input.assistantMemoryFromChats = on;
        co_await service_->perform(API::UpdateMemoryPreferencesMutation(std::move(input)));
        break;
    }
}

} // namespace korvane
