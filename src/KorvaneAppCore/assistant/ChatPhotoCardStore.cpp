/*
 * Loads photo cards on request and publishes their states as one observed map. A request starts
 * loads for unknown and stale ids; each load reports to complete(), which drops its task and
 * writes the card, the unavailable mark or nothing. The tasks map shows what is in flight and
 * prevents a second load of the same photo. The generation number ties a load to the period
 * between two resets, so late answers are told apart from current ones.
 */
#include "KorvaneAppCore/assistant/ChatPhotoCardStore.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneClients/assistant/ChatDataSource.h"

namespace korvane {

ChatPhotoCardStore::~ChatPhotoCardStore() {
    for (auto& [id, task] : tasks_) {
        task.cancel();
    }
}

void ChatPhotoCardStore::request(const std::vector<std::int64_t>& ids,
                                 const std::shared_ptr<ChatDataSource>& source) {
    for (const auto id : ids) {
        // The running load is tested before the mark is erased, so a photo still loading keeps its
        // mark for a later request. The mark goes when the reload starts, not when it succeeds.
        if (id >= 1 && !tasks_.contains(id) && staleIDs_.erase(id) > 0) {
            reload(id, source);
        }
    }
    for (const auto id : ids) {
        // Any entry blocks a new load, `unavailable` included. A failed first load leaves no
        // entry, so the next request tries again; a repeated id finds the entry its first
        // occurrence made.
        if (id >= 1 && !states().contains(id)) {
            // Set before the load starts, so that a load ending at once is not overwritten with
            // `loading`.
            setState(id, State::loading());
            startLoad(id, source, false);
        }
    }
}

Async<void> ChatPhotoCardStore::requestAndWait(std::vector<std::int64_t> ids,
                                               std::shared_ptr<ChatDataSource> source) {
    // Keeps the store alive through the waits below.
    auto self = shared_from_this();
    request(ids, source);
    for (const auto id : ids) {
        // Looked up anew for each id, because loads that end, or a reset, change the map during
        // the waits. An id without a task is passed over.
        const auto found = self->tasks_.find(id);
        if (found != self->tasks_.end()) {
            // A copy, since complete() erases the map's entry while this is being awaited.
            Task<void> load = found->second;
            co_await load;
        }
    }
}

void ChatPhotoCardStore::markAllStale() {
    staleIDs_.clear();
    for (const auto& [id, state] : states()) {
        staleIDs_.insert(id);
    }
}

void ChatPhotoCardStore::reset() {
    // Makes complete() ignore the loads started so far, even where the same photo is already
    // loading again.
    ++generation_;
    staleIDs_.clear();
    // Moved out first, so that code run by a cancellation meets an empty `tasks_` and not the map
    // being walked. The clear is needed because a moved-from map need not be empty.
    auto loads = std::move(tasks_);
    tasks_.clear();
    for (auto& [id, task] : loads) {
        task.cancel();
    }
    states_.set({});
}

std::optional<ChatPhotoCardStore::State> ChatPhotoCardStore::stateForPhoto(std::int64_t id) const {
    const auto found = states().find(id);
    return found == states().end() ? std::nullopt : std::optional(found->second);
}

std::optional<PhotoCardDetails> ChatPhotoCardStore::detailsForPhoto(std::int64_t id) const {
    const auto state = stateForPhoto(id);
    return state ? state->details() : std::nullopt;
}

std::optional<std::vector<PhotoCardDetails>>
ChatPhotoCardStore::detailsForAll(const std::vector<std::int64_t>& ids) const {
    // An empty list gives an empty vector, not none.
    std::vector<PhotoCardDetails> cards;
    for (const auto id : ids) {
        auto card = detailsForPhoto(id);
        if (!card) {
            return std::nullopt;
        }
        cards.push_back(std::move(*card));
    }
    return cards;
}

bool ChatPhotoCardStore::isSettled(const std::vector<std::int64_t>& ids) const {
    for (const auto id : ids) {
        const auto state = stateForPhoto(id);
        if (!state || state->state == State::Case::loading) {
            return false;
        }
    }
    return true;
}

void ChatPhotoCardStore::setState(std::int64_t id, std::optional<State> state) {
    auto states = this->states();
    if (state) {
        states.insert_or_assign(id, std::move(*state));
    } else {
        states.erase(id);
    }
    states_.set(std::move(states));
}

void ChatPhotoCardStore::reload(std::int64_t id, const std::shared_ptr<ChatDataSource>& source) {
    if (id < 1 || tasks_.contains(id)) {
        return;
    }
    // A held card or `unavailable` stays in view during the reload; only an unknown photo shows
    // `loading`.
    if (!states().contains(id)) {
        setState(id, State::loading());
    }
    startLoad(id, source, true);
}

void ChatPhotoCardStore::startLoad(std::int64_t id, const std::shared_ptr<ChatDataSource>& source,
                                   bool keepsHeldCard) {
    std::weak_ptr<ChatPhotoCardStore> weakStore = weak_from_this();
    std::weak_ptr<ChatDataSource> weakSource = source;
    auto load = spawn(GuiThread::executor(),
                      [weakStore, weakSource, id, generation = generation_, keepsHeldCard]() -> Async<void> {
                          Outcome outcome;
                          // A source that is already gone leaves the outcome at none, which counts
                          // as a failed load.
                          if (auto source = weakSource.lock()) {
                              try {
                                  outcome = co_await source->photoCard(id);
                              } catch (...) {
                                  // A failed load leaves no trace but the absence of a card; a
                                  // cancelled one too, and the store still hears that it ended.
                              }
                          }
                          if (auto store = weakStore.lock()) {
                              store->complete(id, std::move(outcome), generation, keepsHeldCard);
                          }
                      });
    // A load that ended within spawn has already been through complete(). Storing it now would
    // leave an entry that nothing erases, and reload() would refuse this photo until a reset.
    if (!load.isFinished()) {
        tasks_.insert_or_assign(id, std::move(load));
    }
}

void ChatPhotoCardStore::complete(std::int64_t id, Outcome outcome, std::uint64_t generation,
                                  bool keepsHeldCard) {
    // Must come before the erase: an old load would otherwise remove the task of a newer load for
    // the same photo.
    if (generation != generation_) {
        return;
    }
    tasks_.erase(id);
    if (!outcome) {
        const auto held = stateForPhoto(id);
        // A failed reload keeps the loaded card. In the other cases the entry is removed, which
        // lets the next request load the photo again.
        if (keepsHeldCard && held && held->state == State::Case::loaded) {
            return;
        }
        setState(id, std::nullopt);
        return;
    }
    // The outer optional says that the load answered, the inner one whether there is a card.
    auto next = *outcome ? State::loaded(std::move(**outcome)) : State::unavailable();
    setState(id, std::move(next));
}

} // namespace korvane
