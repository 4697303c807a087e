#include "testing/LocalService/LocalService.h"

#include "Imaging/ImageMetadata.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneCore/photo/ExifCaptureFields.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/ASCIICase.h"
#include "testing/ChildProcess.h"
#include "testing/FaultProxy.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceHostile.h"
#include "testing/LocalService/LocalServiceKeeping.h"
#include "testing/LocalService/LocalServiceProfile.h"
#include "testing/LocalService/LocalServiceSpots.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/LocalService/LocalServiceTiles.h"
#include "testing/MD5.h"
#include "testing/RcloneServer.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace korvane::testing {

namespace fs = std::filesystem;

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

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";
constexpr const char* authBase = "/api/v1/auth";
constexpr const char* videosBase = "/api/v1/upload/videos";
constexpr const char* storageBase = "/storage/videos/";
constexpr const char* devicePage = "/auth/device/";
constexpr const char* cameraVoicePath = "/api/v1/ai/camera/voice";
constexpr std::int64_t accountID = 1;
constexpr double storageQuota = 50e9;

std::string envelope(int code, const std::string& message, const std::optional<OrderedJSON>& data,
                     const std::optional<std::string>& reason = std::nullopt) {
    OrderedJSON::Object out{{"code", code}, {"msg", message}};
    if (data)
        out.setValue("data", *data);
    if (reason)
        out.setValue("reason", *reason);
    return OrderedJSON::text(out, 0);
}

ScriptedResponse ok(const OrderedJSON& data) {
    return ScriptedResponse::json(200, envelope(200, "ok", data));
}

ScriptedResponse refused(int status, const std::string& message, std::optional<std::string> reason = {},
                         std::optional<OrderedJSON> data = {}) {
    return ScriptedResponse::json(status, envelope(status, message, data, reason));
}

ScriptedResponse graphQLData(const OrderedJSON& data) {
    return ScriptedResponse::json(200, OrderedJSON::text(OrderedJSON::Object{{"data", data}}, 0));
}

ScriptedResponse graphQLError(int status, const std::string& message) {
    OrderedJSON::Array errors{OrderedJSON::Object{{"message", message}}};
    return ScriptedResponse::json(status, OrderedJSON::text(OrderedJSON::Object{{"errors", errors}}, 0));
}

std::optional<OrderedJSON> parseBody(const std::string& body) {
    try {
        return OrderedJSON::parse(std::string_view(body));
    } catch (const OrderedJSON::ParseError&) {
        return std::nullopt;
    }
}

std::string textMember(const OrderedJSON* value, std::string_view key) {
    const OrderedJSON* member = value ? value->member(key) : nullptr;
    const std::string* text = member ? member->stringValue() : nullptr;
    return text ? *text : std::string();
}

std::optional<std::int64_t> numberMember(const OrderedJSON* value, std::string_view key) {
    const OrderedJSON* member = value ? value->member(key) : nullptr;
    std::optional<double> number = member ? member->numberValue() : std::nullopt;
    if (!number)
        return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::string queryValue(const std::string& target, const std::string& key) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos)
        return {};
    std::string query = target.substr(question + 1);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(start, end - start);
        if (pair.starts_with(key + "="))
            return pair.substr(key.size() + 1);
        start = end + 1;
    }
    return {};
}

// "%XX" read as its byte, and "+" as a space where `plusIsSpace` (a form field, not a path).
std::string percentDecoded(std::string_view raw, bool plusIsSpace = false) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (plusIsSpace && raw[i] == '+') {
            out += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// A form field of an "application/x-www-form-urlencoded" body.
std::string formValue(const std::string& body, const std::string& key) {
    return percentDecoded(queryValue("?" + body, key), true);
}

std::vector<std::string> pathSegments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// A landed JPEG that lacks its end marker was cut off in transfer: the service holds no photo then.
bool looksComplete(const std::string& path, const std::string& name) {
    const std::string lower = Text::asciiLowercased(name);
    const bool jpeg = lower.ends_with(".jpg") || lower.ends_with(".jpeg");
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size == 0)
        return false;
    if (!jpeg)
        return true;
    std::ifstream in(path, std::ios::binary);
    in.seekg(-2, std::ios::end);
    char end[2] = {};
    in.read(end, 2);
    return in && static_cast<unsigned char>(end[0]) == 0xFF && static_cast<unsigned char>(end[1]) == 0xD9;
}

// An ISO-8601 UTC date-time to the second, as the service writes its dates.
std::string isoTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The variables of a GraphQL request as the sender wrote them, member order and nulls kept; none
// when the request sent none.
std::optional<std::string> variablesAsSent(const std::string& body) {
    auto parsed = parseBody(body);
    const OrderedJSON* variables = parsed ? parsed->member("variables") : nullptr;
    if (!variables)
        return std::nullopt;
    try {
        return OrderedJSON::text(*variables, 0);
    } catch (const std::exception&) {
        // A journal line is never worth failing the request it records.
        return std::nullopt;
    }
}

// The capture date the upload identities name, read from a received photo's bytes.
std::optional<std::string> receivedCaptureDate(const std::string& path) {
    if (auto texts = ImageMetadata::captureTexts(path))
        return ExifCaptureFields{texts->dateTimeOriginal, texts->subsecTimeOriginal,
                                 texts->offsetTimeOriginal, texts->offsetTime}
            .captureDate(true);
    return std::nullopt;
}

// The number a received file's name begins with (its place in the order files were received).
std::uint64_t sequenceOf(const std::string& fileName) {
    const std::size_t digits = fileName.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || digits > 12 || fileName[digits] != '-')
        return 0;
    return std::stoull(fileName.substr(0, digits));
}

std::string sequenceName(std::uint64_t sequence, const std::string& name) {
    std::string number = std::to_string(sequence);
    return std::string(6 - std::min<std::size_t>(6, number.size()), '0') + number + "-" + name;
}

} // namespace

struct LocalService::State {
    using Photo = localservice::StoredPhoto;
    struct Credential {
        std::int64_t id = 0;
        std::string name;
        bool enabled = true;
    };
    struct Video {
        std::string filename;
        std::uint64_t sizeBytes = 0;
        std::int64_t partCount = 0;
        std::map<std::int64_t, std::string> parts; // part number -> stored file
        std::map<std::int64_t, std::string> etags;
        bool completed = false;
    };
    struct DeviceSession {
        std::string pollToken;
        std::chrono::system_clock::time_point expiresAt;
        bool approved = false;
        bool collected = false;

        bool expired() const { return std::chrono::system_clock::now() >= expiresAt; }
    };

    Options options;
    // The rows of the hostile tables the current-user query and the assistant's pictures are
    // answered as, when named; under `mutex`.
    std::string hostileStart;
    std::string hostilePictureDownload;
    std::string password;
    std::string receivedFolder;
    std::string journalPath;
    // What the service holds, kept whole beside the journal (see `persist`).
    std::string statePath;
    bool resumed = false;
    // Set once what was kept is read back: a state kept before would forget part of it.
    std::atomic<bool> keeping = false;
    std::mutex saving;
    std::string savedText;
    // The writer behind the requests (`persist`).
    std::thread keeper;
    std::mutex keeperMutex;
    std::condition_variable keeperWake;
    bool keepWanted = false;
    bool keeperStopping = false;
    // The photo and video landings in the journal: those after the kept state's count are taken
    // into the library again as the service starts (it was killed between the two writes).
    std::size_t landingsRecorded = 0;
    int advertisedHTTPPort = 0;
    int advertisedSFTPPort = 0;
    std::string baseURL; // of the HTTP server
    std::unique_ptr<RcloneServer> sftp;
    // Whether a new SFTP credential carries the password the host takes.
    bool issuesHostPassword = true;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<LocalServiceEntry> journal;
    std::ofstream journalFile;
    std::set<std::string> accessTokens;
    std::set<std::string> refreshTokens;
    std::set<std::string> challenges;
    std::vector<Credential> credentials;
    // The library: what arrived on the upload road, what it was seeded with, the journeys.
    localservice::MediaStore media;
    localservice::ProfilePictures profile;
    int keptBodies = 0;
    std::vector<Photo>& photos = media.photos;
    std::map<std::int64_t, Video> videos;
    std::map<std::string, std::string> storageTokens; // storage path -> its signature
    std::map<std::string, DeviceSession> deviceSessions;
    std::int64_t nextID = 1;
    // Taken without the lock: the landings of files sent at once name theirs without waiting.
    std::atomic<std::uint64_t> sequence = 0;
    // What the account stores: the photos received whole and the videos completed.
    std::int64_t storageUsed = 0;
    // The account's preferences as the settings read and change them, by their GraphQL names.
    OrderedJSON::Object preferences{{"overviewKnownFacesOnly", false}, {"aiConsentProvider", ""},
                                    {"aiFeaturesEnabled", false},      {"faceRecognitionEnabled", false},
                                    {"aiRatingEnabled", false},        {"aiCommentEnabled", false},
                                    {"writeGeoToExifIfEmpty", false},  {"privacyScreenEnabled", false},
                                    {"assistantMemoryEnabled", false}, {"assistantMemoryFromChats", false},
                                    {"defaultImageFilter", nullptr}};

    std::unique_ptr<localservice::Assistant> assistant;
    std::deque<LocalServiceAnswer> cameraVoiceAnswers;
    // The photos made up for trying the application at scale live here (`Options::seedPhotos`).
    std::string madeUpFolder;
    std::map<std::string, PhotoPlacement> placements; // by stored path
    // The operations whose answers wait, each at a gate of its own hold.
    std::map<std::string, std::string, std::less<>> heldOperations;
    int holds = 0;

    // What the SFTP host's store holds: each name with the size and digest last written to it.
    struct HeldObject {
        std::uint64_t size = 0;
        std::string md5;
    };
    static constexpr const char* hostStoreModified = "2024-01-01T00:00:00.000Z";
    const std::string hostBucket = "store";
    std::map<std::string, HeldObject> hostStore;
    std::unique_ptr<HTTPTestServer> hostStoreServer;

    std::string slug() const { return sftp->username(); }

    void record(LocalServiceEntry entry) {
        {
            std::lock_guard lock(mutex);
            recordHeld(std::move(entry));
        }
        persist();
    }

    // The caller holds the lock, so that what a landing changes in the library and its journal
    // line are one step for `persist`.
    void recordHeld(LocalServiceEntry entry) {
        journalFile << OrderedJSON::text(localservice::journalLine(entry), 0) << '\n';
        journalFile.flush();
        if (entry.kind == LocalServiceEntry::Kind::photo || entry.kind == LocalServiceEntry::Kind::video)
            ++landingsRecorded;
        journal.push_back(std::move(entry));
        changed.notify_all();
    }

    // Asks for what the service holds to be written soon, behind the request that changed it:
    // made on every request, the whole state (megabytes at the size of a real library) cost each
    // request seconds. Changes that come together are written once. A photo or video that landed
    // meanwhile is in the journal, which is written at once, so a kill loses none of them.
    void persist() {
        if (!keeping)
            return;
        {
            std::lock_guard lock(keeperMutex);
            keepWanted = true;
        }
        keeperWake.notify_one();
    }

    void startKeeper() {
        keeper = std::thread([this] {
            std::unique_lock lock(keeperMutex);
            for (;;) {
                keeperWake.wait(lock, [&] { return keepWanted || keeperStopping; });
                if (keeperStopping)
                    return;
                keeperWake.wait_for(lock, std::chrono::milliseconds(100), [&] { return keeperStopping; });
                keepWanted = false;
                lock.unlock();
                writeKept();
                lock.lock();
            }
        });
    }

    // What was asked for written now, and no more writes behind: the service is going.
    void stopKeeper() {
        {
            std::lock_guard lock(keeperMutex);
            keeperStopping = true;
        }
        keeperWake.notify_one();
        if (keeper.joinable())
            keeper.join();
        writeKept();
    }

    ~State() {
        if (keeper.joinable()) {
            {
                std::lock_guard lock(keeperMutex);
                keeperStopping = true;
            }
            keeperWake.notify_one();
            keeper.join();
        }
    }

    // Everything the service holds but its journal, as one file replaced whole, so that a kill at
    // any moment leaves either the state before a change or the one after it. Written only when
    // it changed.
    void writeKept() {
        if (!keeping)
            return;
        std::lock_guard keepingOne(saving);
        OrderedJSON kept;
        {
            std::lock_guard lock(mutex);
            kept = keptState();
        }
        // Written out without the lock, which the landings wait for.
        std::string text = OrderedJSON::fileData(kept);
        if (text == savedText)
            return;
        try {
            AtomicFile::replaceContents(text, statePath);
            savedText = std::move(text);
        } catch (const std::exception& error) {
            // The request that made the change is answered all the same; the next change tries again.
            std::cerr << "the local service could not keep its state: " << error.what() << std::endl;
        }
    }

    // The caller holds the lock.
    OrderedJSON keptState() const {
        OrderedJSON::Array access, refresh, kept;
        for (const std::string& token : accessTokens)
            access.push_back(token);
        for (const std::string& token : refreshTokens)
            refresh.push_back(token);
        for (const Credential& credential : credentials)
            kept.push_back(OrderedJSON::Object{
                {"id", credential.id}, {"name", credential.name}, {"enabled", credential.enabled}});
        OrderedJSON::Object uploads;
        for (const auto& [id, video] : videos) {
            OrderedJSON::Object parts, etags;
            for (const auto& [number, stored] : video.parts)
                parts.setValue(std::to_string(number), stored);
            for (const auto& [number, etag] : video.etags)
                etags.setValue(std::to_string(number), etag);
            uploads.setValue(std::to_string(id), OrderedJSON::Object{{"filename", video.filename},
                                                                     {"sizeBytes", video.sizeBytes},
                                                                     {"partCount", video.partCount},
                                                                     {"parts", std::move(parts)},
                                                                     {"etags", std::move(etags)},
                                                                     {"completed", video.completed}});
        }
        OrderedJSON::Object signatures;
        for (const auto& [path, signature] : storageTokens)
            signatures.setValue(path, signature);
        return OrderedJSON::Object{{"password", password},
                                   {"baseURL", baseURL},
                                   {"httpPort", advertisedHTTPPort},
                                   {"sftpPort", advertisedSFTPPort},
                                   {"sftpUser", sftp->username()},
                                   {"sftpPassword", sftp->password()},
                                   {"issuesHostPassword", issuesHostPassword},
                                   {"accessTokens", std::move(access)},
                                   {"refreshTokens", std::move(refresh)},
                                   {"credentials", std::move(kept)},
                                   {"nextID", nextID},
                                   {"sequence", sequence.load()},
                                   {"storageUsed", storageUsed},
                                   {"keptBodies", keptBodies},
                                   {"landings", landingsRecorded},
                                   {"preferences", preferences},
                                   {"media", localservice::keptMedia(media)},
                                   {"videoUploads", std::move(uploads)},
                                   {"storageSignatures", std::move(signatures)},
                                   {"profile", localservice::keptProfile(profile)},
                                   {"assistant", assistant ? assistant->kept() : OrderedJSON(nullptr)}};
    }

    std::string newToken() { return randomToken(32); }

    OrderedJSON userRecord() const {
        return OrderedJSON::Object{{"id", accountID},
                                   {"name", "Ann"},
                                   {"email", options.email},
                                   {"avatar", ""},
                                   {"slug", slug()},
                                   {"tier", "pro"},
                                   {"storageUsedBytes", storageUsed},
                                   {"emailVerificationRequired", false}};
    }

    // A new access and refresh pair; the caller holds the lock.
    OrderedJSON issueTokens() {
        std::string access = newToken();
        std::string refresh = newToken();
        accessTokens.insert(access);
        refreshTokens.insert(refresh);
        return OrderedJSON::Object{
            {"user", userRecord()}, {"accessToken", access}, {"refreshToken", refresh}, {"expiresIn", 3600}};
    }

    bool authorized(const RecordedRequest& request) const {
        std::string token = request.header("Authorization").value_or("");
        if (!token.starts_with("Bearer "))
            return false;
        std::lock_guard lock(mutex);
        return accessTokens.contains(token.substr(7));
    }

    // ---- sign-in ----

    ScriptedResponse signIn(const RecordedRequest& request, const std::string& step) {
        auto body = parseBody(request.body);
        if (request.method != "POST" || !body)
            return refused(400, "Bad request");
        std::lock_guard lock(mutex);
        if (step == "/login") {
            if (textMember(&*body, "email") != options.email || textMember(&*body, "password") != password)
                return refused(401, "Invalid email or password", "invalid_credentials");
            if (options.secondFactorCode) {
                std::string challenge = newToken();
                challenges.insert(challenge);
                return ok(OrderedJSON::Object{
                    {"twoFactorChallenge", OrderedJSON::Object{{"token", challenge},
                                                               {"expiresIn", 300},
                                                               {"methods", OrderedJSON::Array{"totp"}}}}});
            }
            return ok(issueTokens());
        }
        if (step == "/login/2fa") {
            if (!challenges.contains(textMember(&*body, "challengeToken")))
                return refused(401, "The sign-in took too long", "two_factor_challenge_expired");
            if (!options.secondFactorCode || textMember(&*body, "code") != *options.secondFactorCode)
                return refused(401, "Invalid code", "two_factor_invalid_code",
                               OrderedJSON::Object{{"attemptsRemaining", 4}});
            challenges.erase(textMember(&*body, "challengeToken"));
            return ok(issueTokens());
        }
        if (step == "/login/methods") {
            const bool known = textMember(&*body, "email") == options.email;
            return ok(OrderedJSON::Object{{"exists", known},
                                          {"password", known},
                                          {"passkey", false},
                                          {"magicLink", false},
                                          {"loginApproval", false}});
        }
        // The refresh: the old pair is spent, a new one answered.
        const std::string refresh = textMember(&*body, "refreshToken");
        if (!refreshTokens.contains(refresh))
            return refused(401, "Invalid refresh token", "invalid_refresh_token");
        refreshTokens.erase(refresh);
        return ok(issueTokens());
    }

    ScriptedResponse device(const RecordedRequest& request, const std::vector<std::string>& segments) {
        // /api/v1/auth/device/sessions[/<id>/token]
        std::lock_guard lock(mutex);
        if (segments.size() == 5) {
            std::string id = randomToken(16);
            DeviceSession session{newToken(),
                                  std::chrono::system_clock::now() + options.deviceSignInLifetime};
            deviceSessions[id] = session;
            return ok(OrderedJSON::Object{{"sessionId", id},
                                          {"pollToken", session.pollToken},
                                          {"expiresAt", isoTime(session.expiresAt)},
                                          {"pollIntervalSeconds", 1}});
        }
        auto found = deviceSessions.find(segments[5]);
        auto body = parseBody(request.body);
        // An expired request is gone, as the service forgets it.
        if (found == deviceSessions.end() || found->second.collected || found->second.expired() || !body ||
            textMember(&*body, "pollToken") != found->second.pollToken)
            return refused(404, "Session not found", "device_session_not_found");
        if (!found->second.approved)
            return ok(OrderedJSON::Object{{"status", "pending"}});
        found->second.collected = true;
        OrderedJSON tokens = issueTokens();
        OrderedJSON::Object* answer = tokens.objectValue();
        answer->setValue("status", "approved");
        return ok(tokens);
    }

    // The web page where the person approves a device sign-in with the account's password.
    ScriptedResponse devicePageAnswer(const RecordedRequest& request, const std::string& id) {
        std::lock_guard lock(mutex);
        auto found = deviceSessions.find(id);
        if (found == deviceSessions.end() || found->second.expired())
            return ScriptedResponse::text(404, "No such sign-in, or it expired.\n");
        if (request.method == "POST") {
            if (formValue(request.body, "email") == options.email &&
                formValue(request.body, "password") == password) {
                found->second.approved = true;
                return ScriptedResponse::text(200, "Signed in. Return to Korvane.\n");
            }
            return ScriptedResponse::text(403, "Wrong e-mail or password.\n");
        }
        auto page = ScriptedResponse::text(
            200, "<!doctype html><title>Korvane sign-in</title><form method=post>"
                 "<input name=email placeholder=E-mail><input name=password type=password>"
                 "<button>Sign in</button></form>\n");
        page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        return page;
    }

    // ---- GraphQL ----

    ScriptedResponse graphQL(const RecordedRequest& request, std::string& operation) {
        auto body = parseBody(request.body);
        if (request.method != "POST" || !body)
            return graphQLError(400, "Bad request");
        operation = textMember(&*body, "operationName");
        if (!authorized(request))
            return graphQLError(401, "Unauthorized");
        const OrderedJSON* variables = body->member("variables");
        std::lock_guard lock(mutex);
        if (operation == "DesktopCurrentUser") {
            return graphQLData(
                OrderedJSON::Object{{"me", OrderedJSON::Object{{"__typename", "User"},
                                                               {"id", accountID},
                                                               {"name", "Ann"},
                                                               {"email", options.email},
                                                               {"avatar", profile.avatarUrl.value_or("")},
                                                               {"slug", slug()},
                                                               {"storageUsedBytes", storageUsed},
                                                               {"storageQuotaBytes", storageQuota},
                                                               {"tier", "pro"},
                                                               {"memory", nullptr}}}});
        }
        if (operation == "DesktopFirstRun") {
            return graphQLData(OrderedJSON::Object{
                {"me", OrderedJSON::Object{{"__typename", "User"},
                                           {"id", accountID},
                                           {"email", options.email},
                                           {"emailVerificationRequired", false}}},
                {"images", OrderedJSON::Object{
                               {"__typename", "ImageConnection"},
                               {"pageInfo", OrderedJSON::Object{{"__typename", "PageInfo"},
                                                                {"totalCount", static_cast<std::int64_t>(
                                                                                   photos.size())}}}}}});
        }
        if (operation == "DesktopUploadPreflight") {
            return graphQLData(
                OrderedJSON::Object{{"me", OrderedJSON::Object{{"__typename", "User"},
                                                               {"id", accountID},
                                                               {"storageUsedBytes", storageUsed},
                                                               {"storageQuotaBytes", storageQuota}}}});
        }
        if (operation == "DesktopSftpCredentials") {
            OrderedJSON::Array list;
            for (const Credential& credential : credentials)
                list.push_back(OrderedJSON::Object{{"__typename", "SFTPCredential"},
                                                   {"id", credential.id},
                                                   {"enabled", credential.enabled}});
            return graphQLData(OrderedJSON::Object{{"sftpCredentials", std::move(list)}});
        }
        if (operation == "DesktopCreateSftpCredential") {
            // Every credential of the account signs in to the one SFTP host with its password.
            Credential credential{nextID++, textMember(variables, "name"), true};
            credentials.push_back(credential);
            return graphQLData(OrderedJSON::Object{
                {"createSFTPCredential",
                 OrderedJSON::Object{
                     {"__typename", "SFTPCredentialWithPassword"},
                     {"id", credential.id},
                     {"name", credential.name},
                     {"password", issuesHostPassword ? sftp->password() : "refused-" + randomToken(16)}}}});
        }
        if (operation == "DesktopDeleteSftpCredential") {
            bool found = false;
            for (Credential& credential : credentials)
                if (credential.id == numberMember(variables, "id").value_or(0) && credential.enabled) {
                    credential.enabled = false;
                    found = true;
                }
            return graphQLData(OrderedJSON::Object{{"deleteSFTPCredential", found}});
        }
        if (operation == "ExistingUploadIdentities") {
            // A photo is held when one with the same original name and capture time was received.
            OrderedJSON::Array matches;
            const OrderedJSON* identities = variables ? variables->member("identities") : nullptr;
            if (identities && identities->arrayValue())
                for (const OrderedJSON& identity : *identities->arrayValue())
                    for (const Photo& photo : photos)
                        if (photo.name == textMember(&identity, "originalFilename") && photo.capturedAt &&
                            *photo.capturedAt == textMember(&identity, "capturedAt")) {
                            matches.push_back(
                                OrderedJSON::Object{{"__typename", "ExistingUploadIdentity"},
                                                    {"clientKey", textMember(&identity, "clientKey")},
                                                    {"imageId", photo.imageId}});
                            break;
                        }
            return graphQLData(OrderedJSON::Object{{"existingUploadIdentities", std::move(matches)}});
        }
        if (operation == "DesktopExistingVideoUploads") {
            OrderedJSON::Array matches;
            const OrderedJSON* identities = variables ? variables->member("identities") : nullptr;
            if (identities && identities->arrayValue())
                for (const OrderedJSON& identity : *identities->arrayValue())
                    for (const auto& [id, video] : videos)
                        if (video.completed && video.filename == textMember(&identity, "filename") &&
                            static_cast<std::int64_t>(video.sizeBytes) ==
                                numberMember(&identity, "sizeBytes").value_or(-1)) {
                            matches.push_back(
                                OrderedJSON::Object{{"__typename", "ExistingVideoUpload"},
                                                    {"clientKey", textMember(&identity, "clientKey")},
                                                    {"videoId", id}});
                            break;
                        }
            return graphQLData(OrderedJSON::Object{{"existingVideoUploads", std::move(matches)}});
        }
        if (operation == "PreferencesQuery")
            return graphQLData(OrderedJSON::Object{
                {"me", OrderedJSON::Object{
                           {"__typename", "User"},
                           {"id", accountID},
                           {"hasPassword", true},
                           {"preferences", preferencesRecord({"overviewKnownFacesOnly", "aiConsentProvider",
                                                              "aiFeaturesEnabled", "faceRecognitionEnabled",
                                                              "aiRatingEnabled", "aiCommentEnabled",
                                                              "writeGeoToExifIfEmpty", "privacyScreenEnabled",
                                                              "hasSecretKeyword", "visiblePeopleIds"})}}}});
        if (operation == "UserMemory")
            return graphQLData(OrderedJSON::Object{
                {"me", OrderedJSON::Object{
                           {"__typename", "User"},
                           {"id", accountID},
                           {"preferences", preferencesRecord({"aiFeaturesEnabled", "assistantMemoryEnabled",
                                                              "assistantMemoryFromChats"})},
                           {"memory", nullptr},
                           {"memoryItems", OrderedJSON::Array{}}}}});
        if (operation == "UpdatePreferencesMutation" || operation == "UpdateMemoryPreferences") {
            const OrderedJSON* input = variables ? variables->member("input") : nullptr;
            if (!input || !input->objectValue())
                return graphQLError(400, "The preferences to change are missing");
            // Only what the account keeps is taken; a field it does not know is refused.
            for (const auto& entry : input->objectValue()->entries) {
                if (entry.key == "aiConsentVersion")
                    continue;
                if (!preferences.value(entry.key))
                    return graphQLError(400, "Unknown preference " + entry.key);
                preferences.setValue(entry.key, entry.value);
            }
            if (operation == "UpdateMemoryPreferences")
                return graphQLData(OrderedJSON::Object{
                    {"updateUserPreferences",
                     preferencesRecord({"assistantMemoryEnabled", "assistantMemoryFromChats"})}});
            return graphQLData(OrderedJSON::Object{
                {"updateUserPreferences",
                 preferencesRecord({"overviewKnownFacesOnly", "aiFeaturesEnabled", "faceRecognitionEnabled",
                                    "aiRatingEnabled", "aiCommentEnabled", "writeGeoToExifIfEmpty",
                                    "privacyScreenEnabled", "hasSecretKeyword", "visiblePeopleIds",
                                    "defaultImageFilter"})}});
        }
        const std::string document = textMember(&*body, "query");
        localservice::GraphQLCall call{media, nextID, baseURL, accountID, operation, variables, document};
        if (auto answer = localservice::profileOperation(call, profile, slug()))
            return *answer;
        if (auto answer = localservice::pickerOperation(call, slug()))
            return *answer;
        if (auto answer = localservice::libraryOperation(call))
            return *answer;
        if (auto answer = localservice::journeyOperation(call))
            return *answer;
        if (auto answer = localservice::chatOperation(call, *assistant))
            return *answer;
        if (auto answer = localservice::tobrinOperation(call))
            return *answer;
        if (isSpotsOperation(operation)) {
            std::vector<ReceivedPhoto> received;
            received.reserve(photos.size());
            for (const Photo& photo : photos)
                received.push_back({photo.imageId, photo.name, placementOf(photo)});
            return graphQLData(spotsData(operation, variables, received, baseURL));
        }
        operation = operation.empty() ? "(none)" : operation;
        return graphQLError(404, "Unknown operation");
    }

    // Where a photo was taken, read from its file once (a file's bytes never change under its
    // name): the photo map is asked for at every pan, and reading every file's EXIF each time
    // took seconds at the size of a real library. The made-up photos share a few pictures, so
    // they are placed where they say. The caller holds the lock.
    PhotoPlacement placementOf(const Photo& photo) {
        if (photo.storedPath.starts_with(madeUpFolder + "/")) {
            PhotoPlacement placement{.position = std::nullopt, .size = std::pair(photo.width, photo.height)};
            if (photo.latitude && photo.longitude)
                placement.position = std::pair(*photo.latitude, *photo.longitude);
            return placement;
        }
        auto found = placements.find(photo.storedPath);
        if (found == placements.end())
            found =
                placements.emplace(photo.storedPath, korvane::testing::placementOf(photo.storedPath)).first;
        return found->second;
    }

    // The preferences with the fields a selection names; the caller holds the lock.
    OrderedJSON preferencesRecord(std::initializer_list<std::string_view> fields) const {
        OrderedJSON::Object out{{"__typename", "UserPreferences"}, {"id", accountID}};
        for (std::string_view field : fields) {
            if (field == "hasSecretKeyword")
                out.setValue(std::string(field), false);
            else if (field == "visiblePeopleIds")
                out.setValue(std::string(field), OrderedJSON::Array{});
            else if (const OrderedJSON* value = preferences.value(field))
                out.setValue(std::string(field), *value);
        }
        return out;
    }

    // ---- camera voice commands ----

    // Only a body of the command's shape is taken: the text, the three current values and the
    // three lists of offered ones.
    static bool isVoiceCommand(const std::optional<OrderedJSON>& body) {
        const OrderedJSON* text = body ? body->member("text") : nullptr;
        const OrderedJSON* current = body ? body->member("current") : nullptr;
        const OrderedJSON* offered = body ? body->member("options") : nullptr;
        if (!text || !text->stringValue() || !current || !offered)
            return false;
        for (const char* setting : {"shutter", "aperture", "iso"}) {
            const OrderedJSON* value = current->member(setting);
            const OrderedJSON* list = offered->member(setting);
            if (!value || !value->stringValue() || !list || !list->arrayValue())
                return false;
            for (const OrderedJSON& item : *list->arrayValue())
                if (!item.stringValue())
                    return false;
        }
        return true;
    }

    ScriptedResponse cameraVoice(const RecordedRequest& request) {
        if (request.method != "POST")
            return refused(405, "Method not allowed");
        if (!authorized(request))
            return refused(401, "Unauthorized");
        const auto body = parseBody(request.body);
        if (!isVoiceCommand(body))
            return refused(400, "Bad request");
        {
            std::lock_guard lock(mutex);
            if (!cameraVoiceAnswers.empty()) {
                LocalServiceAnswer next = std::move(cameraVoiceAnswers.front());
                cameraVoiceAnswers.pop_front();
                return ScriptedResponse::json(next.status, std::move(next.body));
            }
        }
        const OrderedJSON& current = *body->member("current");
        return ok(OrderedJSON::Object{{"shutter", *current.member("shutter")},
                                      {"aperture", *current.member("aperture")},
                                      {"iso", *current.member("iso")},
                                      {"changed", OrderedJSON::Array{}},
                                      {"explanation", "Nothing to change."},
                                      {"transcript", *body->member("text")}});
    }

    // ---- video uploads ----

    std::string presign(const std::string& storagePath) {
        std::string signature = randomToken(24);
        storageTokens[storagePath] = signature;
        return baseURL + storagePath + "?signature=" + signature;
    }

    OrderedJSON videoResult(std::int64_t id, const Video& video) const {
        return OrderedJSON::Object{{"id", id},
                                   {"title", fs::path(video.filename).stem().string()},
                                   {"filename", video.filename},
                                   {"sizeBytes", static_cast<std::int64_t>(video.sizeBytes)},
                                   {"mimeType", "video/mp4"},
                                   {"status", "processing"},
                                   {"createdAt", static_cast<std::int64_t>(1767225600)}};
    }

    std::optional<ScriptedResponse> videoExchange(const RecordedRequest& request,
                                                  const std::vector<std::string>& segments) {
        // api v1 upload videos [id [step [confirm]]]
        if (request.method != "POST")
            return std::nullopt;
        if (!authorized(request))
            return refused(401, "Unauthorized");
        auto body = parseBody(request.body);
        if (!body)
            return refused(400, "Bad request");
        std::unique_lock lock(mutex);
        if (segments.size() == 4) {
            const auto size = numberMember(&*body, "sizeBytes");
            const std::string filename = textMember(&*body, "filename");
            if (!size || *size < 0 || filename.empty())
                return refused(400, "A video needs a name and a size");
            const std::int64_t id = nextID++;
            const auto partSize = static_cast<std::int64_t>(options.videoPartSize);
            Video video;
            video.filename = filename;
            video.sizeBytes = static_cast<std::uint64_t>(*size);
            video.partCount = std::max<std::int64_t>(1, (*size + partSize - 1) / partSize);
            videos[id] = video;
            return ok(OrderedJSON::Object{{"videoId", id},
                                          {"s3Key", "videos/" + std::to_string(id) + "/" + filename},
                                          {"partSizeBytes", partSize},
                                          {"partCount", video.partCount},
                                          {"contentType", textMember(&*body, "mimeType")}});
        }
        const auto id = wholeNumber(segments[4]);
        auto found = id ? videos.find(*id) : videos.end();
        if (found == videos.end())
            return std::nullopt;
        Video& video = found->second;
        const std::string step = segments.size() >= 6 ? segments[5] : "";
        const bool confirm = segments.size() == 7 && segments[6] == "confirm";
        const std::string base = storageBase + std::to_string(*id);
        if (step == "parts" && segments.size() == 6) {
            OrderedJSON::Array urls;
            const OrderedJSON* numbers = body->member("partNumbers");
            if (numbers && numbers->arrayValue())
                for (const OrderedJSON& number : *numbers->arrayValue()) {
                    const auto n = static_cast<std::int64_t>(number.numberValue().value_or(0));
                    if (n < 1 || n > video.partCount)
                        return refused(400, "No such part");
                    urls.push_back(OrderedJSON::Object{{"partNumber", n},
                                                       {"url", presign(base + "/parts/" + std::to_string(n))},
                                                       {"expiresAt", "2099-01-01T00:00:00Z"}});
                }
            return ok(OrderedJSON::Object{{"parts", std::move(urls)}});
        }
        if (step == "complete" && segments.size() == 6) {
            if (video.completed)
                return refused(409, "The video is already complete");
            const OrderedJSON* listed = body->member("parts");
            std::vector<std::int64_t> numbers;
            if (listed && listed->arrayValue())
                for (const OrderedJSON& part : *listed->arrayValue()) {
                    const auto n = numberMember(&part, "partNumber").value_or(0);
                    if (!video.etags.contains(n) || video.etags[n] != textMember(&part, "etag"))
                        return refused(400, "Part " + std::to_string(n) + " was not stored");
                    numbers.push_back(n);
                }
            if (static_cast<std::int64_t>(numbers.size()) != video.partCount)
                return refused(400, "Not every part was named");
            const std::string stored = receivedFolder + "/videos/" + sequenceName(++sequence, video.filename);
            {
                std::ofstream out(stored, std::ios::binary);
                for (std::int64_t n : numbers)
                    out << readText(video.parts[n]);
            }
            video.completed = true;
            const std::uint64_t size = fs::file_size(stored);
            media.videos.push_back({*id, video.filename, size, stored, localservice::now()});
            storageUsed += static_cast<std::int64_t>(size);
            OrderedJSON answer = videoResult(*id, video);
            recordHeld({.kind = LocalServiceEntry::Kind::video,
                        .name = video.filename,
                        .size = size,
                        .storedPath = stored,
                        .videoId = *id});
            lock.unlock();
            persist();
            return ok(answer);
        }
        if (step == "thumbnail" && segments.size() == 6)
            return ok(OrderedJSON::Object{{"uploadUrl", presign(base + "/thumbnail")},
                                          {"s3Key", "videos/" + std::to_string(*id) + "/thumbnail.jpg"},
                                          {"contentType", "image/jpeg"},
                                          {"expiresAt", "2099-01-01T00:00:00Z"}});
        if (step == "thumbnail" && confirm)
            return ok(videoResult(*id, video));
        if (step == "audio" && segments.size() == 6) {
            OrderedJSON::Array targets;
            const OrderedJSON* chunks = body->member("chunks");
            if (chunks && chunks->arrayValue())
                for (const OrderedJSON& chunk : *chunks->arrayValue()) {
                    const auto index = numberMember(&chunk, "index").value_or(0);
                    const std::string key = "/audio/" + std::to_string(index);
                    targets.push_back(OrderedJSON::Object{{"index", index},
                                                          {"uploadUrl", presign(base + key)},
                                                          {"s3Key", "videos/" + std::to_string(*id) + key},
                                                          {"contentType", "audio/mp4"},
                                                          {"expiresAt", "2099-01-01T00:00:00Z"}});
                }
            return ok(OrderedJSON::Object{{"chunks", std::move(targets)}});
        }
        if (step == "audio" && confirm) {
            const OrderedJSON* chunks = body->member("chunks");
            const auto count = chunks && chunks->arrayValue() ? chunks->arrayValue()->size() : 0;
            return ok(OrderedJSON::Object{{"videoId", *id},
                                          {"chunkCount", static_cast<std::int64_t>(count)},
                                          {"sizeBytes", static_cast<std::int64_t>(0)}});
        }
        return std::nullopt;
    }

    // A PUT to a presigned URL: only the signature handed out for that path is taken.
    std::optional<ScriptedResponse> storagePut(const RecordedRequest& request,
                                               const std::vector<std::string>& segments) {
        if (request.method != "PUT" || segments.size() < 4)
            return std::nullopt;
        const std::string path = request.path();
        std::unique_lock lock(mutex);
        auto signature = storageTokens.find(path);
        if (signature == storageTokens.end())
            return std::nullopt;
        if (queryValue(request.target, "signature") != signature->second)
            return ScriptedResponse::text(403, "SignatureDoesNotMatch\n");
        const auto id = wholeNumber(segments[2]);
        auto found = id ? videos.find(*id) : videos.end();
        if (found == videos.end())
            return std::nullopt;
        const std::string folder = receivedFolder + "/videos/" + std::to_string(*id);
        fs::create_directories(folder);
        std::string stored = folder + "/" + segments[3] + (segments.size() > 4 ? "-" + segments[4] : "");
        writeText(stored, request.body);
        ScriptedResponse answer = ScriptedResponse::text(200, "");
        if (segments[3] != "parts" || segments.size() != 5)
            return answer;
        const std::int64_t n = wholeNumber(segments[4]).value_or(0);
        const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(request.body)) + "\"";
        found->second.parts[n] = stored;
        found->second.etags[n] = etag;
        const std::string filename = found->second.filename;
        lock.unlock();
        answer.headers = {{"ETag", etag}};
        record({.kind = LocalServiceEntry::Kind::part,
                .name = filename,
                .size = request.body.size(),
                .storedPath = stored,
                .videoId = *id,
                .partNumber = static_cast<int>(n)});
        return answer;
    }

    std::optional<ScriptedResponse> dispatch(const RecordedRequest& request, const std::string& path,
                                             const std::vector<std::string>& segments,
                                             std::string& operation) {
        std::optional<ScriptedResponse> response;
        // A hostile answer's client leaving before its end is journaled, under the row's name.
        const auto journalLeaving = [&](std::optional<ScriptedResponse> hostile) {
            hostile->clientLeft = [this, operation, method = request.method, path,
                                   connection = request.connectionID] {
                record({.kind = LocalServiceEntry::Kind::disconnect,
                        .method = method,
                        .path = path,
                        .operation = operation,
                        .connectionID = connection});
            };
            return hostile;
        };
        if (options.hostileReplies && path == localservice::assistantTurnPath && authorized(request))
            if (auto hostile = localservice::hostileTurn(request, operation))
                return journalLeaving(std::move(hostile));
        std::string hostileStartRow, hostileDownloadRow;
        {
            std::lock_guard lock(mutex);
            hostileStartRow = hostileStart;
            hostileDownloadRow = hostilePictureDownload;
        }
        if (!hostileStartRow.empty() && path == graphQLPath && request.method == "POST")
            if (auto body = parseBody(request.body);
                body && textMember(&*body, "operationName") == "DesktopCurrentUser")
                if (auto hostile =
                        localservice::hostileRow(hostileStartAnswers(), hostileStartRow, operation))
                    return journalLeaving(std::move(hostile));
        if (!hostileDownloadRow.empty() && request.method == "GET" &&
            path.starts_with(std::string(localservice::mediaBase) + "assistant/pictures/"))
            if (auto hostile =
                    localservice::hostileRow(hostilePictureDownloads(), hostileDownloadRow, operation))
                return journalLeaving(std::move(hostile));
        if ((!options.hostilePicture.empty() || options.hostilePictureEndless) && request.method == "GET" &&
            localservice::asksForPicture(path)) {
            operation = "hostile picture";
            return options.hostilePictureEndless
                       ? localservice::endlessPicture(options.hostilePictureType)
                       : localservice::hostilePicture(options.hostilePicture, options.hostilePictureType);
        }
        if (path == graphQLPath) {
            response = graphQL(request, operation);
            std::lock_guard lock(mutex);
            if (const auto held = heldOperations.find(operation); held != heldOperations.end())
                response->gate = held->second;
        } else if (path == "/api/v1/app/version" && request.method == "GET") {
            response = ok(OrderedJSON::Object{{"version", "0.0.0-local"},
                                              {"commit", "local"},
                                              {"buildTime", "2026-01-01T00:00:00Z"},
                                              {"goVersion", "none"}});
        } else if (path.starts_with(std::string(authBase) + "/device/sessions") && request.method == "POST" &&
                   (segments.size() == 5 || (segments.size() == 7 && segments[6] == "token"))) {
            response = device(request, segments);
        } else if (path.starts_with(authBase)) {
            const std::string step = path.substr(std::string(authBase).size());
            if (step == "/login" || step == "/login/2fa" || step == "/login/methods" || step == "/refresh")
                response = signIn(request, step);
        } else if (path.starts_with(devicePage) && segments.size() == 3) {
            response = devicePageAnswer(request, segments[2]);
        } else if (localservice::isProfileUpload(path)) {
            if (!authorized(request)) {
                response = ScriptedResponse::json(401, R"({"code":401,"msg":"Unauthorized"})");
            } else {
                std::lock_guard lock(mutex);
                response = localservice::profileUpload(request, segments[3], profile,
                                                       receivedFolder + "/profile", baseURL);
            }
        } else if (path == cameraVoicePath) {
            response = cameraVoice(request);
        } else if (path.starts_with(videosBase)) {
            response = videoExchange(request, segments);
        } else if (path.starts_with(storageBase)) {
            response = storagePut(request, segments);
        } else if (path == localservice::assistantTurnPath) {
            response = assistant->turn(request, authorized(request), operation);
        } else if (path == localservice::assistantAttachmentsPath) {
            response = assistant->attachment(request, authorized(request));
        } else if (path.starts_with(localservice::mediaBase) && request.method == "GET") {
            response = assistant->file(segments);
            if (!response) {
                std::lock_guard lock(mutex);
                response = localservice::profilePicture(profile, segments);
            }
            if (!response)
                response = localservice::journeyPictureFile(mutex, media, segments);
            if (!response)
                response =
                    localservice::mediaFile(mutex, media, request, segments, receivedFolder + "/derived");
        } else if (path.starts_with(localTilesPath) && request.method == "GET") {
            if (auto png = localTilePNG(path))
                response = ScriptedResponse{
                    .headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}},
                    .body = std::move(*png)};
        } else if (path.starts_with(spotsMediaPath) && request.method == "GET") {
            if (auto jpeg = spotMediaJPEG(path))
                response = ScriptedResponse{
                    .headers = {{"Content-Type", "image/jpeg"}, {"Cache-Control", "max-age=86400"}},
                    .body = std::move(*jpeg)};
        }
        return response;
    }

    // A picture upload's multipart body as it arrived, kept byte for byte beside the journal.
    std::string keptBody(const RecordedRequest& request, const std::string& path) {
        if (!localservice::isProfileUpload(path))
            return {};
        const std::string folder = receivedFolder + "/profile/requests";
        fs::create_directories(folder);
        std::string stored;
        {
            std::lock_guard lock(mutex);
            stored = folder + "/" + std::to_string(++keptBodies) + ".multipart";
        }
        writeText(stored, request.body);
        return stored;
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        const std::string path = request.path();
        const std::vector<std::string> segments = pathSegments(path);
        std::string operation;
        std::optional<ScriptedResponse> response;
        bool known = false;
        try {
            response = dispatch(request, path, segments, operation);
            known = response && !(path == graphQLPath && response->status == 404);
        } catch (const std::exception& error) {
            // A request the service cannot take is answered and journalled, never left hanging.
            operation += std::string(" failed: ") + error.what();
            response = ScriptedResponse::text(500, std::string(error.what()) + "\n");
        }
        if (!response)
            response = ScriptedResponse::text(404, "Not found\n");
        record({.kind = known ? LocalServiceEntry::Kind::request : LocalServiceEntry::Kind::unexpected,
                .method = request.method,
                .path = path,
                .operation = operation,
                .status = response->status,
                .storedPath = keptBody(request, path),
                .variables = path == graphQLPath ? variablesAsSent(request.body) : std::nullopt,
                .body = path == localservice::assistantTurnPath || path == cameraVoicePath ||
                                localservice::isProfileUpload(path)
                            ? std::optional(request.body)
                            : std::nullopt,
                .connectionID =
                    path == localservice::assistantTurnPath || path == localservice::assistantAttachmentsPath
                        ? request.connectionID
                        : 0,
                .bearer = request.header("Authorization").value_or("").starts_with("Bearer ")});
        return *response;
    }

    // ---- the SFTP host's landings ----

    // The SFTP host keeps what it is sent in this store, an object store of the S3 kind with one
    // bucket: every file arrives here whole, in one PUT, before the host answers its close, so each
    // is taken with its own bytes however soon the next of the same name follows it to the same
    // remote path. The host also lists the bucket and asks after a name (HEAD), to know it is there
    // and to check the size and digest it wrote. An object store rather than WebDAV because the
    // host paces every WebDAV request it makes to one each 10 ms, two a file: no more than about
    // 50 files a second could land whoever sent them.
    ScriptedResponse hostStoreAnswer(const RecordedRequest& request) {
        const std::string path = request.path();
        if (path != "/" + hostBucket && !path.starts_with("/" + hostBucket + "/"))
            return ScriptedResponse::text(404, "");
        const std::string name =
            percentDecoded(std::string_view(path).substr(std::min(path.size(), hostBucket.size() + 2)));
        if (name.empty()) {
            if (request.method == "GET")
                return hostStoreListing(request);
            // The bucket is there.
            return ScriptedResponse::text(200, "");
        }
        if (request.method == "PUT") {
            // A copy in place only sets what is said about an object (as a time it was changed):
            // nothing was sent, and nothing lands.
            if (request.hasHeader("x-amz-copy-source")) {
                std::lock_guard lock(mutex);
                const auto found = hostStore.find(name);
                if (found == hostStore.end())
                    return ScriptedResponse::text(404, "");
                return ScriptedResponse::text(
                    200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CopyObjectResult><LastModified>" +
                             std::string(hostStoreModified) + "</LastModified><ETag>\"" + found->second.md5 +
                             "\"</ETag></CopyObjectResult>");
            }
            // The host's own names (a dot file, a part being written) are nobody's photo.
            if (!name.starts_with(".") && name.find(".partial") == std::string::npos &&
                name.find('/') == std::string::npos)
                land(name, request.body);
            HeldObject held{request.body.size(), md5Hex(request.body)};
            ScriptedResponse answer = ScriptedResponse::text(200, "");
            answer.headers = {{"ETag", "\"" + held.md5 + "\""}};
            std::lock_guard lock(mutex);
            hostStore[name] = std::move(held);
            return answer;
        }
        if (request.method == "HEAD") {
            std::lock_guard lock(mutex);
            const auto found = hostStore.find(name);
            if (found == hostStore.end())
                return ScriptedResponse::text(404, "");
            ScriptedResponse answer = ScriptedResponse::text(200, "");
            answer.headers = {{"Content-Length", std::to_string(found->second.size)},
                              {"ETag", "\"" + found->second.md5 + "\""},
                              {"Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"},
                              {"Content-Type", "application/octet-stream"}};
            return answer;
        }
        if (request.method == "DELETE") {
            std::lock_guard lock(mutex);
            hostStore.erase(name);
            return ScriptedResponse::text(204, "");
        }
        // Nothing is read back.
        return ScriptedResponse::text(405, "");
    }

    // The bucket's names under the asked prefix, all in one answer; a name with a "/" past the
    // prefix stands as its folder. Names are URL-encoded, as the host asks them to be.
    ScriptedResponse hostStoreListing(const RecordedRequest& request) {
        const std::string prefix = percentDecoded(queryValue(request.target, "prefix"), true);
        const std::string delimiter = percentDecoded(queryValue(request.target, "delimiter"), true);
        std::string contents;
        std::set<std::string> folders;
        std::size_t count = 0;
        {
            std::lock_guard lock(mutex);
            for (auto it = hostStore.lower_bound(prefix);
                 it != hostStore.end() && it->first.starts_with(prefix); ++it) {
                const auto& [held, object] = *it;
                if (const std::size_t cut =
                        delimiter.empty() ? std::string::npos : held.find(delimiter, prefix.size());
                    cut != std::string::npos) {
                    folders.insert(held.substr(0, cut + delimiter.size()));
                    continue;
                }
                ++count;
                contents += "<Contents><Key>" + IdentifierText::uriComponentEncoded(held) +
                            "</Key><LastModified>" + hostStoreModified + "</LastModified><ETag>&quot;" +
                            object.md5 + "&quot;</ETag><Size>" + std::to_string(object.size) +
                            "</Size><StorageClass>STANDARD</StorageClass></Contents>";
            }
        }
        for (const std::string& folder : folders)
            contents += "<CommonPrefixes><Prefix>" + IdentifierText::uriComponentEncoded(folder) +
                        "</Prefix></CommonPrefixes>";
        ScriptedResponse answer = ScriptedResponse::text(
            200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
                 "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>" +
                     hostBucket + "</Name><Prefix>" + IdentifierText::uriComponentEncoded(prefix) +
                     "</Prefix><KeyCount>" + std::to_string(count + folders.size()) + "</KeyCount><MaxKeys>" +
                     std::to_string(count + folders.size() + 1000) +
                     "</MaxKeys><EncodingType>url</EncodingType><IsTruncated>false</IsTruncated>" + contents +
                     "</ListBucketResult>");
        answer.headers = {{"Content-Type", "application/xml"}};
        return answer;
    }

    // A file the SFTP host was sent, kept in the store under a name of its own. Its bytes are on
    // disk and its landing in the journal before the host is answered: a kill after that loses
    // neither, and a kill before it leaves the sender's close unanswered, so it sends the file again.
    void land(const std::string& name, const std::string& bytes) {
        const std::string stored = receivedFolder + "/photos/" + sequenceName(++sequence, name);
        writeText(stored, bytes);
        const std::uint64_t size = bytes.size();
        const bool complete = looksComplete(stored, name);
        const std::optional<std::string> capturedAt = complete ? receivedCaptureDate(stored) : std::nullopt;
        {
            std::lock_guard lock(mutex);
            if (complete) {
                photos.push_back(localservice::receivedPhoto(nextID++, name, capturedAt, stored, size));
                storageUsed += static_cast<std::int64_t>(size);
            }
            recordHeld({.kind = LocalServiceEntry::Kind::photo,
                        .name = name,
                        .size = size,
                        .storedPath = stored,
                        .complete = complete});
        }
        // The state is kept with the next request, not here: landings that come at once would
        // each wait for the whole state to be written. Until then the journal holds the landing,
        // and a start after a kill takes it from there.
    }

    // ---- what was kept ----

    // The journal as the service left it; a last line cut short by a kill is dropped from the
    // file, so that the next line starts a line of its own.
    void readJournal() {
        const std::string bytes = readText(journalPath);
        const std::size_t whole = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
        if (whole != bytes.size())
            fs::resize_file(journalPath, whole);
        std::size_t start = 0;
        while (start < whole) {
            const std::size_t end = bytes.find('\n', start);
            const std::string_view line(bytes.data() + start, end - start);
            start = end + 1;
            try {
                if (auto entry = localservice::journalEntry(OrderedJSON::parse(line))) {
                    if (entry->kind == LocalServiceEntry::Kind::photo ||
                        entry->kind == LocalServiceEntry::Kind::video)
                        ++landingsRecorded;
                    journal.push_back(std::move(*entry));
                }
            } catch (const OrderedJSON::ParseError&) {
                // A line no service wrote whole is no entry.
            }
        }
    }

    static std::vector<std::string> keptStrings(const OrderedJSON& from, std::string_view key) {
        std::vector<std::string> out;
        if (const OrderedJSON* list = from.member(key); list && list->arrayValue())
            for (const OrderedJSON& item : *list->arrayValue())
                if (const std::string* text = item.stringValue())
                    out.push_back(*text);
        return out;
    }

    // Everything `keptState` wrote but the ports, the SFTP host's sign-in and the profile's and
    // assistant's parts, which are taken as the servers start. Answers how many landings the
    // kept state holds.
    std::size_t restore(const OrderedJSON& kept) {
        if (!options.password)
            password = localservice::keptString(kept, "password", password);
        for (const std::string& token : keptStrings(kept, "accessTokens"))
            accessTokens.insert(token);
        for (const std::string& token : keptStrings(kept, "refreshTokens"))
            refreshTokens.insert(token);
        if (const OrderedJSON* list = kept.member("credentials"); list && list->arrayValue())
            for (const OrderedJSON& credential : *list->arrayValue()) {
                credentials.push_back({localservice::keptWhole(credential, "id"),
                                       localservice::keptString(credential, "name"),
                                       localservice::keptFlag(credential, "enabled", true)});
            }
        issuesHostPassword = localservice::keptFlag(kept, "issuesHostPassword", true);
        nextID = localservice::keptWhole(kept, "nextID", nextID);
        sequence = static_cast<std::uint64_t>(localservice::keptWhole(kept, "sequence"));
        storageUsed = localservice::keptWhole(kept, "storageUsed");
        keptBodies = static_cast<int>(localservice::keptWhole(kept, "keptBodies"));
        if (const OrderedJSON* kept_ = kept.member("preferences"); kept_ && kept_->objectValue())
            for (const auto& entry : kept_->objectValue()->entries)
                if (preferences.value(entry.key))
                    preferences.setValue(entry.key, entry.value);
        if (const OrderedJSON* kept_ = kept.member("media"))
            media = localservice::restoredMedia(*kept_);
        if (const OrderedJSON* uploads = kept.member("videoUploads"); uploads && uploads->objectValue())
            for (const auto& [key, upload] : uploads->objectValue()->entries) {
                Video video;
                video.filename = localservice::keptString(upload, "filename");
                video.sizeBytes = static_cast<std::uint64_t>(localservice::keptWhole(upload, "sizeBytes"));
                video.partCount = localservice::keptWhole(upload, "partCount");
                for (const char* field : {"parts", "etags"})
                    if (const OrderedJSON* map = upload.member(field); map && map->objectValue())
                        for (const auto& [number, text] : map->objectValue()->entries)
                            if (const auto n = wholeNumber(number); n && text.stringValue())
                                (std::string_view(field) == "parts" ? video.parts : video.etags)[*n] =
                                    *text.stringValue();
                video.completed = localservice::keptFlag(upload, "completed");
                if (const auto id = wholeNumber(key))
                    videos[*id] = std::move(video);
            }
        if (const OrderedJSON* signatures = kept.member("storageSignatures");
            signatures && signatures->objectValue())
            for (const auto& [path, signature] : signatures->objectValue()->entries)
                if (const std::string* text = signature.stringValue())
                    storageTokens[path] = *text;
        return static_cast<std::size_t>(localservice::keptWhole(kept, "landings"));
    }

    // The landings the journal holds beyond the first `kept` ones: a photo or video that landed
    // after the state was last kept is in the library as it was before the service stopped.
    void takeInJournalLandings(std::size_t kept) {
        std::size_t landing = 0;
        for (const LocalServiceEntry& entry : journal) {
            if (entry.kind != LocalServiceEntry::Kind::photo && entry.kind != LocalServiceEntry::Kind::video)
                continue;
            if (landing++ < kept)
                continue;
            if (entry.kind == LocalServiceEntry::Kind::photo && entry.complete &&
                std::none_of(photos.begin(), photos.end(),
                             [&](const Photo& photo) { return photo.storedPath == entry.storedPath; })) {
                photos.push_back(localservice::receivedPhoto(nextID++, entry.name,
                                                             receivedCaptureDate(entry.storedPath),
                                                             entry.storedPath, entry.size));
                storageUsed += static_cast<std::int64_t>(entry.size);
            }
            if (entry.kind == LocalServiceEntry::Kind::video &&
                std::none_of(
                    media.videos.begin(), media.videos.end(),
                    [&](const localservice::StoredVideo& video) { return video.id == entry.videoId; })) {
                media.videos.push_back(
                    {entry.videoId, entry.name, entry.size, entry.storedPath, localservice::now()});
                videos[entry.videoId].completed = true;
                storageUsed += static_cast<std::int64_t>(entry.size);
            }
        }
        // A file written just before a kill, whose landing was never journalled, keeps its name.
        for (const char* kind : {"/photos", "/videos"})
            for (const auto& file : fs::directory_iterator(receivedFolder + kind))
                sequence = std::max(sequence.load(), sequenceOf(file.path().filename().string()));
    }
};

std::optional<std::string> LocalService::unavailableReason() {
    return RcloneServer::unavailableReason();
}

LocalService::LocalService(Options options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    s.hostileStart = s.options.hostileStart;
    if (s.options.address != "127.0.0.1" && (s.options.gates || s.options.sftpUpstreamBytesPerSecond != 0 ||
                                             s.options.httpUpstreamBytesPerSecond != 0))
        throw std::invalid_argument("the local service's gates are on loopback only");
    const std::string& folder = s.options.folder;
    s.receivedFolder = folder + "/received";
    s.journalPath = folder + "/journal.jsonl";
    s.statePath = folder + "/state.json";
    const std::string sftpRoot = folder + "/sftp";
    if (s.options.fresh)
        for (const std::string& kept : {s.receivedFolder, s.journalPath, s.statePath, sftpRoot})
            fs::remove_all(kept);
    fs::create_directories(folder);
    fs::create_directories(s.receivedFolder + "/photos");
    fs::create_directories(s.receivedFolder + "/videos");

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
    s.readJournal();
    s.journalFile.open(s.journalPath, std::ios::app);
    const std::size_t keptLandings = kept ? s.restore(*kept) : 0;
    s.takeInJournalLandings(keptLandings);
    // A person who gave the switch on the command line wants it on, whatever the account had.
    if (s.options.aiFeaturesEnabled || !kept)
        s.preferences.setValue("aiFeaturesEnabled", s.options.aiFeaturesEnabled);
    if (s.options.seeded && !kept)
        localservice::seedLibrary(s.media, s.nextID, s.receivedFolder + "/seeded");
    if (s.options.pickerLibrary && !kept)
        localservice::seedPickerLibrary(s.media, s.nextID);
    s.madeUpFolder = s.receivedFolder + "/seeded-many";
    if (s.options.seedPhotos > 0)
        localservice::seedManyPhotos(s.media, s.nextID, s.madeUpFolder, s.options.seedPhotos);

    // The library is whole before the host is up: a program that finds the host on its kept port
    // may send a photo at once.
    s.hostStoreServer = std::make_unique<HTTPTestServer>();
    s.hostStoreServer->fallback(
        [state = state_.get()](const RecordedRequest& request) { return state->hostStoreAnswer(request); });
    const bool sftpGated = s.options.gates || s.options.sftpUpstreamBytesPerSecond != 0;
    const bool httpGated = s.options.gates || s.options.httpUpstreamBytesPerSecond != 0;
    const int keptHTTPPort = kept ? static_cast<int>(localservice::keptWhole(*kept, "httpPort")) : 0;
    const int keptSFTPPort = kept ? static_cast<int>(localservice::keptWhole(*kept, "sftpPort")) : 0;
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
        if (port != 0)
            try {
                return listen(port);
            } catch (const std::exception&) {
            }
        return listen(0);
    };
    auto gateTo = [](int upstream) {
        return [upstream](int port) {
            return std::make_unique<FaultProxy>("127.0.0.1", upstream, std::vector<ProxyFault>{}, port);
        };
    };
    http_ = onKeptPort(httpGated ? 0 : keptHTTPPort, [&](int port) {
        return std::make_unique<HTTPTestServer>(
            HTTPTestServer::Options{.address = s.options.address, .port = static_cast<std::uint16_t>(port)});
    });
    s.baseURL = http_->baseURL();
    if (httpGated) {
        httpGate_ = onKeptPort(keptHTTPPort, gateTo(http_->port()));
        // The presigned storage addresses go through the gate too.
        s.baseURL = "http://127.0.0.1:" + std::to_string(httpGate_->port());
        if (s.options.httpUpstreamBytesPerSecond != 0)
            httpGate_->limitUpstream(s.options.httpUpstreamBytesPerSecond);
    }
    if (sftpGated) {
        sftpGate_ = onKeptPort(keptSFTPPort, gateTo(s.sftp->port()));
        if (s.options.sftpUpstreamBytesPerSecond != 0)
            sftpGate_->limitUpstream(s.options.sftpUpstreamBytesPerSecond);
    }
    s.advertisedHTTPPort = httpGate_ ? httpGate_->port() : http_->port();
    s.advertisedSFTPPort = sftpPort();
    if (kept)
        if (const OrderedJSON* pictures = kept->member("profile"))
            s.profile = localservice::restoredProfile(*pictures, textMember(&*kept, "baseURL"), s.baseURL);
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
                std::lock_guard lock(state->mutex);
                const OrderedJSON* on = state->preferences.value("aiFeaturesEnabled");
                return on && on->boolValue().value_or(false);
            }});
    if (kept)
        if (const OrderedJSON* assistant = kept->member("assistant"); assistant && assistant->objectValue())
            s.assistant->restore(*assistant);
    s.keeping = true;
    s.writeKept();
    s.startKeeper();
    http_->fallback(
        [state = state_.get()](const RecordedRequest& request) { return state->answer(request); });
}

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

std::string LocalService::apiURL() const {
    return state_->baseURL;
}

std::string LocalService::webURL() const {
    return state_->baseURL;
}

int LocalService::sftpPort() const {
    return sftpGate_ ? sftpGate_->port() : state_->sftp->port();
}

std::size_t LocalService::openSFTPConnections() const {
    // /proc/net/tcp and tcp6: "sl local_address rem_address st …", addresses as HEX_IP:HEX_PORT
    // and the state in hex (01 established, 08 close-wait).
    const int port = state_->sftp->port();
    std::size_t open = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            if (!(fields >> slot >> local >> remote >> state))
                continue;
            const auto colon = local.rfind(':');
            if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port)
                continue;
            if (state == "01" || state == "08")
                ++open;
        }
    }
    return open;
}

FaultProxy& LocalService::gate(const std::unique_ptr<FaultProxy>& which) const {
    if (!which)
        throw std::logic_error("the local service runs without gates");
    return *which;
}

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

void LocalService::stop() {
    gate(httpGate_).close();
    gate(sftpGate_).close();
}

void LocalService::start() {
    gate(httpGate_).reopen();
    gate(sftpGate_).reopen();
}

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

std::map<std::string, std::string> LocalService::environment() const {
    return {{"KORVANE_API_HOST", apiURL()},
            {"KORVANE_WEB_HOST", webURL()},
            {"KORVANE_SFTP_ENDPOINT", sftpEndpoint()},
            {"KORVANE_TILE_URL", localTileTemplate(state_->baseURL)}};
}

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

void LocalService::holdOperation(const std::string& operation) {
    std::lock_guard lock(state_->mutex);
    state_->heldOperations.try_emplace(operation,
                                       "held " + operation + " " + std::to_string(++state_->holds));
}

void LocalService::releaseOperation(const std::string& operation) {
    std::string gate;
    {
        std::lock_guard lock(state_->mutex);
        const auto held = state_->heldOperations.find(operation);
        if (held == state_->heldOperations.end())
            return;
        gate = held->second;
        state_->heldOperations.erase(held);
    }
    http_->openGate(gate);
}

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

void LocalService::releaseAssistantPauses() {
    for (const std::string& gate : state_->assistant->releasePauses())
        http_->openGate(gate);
}

void LocalService::releaseAssistantPause() {
    if (const std::string gate = state_->assistant->releasePause(); !gate.empty())
        http_->openGate(gate);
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

std::vector<LocalServiceEntry> LocalService::journal() const {
    std::lock_guard lock(state_->mutex);
    return state_->journal;
}

std::size_t LocalService::thumbnailsAsked() const {
    std::lock_guard lock(state_->mutex);
    return std::size_t(
        std::count_if(state_->journal.begin(), state_->journal.end(), [](const LocalServiceEntry& entry) {
            return entry.method == "GET" &&
                   entry.path.starts_with(std::string(localservice::mediaBase) + "photos/") &&
                   entry.path.ends_with("/thumbnail");
        }));
}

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
    for (auto& entry : journal())
        if (entry.kind == kind)
            out.push_back(entry);
    return out;
}

std::vector<std::string> LocalService::variablesSent(const std::string& operation) const {
    std::vector<std::string> out;
    for (const LocalServiceEntry& entry : entries(LocalServiceEntry::Kind::request))
        if (entry.operation == operation)
            out.push_back(entry.variables.value_or("(none)"));
    return out;
}

std::vector<LocalServiceEntry> LocalService::landings(LocalServiceEntry::Kind kind) const {
    std::vector<LocalServiceEntry> out;
    for (auto& entry : entries(kind))
        if (kind != LocalServiceEntry::Kind::photo || entry.complete)
            out.push_back(entry);
    return out;
}

std::size_t LocalService::landingsOf(const std::string& path, LocalServiceEntry::Kind kind) const {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string bytes = readText(path);
    std::size_t found = 0;
    for (const LocalServiceEntry& entry : landings(kind))
        if (entry.name == name && readText(entry.storedPath) == bytes)
            ++found;
    return found;
}

bool LocalService::landedIdentical(const std::vector<std::string>& paths,
                                   LocalServiceEntry::Kind kind) const {
    return std::all_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return landingsOf(path, kind) > 0; });
}

std::map<std::string, int> LocalService::landingsByName(LocalServiceEntry::Kind kind) const {
    std::map<std::string, int> out;
    for (const LocalServiceEntry& entry : landings(kind))
        ++out[entry.name];
    return out;
}

bool LocalService::waitFor(const std::function<bool(const std::vector<LocalServiceEntry>&)>& done,
                           std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Judged without the lock, so that `done` may ask the service itself.
        const std::vector<LocalServiceEntry> seen = journal();
        if (done(seen))
            return true;
        std::unique_lock lock(state_->mutex);
        if (!state_->changed.wait_until(lock, deadline,
                                        [&] { return state_->journal.size() != seen.size(); }))
            return false;
    }
}

} // namespace korvane::testing
