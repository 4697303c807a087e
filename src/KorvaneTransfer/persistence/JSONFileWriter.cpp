#include "KorvaneTransfer/persistence/JSONFileWriter.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"

namespace korvane {

namespace {

std::string temporaryPath(const std::string& path, const char* suffix) {
    return path + "." + std::to_string(POSIX::processID()) + suffix;
}

// Steps shared by the background and the shutdown write, up to the rename: the folder (with the
// platform's default modes), then the temporary file, any old one of that name replaced.
void writeTemporary(const std::string& path, const std::string& temporary, const OrderedJSON& value) {
    POSIX::createDirectories(POSIX::deletingLastPathComponent(path), 0777);
    try {
        POSIX::removeFile(temporary);
    } catch (const std::exception&) {
        // The write below fails for the same reason if it matters.
    }
    POSIX::writeFile(temporary, OrderedJSON::text(value, 0), 0600);
}

void removeQuietly(const std::string& path) {
    try {
        POSIX::removeFile(path);
    } catch (const std::exception&) {
    }
}

} // namespace

std::shared_ptr<JSONFileWriter> JSONFileWriter::make(std::string path, Clock::Duration debounce,
                                                     ErrorHandler onError, Clock& clock, Executor& executor) {
    return std::shared_ptr<JSONFileWriter>(
        new JSONFileWriter(std::move(path), debounce, std::move(onError), clock, executor));
}

JSONFileWriter::JSONFileWriter(std::string path, Clock::Duration debounce, ErrorHandler onError, Clock& clock,
                               Executor& executor)
    : path_(std::move(path))
    , debounce_(debounce)
    , onError_(std::move(onError))
    , clock_(clock)
    , executor_(executor) {}

JSONFileWriter::~JSONFileWriter() {
    timer_.cancel();
}

void JSONFileWriter::schedule(OrderedJSON value) {
    std::lock_guard guard(lock_);
    if (closed_) {
        return;
    }
    const std::int64_t generation = latest_ ? latest_->generation + 1 : 1;
    latest_ = Snapshot{std::move(value), generation};
    pending_ = latest_;
    if (timer_) {
        return;
    }
    auto debounced = [weak = weak_from_this(), &clock = clock_, debounce = debounce_]() -> Async<void> {
        if (co_await clock.sleepReporting(debounce) == SleepEnd::cancelled) {
            co_return;
        }
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        std::lock_guard guard(self->lock_);
        // A flush may have cancelled this timer after its sleep had already ended; the snapshot
        // pending now belongs to whichever timer replaced it.
        if (!self->timer_.isCurrent()) {
            co_return;
        }
        self->timer_ = {};
        self->startWrite();
    };
    timer_ = spawn(executor_, std::move(debounced));
}

Async<void> JSONFileWriter::flush() {
    Task<void> write;
    {
        std::lock_guard guard(lock_);
        write = startWrite();
    }
    if (write) {
        co_await write;
    }
}

void JSONFileWriter::close() {
    std::exception_ptr failure;
    {
        std::lock_guard guard(lock_);
        if (closed_) {
            return;
        }
        closed_ = true;
        timer_.cancel();
        timer_ = {};
        pending_.reset();
        if (latest_ && committed_ < latest_->generation) {
            const std::string temporary = temporaryPath(path_, ".sync.tmp");
            try {
                writeTemporary(path_, temporary, latest_->value);
                POSIX::rename(temporary, path_);
                committed_ = latest_->generation;
            } catch (...) {
                // Kept for the error handler below; nothing here awaits, so no cancellation is met.
                failure = std::current_exception();
            }
        }
    }
    if (failure && onError_) {
        onError_(failure);
    }
}

Task<void> JSONFileWriter::startWrite() {
    timer_.cancel();
    timer_ = {};
    if (!pending_) {
        return chain_;
    }
    Snapshot snapshot = std::move(*pending_);
    pending_.reset();
    chain_ = spawn(executor_,
                   [weak = weak_from_this(), previous = chain_,
                    snapshot = std::move(snapshot)]() mutable -> Async<void> {
                       if (previous) {
                           try {
                               co_await previous;
                           } catch (...) {
                               // Its failure went to the error handler, and a cancelled write is one that
                               // ended; this snapshot is written regardless.
                           }
                       }
                       auto self = weak.lock();
                       if (!self) {
                           co_return;
                       }
                       const auto committed = co_await attempt(self->commit(std::move(snapshot)));
                       if (!committed.ok() && self->onError_) {
                           self->onError_(committed.error());
                       }
                   });
    return chain_;
}

Async<void> JSONFileWriter::commit(Snapshot snapshot) {
    const std::string temporary = temporaryPath(path_, ".tmp");
    auto write = [this, &temporary, &snapshot] { writeTemporary(path_, temporary, snapshot.value); };
    co_await WorkerPool::shared().run(std::move(write));
    auto rename = [this, &temporary, generation = snapshot.generation] {
        renameUnlessClosed(temporary, generation);
    };
    co_await WorkerPool::shared().run(std::move(rename));
}

void JSONFileWriter::renameUnlessClosed(const std::string& temporary, std::int64_t generation) {
    std::unique_lock guard(lock_);
    if (closed_) {
        // The shutdown write has won; an older snapshot never replaces it.
        guard.unlock();
        removeQuietly(temporary);
        return;
    }
    POSIX::rename(temporary, path_);
    committed_ = generation;
}

} // namespace korvane
