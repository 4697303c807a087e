#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/Runtime/InfiniteQuery.h"
#include "KorvaneApp/Runtime/PageResult.h"
#include "KorvaneApp/Runtime/QueryPolicy.h"
#include "KorvaneApp/Runtime/SingleQuery.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The profile screen's model: the runtime's one profile service and the query of the signed-in
// user's profile, refetched when the screen appears and when the account changes while it is
// shown. GUI thread only.
class ProfileModel : public std::enable_shared_from_this<ProfileModel> {
public:
    using Query = SingleQuery<SignedInUser>;

    // Always stale, one retry a second later, over the service's `loadProfile`.
    static std::shared_ptr<ProfileModel> make(std::shared_ptr<ProfileService> service,
                                              Clock& clock = ContinuousClock::shared());

    const std::shared_ptr<ProfileService>& service() const { return service_; }
    const std::shared_ptr<Query>& query() const { return query_; }
    bool active() const { return active_.get(); }
    void setActive(bool active) { active_.set(active); }

    // The signed-in account changed: what was loaded is forgotten, and loaded again at once only
    // while the screen is shown.
    void accountChanged();

private:
    ProfileModel(std::shared_ptr<ProfileService> service, Clock& clock);

    std::shared_ptr<ProfileService> service_;
    std::shared_ptr<Query> query_;
    Observable<bool> active_{false};
};

// The picker's view of the user's cloud photos: one paged query per search text, kept for when
// the same text comes back, and a search box that waits `delay` after the last keystroke before
// it searches. GUI thread only.
class ProfileLibraryModel {
public:
    using Query = InfiniteQuery<PhotoSummary>;
    using Loader =
        std::function<Async<PageResult<PhotoSummary>>(std::int64_t page, std::optional<std::string> search)>;

    // The longest search sent, in UTF-16 code units after trimming.
    static constexpr std::size_t searchLimit = 200;

    static std::shared_ptr<ProfileLibraryModel> make(QueryPolicy policy, Clock::Duration delay, Loader load,
                                                     Clock& clock = ContinuousClock::shared());

    // The search box's text, on every change.
    void search(std::string_view text);

    const std::string& applied() const { return applied_.get(); }
    const std::shared_ptr<Query>& query() const { return query_.get(); }
    // The text for a first page without photos; none in every other state.
    std::optional<std::string> emptyMessage() const;

    // The key a search text is kept under: empty below two UTF-16 code units, else the text as
    // typed.
    static std::string keyOf(std::string_view text);
    // The search sent for a key: trimmed, none when nothing is left; a search too long throws.
    static std::optional<std::string> normalisedSearch(std::string_view key);

private:
    ProfileLibraryModel(QueryPolicy policy, Clock::Duration delay, Loader load, Clock& clock);
    void apply(const std::string& key);
    std::shared_ptr<Query> queryFor(const std::string& key);

    QueryPolicy policy_;
    Clock::Duration delay_;
    Loader load_;
    Clock& clock_;
    Observable<std::string> applied_;
    Observable<std::shared_ptr<Query>> query_;
    std::map<std::string, std::shared_ptr<Query>> queries_;
    std::optional<Task<void>> pending_;
    Lifetime lifetime_;
};

} // namespace korvane
