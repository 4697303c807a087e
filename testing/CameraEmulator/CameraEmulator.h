#pragma once

#include "testing/CameraEmulator/DigestVerifier.h"
#include "testing/HTTPTestServer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// A network camera's HTTP control API on a loopback address, plain or TLS, for the camera client's
// tests and for trying the application by hand: the endpoint listings, device information,
// storage and lens, the card's contents read from a folder on disk (listings by page, file
// information, previews, the files in ranges) and changed by writes, behind its own HTTP Digest
// verifier. Any endpoint's answer can be replaced for a while (a status, a body, JSON that does
// not parse, a delay, silence, a reset, bytes that are no HTTP). Every request is logged.
//
// The card folder holds one folder per storage ("sd"), one per camera folder in it ("100EMU")
// and the files in those; a file's previews, when it has them, are
// ".previews/<storage>/<folder>/<file>.<kind>.jpg" (kind "thumbnail", "display" or "embedded").
class CameraEmulator {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;
        bool tls = false;
        std::string cardFolder{}; // none: a camera without storage
        bool authentication = true;
        // The password is made anew for each emulator unless given.
        DigestVerifier::Options digest{.password = ""};
        std::size_t pageSize = 100; // files of a folder's listing page, and of a chunked listing's object
        // A chunked listing (kind=chunked) goes out in HTTP chunks of this many bytes, cut
        // wherever that falls; 0: one chunk per object.
        std::size_t listingCut = 0;
    };

    // One endpoint of the listings: its version key ("ver100"), suffix and methods.
    struct Endpoint {
        std::string version;
        std::string suffix;
        bool get = true;
        bool post = false;
        bool put = false;
        bool del = false;
    };
    // ver100 and ver110 overlapping: device information, storage and the contents under both, the
    // lens under ver100 only, the live view and event polling under ver110 only.
    static std::vector<Endpoint> defaultEndpoints();

    // An answer that replaces an endpoint's own for the requests to one path (query aside).
    struct Override {
        enum class Kind {
            answer,  // `status` with `body` (JSON), or with the endpoint's own body when none is given
            badJSON, // `status` with a JSON body cut short
            silence, // the request is read and never answered
            reset,   // the connection is reset at once
            nonHTTP, // bytes that are no HTTP answer (`body`, or some of its own), then the connection closes
        };
        Kind kind = Kind::answer;
        int status = 200;
        std::optional<std::string> body{};
        // Answers this many requests, then the endpoint's own answer is back; none: until cleared.
        std::optional<std::size_t> times{};
        std::chrono::milliseconds delay{0};
        // When not empty, the answer waits until `server().openGate(gate)`: a request held in flight.
        std::string gate{};
    };

    // How the live view's streams go: "shooting/liveview/multipart" (multipart/x-mixed-replace),
    // "shooting/liveview/scroll" (JPEG pictures one after another) and
    // "shooting/liveview/scrolldetail" (binary units: a picture, then its information). Each sends
    // `frames` pictures and then holds the body open until the client leaves; "flip" answers one.
    struct LiveView {
        // The pictures, in turn; none: the card's display previews.
        std::vector<std::string> pictures{};
        std::size_t frames = 3;
        std::chrono::milliseconds interval{0}; // before each picture after the first
        bool partLength = true;                // multipart parts say their Content-Length
        std::string junk{};                    // bytes between the scroll stream's pictures
        // The head goes out, then the connection is reset before any picture.
        bool failBeforeFirstFrame = false;
        // The information unit after each picture of the detailed stream (JSON); empty: one AF
        // frame that moves with the picture.
        std::string detail{};
    };

    // How the card's files go out (their bytes, whole or in a range; not the previews).
    struct Download {
        std::uint64_t bytesPerSecond = 0; // 0: as fast as the connection takes them
        bool stallAfterHead = false;      // the head, then nothing while the client stays
        // After this many bytes of the body the connection is reset.
        std::optional<std::uint64_t> closeAfter{};
        // The answer gives this length instead of the file's, and sends that many bytes of a
        // pattern, whatever the file's information says.
        std::optional<std::uint64_t> announcedLength{};
        // The answer gives no length and sends a pattern without end.
        bool endless = false;
        // Only this file ("storage/folder/name") goes out so; empty: every file.
        std::string only{};
    };

    // A request that changed the camera (PUT, POST or DELETE accepted), as received.
    struct Write {
        std::string method;
        std::string target;
        std::string body;
    };

    explicit CameraEmulator(Options options);
    ~CameraEmulator();
    CameraEmulator(const CameraEmulator&) = delete;
    CameraEmulator& operator=(const CameraEmulator&) = delete;

    // Makes a card in the folder with real files made by ffmpeg: sd/100EMU/IMG_0001.JPG …
    // IMG_<photos>.JPG (640×480), then MVI_<n>.MP4 (one second) and their previews.
    static void makeCard(const std::string& folder, int photos = 2);

    const std::string& address() const;
    std::uint16_t port() const;
    std::string baseURL() const;
    std::string user() const;
    std::string password() const;
    std::string certificatePEM() const;
    // A new certificate for the same address, used by connections accepted from now on.
    std::string replaceCertificate();
    DigestVerifier& digest() { return digest_; }
    void setAuthentication(bool on);

    void setEndpoints(std::vector<Endpoint> endpoints);
    // A setting of the camera's own with its choices ("functions/beep", "enable", {"enable",
    // "disable"}), listed under ver100: read as {"value":…,"ability":[…]} and changed by a PUT of
    // {"value":…} naming one of the choices, which is logged among the writes; any other value is
    // refused with 400, as the camera refuses it.
    void offerSetting(const std::string& suffix, std::string value, std::vector<std::string> ability);
    void setDeviceInformation(std::string json);
    void setLens(std::string json);
    void setListingCut(std::size_t bytes);
    void setLiveView(LiveView liveView);
    void setDownload(Download download);
    // A camera that takes pictures: "shooting/control/shutterbutton" and a full press of
    // "shooting/control/shutterbutton/manual" are listed under ver100, and each shot puts the live
    // view's picture on the card as the next IMG_<n>.JPG of its first folder (with that picture as
    // its previews) and sends an event naming it under "addedcontents".
    void offerShutter();
    // The shooting settings of a camera in manual mode, each offered (`offerSetting`) under
    // "shooting/settings/<key>" with its choices: the mode dial, shutter speed, aperture, ISO,
    // exposure compensation, white balance, picture style, drive, AF method, AF operation and
    // metering; "shooting/settings" answers all of them at once as they stand.
    void offerShootingSettings();
    // The optical viewfinder's autofocus, listed under ver100: its area selection mode and the area
    // chosen, offered as settings (`offerSetting`: the modes "spot", "1point", "zone",
    // "large_zone" and "auto"; the nine frames "1" to "9", the middle one chosen), and where the
    // viewfinder draws them: the nine frames of a 3 × 3 grid ("afframeinformation"), the chosen one
    // selected, and the areas of the auto, large-zone and zone modes ("afareainformation"), those
    // of the mode in force selected, inside a visible region of 6000 × 4000.
    void offerOpticalFinder();
    // Events for "event/polling": a poll takes the oldest event not yet answered; without one it is
    // held until an event comes (or, with timeout=immediately, answered at once with "{}"). A GET of
    // "event/monitoring" (when listed) sends every event not yet answered as an event unit, then
    // holds its body open until the client leaves.
    void pushEvent(std::string json);
    // Answers every held poll with "{}", as the camera does when its hold runs out.
    void releasePolls();
    // Polls held now, waiting for an event.
    std::size_t heldPolls() const;
    bool waitForHeldPolls(std::size_t count,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Streams and held polls whose client left, by endpoint suffix, in the order noticed.
    std::vector<std::string> streamsLeft() const;
    // Waits until this many streams' clients have left; false after the timeout.
    bool waitForStreamsLeft(std::size_t count,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    void override(const std::string& path, Override answer);
    void clearOverride(const std::string& path);

    std::vector<RecordedRequest> requests() const { return server_->requests(); }
    // Waits for a request that `matches` (called under the log's lock: it must not call back).
    std::optional<RecordedRequest>
    waitForRequest(const std::function<bool(const RecordedRequest&)>& matches,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return server_->waitForRequest(matches, timeout);
    }
    std::vector<Write> writes() const;
    HTTPTestServer& server() { return *server_; }

    // A file of the card as the camera holds it now.
    struct CardFile {
        std::string diskPath;
        std::uint64_t size = 0;
        std::string protect = "disable";
        std::string archive = "disable";
        std::string rotate = "0";
        std::string rating = "off";
        std::string lastModified;
        std::optional<std::int64_t> playTime{};
    };
    // By "storage/folder/name"; nothing once deleted.
    std::optional<CardFile> cardFile(const std::string& path) const;

private:
    ScriptedResponse answer(const RecordedRequest& request);
    // `event`: what the answer has for the event polls, pushed once the answer is made.
    ScriptedResponse ownAnswer(const RecordedRequest& request, std::string_view path, std::string_view query,
                               std::optional<std::string>& event);
    // Under the lock: a new photo on the card, and the event that names it.
    std::string shoot();
    ScriptedResponse contents(const RecordedRequest& request, const std::string& version,
                              const std::vector<std::string>& segments, std::string_view query);
    std::string listing() const;
    std::string storageList() const;
    std::string versionOf(const std::string& suffix) const;
    ScriptedResponse liveView(const std::string& suffix, std::string_view query);
    // Under the lock: the viewfinder's frames or areas as they stand, for the two layout reads.
    std::optional<std::string> opticalFinderLayout(const std::string& suffix) const;
    // Under the lock: every offered shooting setting, as "shooting/settings" answers them.
    std::string shootingSettings() const;

    Options options_;
    DigestVerifier digest_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_; // a stream's client left
    bool authentication_;
    bool shutter_ = false;
    bool opticalFinder_ = false;
    bool shootingSettings_ = false;
    std::vector<Endpoint> endpoints_;
    std::string deviceInformation_;
    std::string lens_;
    std::map<std::string, Override> overrides_;
    std::vector<std::string> storages_;                 // the card's storage folders, in name order
    std::map<std::string, CardFile> files_;             // by "storage/folder/name", in name order
    std::map<std::string, std::string> storedSettings_; // bodies written to other endpoints, by suffix
    struct OfferedSetting {
        std::string value;
        std::vector<std::string> ability;
    };
    std::map<std::string, OfferedSetting> offered_; // by suffix
    std::vector<Write> writes_;
    LiveView liveView_;
    Download download_;
    std::vector<std::string> cardPictures_; // the card's display previews, for the live view
    std::vector<std::string> streamsLeft_;
    std::deque<std::string> events_;             // pushed and not yet answered
    std::deque<std::uint64_t> heldPolls_;        // by poll number, oldest first
    std::map<std::uint64_t, std::string> given_; // the event each released poll answers
    std::uint64_t nextPoll_ = 1;
    ScriptedResponse poll(std::string_view query);
    ScriptedResponse monitoring();
    std::unique_ptr<HTTPTestServer> server_; // last: stopped and gone before the state it reads
};

} // namespace korvane::testing
