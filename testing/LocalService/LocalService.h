#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

class FaultProxy;
class HTTPTestServer;

// One line of the service's journal: a request it answered, a request it does not know, a file
// it received (a photo over SFTP, a video part, a whole video once completed, an assistant
// attachment), or a client that left an assistant turn before its stream ended.
struct LocalServiceEntry {
    enum class Kind { request, unexpected, photo, part, video, attachment, disconnect };
    Kind kind = Kind::request;
    std::string method;    // requests
    std::string path;      // requests: the target's path
    std::string operation; // GraphQL requests: the operation's name; assistant turns: the script
    int status = 0;        // requests: the answer's status
    std::string name;      // files: the file name as sent
    std::uint64_t size = 0;
    // Files: where the received bytes are kept; picture uploads: the multipart body as it arrived.
    std::string storedPath;
    bool complete = false; // photos: the whole file arrived (a cut-off transfer lands too)
    std::int64_t videoId = 0;
    int partNumber = 0;
    // GraphQL requests: the variables as sent (compact JSON), none when none were sent.
    std::optional<std::string> variables{};
    // Assistant turns, camera voice commands and picture uploads (POST /api/v1/upload/avatar|banner):
    // the request body as sent.
    std::optional<std::string> body{};
    // Attachments: the SHA-256 of the bytes received, in lower-case hexadecimal.
    std::string digest{};
    // Assistant turns, attachments and disconnects: the connection the request came on.
    std::uint64_t connectionID = 0;
    // Requests: whether one came with a bearer token ("Authorization: Bearer ..."), known or not.
    bool bearer = false;
};

// An answer a test scripts: its status and its body, sent as they are with the JSON content type.
struct LocalServiceAnswer {
    int status = 200;
    std::string body;
};

// One chat of the assistant as the service stores it: a turn starts one, or continues the chat its
// request names.
struct LocalServiceChat {
    std::string id;
    std::string title;
    // The messages as sent and answered, in order, as one JSON array (a chat's stored form).
    std::string messages;
    std::int64_t createdAt = 0; // Unix seconds
    std::int64_t updatedAt = 0;
    std::string model;    // the model of its last turn
    std::string lastPath; // the path its last turn was sent from
};

// A loopback stand-in for the Korvane service, for tests and for trying the application by hand:
// the sign-in, refresh and device sign-in endpoints with one seeded account, the GraphQL endpoint
// answering what the upload road asks from what the service has received (the storage used counts
// each photo received whole and each video completed) and the account's preferences that the
// settings read and change, the video upload
// exchanges with their presigned storage, the profile (its queries over the library, the avatar and
// banner uploads kept and served under /media/profile/), the library (photos, videos and journeys, what
// arrived on the upload road beside what it was seeded with) with the files behind its addresses under
// /media/, the camera voice command with the answers a test scripts, and an SFTP host (`rclone serve sftp`)
// that hands the service every file it is sent, whole, before it answers the file's close. Every request and
// every file is journalled, in memory and as JSON lines in `journalPath()`. A path or operation it does not
// define is answered 404 and journalled as unexpected. What it holds outlives it: a service started on the
// folder of one before it goes on with that one's account, tokens, library, journeys, chats, profile
// pictures, preferences, SFTP credentials, password and host key, and journal, on the same ports
// when they are free.
class LocalService {
public:
    struct Options {
        // Where the journal, the received files, the kept state and the SFTP host's folder live;
        // made when missing. A service that ran there before is taken up where it stopped.
        std::string folder;
        // What a service before left in `folder` is removed first: the service starts empty.
        bool fresh = false;
        std::string email = "ann@example.com";
        // Made for this run when absent (or the one kept in `folder`): nothing is built in.
        std::optional<std::string> password{};
        // When set, the sign-in asks for this code as its second factor.
        std::optional<std::string> secondFactorCode{};
        // The part size of the video plans; small in tests so that short videos have several parts.
        std::uint64_t videoPartSize = 5 * 1024 * 1024;
        // Where its HTTP and SFTP hosts listen and what it advertises: loopback, or the address of
        // a network namespace's own link, for a client in another namespace across an emulated
        // link (no gates then: they are loopback's).
        std::string address = "127.0.0.1";
        // When set, the HTTP and SFTP ports the service advertises are gates in front of its
        // servers, so that a test can take the network or the whole service away and bring it back
        // on the same ports (`cutSFTP`, `stop`); a little slower, so off unless asked.
        bool gates = false;
        // When set, the SFTP host is reached through a gate that carries at most this many bytes a
        // second from the program, as a home connection's upstream does: a batch then lasts as it
        // would for a user rather than as long as loopback takes.
        std::uint64_t sftpUpstreamBytesPerSecond = 0;
        // The same for HTTP, the presigned uploads' parts included.
        std::uint64_t httpUpstreamBytesPerSecond = 0;
        // How long a browser sign-in request may wait for its approval, as the service gives it.
        std::chrono::seconds deviceSignInLifetime = std::chrono::minutes(10);
        // A few photos with camera, lens and place facts, and a video, in the library before
        // anything is uploaded (when it starts empty); off where a test counts what the account
        // holds.
        bool seeded = false;
        // Photos the library holds beside the rest, made up as the service starts (names, capture
        // times, cameras and places of their own, a few pictures shared between them), for trying
        // the application at the size of a real library. A service taken up where it stopped makes
        // only those it lacks.
        std::size_t seedPhotos = 0;
        // How long the pauses of the assistant's scripts last, as a share of what they say; small in
        // tests.
        double assistantPauseScale = 1.0;
        // The seeded account's AI switch as the service starts: off, as a new account has it, until
        // the consent sheet turns it on (UpdatePreferencesMutation); on where a test or a person
        // trying the assistant wants it from the start. Turns are refused while it is off. A
        // service taken up where it stopped keeps the switch it had, unless this turns it on.
        bool aiFeaturesEnabled = false;
        // Three journeys with an article each, one of the three secret, for the assistant's
        // library picker.
        bool pickerLibrary = false;
        // A hostile server for the cases of the hostile tables: a turn whose text names a row of
        // the hostile assistant replies ("aReplyFlood") streams that row instead of a script.
        bool hostileReplies = false;
        // When not empty, every picture the service serves (map tiles, the library's files and the
        // pictures made from them, profile pictures, the assistant's and the spots' pictures) is
        // these bytes, as `hostilePictureType`: a picture bomb wherever the program shows one.
        std::string hostilePicture{};
        std::string hostilePictureType = "image/png";
        // The same with an answer of `hostilePictureType` that gives no length and never ends.
        bool hostilePictureEndless = false;
        // When naming a row of the hostile start answers ("aSlowLorisStart"), the current-user
        // query is answered as that row until `setHostileStart` says otherwise: the start's check
        // of the stored session.
        std::string hostileStart{};
    };

    explicit LocalService(Options options);
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Whether the service went on from the state a service before left in its folder.
    bool resumed() const;
    // The account's AI switch as it stands.
    bool aiFeaturesEnabled() const;

    // Why no service can be started here (no rclone), or none when one can.
    static std::optional<std::string> unavailableReason();

    std::string apiURL() const;
    std::string webURL() const;
    int sftpPort() const;
    // The connections the SFTP host still holds open (its own port's, established or with the
    // peer gone but not yet closed by the host): a killed program's transfers are taken in whole
    // only once the host has closed its side.
    std::size_t openSFTPConnections() const;
    std::string sftpEndpoint() const;
    const std::string& email() const;
    const std::string& password() const;
    // The seeded account's profile slug: pages of its own on the web host are under "/users/" and it.
    std::string slug() const;
    const std::string& journalPath() const;
    // The variables of the application's runtime configuration that point it at this service.
    std::map<std::string, std::string> environment() const;

    // An access and refresh pair the service takes for the seeded account, as a sign-in gives one:
    // for tests that start the application signed in through the command-line tool's shared file.
    std::pair<std::string, std::string> issueSignIn();

    // The account's avatar or banner ("avatar", "banner") changed elsewhere, as on the web: `jpeg`
    // is served as its new picture, and the profile's answers name it from now on.
    void changeProfilePicture(const std::string& kind, const std::string& jpeg);

    // With `Options::gates` only. The SFTP port closed as if the network dropped: live SFTP
    // connections are cut and new ones refused (or, `silently`, made and never answered), until
    // `restoreSFTP` takes connections on the same port again.
    void cutSFTP(bool silently = false);
    void restoreSFTP();
    // With `Options::gates` only. Once `bytes` more from the program have reached the SFTP host,
    // nothing more does, the connections staying open, until `cutSFTP`: whatever the machine's
    // speed, the port closes with that much of a batch sent. `sftpHeld` tells when it is reached.
    void holdSFTPAfter(std::uint64_t bytes);
    bool sftpHeld() const;
    // The SFTP host takes a new password from now on and refuses the one before, as when the
    // account's credential was revoked on the web. With `issued`, the credentials the service
    // creates from now on carry the new password; without, one the host refuses too.
    void changeSFTPPassword(bool issued = true);
    // The whole service gone (HTTP and SFTP refuse connections, live ones are cut) and back on the
    // same ports, with the same account, tokens, store and journal.
    void stop();
    void start();

    // A photo taken into the library as if it had landed whole on the upload road, newer than
    // every photo before it (it has no capture time); answers its id.
    std::int64_t addLibraryPhoto(const std::string& name);
    // The file at `path` taken into the library the same way, under its file name, with the facts
    // its EXIF names (its position among them, for the photo map); answers its id.
    std::int64_t addLibraryPhotoFile(const std::string& path);
    // The file at `path` taken into the library as a video that completed on the upload road,
    // under its file name; answers its id.
    std::int64_t addLibraryVideo(const std::string& path);

    // The answers of a GraphQL operation asked from now on wait, journalled already, until
    // `releaseOperation`: a slow service's answer, arriving when the test says.
    void holdOperation(const std::string& operation);
    void releaseOperation(const std::string& operation);
    // The current-user query answered as this row of the hostile start answers from now on; an
    // empty name: answered as it should be again.
    void setHostileStart(std::string row);
    // The assistant's pictures answered as this row of the hostile picture downloads from now on
    // (a download of a picture the card already shows); an empty name: served as they are again.
    void setHostilePictureDownload(std::string row);

    // The assistant. Every later turn plays `script` whatever its text; none: a turn plays the
    // script its text names again.
    void scriptAssistant(std::optional<std::string> script);
    // Every pause of the turns started from now waits, however long it is, until
    // `releaseAssistantPauses`.
    void holdAssistantPauses();
    void releaseAssistantPauses();
    // Lets the next held pause pass (the first not let on yet, whether or not its turn has reached
    // it), so that a test sees a reply grow one piece at a time; the hold stays for the rest.
    void releaseAssistantPause();
    std::vector<LocalServiceChat> assistantChats() const;
    // Stores a chat of one short exchange under `title`, last changed at `updatedAt` (Unix
    // seconds), as if a turn had made it then; answers its id.
    std::string seedAssistantChat(const std::string& title, std::int64_t updatedAt);
    // Stores a long chat of `messages` messages (user's and replies in turn, every part kind the
    // transcript shows, about 1.8 KB a message) whose pictures are the library's photos, three
    // an exchange, each photo once while there are enough of them (`Options::seedPhotos`); answers
    // its id. The library must hold photos.
    std::string seedLongAssistantChat(const std::string& title, std::int64_t updatedAt, std::size_t messages);
    // The scripts a turn can play, each picked by its name as a word of the user's text.
    static std::vector<std::string> assistantScripts();

    // The camera voice command (POST /api/v1/ai/camera/voice). Each later command with a valid bearer
    // and a well-formed body takes the next of `answers`, in order; with none left, it is answered
    // with the settings it was sent, unchanged. A missing or unknown bearer is answered 401 and
    // takes none.
    void scriptCameraVoice(std::vector<LocalServiceAnswer> answers);

    std::vector<LocalServiceEntry> journal() const;
    // How often the library's photos' thumbnails were asked for so far.
    std::size_t thumbnailsAsked() const;
    // Waits until the journal has held still for `quiet` (all a dead program's connection
    // delivered has been taken in), at most `limit`; answers whether it did.
    bool waitForQuietJournal(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;
    std::vector<LocalServiceEntry> entries(LocalServiceEntry::Kind kind) const;
    // The variables of every GraphQL request of the operation, as sent ("(none)" for a request
    // without), in the order received.
    std::vector<std::string> variablesSent(const std::string& operation) const;

    // The journal read as what landed. A landing is a file of `kind` that the service took in
    // whole: every video part and completed video, a photo only when its transfer was not cut off.
    std::vector<LocalServiceEntry> landings(LocalServiceEntry::Kind kind) const;
    // How often the file at `path` landed as `kind` with its own bytes (its name, and the bytes the
    // service kept are the file's).
    std::size_t landingsOf(const std::string& path, LocalServiceEntry::Kind kind) const;
    // Whether every file of `paths` landed as `kind` with its own bytes at least once.
    bool landedIdentical(const std::vector<std::string>& paths, LocalServiceEntry::Kind kind) const;
    // How often each file name landed as `kind`, whatever its bytes.
    std::map<std::string, int> landingsByName(LocalServiceEntry::Kind kind) const;
    // Waits (bounded, in real time) until the journal holds the entries `done` asks for; `done` is
    // called again after every new entry, and may ask the service.
    bool waitFor(const std::function<bool(const std::vector<LocalServiceEntry>&)>& done,
                 std::chrono::milliseconds limit) const;

    struct State;

private:
    FaultProxy& gate(const std::unique_ptr<FaultProxy>& which) const;

    std::unique_ptr<State> state_;
    // Stopped first: its thread may be inside a handler that reads the state.
    std::unique_ptr<HTTPTestServer> http_;
    // In front of the servers with `Options::gates`; gone before them.
    std::unique_ptr<FaultProxy> httpGate_;
    std::unique_ptr<FaultProxy> sftpGate_;
};

const char* kindName(LocalServiceEntry::Kind kind);
// One line of the journal as a failed test prints it: kind, method, path, operation, status, name.
std::ostream& operator<<(std::ostream& out, const LocalServiceEntry& entry);

} // namespace korvane::testing
