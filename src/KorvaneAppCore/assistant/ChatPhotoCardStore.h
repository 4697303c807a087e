#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Task.h"
#include "KorvaneCore/assistant/PhotoCardDetails.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace korvane {

class ChatDataSource;

// The detail cards of the photos shown in one chat, one per photo id, loaded on demand through
// the chat data source handed with each request. At most one load per photo runs at a time; a
// held card is never asked for again until it is marked stale, and stays visible while it is
// reloaded; answers from before a reset change nothing. Ids below 1 are ignored. One per chat
// session, made shared (loads hold it weakly). GUI thread only.
class ChatPhotoCardStore : public std::enable_shared_from_this<ChatPhotoCardStore> {
public:
    struct State {
        enum class Case { loading, loaded, unavailable };
        Case state = Case::loading;
        std::optional<PhotoCardDetails> card; // for `loaded`

        static State loading() { return {Case::loading, std::nullopt}; }
        static State loaded(PhotoCardDetails card) { return {Case::loaded, std::move(card)}; }
        static State unavailable() { return {Case::unavailable, std::nullopt}; }
        const std::optional<PhotoCardDetails>& details() const { return card; }

        bool operator==(const State&) const = default;
    };

    ChatPhotoCardStore() = default;
    ChatPhotoCardStore(const ChatPhotoCardStore&) = delete;
    ChatPhotoCardStore& operator=(const ChatPhotoCardStore&) = delete;
    ~ChatPhotoCardStore();

    // Observed; a missing id means nothing is known or loading.
    const std::map<std::int64_t, State>& states() const { return states_.get(); }

    // Makes sure every listed photo has a card or a load in flight: stale ones not loading are
    // reloaded, unknown ones start loading. Returns at once.
    void request(const std::vector<std::int64_t>& ids, const std::shared_ptr<ChatDataSource>& source);
    // `request`, then the loads in flight of the listed photos, one after another.
    Async<void> requestAndWait(std::vector<std::int64_t> ids, std::shared_ptr<ChatDataSource> source);
    // Every photo known now is reloaded at its next request.
    void markAllStale();
    // Forgets everything and cancels the loads.
    void reset();

    std::optional<State> stateForPhoto(std::int64_t id) const;
    std::optional<PhotoCardDetails> detailsForPhoto(std::int64_t id) const;
    // The cards in the order given, only when every listed photo is loaded.
    std::optional<std::vector<PhotoCardDetails>> detailsForAll(const std::vector<std::int64_t>& ids) const;
    // Whether every listed photo is loaded or unavailable.
    bool isSettled(const std::vector<std::int64_t>& ids) const;

private:
    // A failed load's outcome is none.
    using Outcome = std::optional<std::optional<PhotoCardDetails>>;

    // Tells the observers only when the entry changes.
    void setState(std::int64_t id, std::optional<State> state);
    void reload(std::int64_t id, const std::shared_ptr<ChatDataSource>& source);
    void startLoad(std::int64_t id, const std::shared_ptr<ChatDataSource>& source, bool keepsHeldCard);
    void complete(std::int64_t id, Outcome outcome, std::uint64_t generation, bool keepsHeldCard);

    Observable<std::map<std::int64_t, State>> states_;
    std::map<std::int64_t, Task<void>> tasks_;
    std::set<std::int64_t> staleIDs_;
    std::uint64_t generation_ = 0;
};

} // namespace korvane
