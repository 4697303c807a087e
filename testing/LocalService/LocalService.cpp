#include "testing/LocalService/LocalService.h"

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/ChildProcess.h"
#include "testing/FaultProxy.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceKeeping.h"
#include "testing/LocalService/LocalServiceState.h"
#include "testing/LocalService/LocalServiceTiles.h"
#include "testing/RcloneServer.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace korvane::testing {

using namespace localservice;
namespace fs = std::filesystem;

// The switch covers the enumerators without a default, so a compiler that warns of unhandled ones
// points at a kind added later. The return after it serves a value outside them, which prints as
// "request".
const char* kindName(LocalServiceEntry::Kind kind) {
    switch (kind) {
    case LocalServiceEntry::Kind::request:
        return "request";
    case LocalServiceEntry::Kind::unexpected:
        return "unexpected";
    case LocalServiceEntry::Kind::photo:
        return "photo";
    case LocalServiceEntry::Kind::part:
        return "part";
    case LocalServiceEntry::Kind::video:
        return "video";
    case LocalServiceEntry::Kind::attachment:
        return "attachment";
    case LocalServiceEntry::Kind::disconnect:
        return "disconnect";
    }
    return "request";
}

std::ostream& operator<<(std::ostream& out, const LocalServiceEntry& entry) {
    return out << kindName(entry.kind) << " " << entry.method << " " << entry.path << " " << entry.operation
               << " " << entry.status << " " << entry.name;
}

std::optional<std::string> LocalService::unavailableReason() {
    return RcloneServer::unavailableReason();
}

// The order matters throughout: old files are cleared before state is read, the library is whole
// before the SFTP host can take a photo, ports are settled before addresses are built from them,
// and HTTP requests are answered last. An exception on the way leaves no service.
LocalService::LocalService(Options options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    s.hostileStart = s.options.hostileStart;
    if (s.options.address != "127.0.0.1" && (s.options.gates || s.options.sftpUpstreamBytesPerSecond != 0 ||
                                             s.options.httpUpstreamBytesPerSecond != 0)) {
        throw std::invalid_argument("the local service's gates are on loopback only");
    }
    const std::string& folder = s.options.folder;
    s.receivedFolder = folder + "/received";
    s.journalPath = folder + "/journal.jsonl";
    s.statePath = folder + "/state.json";
    const std::string sftpRoot = folder + "/sftp";
    // Removes the four things a run keeps, by name, and leaves whatever else lies in the folder.
    // It has to come before the state file is looked for, or the old state would be restored after
    // all.
    if (s.options.fresh) {
        for (const std::string& kept : {s.receivedFolder, s.journalPath, s.statePath, sftpRoot}) {
            fs::remove_all(kept);
        }
    }
    fs::create_directories(folder);
    fs::create_directories(s.receivedFolder + "/photos");
    fs::create_directories(s.receivedFolder + "/videos");

    // Empty means that no earlier state was found, which the seeding, the ports and the sign-in
    // below go by. A state file that does not parse stops the start, so that it is not overwritten
    // by an empty state.
    std::optional<OrderedJSON> kept;
    if (fs::exists(s.statePath)) {
        try {
            kept = OrderedJSON::parse(std::string_view(readText(s.statePath)));
        } catch (const OrderedJSON::ParseError& error) {
            throw std::runtime_error("the state kept in " + s.statePath + " cannot be read (" + error.what() +
                                     "); start the service with --fresh to start it empty");
        }
        s.savedText = readText(s.statePath);
    }
    s.resumed = kept.has_value();
    s.password = s.options.password ? *s.options.password : randomToken(16);
    // The old entries are read before the file is opened for new ones, and it is opened to append
    // so that they stay. `restore` tells how many landings the kept state already counts; those
    // the journal holds beyond that are taken in next. Without kept state the count is 0.
    s.readJournal();
    s.journalFile.open(s.journalPath, std::ios::app);
    const std::size_t keptLandings = kept ? s.restore(*kept) : 0;
    s.takeInJournalLandings(keptLandings);
    // A person who gave the switch on the command line wants it on, whatever the account had.
    if (s.options.aiFeaturesEnabled || !kept) {
        // On a first start the option is stored even when it is false, so the preference has a
        // value from then on. On a resumed start with the option off, the restored value stands.
        s.preferences.setValue("aiFeaturesEnabled", s.options.aiFeaturesEnabled);
    }
    // Seeded on a first start only: the restored library would otherwise gain the same pictures
    // again, under new ids, at each start.
    if (s.options.seeded && !kept) {
        localservice::seedLibrary(s.media, s.nextID, s.receivedFolder + "/seeded");
    }
    if (s.options.pickerLibrary && !kept) {
        localservice::seedPickerLibrary(s.media, s.nextID);
    }
    s.madeUpFolder = s.receivedFolder + "/seeded-many";
    // Unlike the two libraries above, these are made at each start that asks for them, resumed or
    // not.
    if (s.options.seedPhotos > 0) {
        localservice::seedManyPhotos(s.media, s.nextID, s.madeUpFolder, s.options.seedPhotos);
    }

    // The library is whole before the host is up: a program that finds the host on its kept port
    // may send a photo at once.
    s.hostStoreServer = std::make_unique<HTTPTestServer>();
    // The handler captures the `State` pointer and not `this`. The state stays at one address on
    // the heap, and the destructor stops this server before the state is destroyed.
    s.hostStoreServer->fallback(
        [state = state_.get()](const RecordedRequest& request) { return state->hostStoreAnswer(request); });
    // Gating is decided for each road by itself: a speed limit on SFTP alone puts a gate before
    // the SFTP host and none before HTTP.
    const bool sftpGated = s.options.gates || s.options.sftpUpstreamBytesPerSecond != 0;
    const bool httpGated = s.options.gates || s.options.httpUpstreamBytesPerSecond != 0;
    const int keptHTTPPort = kept ? static_cast<int>(localservice::keptWhole(*kept, "httpPort")) : 0;
    const int keptSFTPPort = kept ? static_cast<int>(localservice::keptWhole(*kept, "sftpPort")) : 0;
    // With a gate in front, the kept port is left to the gate and the host gets 0, a free port.
    // With a kept port of 2222, say, the host listens elsewhere and the gate takes 2222, so a
    // client finds the service where it was.
    s.sftp = std::make_unique<RcloneServer>(
        RcloneServer::Kept{.root = sftpRoot,
                           .username = kept ? textMember(&*kept, "sftpUser") : std::string(),
                           .password = kept ? textMember(&*kept, "sftpPassword") : std::string(),
                           .port = sftpGated ? 0 : keptSFTPPort,
                           .store = RcloneServer::Store{s.hostStoreServer->baseURL(), s.hostBucket},
                           .address = s.options.address});

    // The ports of the run before when they are free, so that a program pointed at the service
    // then finds it again; others when they are not.
    auto onKeptPort = [](int port, const auto& listen) {
        // With 8080 kept but taken by another process, `listen(8080)` throws, the exception is
        // dropped and `listen(0)` takes a free port. An exception from that second try goes to the
        // caller.
        if (port != 0) {
            try {
                return listen(port);
            } catch (const std::exception&) {
            }
        }
        return listen(0);
    };
    // Gives back a function of the port alone, the shape `onKeptPort` calls, with the upstream
    // port copied in. The proxy starts with an empty list of faults and misbehaves only when told
    // to later.
    auto gateTo = [](int upstream) {
        return [upstream](int port) {
            return std::make_unique<FaultProxy>("127.0.0.1", upstream, std::vector<ProxyFault>{}, port);
        };
    };
    // The port is open from here on, but the handler is set at the end of the constructor, once
    // what it uses exists.
    http_ = onKeptPort(httpGated ? 0 : keptHTTPPort, [&](int port) {
        return std::make_unique<HTTPTestServer>(
            HTTPTestServer::Options{.address = s.options.address, .port = static_cast<std::uint16_t>(port)});
    });
    s.baseURL = http_->baseURL();
    if (httpGated) {
        httpGate_ = onKeptPort(keptHTTPPort, gateTo(http_->port()));
        // The presigned storage addresses go through the gate too.
        s.baseURL = "http://127.0.0.1:" + std::to_string(httpGate_->port());
        if (s.options.httpUpstreamBytesPerSecond != 0) {
            httpGate_->limitUpstream(s.options.httpUpstreamBytesPerSecond);
        }
    }
    if (sftpGated) {
        sftpGate_ = onKeptPort(keptSFTPPort, gateTo(s.sftp->port()));
        if (s.options.sftpUpstreamBytesPerSecond != 0) {
            sftpGate_->limitUpstream(s.options.sftpUpstreamBytesPerSecond);
        }
    }
    s.advertisedHTTPPort = httpGate_ ? httpGate_->port() : http_->port();
    // `sftpPort` prefers the gate, so this must follow the gate's making; earlier it would give
    // the port of the host behind it.
    s.advertisedSFTPPort = sftpPort();
    // Restored this late because it takes both the base URL of the earlier run and this run's, and
    // the latter is known only once the server and its gate have their ports.
    if (kept) {
        if (const OrderedJSON* pictures = kept->member("profile")) {
            s.profile = localservice::restoredProfile(*pictures, textMember(&*kept, "baseURL"), s.baseURL);
        }
    }
    // The assistant works under the state's own mutex and on the state's media, so its changes and
    // those of the HTTP answers exclude each other. It is made after the base URL is final, since
    // it is given that too.
    s.assistant = std::make_unique<localservice::Assistant>(localservice::Assistant::Context{
        .mediaMutex = s.mutex,
        .media = s.media,
        .baseURL = s.baseURL,
        .slug = s.slug(),
        .folder = s.receivedFolder + "/assistant",
        .pauseScale = s.options.assistantPauseScale,
        .record = [state = state_.get()](LocalServiceEntry entry) { state->record(std::move(entry)); },
        .aiEnabled =
            [state = state_.get()] {
                // Takes the same mutex the assistant is handed as `mediaMutex`, so the assistant
                // must not call this while holding it. The preference is looked up at each call,
                // so a change counts at once; a missing or non-boolean value means off.
                std::lock_guard lock(state->mutex);
                const OrderedJSON* on = state->preferences.value("aiFeaturesEnabled");
                return on && on->boolValue().value_or(false);
            }});
    if (kept) {
        if (const OrderedJSON* assistant = kept->member("assistant"); assistant && assistant->objectValue()) {
            s.assistant->restore(*assistant);
        }
    }
    // Writing waits until what was kept is restored and the ports are known: a state written
    // midway would replace the kept one with less than it held.
    s.keeping = true;
    s.writeKept();
    s.startKeeper();
    http_->fallback(
        [state = state_.get()](const RecordedRequest& request) { return state->answer(request); });
}

// The gates go before the servers they forward to, and the HTTP server before the state its
// handler points into, so no request is being answered while the rest is taken apart.
LocalService::~LocalService() {
    httpGate_.reset();
    sftpGate_.reset();
    http_.reset();
    // Kept while the host still names its sign-in; a file it hands the store after this is in
    // the journal, taken in as the next service starts, or unanswered, so it is sent again.
    state_->stopKeeper();
    // The host before its store: it may be handing the store a file as it goes.
    state_->sftp.reset();
    state_->hostStoreServer.reset();
}

// The API and the web share one address, the gate's when HTTP is gated.
std::string LocalService::apiURL() const {
    return state_->baseURL;
}

std::string LocalService::webURL() const {
    return state_->baseURL;
}

// The port clients are to use. Going to the host's own port would pass by the gate, and cuts,
// holds and speed limits would not be felt.
int LocalService::sftpPort() const {
    return sftpGate_ ? sftpGate_->port() : state_->sftp->port();
}

// Counts sockets at the host's own end, by local port, so a loopback connection, whose two ends
// both stand in the table, counts once. With a gate in front, these are the gate's connections to
// the host and not the clients' to the gate.
std::size_t LocalService::openSFTPConnections() const {
    // /proc/net/tcp and tcp6: "sl local_address rem_address st …", addresses as HEX_IP:HEX_PORT
    // and the state in hex (01 established, 08 close-wait).
    const int port = state_->sftp->port();
    std::size_t open = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // A table that cannot be opened yields no lines and adds nothing, as on a machine without
        // IPv6.
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            if (!(fields >> slot >> local >> remote >> state)) {
                continue;
            }
            // The port is the hex after the last colon: "0100007F:1F90" gives 1F90, which is 8080.
            const auto colon = local.rfind(':');
            if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) {
                continue;
            }
            // In close-wait the other end has closed but the host has not, so the host still holds
            // the connection. The listening socket has another state and is not counted.
            if (state == "01" || state == "08") {
                ++open;
            }
        }
    }
    return open;
}

// The methods that work a gate go through here, so calling one on a service started without that
// gate throws instead of following a null pointer.
FaultProxy& LocalService::gate(const std::unique_ptr<FaultProxy>& which) const {
    if (!which) {
        throw std::logic_error("the local service runs without gates");
    }
    return *which;
}

// Silent, the gate closes in its silence mode; otherwise it refuses. The SFTP host behind it keeps
// running either way.
void LocalService::cutSFTP(bool silently) {
    gate(sftpGate_).close(silently ? FaultProxy::Closing::silence : FaultProxy::Closing::refuse);
}

void LocalService::restoreSFTP() {
    gate(sftpGate_).reopen();
}

void LocalService::holdSFTPAfter(std::uint64_t bytes) {
    gate(sftpGate_).holdUpstreamAfter(bytes);
}

bool LocalService::sftpHeld() const {
    return gate(sftpGate_).upstreamHeld();
}

// Only the gates close; the servers and the state behind them live on, so `start` brings back the
// same service at the same ports. Both gates must exist, or `gate` throws.
void LocalService::stop() {
    gate(httpGate_).close();
    gate(sftpGate_).close();
}

void LocalService::start() {
    gate(httpGate_).reopen();
    gate(sftpGate_).reopen();
}

// The password and the note whether it is issued change under one lock, so whoever takes the lock
// sees both or neither. `persist` is called after the lock is dropped, as elsewhere here.
void LocalService::changeSFTPPassword(bool issued) {
    {
        std::lock_guard lock(state_->mutex);
        state_->sftp->changePassword();
        state_->issuesHostPassword = issued;
    }
    state_->persist();
}

std::string LocalService::slug() const {
    return state_->slug();
}

std::string LocalService::sftpEndpoint() const {
    return "sftp://" + state_->options.address + ":" + std::to_string(sftpPort());
}

const std::string& LocalService::email() const {
    return state_->options.email;
}

const std::string& LocalService::password() const {
    return state_->password;
}

const std::string& LocalService::journalPath() const {
    return state_->journalPath;
}

// The addresses are those in front of the gates, so a program started with this environment goes
// through them.
std::map<std::string, std::string> LocalService::environment() const {
    return {{"KORVANE_API_HOST", apiURL()},
            {"KORVANE_WEB_HOST", webURL()},
            {"KORVANE_SFTP_ENDPOINT", sftpEndpoint()},
            {"KORVANE_TILE_URL", localTileTemplate(state_->baseURL)}};
}

// Returns the access token first and the refresh token second, having called `persist` before
// handing them out.
std::pair<std::string, std::string> LocalService::issueSignIn() {
    OrderedJSON issued;
    {
        std::lock_guard lock(state_->mutex);
        issued = state_->issueTokens();
    }
    state_->persist();
    return {textMember(&issued, "accessToken"), textMember(&issued, "refreshToken")};
}

bool LocalService::resumed() const {
    return state_->resumed;
}

bool LocalService::aiFeaturesEnabled() const {
    std::lock_guard lock(state_->mutex);
    const OrderedJSON* on = state_->preferences.value("aiFeaturesEnabled");
    return on && on->boolValue().value_or(false);
}

// Two photos may share a name, since the id makes the stored path unique. With id 7 the file is
// "added-7", holds "photo 7" and a newline, and adds 8 bytes to the storage used. No journal entry
// is made here, so `landings` does not count it.
std::int64_t LocalService::addLibraryPhoto(const std::string& name) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const std::int64_t id = s.nextID++;
    // A few bytes that are no picture: nothing reads its pixels, and its size is not known.
    const std::string stored = s.receivedFolder + "/photos/added-" + std::to_string(id);
    const std::string bytes = "photo " + std::to_string(id) + "\n";
    writeText(stored, bytes);
    s.photos.push_back(localservice::receivedPhoto(id, name, std::nullopt, stored, bytes.size()));
    s.storageUsed += static_cast<std::int64_t>(bytes.size());
    lock.unlock();
    s.persist();
    return id;
}

// The file is copied, so the caller may change or remove its own afterwards: "/a/b.jpg" under id
// 12 becomes "photos/added-12-b.jpg". If the copy fails it throws before the photo is listed; the
// id is then used up. The size is read from the copy, so it fits the stored bytes.
std::int64_t LocalService::addLibraryPhotoFile(const std::string& path) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const std::int64_t id = s.nextID++;
    const std::string name = fs::path(path).filename().string();
    fs::create_directories(s.receivedFolder + "/photos");
    const std::string stored = s.receivedFolder + "/photos/added-" + std::to_string(id) + "-" + name;
    fs::copy_file(path, stored, fs::copy_options::overwrite_existing);
    const std::uint64_t size = fs::file_size(stored);
    s.photos.push_back(localservice::receivedPhoto(id, name, std::nullopt, stored, size));
    s.storageUsed += static_cast<std::int64_t>(size);
    lock.unlock();
    s.persist();
    return id;
}

std::int64_t LocalService::addLibraryVideo(const std::string& path) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const std::int64_t id = s.nextID++;
    const std::string name = fs::path(path).filename().string();
    fs::create_directories(s.receivedFolder + "/videos");
    const std::string stored = s.receivedFolder + "/videos/added-" + std::to_string(id) + "-" + name;
    fs::copy_file(path, stored, fs::copy_options::overwrite_existing);
    const std::uint64_t size = fs::file_size(stored);
    // Videos go to the media library, stamped with the present time. As with photos, the entry is
    // added only after the copy succeeded, so the library lists no video whose file is missing.
    s.media.videos.push_back({id, name, size, stored, localservice::now()});
    s.storageUsed += static_cast<std::int64_t>(size);
    lock.unlock();
    s.persist();
    return id;
}

void LocalService::changeProfilePicture(const std::string& kind, const std::string& jpeg) {
    {
        std::lock_guard lock(state_->mutex);
        localservice::storeProfilePicture(kind, jpeg, state_->profile, state_->receivedFolder + "/profile",
                                          state_->baseURL);
    }
    state_->persist();
}

// Holding an operation already held keeps its first gate, on which requests may be waiting. The
// running number gives a new hold a new name: "held X 1", then after a release "held X 2", so the
// gate opened for the first hold does not let the second one through.
void LocalService::holdOperation(const std::string& operation) {
    std::lock_guard lock(state_->mutex);
    state_->heldOperations.try_emplace(operation,
                                       "held " + operation + " " + std::to_string(++state_->holds));
}

// The hold is removed before its gate opens, so a request arriving in between is not held anew.
// The gate is opened with the mutex released, since the requests it wakes may need it. An
// operation not held is left alone.
void LocalService::releaseOperation(const std::string& operation) {
    std::string gate;
    {
        std::lock_guard lock(state_->mutex);
        const auto held = state_->heldOperations.find(operation);
        if (held == state_->heldOperations.end()) {
            return;
        }
        gate = held->second;
        state_->heldOperations.erase(held);
    }
    http_->openGate(gate);
}

// Replaces what was left of an earlier script and does not add to it; an empty list clears it.
void LocalService::scriptCameraVoice(std::vector<LocalServiceAnswer> answers) {
    std::lock_guard lock(state_->mutex);
    state_->cameraVoiceAnswers.assign(std::make_move_iterator(answers.begin()),
                                      std::make_move_iterator(answers.end()));
}

void LocalService::setHostileStart(std::string row) {
    std::lock_guard lock(state_->mutex);
    state_->hostileStart = std::move(row);
}

void LocalService::setHostilePictureDownload(std::string row) {
    std::lock_guard lock(state_->mutex);
    state_->hostilePictureDownload = std::move(row);
}

void LocalService::scriptAssistant(std::optional<std::string> script) {
    state_->assistant->playScript(std::move(script));
}

void LocalService::holdAssistantPauses() {
    state_->assistant->holdPauses();
}

// The assistant only names the gates its paused answers wait at; the HTTP server owns them and has
// to open them.
void LocalService::releaseAssistantPauses() {
    for (const std::string& gate : state_->assistant->releasePauses()) {
        http_->openGate(gate);
    }
}

// Lets one pause go on. An empty name means there was none to release, and no gate is opened.
void LocalService::releaseAssistantPause() {
    if (const std::string gate = state_->assistant->releasePause(); !gate.empty()) {
        http_->openGate(gate);
    }
}

std::vector<LocalServiceChat> LocalService::assistantChats() const {
    return state_->assistant->chats();
}

std::string LocalService::seedAssistantChat(const std::string& title, std::int64_t updatedAt) {
    std::string id = state_->assistant->seedChat(title, updatedAt);
    state_->persist();
    return id;
}

std::string LocalService::seedLongAssistantChat(const std::string& title, std::int64_t updatedAt,
                                                std::size_t messages) {
    std::string id = state_->assistant->seedLongChat(title, updatedAt, messages);
    state_->persist();
    return id;
}

std::vector<std::string> LocalService::assistantScripts() {
    return localservice::Assistant::scriptNames();
}

// A copy taken under the lock, so callers may go through it at leisure while new entries arrive.
std::vector<LocalServiceEntry> LocalService::journal() const {
    std::lock_guard lock(state_->mutex);
    return state_->journal;
}

// Counts requests and not photos: a thumbnail asked for twice counts twice, whatever status it was
// answered with.
std::size_t LocalService::thumbnailsAsked() const {
    std::lock_guard lock(state_->mutex);
    return std::size_t(
        std::count_if(state_->journal.begin(), state_->journal.end(), [](const LocalServiceEntry& entry) {
            return entry.method == "GET" &&
                   entry.path.starts_with(std::string(localservice::mediaBase) + "photos/") &&
                   entry.path.ends_with("/thumbnail");
        }));
}

// Each new entry starts the quiet time again. With `quiet` at 200 ms and an entry after 150 ms,
// the wait succeeds after 350 ms at the earliest, so `limit` must be well above `quiet`.
bool LocalService::waitForQuietJournal(std::chrono::milliseconds quiet,
                                       std::chrono::milliseconds limit) const {
    std::size_t count = journal().size();
    auto quietSince = std::chrono::steady_clock::now();
    return waitUntil(
        [&] {
            const std::size_t now = journal().size();
            if (now != count) {
                count = now;
                quietSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quietSince > quiet;
        },
        limit);
}

std::vector<LocalServiceEntry> LocalService::entries(LocalServiceEntry::Kind kind) const {
    std::vector<LocalServiceEntry> out;
    for (auto& entry : journal()) {
        if (entry.kind == kind) {
            out.push_back(entry);
        }
    }
    return out;
}

// One item per request of the operation, in the journal's order. A request sent without variables
// gives "(none)", so positions still match the requests.
std::vector<std::string> LocalService::variablesSent(const std::string& operation) const {
    std::vector<std::string> out;
    for (const LocalServiceEntry& entry : entries(LocalServiceEntry::Kind::request)) {
        if (entry.operation == operation) {
            out.push_back(entry.variables.value_or("(none)"));
        }
    }
    return out;
}

// A photo counts only once it is complete, which leaves out uploads broken off midway. Entries of
// other kinds are taken as they are.
std::vector<LocalServiceEntry> LocalService::landings(LocalServiceEntry::Kind kind) const {
    std::vector<LocalServiceEntry> out;
    for (auto& entry : entries(kind)) {
        if (kind != LocalServiceEntry::Kind::photo || entry.complete) {
            out.push_back(entry);
        }
    }
    return out;
}

// A landing counts when both its name and its bytes match, so a file sent twice gives 2 and a
// damaged one of the same name gives none. The name is compared first, which spares reading the
// stored files of the others.
std::size_t LocalService::landingsOf(const std::string& path, LocalServiceEntry::Kind kind) const {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string bytes = readText(path);
    std::size_t found = 0;
    for (const LocalServiceEntry& entry : landings(kind)) {
        if (entry.name == name && readText(entry.storedPath) == bytes) {
            ++found;
        }
    }
    return found;
}

// True for an empty list. Extra landings of a file do not matter here; use `landingsOf` or
// `landingsByName` to catch duplicates.
bool LocalService::landedIdentical(const std::vector<std::string>& paths,
                                   LocalServiceEntry::Kind kind) const {
    return std::all_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return landingsOf(path, kind) > 0; });
}

// Goes by name alone, without looking at the bytes: "a.jpg" landed twice gives 2, even if the
// contents differ. A name that never landed has no key.
std::map<std::string, int> LocalService::landingsByName(LocalServiceEntry::Kind kind) const {
    std::map<std::string, int> out;
    for (const LocalServiceEntry& entry : landings(kind)) {
        ++out[entry.name];
    }
    return out;
}

// `done` is asked at least once, even with a limit of zero, and again after the journal has grown.
// A change that adds no entry does not wake the wait, so `done` should turn on something the
// journal shows.
bool LocalService::waitFor(const std::function<bool(const std::vector<LocalServiceEntry>&)>& done,
                           std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Judged without the lock, so that `done` may ask the service itself.
        const std::vector<LocalServiceEntry> seen = journal();
        if (done(seen)) {
            return true;
        }
        std::unique_lock lock(state_->mutex);
        // Compares with the length that was judged, so an entry added between the copy and this
        // lock ends the wait at once and is not missed. At the deadline, entries not yet judged
        // still get one more look; false comes only when there are none.
        if (!state_->changed.wait_until(lock, deadline,
                                        [&] { return state_->journal.size() != seen.size(); })) {
            return false;
        }
    }
}

} // namespace korvane::testing
