/*
 * Remembers, per account, the ids that a confirmation call was asked about and did not answer for,
 * and saves them as JSON through a debounced writer. `tracking` wraps a confirm function so that
 * each answer flows through `update` into the marks; `retain` later drops marks for ids that are
 * no longer wanted. `lock_` guards `state_`, and both changing methods hand the new state to the
 * writer while still holding it. `load` replaces the whole state, so it belongs before the first
 * change.
 */
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"

#include "KorvaneTransfer/history/UploadStoreFile.h"

#include <algorithm>

namespace korvane {

UnconfirmedPhotosStore::UnconfirmedPhotosStore(std::optional<std::string> path, Clock::Duration debounce,
                                               JSONFileWriter::ErrorHandler onError, Clock& clock,
                                               Executor& executor) {
    // Without a path there is no writer: the marks live in memory alone, and saving, flushing and
    // closing do nothing.
    if (path) {
        writer_ = JSONFileWriter::make(std::move(*path), debounce, std::move(onError), clock, executor);
    }
}

UnconfirmedPhotosStore::~UnconfirmedPhotosStore() = default;

// Keeps `accounts` and `order` in step: an account is listed once in `order` while it has marks,
// and in neither when its marks are empty. New marks for a known account leave its place in the
// order unchanged.
void UnconfirmedPhotosStore::State::setMarks(Marks marks, const std::string& accountId) {
    if (!marks.order.empty()) {
        if (!accounts.contains(accountId)) {
            order.push_back(accountId);
        }
        accounts[accountId] = std::move(marks);
        return;
    }
    if (accounts.erase(accountId) > 0) {
        std::erase(order, accountId);
    }
}

UnconfirmedPhotosStore::Marks UnconfirmedPhotosStore::marksOf(const std::vector<std::string>& ids) {
    Marks marks;
    for (const std::string& id : ids) {
        // A repeated id keeps its first position: b, a, b becomes b, a.
        if (marks.members.insert(id).second) {
            marks.order.push_back(id);
        }
    }
    return marks;
}

UnconfirmedPhotosStore::State UnconfirmedPhotosStore::read(const std::string& path) {
    State state;
    std::optional<OrderedJSON::Object> accounts = readUploadStoreSection(path, "accounts");
    if (!accounts) {
        return state;
    }
    for (const auto& entry : accounts->entries) {
        const OrderedJSON::Array* array = entry.value.arrayValue();
        if (!array || array->empty()) {
            continue;
        }
        std::vector<std::string> ids;
        // One element that is not a string discards that account's whole list, not just the
        // element; the other accounts are still read.
        bool allStrings = true;
        for (const OrderedJSON& element : *array) {
            if (const std::string* id = element.stringValue()) {
                ids.push_back(*id);
            } else {
                allStrings = false;
            }
        }
        if (allStrings) {
            state.setMarks(marksOf(ids), entry.key);
        }
    }
    return state;
}

void UnconfirmedPhotosStore::load() {
    // The file is read before the lock is taken, so callers asking about marks do not wait for the
    // disk.
    State state = writer_ ? read(writer_->path()) : State{};
    std::lock_guard guard(lock_);
    state_ = std::move(state);
}

bool UnconfirmedPhotosStore::isUnconfirmed(const std::optional<std::string>& accountId,
                                           const std::string& id) const {
    if (!accountId) {
        return false;
    }
    std::lock_guard guard(lock_);
    auto found = state_.accounts.find(*accountId);
    return found != state_.accounts.end() && found->second.members.contains(id);
}

std::set<std::string> UnconfirmedPhotosStore::ids(const std::optional<std::string>& accountId) const {
    if (!accountId) {
        return {};
    }
    std::lock_guard guard(lock_);
    auto found = state_.accounts.find(*accountId);
    // Returns a copy, which the caller can go through without the lock while other threads change
    // the marks.
    return found == state_.accounts.end() ? std::set<std::string>{} : found->second.members;
}

void UnconfirmedPhotosStore::update(const std::string& accountId,
                                    const std::vector<std::pair<std::string, bool>>& changes) {
    std::lock_guard guard(lock_);
    auto found = state_.accounts.find(accountId);
    // Works on a copy and puts it back through `setMarks`, so an account whose last mark goes is
    // removed from the state and from the file.
    Marks marks = found == state_.accounts.end() ? Marks{} : found->second;
    bool changed = false;
    // Changes apply in the order given, so for an id named twice the last one wins. Marking an id
    // already marked, or clearing one that is not, counts as no change, and a call with only such
    // changes schedules no write.
    for (const auto& [id, marked] : changes) {
        const bool member = marks.members.contains(id);
        if (member && !marked) {
            marks.members.erase(id);
            std::erase(marks.order, id);
            changed = true;
        } else if (!member && marked) {
            marks.members.insert(id);
            marks.order.push_back(id);
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    state_.setMarks(std::move(marks), accountId);
    save();
}

void UnconfirmedPhotosStore::retain(const std::string& accountId, const std::set<std::string>& ids) {
    std::lock_guard guard(lock_);
    auto found = state_.accounts.find(accountId);
    if (found == state_.accounts.end()) {
        return;
    }
    std::vector<std::string> kept;
    for (const std::string& id : found->second.order) {
        if (ids.contains(id)) {
            kept.push_back(id);
        }
    }
    Marks marks = marksOf(kept);
    // `kept` is drawn from the existing marks, so equal sizes mean nothing was dropped. Marks a,
    // b, c retained against b, c, d leave b, c: two against three, so the state is saved. The
    // unknown d is not added.
    if (marks.members.size() == found->second.members.size()) {
        return;
    }
    state_.setMarks(std::move(marks), accountId);
    save();
}

// Takes no lock itself: the caller must hold `lock_`. Scheduling under the lock also hands states
// to the writer in the order of the changes; otherwise an older one could arrive after a newer
// one.
void UnconfirmedPhotosStore::save() {
    if (!writer_) {
        return;
    }
    OrderedJSON::Object accounts;
    for (const std::string& accountId : state_.order) {
        auto found = state_.accounts.find(accountId);
        if (found == state_.accounts.end()) {
            continue;
        }
        OrderedJSON::Array ids;
        for (const std::string& id : found->second.order) {
            ids.emplace_back(id);
        }
        accounts.setValue(accountId, OrderedJSON(std::move(ids)));
    }
    // Each write carries all accounts, not just the changed one. The "accounts" key must stay the
    // one that `read` asks for.
    writer_->schedule(OrderedJSON(OrderedJSON::Object{{"version", 1}, {"accounts", std::move(accounts)}}));
}

namespace {

// A plain function, not a capturing coroutine lambda: its frame owns copies of everything it
// uses, so the operation may be let go of while a call is in flight.
Async<std::map<std::string, std::int64_t>> confirmTracked(UnconfirmedPhotosStore* store,
                                                          UnconfirmedPhotosStore::Confirm confirm,
                                                          UploadAccount account,
                                                          std::vector<UploadConfirmCandidate> candidates) {
    // If the call throws, the exception leaves here before `update`, and the marks stay as they
    // were.
    std::map<std::string, std::int64_t> answer = co_await confirm(account, candidates);
    std::vector<std::pair<std::string, bool>> changes;
    for (const UploadConfirmCandidate& candidate : candidates) {
        // Only the presence of an id counts, not its value: for candidates a and b with an answer
        // holding a alone, a is cleared and b is marked. Ids that were not asked about are left
        // alone.
        changes.emplace_back(candidate.id, !answer.contains(candidate.id));
    }
    store->update(account.id, changes);
    co_return answer;
}

} // namespace

UnconfirmedPhotosStore::Confirm UnconfirmedPhotosStore::tracking(Confirm confirm) {
    // The returned function holds a plain pointer to this store, so the store must outlive it and
    // every call still in flight. `confirm` is copied for each call, which lets the function be
    // used repeatedly.
    return [this, confirm = std::move(confirm)](UploadAccount account,
                                                std::vector<UploadConfirmCandidate> candidates) {
        return confirmTracked(this, confirm, std::move(account), std::move(candidates));
    };
}

Async<void> UnconfirmedPhotosStore::flush() {
    if (!writer_) {
        co_return;
    }
    co_await writer_->flush();
}

void UnconfirmedPhotosStore::close() {
    if (writer_) {
        writer_->close();
    }
}

} // namespace korvane
