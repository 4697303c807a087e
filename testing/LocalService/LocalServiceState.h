#pragma once

// What the local service holds and the answers it makes of it: one state that every request
// handler reads and changes under its lock. Inside the service only; each area is answered in a
// file of its own, named beside its members below.

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/HTTPTestServer.h"
#include "testing/LocalService/LocalService.h"
#include "testing/LocalService/LocalServiceAssistant.h"
#include "testing/LocalService/LocalServiceProfile.h"
#include "testing/LocalService/LocalServiceSpots.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/RcloneServer.h"
#include "testing/SSHServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::testing::localservice {

inline constexpr const char* graphQLPath = "/api/v2/graphql";
inline constexpr const char* authBase = "/api/v1/auth";
inline constexpr const char* videosBase = "/api/v1/upload/videos";
inline constexpr const char* storageBase = "/storage/videos/";
inline constexpr const char* devicePage = "/auth/device/";
inline constexpr const char* cameraVoicePath = "/api/v1/ai/camera/voice";
inline constexpr std::int64_t accountID = 1;
inline constexpr double storageQuota = 50e9;

// The number a received file's name begins with (its place in the order files were received).
std::uint64_t sequenceOf(const std::string& fileName);
// A received file's name: its place in that order, then the name it was sent with.
std::string sequenceName(std::uint64_t sequence, const std::string& name);
// The capture date the upload identities name, read from a received photo's bytes.
std::optional<std::string> receivedCaptureDate(const std::string& path);

} // namespace korvane::testing::localservice

namespace korvane::testing {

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

    // ---- the journal and what is kept across restarts (LocalServiceKeeping.cpp) ----

    void record(LocalServiceEntry entry);
    void recordHeld(LocalServiceEntry entry);
    void persist();
    void startKeeper();
    void stopKeeper();
    ~State();
    void writeKept();
    OrderedJSON keptState() const;
    void readJournal();
    static std::vector<std::string> keptStrings(const OrderedJSON& from, std::string_view key);
    std::size_t restore(const OrderedJSON& kept);
    void takeInJournalLandings(std::size_t kept);

    // ---- sign-in (LocalServiceSignIn.cpp) ----

    std::string newToken() { return randomToken(32); }
    OrderedJSON userRecord() const;
    OrderedJSON issueTokens();
    bool authorized(const RecordedRequest& request) const;
    ScriptedResponse signIn(const RecordedRequest& request, const std::string& step);
    ScriptedResponse device(const RecordedRequest& request, const std::vector<std::string>& segments);
    ScriptedResponse devicePageAnswer(const RecordedRequest& request, const std::string& id);

    // ---- GraphQL (LocalServiceOperations.cpp) ----

    ScriptedResponse graphQL(const RecordedRequest& request, std::string& operation);
    PhotoPlacement placementOf(const Photo& photo);
    OrderedJSON preferencesRecord(std::initializer_list<std::string_view> fields) const;

    // ---- camera voice commands (LocalServiceCameraVoice.cpp) ----

    static bool isVoiceCommand(const std::optional<OrderedJSON>& body);
    ScriptedResponse cameraVoice(const RecordedRequest& request);

    // ---- video uploads (LocalServiceVideoUploads.cpp) ----

    std::string presign(const std::string& storagePath);
    OrderedJSON videoResult(std::int64_t id, const Video& video) const;
    std::optional<ScriptedResponse> videoExchange(const RecordedRequest& request,
                                                  const std::vector<std::string>& segments);
    std::optional<ScriptedResponse> storagePut(const RecordedRequest& request,
                                               const std::vector<std::string>& segments);

    // ---- the route table (LocalServiceRoutes.cpp) ----

    std::optional<ScriptedResponse> dispatch(const RecordedRequest& request, const std::string& path,
                                             const std::vector<std::string>& segments,
                                             std::string& operation);
    std::string keptBody(const RecordedRequest& request, const std::string& path);
    ScriptedResponse answer(const RecordedRequest& request);

    // ---- the SFTP host's landings (LocalServiceHostStore.cpp) ----

    ScriptedResponse hostStoreAnswer(const RecordedRequest& request);
    ScriptedResponse hostStoreListing(const RecordedRequest& request);
    void land(const std::string& name, const std::string& bytes);
};

} // namespace korvane::testing
