#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneCore/client/KorvaneSessionStore.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/credentials/StoredCredentials.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

// This program's view of the token pair that credentials.json holds for the selected
// environment. The command-line tool may sign in, renew or sign out at any moment, so the file
// is the truth: the session re-reads it on demand and watches it through a cheap signature
// (modification time to the nanosecond, size, inode), telling one listener when the pair
// another program left there differs from the one held here. It is the client configuration's
// session store. Usable from any thread; the lock is held only to copy or assign fields.
class SharedCredentialsSession final : public KorvaneSessionStore,
                                       public std::enable_shared_from_this<SharedCredentialsSession> {
public:
    using Listener = std::function<void(const std::optional<StoredCredentials>&)>;

    // What the file looked like at a reload; a field is absent when it could not be read.
    struct FileSignature {
        std::optional<std::int64_t> modifiedNanoseconds;
        std::optional<std::int64_t> size;
        std::optional<std::uint64_t> inode;

        bool operator==(const FileSignature&) const = default;
    };

    struct Options {
        // What the watcher's period is measured on; the continuous clock when absent.
        Clock* clock = nullptr;
        Clock::Duration period = std::chrono::milliseconds(250);
        // Runs inside every reload between taking the signature and reading the file, so that a
        // test can replace the file exactly there.
        std::function<void()> betweenSignatureAndRead{};
    };

    // Reads the file at once, on the calling thread.
    static std::shared_ptr<SharedCredentialsSession> make(CredentialsStore store);
    static std::shared_ptr<SharedCredentialsSession> make(CredentialsStore store, Options options);
    // The same, with the first read on the worker pool.
    static Async<std::shared_ptr<SharedCredentialsSession>> makeOffThread(CredentialsStore store);
    static Async<std::shared_ptr<SharedCredentialsSession>> makeOffThread(CredentialsStore store,
                                                                          Options options);
    ~SharedCredentialsSession() override;

    SharedCredentialsSession(const SharedCredentialsSession&) = delete;
    SharedCredentialsSession& operator=(const SharedCredentialsSession&) = delete;

    // The only way anything writes the pair. Every writer here calls `reload` as soon as its
    // write succeeded, so that its own write is never reported as another program's.
    const CredentialsStore& store() const noexcept { return store_; }

    // The pair last read for the environment.
    std::optional<StoredCredentials> current() const;
    std::optional<FileSignature> signature() const;
    // Why the last reload found no pair in a file that is there: the store's message (the file
    // cannot be read, or holds no credentials it understands). Nothing when the file is missing
    // or was read.
    std::optional<std::string> readFailure() const;

    // Re-reads the file and says whether the pair changed. Any failure to read counts as no
    // pair, a failure to examine the file as no signature. `reload` does the file work on the
    // worker pool and resumes on the caller's executor; `reloadBlocking` does it right here.
    Async<bool> reload();
    bool reloadBlocking();

    std::optional<std::string> accessToken() const override;
    std::optional<std::string> refreshToken() const override;
    std::optional<std::string> userId() const override;
    // The sign-in service sets the id of the user it shows, or nothing when signed out.
    void setUserId(std::optional<std::string> userId);

    // Installs the listener and (re)starts the watcher on the worker pool. The listener runs on
    // the watcher's thread, never on the main one.
    void startWatching(Listener listener);
    // Ends the watcher and drops the listener: nothing is reported after this returns, save a
    // call already under way on the watcher's thread.
    void stopWatching();

    // The signature of the file as it is now; none when it cannot be examined.
    static std::optional<FileSignature> takeSignature(const std::string& path);

private:
    SharedCredentialsSession(CredentialsStore store, Options options);
    static Async<void> watch(std::weak_ptr<SharedCredentialsSession> weak, Clock& clock,
                             Clock::Duration period, std::uint64_t round);

    const CredentialsStore store_;
    Clock& clock_;
    const Clock::Duration period_;
    const std::function<void()> betweenSignatureAndRead_;

    mutable std::mutex lock_;
    std::optional<StoredCredentials> current_;
    std::optional<FileSignature> signature_;
    std::optional<std::string> readFailure_;
    std::optional<std::string> userId_;
    Listener listener_;
    Task<void> watcher_;
    // Which watcher may still report: raised by every start and stop.
    std::uint64_t watching_ = 0;
};

} // namespace korvane
