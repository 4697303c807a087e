#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "Concurrency/SerialChain.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// How long the photo queue's saves wait.
struct PhotoSaveTiming {
    Clock::Duration quiet = std::chrono::milliseconds(150); // after the last change
    Clock::Duration longest = std::chrono::seconds(2);      // after the first unsaved one
    Clock::Duration retryDelay = std::chrono::seconds(2);   // after a save kept out
};

// The debounced save of the photo queue. A change asks for a save; the save comes a little after
// the last of a burst of changes, yet never later than a fixed time after the first change that
// has not been saved, so that a running batch (a change every few milliseconds) is still saved.
// Saves run one after another; the ones asked for while one waits to begin join it.
//
// Part of its owner, an actor: every call is made on the owner's strand, and the saves run there.
// Its wake-ups hold the owner only weakly and sleep on `base`, so that a wait keeps nothing alive
// and never touches a strand that died with its owner. Its own work is its own: `shutdown` cancels
// and awaits it, and a save asked for, or a wake-up due, after `close` does nothing.
class PhotoSaveScheduler {
public:
    enum class Outcome {
        saved,
        failed,
        // Kept out by something that goes away by itself (another process's lock): tried again
        // after `retryDelay` even when nothing changes meanwhile.
        keptOut,
    };
    using Timing = PhotoSaveTiming;

    // While one is kept, a debounced save that comes due waits; when the last one ends, the save
    // that waited is asked for again. A save now never waits for it. Made and ended on the
    // owner's strand, and ended before the scheduler goes.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(PhotoSaveScheduler& scheduler);
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold();

    private:
        void release();
        PhotoSaveScheduler* scheduler_ = nullptr;
    };

    // `save` writes what the owner holds when it begins; it runs on the owner's strand.
    PhotoSaveScheduler(Executor& strand, Executor& base, Clock& clock, std::function<Async<Outcome>()> save,
                       Timing timing = {});
    ~PhotoSaveScheduler();
    PhotoSaveScheduler(const PhotoSaveScheduler&) = delete;
    PhotoSaveScheduler& operator=(const PhotoSaveScheduler&) = delete;

    // The owner whose strand the saves run on; its wake-ups hold it weakly, a save strongly.
    void attach(std::weak_ptr<Actor> owner);

    // Asks for a debounced save.
    void schedule();
    // A save now, after the ones before it: the one waiting to begin when there is one. An empty
    // task once closed.
    Task<void> saveNow();
    // Forgets the debounced save asked for (a save now follows).
    void cancelScheduled();
    // Whether a debounced save is waiting for its time.
    bool isScheduled() const { return scheduled_.has_value(); }
    // Holds the debounced saves back until the hold ends.
    Hold hold() { return Hold(*this); }
    bool isHeld() const { return holds_ > 0; }

    // No save begins from here on.
    void close();
    // Closes, cancels the wake-ups and awaits them and the last save.
    Async<void> shutdown();

private:
    void retryLater();
    // Waits from `at` until the due time, then saves unless a later change moved it on.
    void wakeAtDue(Clock::Instant at);

    Executor& base_;
    Clock& clock_;
    const std::function<Async<Outcome>()> save_;
    const Timing timing_;
    std::weak_ptr<Actor> owner_;
    std::optional<Task<void>> scheduled_;
    std::optional<Clock::Instant> deadline_;
    // When the save asked for is due: a quiet time after the last change, or the deadline.
    std::optional<Clock::Instant> due_;
    SerialChain chain_;
    // The save waiting in the chain that has not begun: it takes the queue as it is when it begins,
    // so the saves asked for meanwhile join it rather than each holding a copy of the queue.
    std::optional<Task<void>> queued_;
    std::optional<Task<void>> last_;
    bool closed_ = false;
    int holds_ = 0;
    // A debounced save came due while held.
    bool heldBack_ = false;
    TaskScope work_;
};

} // namespace korvane
