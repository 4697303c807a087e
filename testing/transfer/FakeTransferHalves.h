/*
 * Stands in for the photo and video halves of a transfer hub, so a test can drive the hub without
 * real transfers. Calls pass through arrive, which records them and applies whatever gate, effect
 * or failure the test scripted under that operation's name; the override then answers from the
 * state and fields the test has set. In the other direction, publish, review and preflight push
 * events into the callbacks installed through the same fakes. One mutex guards the shared script,
 * and it is released before callbacks run or a gate is awaited, so both may come back into the
 * fake.
 */
#pragma once

#include "Concurrency/TurnSignal.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// What both fake halves share: every call recorded with its arguments as one line ("retry p1"),
// scripted failures per operation, gates that hold a call open until the test opens them,
// effects run when a call arrives, and the listeners and handlers the hub installed, which the
// test fires on demand. Calls run inside the caller's task.
class FakeHalfScript {
public:
    // Recorded calls, oldest first.
    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // How many recorded calls begin with the text.
    int callsOf(const std::string& prefix) const {
        std::lock_guard guard(lock_);
        // Matches whole words rather than bare prefixes: "retry" counts "retry" and "retry p1" but
        // not "retryFailed", because a space must follow the text. Longer texts work too, so
        // "retry p1" also counts "retry p1 hold".
        return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& call) {
            return call == prefix || call.rfind(prefix + " ", 0) == 0;
        }));
    }
    // Forgets only the record. Gates, effects, failures still queued, listeners and the state stay
    // as they were, so a test can set the scene, clear, and then count what follows.
    void clearCalls() {
        std::lock_guard guard(lock_);
        calls_.clear();
    }

    // The next call of `operation` fails with the error (repeatable, in order).
    void fail(const std::string& operation, std::exception_ptr error) {
        std::lock_guard guard(lock_);
        // Failures queue up per operation and each is used by one call. Two failures for "start"
        // make the next two starts throw, and the third succeeds.
        failures_[operation].push_back(std::move(error));
    }
    // Every later call of `operation` waits until the returned gate opens.
    std::shared_ptr<TurnSignal> hold(const std::string& operation) {
        auto gate = std::make_shared<TurnSignal>();
        std::lock_guard guard(lock_);
        // A second hold on the same operation replaces the gate for later calls. A call already
        // waiting keeps its own pointer to the earlier gate, so that earlier gate must still be
        // opened to let it go on.
        gates_[operation] = gate;
        return gate;
    }
    // Runs when a call of `operation` arrives, after its gate and before its answer.
    void onCall(const std::string& operation, std::function<void()> effect) {
        std::lock_guard guard(lock_);
        effects_[operation] = std::move(effect);
    }

    // The state listeners see; `publish` replaces it and tells every listener.
    UploadQueueState current() const {
        std::lock_guard guard(lock_);
        return state_;
    }
    // Stores the state first and calls the listeners afterwards, so a listener that asks for the
    // current state already finds the new one.
    void publish(UploadQueueState state) {
        // Listeners are copied out because they run without the lock. One that subscribes,
        // unsubscribes or reads the state would otherwise lock the same non-recursive mutex again.
        // One that is removed during this round can still be called once from the copy.
        std::vector<UploadQueueListener> listeners;
        {
            std::lock_guard guard(lock_);
            state_ = std::move(state);
            for (auto& [id, listener] : listeners_) {
                listeners.push_back(listener);
            }
        }
        // The argument was moved into state_, so what the listeners get is read back from there,
        // after the lock above has been released.
        const auto copy = current();
        for (auto& listener : listeners) {
            listener(copy);
        }
    }
    // Passes the progress, or its absence as nullopt, to the installed handler. With no handler
    // installed the call does nothing, so a test that depends on delivery can check
    // hasReviewHandler first.
    void review(const std::optional<UploadReviewProgress>& progress) {
        UploadReviewProgressHandler handler;
        {
            std::lock_guard guard(lock_);
            handler = reviewHandler_;
        }
        if (handler) {
            handler(progress);
        }
    }
    void preflight(const VideoPreflightResult& result) {
        UploadPreflightHandler handler;
        {
            std::lock_guard guard(lock_);
            handler = preflightHandler_;
        }
        if (handler) {
            handler(result);
        }
    }
    // Falls back to zero once the hub has removed each listener it added, which lets a test check
    // that nothing stays subscribed.
    int listenerCount() const {
        std::lock_guard guard(lock_);
        return static_cast<int>(listeners_.size());
    }
    // Turns false again when an empty handler is installed, since an empty function replaces the
    // earlier one.
    bool hasReviewHandler() const {
        std::lock_guard guard(lock_);
        return static_cast<bool>(reviewHandler_);
    }

    // Local paths by item id, as `localPath(s)` answer them.
    void setPath(const std::string& id, const std::string& path) {
        std::lock_guard guard(lock_);
        paths_[id] = path;
    }

protected:
    // Records the call, waits at its gate, runs its effect and throws its scripted failure.
    Async<void> arrive(std::string operation, std::string arguments = {}) {
        // The strings are taken by value because the coroutine still needs them after it has been
        // suspended at the gate.
        std::shared_ptr<TurnSignal> gate;
        {
            std::lock_guard guard(lock_);
            // Recorded before the gate is awaited, so a test can see that a held call has arrived
            // before letting it continue. Without arguments the line is the bare operation name,
            // with no trailing space.
            calls_.push_back(arguments.empty() ? operation : operation + " " + arguments);
            if (auto found = gates_.find(operation); found != gates_.end()) {
                gate = found->second;
            }
        }
        if (gate) {
            // The lock must not be held here: the test needs it to read calls or script more while
            // this call waits, and a std::mutex has to be unlocked by the thread that locked it.
            co_await gate->wait();
        }
        std::function<void()> effect;
        std::exception_ptr failure;
        {
            // Effect and failure are looked up only now, after the wait, so a test can still
            // script them while the call is held at its gate.
            std::lock_guard guard(lock_);
            if (auto found = effects_.find(operation); found != effects_.end()) {
                effect = found->second;
            }
            if (auto found = failures_.find(operation); found != failures_.end() && !found->second.empty()) {
                failure = found->second.front();
                // Taken off the queue before the effect runs. A failure that the effect itself
                // scripts for this operation therefore hits the next call, not this one.
                found->second.pop_front();
            }
        }
        if (effect) {
            // An effect stays installed and runs for each later call too. It runs before the
            // failure is thrown, so a failing call can still change the state first.
            effect();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    // Registers the listener and at once hands it the current state, before the caller has the id.
    // Ids count up from "listener-1" and are not reused after an unsubscribe.
    std::string subscribeListener(UploadQueueListener listener) {
        std::string id;
        {
            std::lock_guard guard(lock_);
            id = "listener-" + std::to_string(++nextListener_);
            listeners_[id] = listener;
        }
        // Called after the lock is released, because current() takes the same lock.
        listener(current());
        return id;
    }
    // An unknown id is ignored, so removing a listener twice does no harm.
    void unsubscribeListener(const std::string& id) {
        std::lock_guard guard(lock_);
        listeners_.erase(id);
    }
    void setReviewHandler(UploadReviewProgressHandler handler) {
        std::lock_guard guard(lock_);
        reviewHandler_ = std::move(handler);
    }
    void setPreflightHandler(UploadPreflightHandler handler) {
        std::lock_guard guard(lock_);
        preflightHandler_ = std::move(handler);
    }
    std::optional<std::string> pathOf(const std::string& id) const {
        std::lock_guard guard(lock_);
        auto found = paths_.find(id);
        return found == paths_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // Ids without a path are left out of the map rather than given an empty entry. The lock is
    // taken anew for each id by pathOf, so it must not be held here.
    std::map<std::string, std::string> pathsOf(const std::vector<std::string>& ids) const {
        std::map<std::string, std::string> result;
        for (const auto& id : ids) {
            if (auto path = pathOf(id)) {
                result[id] = *path;
            }
        }
        return result;
    }
    // Drops the items named that are not being sent, and tells the listeners.
    UploadRemoveCounts dropItems(const std::vector<std::string>& ids) {
        // Works on a copy and publishes it once at the end, so listeners hear of one change
        // however many items go.
        auto state = current();
        UploadRemoveCounts counts;
        for (const auto& id : ids) {
            auto found = std::find_if(state.items.begin(), state.items.end(),
                                      [&](const UploadItem& item) { return item.id == id; });
            if (found == state.items.end()) {
                // Unknown ids count as neither removed nor skipped. For ids a, b, x, a, where a is
                // idle, b is uploading and x is unknown, the result is one removed and one
                // skipped: the second a is no longer found.
                continue;
            }
            if (found->status == UploadItemStatus::uploading) {
                ++counts.skipped;
                continue;
            }
            state.items.erase(found);
            ++counts.removed;
        }
        // When nothing was removed the listeners are not called.
        if (counts.removed > 0) {
            publish(std::move(state));
        }
        return counts;
    }
    static std::string joined(const std::vector<std::string>& values) {
        std::string text;
        for (const auto& value : values) {
            text += (text.empty() ? "" : ",") + value;
        }
        return text;
    }

    // Mutable so that const readers can lock it, and protected so that a half can guard fields of
    // its own with it. It is not recursive: code holding it must not call another member that
    // locks.
    mutable std::mutex lock_;

private:
    std::vector<std::string> calls_;
    std::map<std::string, std::deque<std::exception_ptr>> failures_;
    std::map<std::string, std::shared_ptr<TurnSignal>> gates_;
    std::map<std::string, std::function<void()>> effects_;
    UploadQueueState state_ = UploadQueueState::empty();
    std::map<std::string, UploadQueueListener> listeners_;
    int nextListener_ = 0;
    UploadReviewProgressHandler reviewHandler_;
    UploadPreflightHandler preflightHandler_;
    std::map<std::string, std::string> paths_;
};

// The requirements both halves share, answered from the script; each half adds how it takes its
// listeners.
template <class Half> class FakeHalf : public Half, public FakeHalfScript {
public:
    Async<void> onReviewProgress(UploadReviewProgressHandler handler) override {
        // The recorded line says only whether a handler was given, "set" or "none". If a failure
        // is scripted, it is thrown here and the handler installed before stays in place.
        co_await arrive("onReviewProgress", handler ? "set" : "none");
        setReviewHandler(std::move(handler));
    }
    Async<void> onPreflight(UploadPreflightHandler handler) override {
        co_await arrive("onPreflight", handler ? "set" : "none");
        setPreflightHandler(std::move(handler));
    }
    Async<UploadQueueState> state() override {
        co_await arrive("state");
        // Read after the arrival, so a state published while the call was held, or by its effect,
        // is the one answered.
        co_return current();
    }
    Async<std::optional<std::string>> localPath(std::string id) override {
        co_await arrive("localPath", id);
        co_return pathOf(id);
    }
    Async<std::map<std::string, std::string>> localPaths(std::vector<std::string> ids) override {
        co_await arrive("localPaths", joined(ids));
        co_return pathsOf(ids);
    }
};

// The photo half, scripted. `refusesStart` answers the scripted answers in turn, then the last.
class FakePhotoHalf final : public FakeHalf<TransferPhotoHalf> {
public:
    Async<std::string> addListener(UploadQueueListener listener) override {
        co_await arrive("addListener");
        co_return subscribeListener(std::move(listener));
    }
    Async<void> removeListener(std::string id) override {
        co_await arrive("removeListener", id);
        unsubscribeListener(id);
    }
    // With true, false the first call answers true and every later one false, since the last
    // answer is never taken off. An empty queue answers false.
    std::deque<bool> refusals;
    bool liveConcurrency = true;
    // The state `prepare` answers; the current one when not set.
    std::optional<UploadQueueState> prepareAnswer;
    // The id each `prepare` offered a batch it begins, oldest first.
    std::vector<std::optional<std::string>> offeredBatchIds() const {
        std::lock_guard guard(lock_);
        return offeredBatchIds_;
    }

    Async<UploadQueueState> prepare(std::vector<std::string> paths, std::vector<std::string> replacing,
                                    std::optional<std::string> newBatchId) override {
        {
            std::lock_guard guard(lock_);
            // Noted before the arrival, so the id is kept even when the call is held or fails. The
            // id does not appear in the recorded line, which reads for example "prepare p1,p2
            // replacing p0".
            offeredBatchIds_.push_back(newBatchId);
        }
        co_await arrive("prepare",
                        joined(paths) + (replacing.empty() ? "" : " replacing " + joined(replacing)));
        // The scripted answer goes only to the caller: it does not replace the current state and
        // listeners do not hear of it.
        co_return prepareAnswer ? *prepareAnswer : current();
    }
    Async<void> connectAhead() override { co_await arrive("connectAhead"); }
    Async<void> releaseAhead() override { co_await arrive("releaseAhead"); }
    Async<UploadQueueState> start() override { return answering("start"); }
    Async<UploadQueueState> pause() override { return answering("pause"); }
    Async<UploadQueueState> resume() override { return answering("resume"); }
    Async<UploadQueueState> cancel(std::string id) override { return answering("cancel", id); }
    Async<UploadQueueState> retry(std::string id) override { return answering("retry", id); }
    Async<UploadQueueState> retryFailed() override { return answering("retryFailed"); }
    // Records the call but leaves the items alone, unlike removeMany. To make an item disappear, a
    // test publishes a new state from an onCall effect, and the answer then shows it.
    Async<UploadQueueState> remove(std::string id) override { return answering("remove", id); }
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids,
                                         std::function<Async<void>()> beforeChunk) override {
        co_await arrive("removeMany", joined(ids));
        if (beforeChunk) {
            // Awaited once for the whole list, before any item is dropped. If it throws, the items
            // all stay.
            co_await beforeChunk();
        }
        co_return dropItems(ids);
    }
    Async<bool> refusesStart() override {
        co_await arrive("refusesStart");
        // Taken only after the last co_await, so the lock is never held across a suspension.
        std::lock_guard guard(lock_);
        if (refusals.empty()) {
            co_return false;
        }
        const bool answer = refusals.front();
        if (refusals.size() > 1) {
            refusals.pop_front();
        }
        co_return answer;
    }
    Async<UploadQueueState> recheckBatch() override { return answering("recheckBatch"); }
    Async<int> setConcurrency(int wanted) override {
        co_await arrive("setConcurrency", std::to_string(wanted));
        // Echoes the wanted number without limiting it.
        co_return wanted;
    }
    // Answers straight from the field and is not recorded, so it leaves no trace in the calls.
    bool canSetConcurrencyLive() const override { return liveConcurrency; }
    Async<void> handleAuthChange() override { co_await arrive("handleAuthChange"); }
    Async<UploadQueueState> resumeRestored() override { return answering("resumeRestored"); }
    Async<void> signOut() override { co_await arrive("signOut"); }
    Async<UploadQueueState> clearFailed() override { return answering("clearFailed"); }
    Async<UploadQueueState> clearFinished() override { return answering("clearFinished"); }

private:
    // Shared path of the photo calls that change nothing themselves: record, then answer the state
    // as it is after the gate and effect.
    Async<UploadQueueState> answering(std::string operation, std::string arguments = {}) {
        co_await arrive(std::move(operation), std::move(arguments));
        co_return current();
    }

    std::vector<std::optional<std::string>> offeredBatchIds_;
};

// The video half, scripted.
class FakeVideoHalf final : public FakeHalf<TransferVideoHalf> {
public:
    Async<std::string> subscribe(UploadQueueListener listener) override {
        co_await arrive("subscribe");
        co_return subscribeListener(std::move(listener));
    }
    Async<void> unsubscribe(std::string id) override {
        co_await arrive("unsubscribe", id);
        unsubscribeListener(id);
    }
    // What restoredInterrupted answers; restore neither reads nor changes it.
    int interruptedAtRestore = 0;

    Async<void> prepare(std::vector<std::string> paths,
                        std::function<Async<std::int64_t>()> reserved) override {
        // The reserved callback is never called; only its presence is recorded, as in "prepare p1
        // reserved".
        co_await arrive("prepare", joined(paths) + (reserved ? " reserved" : ""));
    }
    Async<void> start() override { co_await arrive("start"); }
    Async<void> pause() override { co_await arrive("pause"); }
    Async<void> resume() override { co_await arrive("resume"); }
    Async<void> cancel(std::string id) override { co_await arrive("cancel", id); }
    Async<void> retry(std::string id, bool hold) override {
        co_await arrive("retry", id + (hold ? " hold" : ""));
    }
    Async<void> retryFailed() override { co_await arrive("retryFailed"); }
    Async<void> remove(std::string id) override {
        co_await arrive("remove", id);
        // Actually drops the item and publishes, unless it is uploading or unknown. The counts are
        // discarded, as the caller expects no answer.
        dropItems({id});
    }
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids) override {
        co_await arrive("removeMany", joined(ids));
        co_return dropItems(ids);
    }
    Async<bool> abortActive(UploadNote note, UploadFailureCause) override {
        // Records the note as its text; the failure cause is ignored. The answer is false whatever
        // state was published.
        co_await arrive("abortActive", uploadNoteText(note));
        co_return false;
    }
    Async<void> checkStorage() override { co_await arrive("checkStorage"); }
    Async<UploadQueueState> restore() override {
        co_await arrive("restore");
        co_return current();
    }
    Async<int> restoredInterrupted() override {
        co_await arrive("restoredInterrupted");
        co_return interruptedAtRestore;
    }
    Async<void> handleAccountChange() override { co_await arrive("handleAccountChange"); }
    Async<void> signOut() override { co_await arrive("signOut"); }
    Async<void> clearFailed() override { co_await arrive("clearFailed"); }
    Async<void> clearFinished() override { co_await arrive("clearFinished"); }
};

} // namespace korvane::testing
