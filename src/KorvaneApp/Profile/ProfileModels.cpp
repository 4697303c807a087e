/*
 * Keeps the state behind the profile screen and the photo picker's library. `ProfileModel` runs
 * one query over the profile service and empties it when the account changes.
 * `ProfileLibraryModel` turns each keystroke into a key, waits out the delay, then makes the query
 * kept for that key the current one. The text is trimmed and measured only when a page loads, so a
 * search that is too long appears as that query's failure and is not thrown at the search box.
 */
#include "KorvaneApp/Profile/ProfileModels.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/UTF16.h"

#include <chrono>

namespace korvane {

namespace {

constexpr const char* fallbackText = "The action did not complete";

} // namespace

// The constructor is private, which `std::make_shared` cannot reach, so the object is made with
// `new` here.
std::shared_ptr<ProfileModel> ProfileModel::make(std::shared_ptr<ProfileService> service, Clock& clock) {
    return std::shared_ptr<ProfileModel>(new ProfileModel(std::move(service), clock));
}

ProfileModel::ProfileModel(std::shared_ptr<ProfileService> service, Clock& clock)
    : service_(std::move(service)) {
    QueryPolicy policy;
    policy.staleAfter = std::chrono::seconds(0);
    policy.retries = 1;
    policy.retryDelay = std::chrono::seconds(1);
    // Read from the member, since the parameter has already been moved from. The loader holds the
    // service weakly and locks it for the length of one load, so the query alone does not keep it
    // alive.
    std::weak_ptr<ProfileService> weak = service_;
    query_ = Query::make(
        policy, fallbackText,
        [weak]() -> Async<SignedInUser> {
            auto service = weak.lock();
            if (!service) {
                throw UploadErrorText("Sign in to edit your profile");
            }
            co_return co_await service->loadProfile();
        },
        clock);
}

void ProfileModel::accountChanged() {
    // The reset comes before the refetch; the other way round it would discard the load just
    // started.
    query_->reset();
    if (active_.get()) {
        (void)query_->refetch();
    }
}

std::shared_ptr<ProfileLibraryModel> ProfileLibraryModel::make(QueryPolicy policy, Clock::Duration delay,
                                                               Loader load, Clock& clock) {
    return std::shared_ptr<ProfileLibraryModel>(
        new ProfileLibraryModel(policy, delay, std::move(load), clock));
}

ProfileLibraryModel::ProfileLibraryModel(QueryPolicy policy, Clock::Duration delay, Loader load, Clock& clock)
    : policy_(policy)
    , delay_(delay)
    , load_(std::move(load))
    , clock_(clock) {
    // Set from the start so that `query()` is never null, which `emptyMessage` relies on. Nothing
    // is loaded yet.
    query_.set(queryFor(""));
    // The queries are the picker's own: with it gone, nobody waits for their answers.
    lifetime_.add([this] {
        for (auto& [key, query] : queries_) {
            query->abandon();
        }
    });
}

// "a" gives the empty key and so shares the whole library's query, while "ab" is a key of its own.
// One emoji outside the basic plane is two units and is searched.
std::string ProfileLibraryModel::keyOf(std::string_view text) {
    return Text::utf16Length(text) < 2 ? std::string() : std::string(text);
}

// Two spaces are a key of their own but trim to nothing, so they ask for the whole library. Spaces
// around the text do not count towards the limit.
std::optional<std::string> ProfileLibraryModel::normalisedSearch(std::string_view key) {
    const std::string_view trimmed = trimWhiteSpaceAndNewlines(key);
    if (Text::utf16Length(trimmed) > searchLimit) {
        throw UploadErrorText("The search is too long");
    }
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

void ProfileLibraryModel::search(std::string_view text) {
    if (pending_) {
        pending_->cancel();
    }
    // Worked out before the task starts, because `text` is only a view and may be gone when the
    // delay ends.
    std::string key = keyOf(text);
    pending_ = lifetime_.spawn([this, key = std::move(key)]() -> Async<void> {
        // A newer keystroke can also cancel after the sleep has ended normally, so both are
        // checked before the key is applied.
        if (co_await clock_.sleepReporting(delay_) == SleepEnd::cancelled || isCancelled()) {
            co_return;
        }
        apply(key);
    });
}

void ProfileLibraryModel::apply(const std::string& key) {
    // Typing a letter and deleting it within the delay ends at the same key and changes nothing.
    if (key == applied_.get()) {
        return;
    }
    applied_.set(key);
    auto query = queryFor(key);
    query_.set(query);
    query->refetchIfStale();
}

std::shared_ptr<ProfileLibraryModel::Query> ProfileLibraryModel::queryFor(const std::string& key) {
    if (auto found = queries_.find(key); found != queries_.end()) {
        return found->second;
    }
    // The loader captures copies and not the model, so a load under way never reaches into a
    // destroyed picker.
    Loader load = load_;
    auto query = Query::make(
        policy_, fallbackText,
        [load, key](std::int64_t page) -> Async<PageResult<PhotoSummary>> {
            std::optional<std::string> search = normalisedSearch(key);
            co_return co_await load(page, std::move(search));
        },
        clock_);
    queries_.emplace(key, query);
    return query;
}

std::optional<std::string> ProfileLibraryModel::emptyMessage() const {
    // Pages that are not there yet mean nothing has loaded, which must not be told as an empty
    // library.
    const auto& pages = query_.get()->pages();
    if (!pages || pages->empty() || !pages->front().items.empty()) {
        return std::nullopt;
    }
    if (!applied_.get().empty()) {
        return "No matching photos.";
    }
    return "Your library is empty. Upload an image from your computer.";
}

} // namespace korvane
