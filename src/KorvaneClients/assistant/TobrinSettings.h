#pragma once

#include "Concurrency/Async.h"
#include "Observation/Observable.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane {

class NetworkService;

// The assistant's privacy switches held by the account's preferences on the service, and the
// account's custom AI provider. Loads are guarded by a generation (only the newest answer counts,
// a reset drops everything in flight); each switch saves on its own and is put back alone when
// its save fails. GUI thread only.
class TobrinSettings {
public:
    enum class Switch { starRatings, comments, memory, learnFromChats };

    struct Values {
        bool starRatings = true;
        bool comments = true;
        bool memory = true;
        bool learnFromChats = true;
        std::optional<std::string> consentProvider;
        bool operator==(const Values&) const = default;

        bool value(Switch which) const;
        void set(Switch which, bool on);
    };

    class Client {
    public:
        virtual ~Client() = default;
        virtual Async<Values> fetchValues() = 0;
        virtual Async<void> save(Switch which, bool on) = 0;
    };

    static constexpr std::string_view saveFailureMessage = "Couldn’t save this setting. It’s back as it was.";

    const std::optional<Values>& values() const { return values_.get(); }
    bool loadFailed() const { return loadFailed_.get(); }
    const std::set<Switch>& saving() const { return saving_.get(); }
    const std::optional<std::string>& saveError() const { return saveError_.get(); }
    int generation() const { return generation_; }

    void reset();
    Async<void> load(Client& client);
    Async<void> set(Switch which, bool on, Client& client);

private:
    Observable<std::optional<Values>> values_;
    Observable<bool> loadFailed_{false};
    Observable<std::set<Switch>> saving_;
    Observable<std::optional<std::string>> saveError_;
    int generation_ = 0;
};

// The client over the GraphQL service: PreferencesQuery then UserMemoryQuery to read; one
// UpdatePreferencesMutation or UpdateMemoryPreferencesMutation per saved switch, with only that
// switch's field given.
class NetworkServiceTobrinSettingsClient final : public TobrinSettings::Client {
public:
    explicit NetworkServiceTobrinSettingsClient(std::shared_ptr<NetworkService> service)
        : service_(std::move(service)) {}
    Async<TobrinSettings::Values> fetchValues() override;
    Async<void> save(TobrinSettings::Switch which, bool on) override;

private:
    std::shared_ptr<NetworkService> service_;
};

} // namespace korvane
