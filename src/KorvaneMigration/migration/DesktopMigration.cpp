#include "KorvaneMigration/migration/DesktopMigration.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Crypto/Crypto.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneDesktop/DesktopJSONFile.h"
#include "KorvaneDesktop/DesktopLogLevel.h"
#include "KorvaneHome/cameras/CameraConnectionsStore.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneHome/upload/UploadStateStore.h"

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

// The former application's files are read within limits far above anything it wrote: a protected
// file holds one small value, a queue file the state of one queue (the photo queue's state has
// the same limit). A larger file is not one of its files and is never read whole.
constexpr std::size_t maximumProtectedFileSize = 4 * 1024 * 1024;
constexpr std::size_t maximumQueueFileSize = 256 * 1024 * 1024;

constexpr std::string_view noKey = "no safeStorage key in the Secret Service";

std::string joinedPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out.append(separator);
        }
        out.append(part);
    }
    return out;
}

// The message of the failure being handled; a cancellation is passed on instead.
std::string description(const std::exception_ptr& failure) {
    if (isCancellation(failure)) {
        std::rethrow_exception(failure);
    }
    if (const auto* error = findError<std::exception>(failure)) {
        return error->what();
    }
    return "unknown error";
}

// The bytes of a former application's protected file: {"version": 1, "encrypted": "<base64>"}.
// None for a missing or unreadable file and every other shape.
std::optional<std::string> protectedFileBytes(const std::string& path) {
    try {
        const auto bytes = POSIX::readFileIfExists(path, maximumProtectedFileSize);
        if (!bytes) {
            return std::nullopt;
        }
        const OrderedJSON json = OrderedJSON::parse(std::span<const std::uint8_t>(*bytes));
        const OrderedJSON::Object* object = json.objectValue();
        if (!object) {
            return std::nullopt;
        }
        const OrderedJSON* version = object->value("version");
        if (!version || version->kind() != OrderedJSON::Kind::number || version->numberValue() != 1.0) {
            return std::nullopt;
        }
        const OrderedJSON* encrypted = object->value("encrypted");
        const std::string* text = encrypted ? encrypted->stringValue() : nullptr;
        if (!text) {
            return std::nullopt;
        }
        return Crypto::base64Decoded(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool exists(const std::string& path) {
    try {
        return POSIX::fileStatusIfExists(path).has_value();
    } catch (const std::exception&) {
        // Its attributes cannot be read: as far as the steps go, it is not there.
        return false;
    }
}

// A dangling symbolic link counts: its own attributes are readable.
bool entryExists(const std::string& path) {
    try {
        POSIX::fileStatus(path, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool removeEntry(const std::string& path) {
    try {
        if (POSIX::fileStatus(path, false).isDirectory) {
            POSIX::removeTree(path);
        } else {
            POSIX::removeFile(path);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const std::array<std::string_view, 45> DesktopMigration::chromiumLeftoverNames = {
    "Cache",
    "Code Cache",
    "GPUCache",
    "DawnCache",
    "DawnGraphiteCache",
    "DawnWebGPUCache",
    "GrShaderCache",
    "GraphiteDawnCache",
    "ShaderCache",
    "Shared Dictionary",
    "SharedStorage",
    "SharedStorage-wal",
    "Local Storage",
    "Session Storage",
    "IndexedDB",
    "WebStorage",
    "Service Worker",
    "blob_storage",
    "databases",
    "Crashpad",
    "VideoDecodeStats",
    "Dictionaries",
    "Partitions",
    "Trust Tokens",
    "Trust Tokens-journal",
    "Cookies",
    "Cookies-journal",
    "Network Persistent State",
    "TransportSecurity",
    "Preferences",
    "Local State",
    "DIPS",
    "DIPS-wal",
    "DIPS-shm",
    "Network",
    "Session Data",
    "Reporting and NEL",
    "Reporting and NEL-journal",
    "SingletonLock",
    "SingletonCookie",
    "SingletonSocket",
    "RunningChromeVersion",
    "Last Version",
    "Web Data",
    "Web Data-journal",
};

std::string_view DesktopMigration::rawValue(Step step) {
    switch (step) {
    case Step::session:
        return "session";
    case Step::uploadQueue:
        return "uploadQueue";
    case Step::cameras:
        return "cameras";
    case Step::nativeVideoQueue:
        return "nativeVideoQueue";
    case Step::nativePreferences:
        return "nativePreferences";
    case Step::chromiumLeftovers:
        break;
    }
    return "chromiumLeftovers";
}

std::string DesktopMigration::Outcome::text() const {
    switch (kind) {
    case Kind::done:
        return "done: " + detail;
    case Kind::failed:
        return "failed: " + detail;
    case Kind::none:
        break;
    }
    return "none";
}

DesktopMigration::Outcome DesktopMigration::Report::outcome(Step step) const {
    const auto found = outcomes.find(step);
    return found == outcomes.end() ? Outcome::none() : found->second;
}

DesktopMigration::Inputs::SafeStorageSource DesktopMigration::Inputs::defaultSafeStorage() {
    return [] { return ChromiumSafeStorage::load("Korvane"); };
}

std::optional<std::string> DesktopMigration::Inputs::defaultNativeSupport() {
    const std::string folder = DesktopDataPaths::userDataFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    return joinedPath(folder, "app.korvane.mac");
}

std::function<std::map<std::string, std::string>()> DesktopMigration::Inputs::defaultNativePreferences() {
    return [] {
        std::map<std::string, std::string> preferences;
        try {
            const PreferenceStore suite("app.korvane.mac");
            for (const char* key : {"appearance", "logLevel"}) {
                if (auto text = suite.stringValue(key)) {
                    preferences.emplace(key, std::move(*text));
                }
            }
        } catch (const std::exception&) {
            return std::map<std::string, std::string>();
        }
        return preferences;
    };
}

std::vector<std::string> DesktopMigration::Inputs::defaultElectronCaches() {
    const std::string folder = DesktopDataPaths::userCacheFolder();
    if (folder.empty()) {
        return {};
    }
    return {joinedPath(folder, "@korvanedesktop-updater")};
}

Async<DesktopMigration::Report> DesktopMigration::run() const {
    const bool reportExisted = entryExists(inputs.data.nativeMigrationReportFile());
    Report report;
    report.firstRun = !reportExisted;
    report.outcomes[Step::session] = co_await migrateSession();
    report.outcomes[Step::uploadQueue] = co_await migrateUploadQueue();
    report.outcomes[Step::cameras] = co_await migrateCameras();
    report.outcomes[Step::nativeVideoQueue] = copyNativeVideoQueues();
    report.outcomes[Step::nativePreferences] = migrateNativePreferences();
    report.outcomes[Step::chromiumLeftovers] = reportExisted ? Outcome::none() : removeChromiumLeftovers();

    const bool anyDone = std::any_of(report.outcomes.begin(), report.outcomes.end(), [](const auto& entry) {
        return entry.second.kind == Outcome::Kind::done;
    });
    if (!reportExisted || anyDone) {
        try {
            writeReport(report);
        } catch (const std::exception&) {
            // The next start finds no report and repeats the first-run work; nothing is lost.
        }
    }
    co_return report;
}

Async<DesktopMigration::Outcome> DesktopMigration::migrateSession() const {
    if (inputs.environment != KorvaneEnvironmentName::defaultName) {
        co_return Outcome::none();
    }
    const std::string sessionFile = inputs.data.legacySessionFile();
    const std::optional<std::string> sealed = protectedFileBytes(sessionFile);
    if (!sealed) {
        co_return Outcome::none();
    }
    const CredentialsStore store(inputs.home.credentialsPath(), inputs.environment, inputs.lockTiming);
    std::exception_ptr failure;
    std::optional<StoredCredentials> stored;
    try {
        stored = store.load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return Outcome::failed(description(failure));
    }
    if (stored) {
        try {
            POSIX::removeFile(sessionFile);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_return Outcome::failed(description(failure));
        }
        co_return Outcome::done("session.json removed: credentials.json has its own pair");
    }

    OrderedJSON session;
    if (auto refused = co_await openProtected(*sealed, session)) {
        co_return std::move(*refused);
    }
    const OrderedJSON::Object* object = session.objectValue();
    const auto token = object ? object->string("accessToken") : std::nullopt;
    const auto refreshToken = object ? object->string("refreshToken") : std::nullopt;
    if (!token || !refreshToken) {
        co_return Outcome::failed("the legacy session has no token pair");
    }
    failure = (co_await attempt(store.save(StoredCredentials{*token, *refreshToken}))).error();
    if (failure) {
        co_return Outcome::failed(description(failure));
    }
    try {
        POSIX::removeFile(sessionFile);
    } catch (const std::exception&) {
        // Credentials.json now holds a pair, so the next run removes it.
    }
    co_return Outcome::done("session imported into credentials.json");
}

Async<std::optional<DesktopMigration::Outcome>> DesktopMigration::openProtected(const std::string& sealed,
                                                                                OrderedJSON& json) const {
    std::exception_ptr failure;
    std::optional<ChromiumSafeStorage> storage;
    auto storageResult = co_await attempt(inputs.safeStorage());
    failure = storageResult.error();
    if (storageResult.ok()) {
        storage = std::move(storageResult).value();
    }
    if (failure) {
        co_return Outcome::failed(description(failure));
    }
    if (!storage) {
        co_return Outcome::failed(std::string(noKey));
    }
    try {
        json = OrderedJSON::parse(storage->decrypt(sealed));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return Outcome::failed(description(failure));
    }
    co_return std::nullopt;
}

Async<DesktopMigration::Outcome> DesktopMigration::migrateUploadQueue() const {
    std::optional<POSIX::Bytes> bytes;
    try {
        bytes = POSIX::readFileIfExists(inputs.data.legacyUploadQueueFile(), maximumQueueFileSize);
    } catch (const std::exception&) {
        co_return Outcome::none();
    }
    if (!bytes) {
        co_return Outcome::none();
    }
    OrderedJSON queue;
    try {
        queue = OrderedJSON::parse(std::span<const std::uint8_t>(*bytes));
    } catch (const std::exception&) {
        co_return Outcome::failed("upload-queue.json is not JSON");
    }

    const OrderedJSON::Array* elements = nullptr;
    std::optional<std::string> currentBatchId;
    bool paused = false;
    std::vector<KnownHost> knownHosts;
    static const OrderedJSON::Array noElements;
    if (const OrderedJSON::Object* object = queue.objectValue()) {
        const OrderedJSON* tasks = object->value("tasks");
        elements = tasks && tasks->arrayValue() ? tasks->arrayValue() : &noElements;
        if (auto batch = object->string("currentBatchId"); batch && !batch->empty()) {
            currentBatchId = std::move(batch);
        }
        if (const OrderedJSON* flag = object->value("paused"); flag && flag->boolValue()) {
            paused = *flag->boolValue();
        }
        if (const OrderedJSON* hosts = object->value("knownHosts"); hosts && hosts->objectValue()) {
            for (const auto& entry : hosts->objectValue()->entries) {
                if (const std::string* fingerprint = entry.value.stringValue()) {
                    knownHosts.push_back({entry.key, *fingerprint});
                }
            }
        }
    } else if (queue.arrayValue()) {
        elements = queue.arrayValue();
    } else {
        co_return Outcome::failed("upload-queue.json has no tasks");
    }
    // Only tasks the state file itself accepts: one malformed task would otherwise make every
    // write of upload-state.json fail its read-back check, and the import with it, at every start.
    std::vector<StoredUploadTask> tasks;
    for (const OrderedJSON& element : *elements) {
        if (auto task = StoredUploadTask::fromJSON(element)) {
            tasks.push_back(std::move(*task));
        }
    }

    const UploadStateStore store(inputs.home.uploadStatePath(), inputs.lockTiming);
    std::exception_ptr failure;
    std::size_t before = 0;
    try {
        const PortableUploadState state = co_await store.read();
        const auto& markers = state.migratedFrom;
        if (markers && std::find(markers->begin(), markers->end(), legacyQueueMarker) != markers->end()) {
            co_return Outcome::none();
        }
        before = state.tasks.size();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return Outcome::failed(description(failure));
    }
    const std::size_t total = tasks.size();
    std::size_t after = 0;
    try {
        const PortableUploadState merged = co_await store.importLegacy(
            std::string(legacyQueueMarker), std::move(tasks), currentBatchId, paused, std::move(knownHosts));
        after = merged.tasks.size();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return Outcome::failed(description(failure));
    }
    const std::size_t added = after >= before ? after - before : 0;
    co_return Outcome::done(std::to_string(added) + " of " + std::to_string(total) +
                            " legacy photos added to upload-state.json");
}

Async<DesktopMigration::Outcome> DesktopMigration::migrateCameras() const {
    const CameraConnectionsStore store(inputs.home.camerasPath());
    if (!store.load().empty()) {
        co_return Outcome::none();
    }
    const std::string camerasFile = inputs.data.legacyCameraConnectionsFile();
    const std::optional<std::string> sealed = protectedFileBytes(camerasFile);
    if (!sealed) {
        co_return Outcome::none();
    }
    OrderedJSON list;
    if (auto refused = co_await openProtected(*sealed, list)) {
        co_return std::move(*refused);
    }
    const OrderedJSON::Array* elements = list.arrayValue();
    if (!elements) {
        co_return Outcome::failed("the legacy camera list is not a list");
    }
    std::vector<StoredCameraConnection> connections;
    for (const OrderedJSON& element : *elements) {
        if (StoredCameraConnection::isValid(element)) {
            connections.emplace_back(*element.objectValue());
        }
    }
    if (connections.empty()) {
        co_return Outcome::none();
    }
    const std::size_t n = std::min(connections.size(), CameraConnectionsStore::maximumConnections);
    // The store puts each saved connection first, so saving the last one first leaves them in
    // the former order.
    std::exception_ptr failure;
    for (std::size_t i = n; i-- > 0;) {
        try {
            store.save(connections[i]);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_return Outcome::failed(description(failure));
        }
    }
    try {
        POSIX::removeFile(camerasFile);
    } catch (const std::exception&) {
        // cameras.json now lists them, so the next run leaves the file alone.
    }
    co_return Outcome::done(std::to_string(n) + " saved cameras imported into cameras.json");
}

DesktopMigration::Outcome DesktopMigration::copyNativeVideoQueues() const {
    if (!inputs.nativeSupport) {
        return Outcome::none();
    }
    std::vector<std::string> names;
    try {
        names = POSIX::listDirectory(*inputs.nativeSupport);
    } catch (const std::exception&) {
        return Outcome::none();
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> copied;
    std::vector<std::string> failures;
    for (const std::string& name : names) {
        if (!name.starts_with("video-upload-queue.") || !name.ends_with(".json")) {
            continue;
        }
        const std::string target = joinedPath(inputs.data.directory, name);
        if (entryExists(target)) {
            continue;
        }
        try {
            POSIX::createDirectories(inputs.data.directory, 0700);
            const POSIX::Bytes bytes =
                POSIX::readFile(joinedPath(*inputs.nativeSupport, name), maximumQueueFileSize);
            POSIX::writeFile(target, std::span<const std::uint8_t>(bytes), 0600);
            copied.push_back(name);
        } catch (const std::exception& error) {
            failures.push_back(name + ": " + error.what());
        }
    }
    if (!copied.empty()) {
        std::string detail = "copied " + joined(copied, ", ");
        if (!failures.empty()) {
            detail += "; could not copy " + joined(failures, "; ");
        }
        return Outcome::done(std::move(detail));
    }
    if (!failures.empty()) {
        return Outcome::failed(joined(failures, "; "));
    }
    return Outcome::none();
}

DesktopMigration::Outcome DesktopMigration::migrateNativePreferences() const {
    const std::map<std::string, std::string> preferences =
        inputs.nativePreferences ? inputs.nativePreferences() : std::map<std::string, std::string>();
    std::vector<std::string> migrated;
    if (!preferences.empty() && !entryExists(inputs.data.appearanceFile())) {
        const auto appearance = preferences.find("appearance");
        if (appearance != preferences.end() &&
            (appearance->second == "light" || appearance->second == "dark")) {
            try {
                writeJSONFile(OrderedJSON(appearance->second), inputs.data.appearanceFile());
                migrated.push_back("appearance");
            } catch (const std::exception&) {
            }
        }
    }
    if (!preferences.empty() && !entryExists(inputs.data.loggingFile())) {
        const auto level = preferences.find("logLevel");
        if (level != preferences.end()) {
            if (const auto known = desktopLogLevelNamed(level->second)) {
                try {
                    writeLoggingPreference(inputs.data.loggingFile(), *known);
                    migrated.push_back("log level");
                } catch (const std::exception&) {
                }
            }
        }
    }
    return migrated.empty() ? Outcome::none() : Outcome::done(joined(migrated, ", "));
}

DesktopMigration::Outcome DesktopMigration::removeChromiumLeftovers() const {
    std::size_t removed = 0;
    for (std::string_view name : chromiumLeftoverNames) {
        const std::string path = joinedPath(inputs.data.directory, name);
        if (entryExists(path) && removeEntry(path)) {
            ++removed;
        }
    }
    for (const std::string& folder : inputs.electronCaches) {
        if (exists(folder) && removeEntry(folder)) {
            ++removed;
        }
    }
    if (removed == 0) {
        return Outcome::none();
    }
    return Outcome::done("removed " + std::to_string(removed) + " Chromium entries");
}

void DesktopMigration::writeReport(const Report& report) const {
    OrderedJSON::Object steps;
    for (Step step : allSteps) {
        steps.setValue(rawValue(step), OrderedJSON(report.outcome(step).text()));
    }
    const std::string path = inputs.data.nativeMigrationReportFile();
    OrderedJSON::Object document;
    if (auto existing = readJSONFile(path); existing && existing->objectValue()) {
        document = *existing->objectValue();
    }
    const auto now = inputs.now ? inputs.now : [] { return std::chrono::system_clock::now(); };
    document.setValue("version", OrderedJSON(1));
    if (!document.value("firstRunAt")) {
        document.setValue("firstRunAt", OrderedJSON(ISO8601Timestamp::string(now())));
    }
    document.setValue("lastRunAt", OrderedJSON(ISO8601Timestamp::string(now())));
    document.setValue("steps", OrderedJSON(std::move(steps)));
    POSIX::createDirectories(inputs.data.directory, 0700);
    writeJSONFile(OrderedJSON(std::move(document)), path);
}

void DesktopMigration::log(const Report& report, const KorvaneLogger& logger) {
    for (Step step : allSteps) {
        const Outcome outcome = report.outcome(step);
        if (outcome.kind == Outcome::Kind::done) {
            logger.info("migrated from the Electron app", {{"event", LogValue("migration.step")},
                                                           {"step", LogValue(std::string(rawValue(step)))},
                                                           {"detail", LogValue(outcome.detail)}});
        } else if (outcome.kind == Outcome::Kind::failed) {
            logger.warn("could not migrate from the Electron app",
                        {{"event", LogValue("migration.failed")},
                         {"step", LogValue(std::string(rawValue(step)))},
                         {"err", LogValue(outcome.detail)}});
        }
    }
}

} // namespace korvane
