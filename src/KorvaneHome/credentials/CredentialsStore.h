#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/credentials/CredentialsError.h"
#include "KorvaneHome/credentials/StoredCredentials.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The token pair of one server environment in credentials.json, which the command-line tool
// reads and writes too. Every write is a read-modify-write under the file's lock directory and
// replaces the file atomically with owner-only permissions; the other environments' entries
// are kept as they were read.
class CredentialsStore {
public:
    using Entry = std::pair<std::string, StoredCredentials>;

    CredentialsStore(std::string path, std::string environment, ProperLockfile::Timing timing = {})
        : path_(std::move(path))
        , environment_(std::move(environment))
        , timing_(timing) {}

    const std::string& path() const noexcept { return path_; }
    const std::string& environment() const noexcept { return environment_; }

    // Nothing when the file or the entry does not exist. Throws CredentialsError.
    std::optional<StoredCredentials> load() const;
    std::vector<std::string> environmentNames() const;
    // Every pair in file order; nothing when there is no file. Throws CredentialsError.
    std::optional<std::vector<Entry>> readAll() const;

    // Both texts must be non-empty. Throws CredentialsError.
    StoredCredentials validate(const std::string& token, const std::string& refreshToken) const;

    Async<void> save(StoredCredentials credentials) const;
    Async<void> remove() const;

private:
    // One environment's entry as read: the raw JSON and, when it is a proper pair, the pair.
    struct RawEntry {
        std::string name;
        OrderedJSON raw;
        std::optional<StoredCredentials> pair;
    };

    std::optional<std::vector<RawEntry>> readEntries() const;
    void writeEntries(const std::vector<RawEntry>& entries) const;
    void deleteFile() const;
    void saveLocked(const StoredCredentials& credentials) const;
    void removeLocked() const;
    CredentialsError badPairs() const;
    template <class F> static Async<void> underLock(CredentialsStore store, F work);
    static Async<void> saveTask(CredentialsStore store, StoredCredentials credentials);
    static Async<void> removeTask(CredentialsStore store);

    std::string path_;
    std::string environment_;
    ProperLockfile::Timing timing_;
};

} // namespace korvane
