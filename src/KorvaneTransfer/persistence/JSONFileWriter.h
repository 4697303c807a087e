#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

// Writes one JSON document to one file in the background, at most once per debounce period, whole
// and by rename, so that a store can hand it a new snapshot on every change without waiting for
// the disk. Writes of successive snapshots happen one after another, never out of order; at
// shutdown `close` puts the newest snapshot on disk at once, and a background write that ends
// after that is thrown away.
//
// `schedule` and `close` may be called from any thread. The file is compact JSON without a final
// line feed, mode 0600.
class JSONFileWriter : public std::enable_shared_from_this<JSONFileWriter> {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // The debounce and write tasks run on `executor` and sleep on `clock`; both must outlive the
    // writer. The file work itself runs on the worker pool. Made shared: the tasks hold the writer
    // weakly, so a writer let go of writes nothing more.
    static std::shared_ptr<JSONFileWriter> make(std::string path, Clock::Duration debounce,
                                                ErrorHandler onError, Clock& clock, Executor& executor);
    ~JSONFileWriter();
    JSONFileWriter(const JSONFileWriter&) = delete;
    JSONFileWriter& operator=(const JSONFileWriter&) = delete;

    const std::string& path() const noexcept { return path_; }

    // Takes the value as the newest snapshot; its write starts at most one debounce period after
    // the first snapshot not yet written (a burst does not push it back). Ignored once closed.
    void schedule(OrderedJSON value);
    // Starts the write of the pending snapshot now and waits for it and every earlier one.
    // Failures go to the error handler, not to the caller.
    Async<void> flush();
    // Stops the writer and, unless the file already has it, writes the newest snapshot on the
    // calling thread. A failure goes to the error handler; the writer is closed all the same.
    void close();

private:
    struct Snapshot {
        OrderedJSON value;
        std::int64_t generation = 0;
    };

    JSONFileWriter(std::string path, Clock::Duration debounce, ErrorHandler onError, Clock& clock,
                   Executor& executor);

    // With the lock held: the write of the pending snapshot at the end of the chain, or the write
    // running now when nothing is pending.
    Task<void> startWrite();
    Async<void> commit(Snapshot snapshot);
    // The last step of a write, with the lock held: the rename, unless `close` came first.
    void renameUnlessClosed(const std::string& temporary, std::int64_t generation);

    const std::string path_;
    const Clock::Duration debounce_;
    const ErrorHandler onError_;
    Clock& clock_;
    Executor& executor_;

    std::mutex lock_;
    std::optional<Snapshot> pending_;
    std::optional<Snapshot> latest_;
    Task<void> timer_;
    Task<void> chain_;
    std::int64_t committed_ = 0;
    bool closed_ = false;
};

} // namespace korvane
