#include "KorvaneHome/credentials/CredentialsStore.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"

#include <algorithm>

namespace korvane {

namespace {

// The pair of one entry when both members are non-empty strings.
std::optional<StoredCredentials> pairOf(const OrderedJSON& value) {
    const auto* object = value.objectValue();
    if (!object) {
        return std::nullopt;
    }
    auto token = object->string("token");
    auto refreshToken = object->string("refreshToken");
    if (!token || !refreshToken || token->empty() || refreshToken->empty()) {
        return std::nullopt;
    }
    return StoredCredentials{std::move(*token), std::move(*refreshToken)};
}

OrderedJSON pairObject(const StoredCredentials& pair) {
    return OrderedJSON(OrderedJSON::Object{{"token", OrderedJSON(pair.token)},
                                           {"refreshToken", OrderedJSON(pair.refreshToken)}});
}

// Two tokens per environment; anything near this size is not a credentials file.
constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

} // namespace

CredentialsError CredentialsStore::badPairs() const {
    return CredentialsError(
        "Credentials at " + path_ + " must contain non-empty token and refreshToken fields", path_);
}

// Reads every entry without judging the pairs: an entry that is not a proper pair keeps its
// raw value so that a save can write it back untouched. Failures that leave nothing to keep
// (no readable file, no JSON, no usable structure) are thrown.
std::optional<std::vector<CredentialsStore::RawEntry>> CredentialsStore::readEntries() const {
    POSIX::Bytes bytes;
    try {
        bytes = POSIX::readFile(path_, maximumFileSize);
    } catch (const POSIXFailure& failure) {
        if (failure.isNotFound()) {
            return std::nullopt;
        }
        throw CredentialsError("Unable to read credentials at " + path_, path_, failure);
    }
    OrderedJSON root;
    try {
        root = OrderedJSON::parse(std::span<const std::uint8_t>(bytes));
    } catch (const OrderedJSON::ParseError&) {
        throw CredentialsError("Credentials at " + path_ + " contain invalid JSON", path_);
    }

    std::vector<RawEntry> entries;
    if (const auto* environments = root.member("environments")) {
        const auto* object = environments->objectValue();
        if (!object) {
            throw CredentialsError("Credentials at " + path_ + " must contain an environments object", path_);
        }
        for (const auto& entry : object->entries) {
            entries.push_back({entry.key, entry.value, pairOf(entry.value)});
        }
        return entries;
    }

    // The first format: the "default" environment's pair at the top level.
    const auto* object = root.objectValue();
    if (!object || (!object->value("token") && !object->value("refreshToken"))) {
        throw badPairs();
    }
    OrderedJSON::Object pair;
    for (const char* key : {"token", "refreshToken"}) {
        if (const auto* value = object->value(key)) {
            pair.setValue(key, *value);
        }
    }
    OrderedJSON raw(std::move(pair));
    auto valid = pairOf(raw);
    entries.push_back({"default", std::move(raw), std::move(valid)});
    return entries;
}

std::optional<std::vector<CredentialsStore::Entry>> CredentialsStore::readAll() const {
    auto raw = readEntries();
    if (!raw) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (auto& entry : *raw) {
        if (!entry.pair) {
            throw badPairs();
        }
        entries.emplace_back(std::move(entry.name), std::move(*entry.pair));
    }
    return entries;
}

std::optional<StoredCredentials> CredentialsStore::load() const {
    auto entries = readAll();
    if (!entries) {
        return std::nullopt;
    }
    for (auto& [name, pair] : *entries) {
        if (name == environment_) {
            return std::move(pair);
        }
    }
    return std::nullopt;
}

std::vector<std::string> CredentialsStore::environmentNames() const {
    std::vector<std::string> names;
    if (auto entries = readAll()) {
        for (auto& entry : *entries) {
            names.push_back(std::move(entry.first));
        }
    }
    return names;
}

StoredCredentials CredentialsStore::validate(const std::string& token,
                                             const std::string& refreshToken) const {
    if (token.empty() || refreshToken.empty()) {
        throw badPairs();
    }
    return {token, refreshToken};
}

void CredentialsStore::writeEntries(const std::vector<RawEntry>& entries) const {
    OrderedJSON::Object document;
    document.setValue("version", OrderedJSON(2));
    // The command-line tool's first format reads the "default" pair from the top level.
    for (const auto& entry : entries) {
        if (entry.name != "default") {
            continue;
        }
        const OrderedJSON value = entry.pair ? pairObject(*entry.pair) : entry.raw;
        for (const char* key : {"token", "refreshToken"}) {
            if (const auto* member = value.member(key)) {
                document.setValue(key, *member);
            }
        }
        break;
    }
    OrderedJSON::Object environments;
    for (const auto& entry : entries) {
        environments.setValue(entry.name, entry.pair ? pairObject(*entry.pair) : entry.raw);
    }
    document.setValue("environments", OrderedJSON(std::move(environments)));
    try {
        AtomicFile::write(OrderedJSON::fileData(OrderedJSON(std::move(document))), path_);
    } catch (const POSIXFailure& failure) {
        throw CredentialsError("Unable to write credentials at " + path_, path_, failure);
    }
}

void CredentialsStore::deleteFile() const {
    try {
        POSIX::removeFile(path_);
    } catch (const POSIXFailure& failure) {
        throw CredentialsError("Unable to delete credentials at " + path_, path_, failure);
    }
}

void CredentialsStore::saveLocked(const StoredCredentials& credentials) const {
    std::vector<RawEntry> entries;
    try {
        if (auto read = readEntries()) {
            entries = std::move(*read);
        }
    } catch (const CredentialsError& error) {
        // A file without usable structure holds nothing to keep: it is written afresh.
        if (error.underlyingFailure()) {
            throw;
        }
    }
    // An entry of another environment that is not a proper pair is written back as it was
    // read: this save only ever changes its own environment's entry.
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const RawEntry& e) { return e.name == environment_; });
    if (it != entries.end()) {
        it->raw = pairObject(credentials);
        it->pair = credentials;
    } else {
        entries.push_back({environment_, pairObject(credentials), credentials});
    }
    writeEntries(entries);
}

void CredentialsStore::removeLocked() const {
    std::optional<std::vector<RawEntry>> read;
    try {
        read = readEntries();
    } catch (const CredentialsError& error) {
        if (error.underlyingFailure()) {
            throw;
        }
        deleteFile();
        return;
    }
    if (!read) {
        return;
    }
    auto& entries = *read;
    const auto named = [&](const RawEntry& e) { return e.name == environment_; };
    if (std::none_of(entries.begin(), entries.end(), named)) {
        return;
    }
    // Other environments' entries stay as they were read, proper pairs or not.
    entries.erase(std::remove_if(entries.begin(), entries.end(), named), entries.end());
    if (entries.empty()) {
        deleteFile();
    } else {
        writeEntries(entries);
    }
}

// GCC 12 destroys temporaries inside a co_await expression twice; every callable handed to an
// awaited call below is a named local for that reason.
template <class F> Async<void> CredentialsStore::underLock(CredentialsStore store, F work) {
    auto body = [&store, &work]() -> Async<void> {
        // File work blocks; it never runs on the caller's executor, which may be the main one.
        auto job = [&store, &work] { work(store); };
        co_await WorkerPool::shared().run(std::move(job));
    };
    co_await ProperLockfile::withLock(store.path_, ProperLockfile::Options::default_(), std::move(body),
                                      store.timing_);
}

Async<void> CredentialsStore::saveTask(CredentialsStore store, StoredCredentials credentials) {
    const auto pair = store.validate(credentials.token, credentials.refreshToken);
    auto work = [pair](const CredentialsStore& s) { s.saveLocked(pair); };
    co_await underLock(std::move(store), std::move(work));
}

Async<void> CredentialsStore::removeTask(CredentialsStore store) {
    auto work = [](const CredentialsStore& s) { s.removeLocked(); };
    co_await underLock(std::move(store), std::move(work));
}

Async<void> CredentialsStore::save(StoredCredentials credentials) const {
    // The store is copied now: the caller's may be gone by the time the save is awaited.
    return saveTask(*this, std::move(credentials));
}

Async<void> CredentialsStore::remove() const {
    return removeTask(*this);
}

} // namespace korvane
