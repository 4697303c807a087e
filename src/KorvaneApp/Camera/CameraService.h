#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraBusyRetry.h"
#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraContentsQueue.h"
#include "KorvaneApp/Camera/CameraDiscovering.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/Camera/CameraWriteGate.h"
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "KorvaneHome/cameras/CameraConnectionsStore.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct CameraEventNotice;
struct CameraLiveViewInfo;
struct CameraTransferState;

// The one camera session of the application: connects to a camera, keeps what is known of it,
// publishes a full `CameraState` after every change, remembers cameras in cameras.json, runs
// network discovery, lets one command change the camera at a time and ends every session in a
// fixed order within bounds. Every camera request goes through the session's `CameraClient`.
class CameraService : public Actor, public std::enable_shared_from_this<CameraService> {
public:
    using Duration = Clock::Duration;

    // The session's timing; the defaults are the application's.
    struct Timing {
        std::vector<Duration> busyRetryDelays{std::chrono::milliseconds(300), std::chrono::milliseconds(600),
                                              std::chrono::milliseconds(900)};
        Duration minPollInterval = std::chrono::seconds(1);
        std::vector<Duration> pollBackoff{std::chrono::seconds(1), std::chrono::seconds(2),
                                          std::chrono::seconds(5), std::chrono::seconds(10)};
        int maxPollFailures = 5;
        Duration quietHold = std::chrono::seconds(40);
        Duration liveViewInfoInterval = std::chrono::milliseconds(125);
        // The longest wait for each of the teardown's two release requests.
        Duration teardownRelease = std::chrono::milliseconds(1500);
        Duration progressInterval = std::chrono::milliseconds(250);
        Duration downloadIdle = std::chrono::seconds(30);
        // A card read (a listing, a file's facts, a preview: each a small answer) not answered
        // within this fails: a camera that stopped answering, far past the pauses of a busy one.
        Duration cardReadIdle = std::chrono::seconds(30);
    };

    struct Dependencies {
        // A client for one connection attempt; nothing is sent until its first operation.
        std::function<std::shared_ptr<CameraClient>(const CameraClientOptions&)> makeClient;
        // A discovery for one run.
        std::function<std::shared_ptr<CameraDiscovering>()> makeDiscovery;
        // Asks the user for a folder; none when cancelled.
        std::function<Async<std::optional<std::string>>()> chooseDirectory;
        // Why a TCP connection to the camera fails; none when the port answers.
        std::function<Async<std::optional<std::string>>(std::string host, int port)> unreachableCause;
        // Forgets what was kept of a saved camera besides its record (its certificate pin).
        std::function<void(const std::string& id)> forgetCamera = [](const std::string&) {};
        // Pins the certificate (its SHA-256) the user chose to trust for the camera `id`, in place
        // of the one pinned before.
        std::function<void(const std::string& id, const std::string& sha256)> trustCertificate =
            [](const std::string&, const std::string&) {};
        Timing timing{};
        // The session's timers (the continuous clock in the application).
        std::shared_ptr<Clock> clock;
        // The wall clock a saved connection's "lastUsedAt" is read from.
        std::function<std::chrono::system_clock::time_point()> now = [] {
            return std::chrono::system_clock::now();
        };
    };

    // Called on the service's strand in the order of the changes; they must not block.
    struct Output {
        std::function<void(const CameraState&)> state = [](const CameraState&) {};
        std::function<void(const CameraEventNotice&)> event = [](const CameraEventNotice&) {};
        std::function<void(const std::string&)> frame = [](const std::string&) {};
        std::function<void(const std::optional<CameraLiveViewInfo>&)> liveViewInfo =
            [](const std::optional<CameraLiveViewInfo>&) {};
        std::function<void(const CameraTransferState&)> transfer = [](const CameraTransferState&) {};
    };

    enum class LiveViewTransport { multipart, scrolldetail };

    // What the application gives the session: clients that keep to the certificate pins, the
    // search for cameras on the local network, the three-second probe of a camera that does not
    // answer, forgetting a camera's pin with its record, and the continuous clock. The folder
    // question comes from the screens.
    static Dependencies applicationDependencies(CameraCertificatePins pins);

    // `logger` is the application's; the service writes through its child "camera".
    static std::shared_ptr<CameraService> make(CameraConnectionsStore store, const KorvaneLogger& logger,
                                               Dependencies dependencies, Output output,
                                               Executor& base = ThreadPool::shared());

    Async<CameraState> state();

    // Connects to the camera the request names, ending any earlier session first; the state
    // after it. A request that fails its checks is thrown before anything changes; a failed
    // connect ends in phase failed with the sentence for the user and throws the camera's error.
    Async<CameraState> connect(CameraConnectRequest request);
    // Trusts the certificate the camera showed in place of its pinned one, as the user was shown
    // it (the state's `certificateChange`, and only that one), then connects again as the last
    // connect did; its state, or the connect's failure. A change that is no longer the state's is
    // refused and nothing is trusted.
    Async<CameraState> trustCertificate(CameraCertificateChange change);
    Async<CameraState> disconnect();
    // Ends the session because the camera was lost: phase failed with `message`.
    Async<CameraState> handleConnectionLost(std::string message);
    // Ends the session: releases what the application holds on the camera (each within
    // `teardownRelease`), stops its loops and live view, and fails every command waiting to write.
    Async<void> teardown();
    // The connected camera's client; "No camera is connected." otherwise.
    Async<std::shared_ptr<CameraClient>> requireClient();
    // Runs a command that changes the camera: one at a time. With `queue` it waits its turn,
    // otherwise it fails at once with "The camera is still handling the last command." while
    // another runs.
    template <class T>
    Async<T> write(bool queue, std::function<Async<T>(std::shared_ptr<CameraClient>)> operation) {
        return isolated(
            [self = shared_from_this(), queue, operation = std::move(operation)]() mutable -> Async<T> {
                co_return co_await self->writeOnStrand<T>(queue, std::move(operation));
            });
    }
    Async<void> refreshBattery();

    // What the connected camera reports of itself and of its body, each read once per call. A
    // read that fails or that the camera does not offer leaves its field out; only "No camera is
    // connected." is thrown.
    // The information page: battery, temperature, cards, what is left to record, the clock, the
    // lens, where pictures go and a power-zoom adapter.
    Async<CameraInfoData> info();
    // The camera's endpoint listing, asked once per session while it succeeds; the listing's
    // failure is thrown and the next call asks again.
    Async<CameraDiagnosticsData> endpointDiagnostics();
    // The controls page: registered names, the clock, the body functions and file-name parts the
    // camera lists, whether it creates folders, and its cards.
    Async<CameraControlsData> controls();

    // The saved connections, newest use first.
    Async<CameraState> loadSaved();
    Async<CameraState> forgetSaved(std::string id);
    // Network discovery: a new run replaces the old one and empties the list of found cameras.
    Async<CameraState> startDiscovery();
    Async<CameraState> endDiscovery();

    // A read of what a page shows, through the busy retry. Whatever ends it in failure (the
    // camera, the last busy answer, an answer that does not decode, a cancellation) gives none
    // and one debug record "Camera read failed" naming `endpoint`; never throws.
    template <class T>
    Async<std::optional<T>> readOptional(std::string endpoint, std::function<Async<T>()> operation) {
        return isolated([self = shared_from_this(), endpoint = std::move(endpoint),
                         operation = std::move(operation)]() mutable -> Async<std::optional<T>> {
            co_return co_await self->readOptionalOnStrand<T>(endpoint, std::move(operation));
        });
    }
    // `readOptional` of an endpoint the camera lists by that suffix; none without a request or
    // a record when no camera is connected or its listing does not name it.
    template <class T>
    Async<std::optional<T>> readIfAdvertised(std::string endpoint, std::function<Async<T>()> operation) {
        return isolated([self = shared_from_this(), endpoint = std::move(endpoint),
                         operation = std::move(operation)]() mutable -> Async<std::optional<T>> {
            co_return co_await self->readIfAdvertisedOnStrand<T>(endpoint, std::move(operation));
        });
    }

    // Holds the shutter button half or fully pressed, or lets it go.
    Async<void> pressShutter(CameraShutterAction action, bool autofocus);

    // Controls of the camera while it shoots. Each is one command that changes the camera and
    // fails at once with "The camera is still handling the last command." while another runs;
    // the camera's refusal is thrown as it came. Recording and movie mode publish the state once
    // the camera took the change.
    // A point of the live-view picture: where to focus, and where white balance is measured.
    Async<void> setAFPoint(int x, int y);
    Async<void> clickWhiteBalance(int x, int y);
    Async<void> setAutofocus(bool start);
    // Turns the focus ring by a step the camera names ("near1", "far3" …).
    Async<void> driveFocus(std::string value);
    Async<void> takePicture(bool autofocus);
    Async<void> setRecording(bool on);
    Async<void> setMovieMode(bool on);
    // Lets the screens choose the shooting mode whatever the mode dial says; the session's end
    // turns it off again.
    Async<void> setModeDialOverride(bool on);
    // Whether the camera found flicker; none when it could not tell.
    Async<std::optional<bool>> detectFlicker();
    // Starts a scan for high-frequency flicker (the gate stays taken until the camera answers),
    // or cancels the running one, which needs no turn at the gate.
    Async<CameraHFFlickerReading> detectHFFlicker(bool cancel, bool applyResult);
    Async<void> nudgeHFFlickerTv(CameraHfFlickerNudge step);

    // Live view for the live-view page.
    struct LiveViewRequest {
        CameraLiveViewSize size = CameraLiveViewSize::small;
        // Sent as the camera's "cameradisplay"; the camera model sends "on".
        std::string cameraDisplay;
        // Whether the detailed stream (pictures and overlay facts) is wanted.
        bool detail = false;
    };
    // Asks the camera to start live view and reads its pictures in a loop of its own, which
    // falls back from the detailed stream to the plain one and restarts a broken stream once.
    // "No camera is connected." without a session; a refused start is thrown as it came.
    Async<void> startLiveView(LiveViewRequest request);
    // Ends live view (releasing a held shutter first); never throws.
    Async<void> stopLiveView();

    // Stops discovery, ends the session and lets nothing reach the output afterwards.
    Async<void> shutdown();

    // The session's queue of card requests.
    const std::shared_ptr<CameraContentsQueue>& contents() const noexcept { return contents_; }

    // What is on the cards. Each request waits its turn in `contents()` and takes the connected
    // client at each attempt; thumbnails go in the background lane, everything else in the
    // interactive one.
    // The card names, in the camera's order.
    Async<std::vector<std::string>> listStorages();
    Async<std::vector<CameraAlbumDirectory>> listDirectories(std::string storage);
    // Page 1 holds the last files the camera lists, last first.
    Async<CameraAlbumPage> listContents(std::string storage, std::string directoryId, int page,
                                        CameraAlbumFilter filter);
    Async<CameraContentDetail> contentDetail(std::string contentId);
    // A preview's encoded bytes, kept for the grid while the card's contents stay as they were.
    Async<std::string> picture(std::string contentId, CameraPictureKind kind);
    // A preview's encoded bytes fresh from the camera.
    Async<std::string> fetchPicture(std::string contentId, CameraPictureKind kind);

    // Edits of files on the cards, each a camera write that fails at once while another runs and
    // sends its requests in the contents queue's interactive lane. Rotating and deleting move the
    // content revision on.
    Async<void> setRating(std::string contentId, std::string rating);
    Async<void> setProtected(std::string contentId, bool on);
    Async<void> setArchived(std::string contentId, bool on);
    Async<void> rotateContent(std::string contentId, int degrees);
    // Writes the position, dated with the file's modification date (now when unknown).
    Async<void> setLocation(std::string contentId, double latitude, double longitude,
                            std::optional<double> altitude);
    Async<void> setDescription(std::string contentId, std::string description);
    Async<void> deleteContent(std::string contentId);
    // True when the camera deleted only part of the folder, which counts as done.
    Async<bool> deleteDirectory(std::string storage, std::string directoryId);
    // The counter of changes to what is on the cards.
    Async<std::int64_t> contentRevision();

    // Saves the files to a folder the user picks (`chooseDirectory` answers its path), one after
    // another under their camera names, and returns how many were saved. Progress goes to the
    // `transfer` output. It fails only before anything starts: for 0 or more than 200 files, an
    // identifier of the wrong length, no camera, or a download already running; a file that fails
    // is counted and the next one goes on. A cancelled folder question saves nothing (0).
    Async<int> downloadContents(std::vector<std::string> ids);
    // Stops a running download: the file being received is dropped and no further one starts.
    Async<void> cancelDownload();

    // The shooting settings page. Writes fail at once while another command runs and are sent
    // once: a busy camera's answer is the error. Reads of the extras and side facts are tolerant.
    // Every setting of the all-settings answer, with the remaining shots, the still image quality
    // and the white-balance shift where the camera gives them; the all-settings read's failure is
    // thrown as it came.
    Async<CameraShootingSettingsData> shootingSettings();
    // Writes one setting by key: a body function's text under "functions/", a movie reel or clip
    // number as a whole number there (a text is read as one), any other key under
    // "shooting/settings/" as given.
    Async<void> setSetting(std::string key, CameraSettingWrite value);
    Async<void> setStillImageQuality(std::map<CameraQualityFormat, std::string> quality);
    // Both axes from -20 to 20.
    Async<void> setWhiteBalanceShift(int blueAmber, int magentaGreen);
    // One numeric shooting setting with its range; none when the camera does not give it.
    Async<std::optional<CameraRangeSetting>> rangeSetting(std::string key);
    // Whichever of the extra settings, ranges and increments the camera lists, with the state of
    // the mode-dial override.
    Async<CameraShootingExtrasData> shootingExtras();

    // The picture styles of the shooting settings page, by the camera's style name (1 to 40
    // characters). The style's own requests are sent once each and the camera's failure is thrown
    // as it came.
    // Each parameter the camera reports with its range or choices and, for a user-defined style
    // whose base the camera lists, the base style (left out when that read fails). Takes no turn
    // at the gate.
    Async<CameraPictureStyleDetail> pictureStyle(std::string name);
    // Reads the style and writes it back with the changed values over it, in one turn at the
    // gate. A key of more than 40 characters is refused; a key that names no parameter, or a
    // value of the wrong kind for it, is ignored.
    Async<void> setPictureStyle(std::string name, std::map<std::string, CameraStyleValue> values);
    // Puts the style back to the camera's defaults.
    Async<void> resetPictureStyle(std::string name);

    // The lens controls of the live view. The writes are sent once and the camera's refusal is
    // thrown as it came; the reads leave out what the camera does not list or fails to answer.
    // The zoom position with its range; none without a camera.
    Async<std::optional<CameraRangeSetting>> zoomSetting();
    // Moves the zoom to a position from 0 to 1000; fails at once while another command runs.
    Async<void> setZoom(int position);
    // Starts ("wide", "tele") or stops ("stop") the power zoom; waits for a command in flight, so
    // a stop reaches the camera after the start it ends.
    Async<void> drivePowerZoom(std::string value);
    // The power-zoom adapter's state and its speed settings, read side by side.
    Async<CameraPowerZoomData> powerZoomData();
    // A speed of 1 to 16 characters and a level from 0 to 100; fails at once while another
    // command runs.
    Async<void> setPowerZoom(std::string speed, int level);

    // The body controls page's commands. Each checks its input first (a refusal is thrown even
    // while another command runs or no camera is connected), then sends one command that fails at
    // once with "The camera is still handling the last command." while another runs. None is sent
    // again when the camera is busy: the camera's error is thrown as it came.
    // A registered name (up to 64 characters, empty included) or a file-name part (exactly what
    // the part takes), sent as typed.
    Async<void> setText(CameraControlText target, std::string value);
    // Returns the registered name to the camera's default.
    Async<void> clearIdentity(CameraIdentityField field);
    // Creates a folder named by five of A–Z, 0–9 and _, or with the empty name, sent as it is;
    // returns the folder name of the camera's answer.
    Async<std::string> createDirectory(std::string name);
    // Sets the camera's clock to now in the computer's time zone, with its daylight saving.
    Async<void> syncClock();
    // Formats the card the camera lists by that name (1 to 32 characters).
    Async<void> formatCard(std::string card);
    // Cleans the sensor. With `autoPowerOff` the camera switches itself off afterwards, so the
    // session ends, idle, with a message saying so.
    Async<void> cleanSensor(bool autoPowerOff);

    // Runs `body` with the connected camera's client; "No camera is connected." otherwise.
    template <class T> Async<T> withClient(std::function<Async<T>(std::shared_ptr<CameraClient>)> body) {
        auto client = co_await requireClient();
        co_return co_await body(std::move(client));
    }

    // The ordered list the state shows of cameras.json's records.
    static std::vector<SavedCameraConnection>
    orderedSaved(const std::vector<StoredCameraConnection>& records);

private:
    CameraService(CameraConnectionsStore store, std::shared_ptr<KorvaneLogger> logger,
                  Dependencies dependencies, Output output, Executor& base);

    struct Attempt {
        std::shared_ptr<CameraClient> client;
        int port = 0;
        bool useTLS = false;
        CCAPIConnectionSnapshot snapshot;
    };

    template <class T>
    Async<T> writeOnStrand(bool queue, std::function<Async<T>(std::shared_ptr<CameraClient>)> operation) {
        return gate_.write(
            queue, [this] { return requireClientOnStrand(); }, std::move(operation));
    }
    CameraState snapshot() const;
    void publish() const;
    Async<CameraState> connectOnStrand(CameraConnectRequest request);
    Async<Attempt> connectWithFallback(CameraClientOptions options);
    Async<Attempt> attemptConnect(CameraClientOptions options);
    Async<CameraState> disconnectOnStrand();
    Async<CameraState> trustCertificateOnStrand(CameraCertificateChange change);
    // The change to publish for a refusal, numbered as the run's next occasion.
    std::optional<CameraCertificateChange> refusal(std::optional<CameraCertificateChange> change);
    Async<CameraState> handleConnectionLostOnStrand(std::string message);
    Async<void> teardownOnStrand();
    std::shared_ptr<CameraClient> requireClientOnStrand() const;
    Async<void> refreshBatteryOnStrand();
    Async<CameraInfoData> infoOnStrand();
    Async<CameraDiagnosticsData> endpointDiagnosticsOnStrand();
    Async<CameraControlsData> controlsOnStrand();
    // Whether the session has a client whose camera lists `endpoint`; sends nothing.
    Async<bool> advertises(std::string endpoint);
    // The endpoint summaries of this session's listing while it is asked or once it answered.
    std::optional<Task<std::vector<CameraEndpointSummary>>> diagnostics_;
    Async<void> releaseHeldShutter();
    Async<void> clearModeDialOverride();
    // Waits at most `teardownRelease` for `operation`, which is left to run on when slower.
    Async<void> bounded(std::function<Async<void>()> operation);
    CameraState loadSavedOnStrand();
    CameraState forgetSavedOnStrand(std::string id);
    Async<void> stopDiscovery();
    Async<CameraState> startDiscoveryOnStrand();
    Async<CameraState> endDiscoveryOnStrand();
    void addDiscovered(FoundCamera camera, std::int64_t generation);
    void finishDiscovery(std::int64_t generation);
    Async<void> pressShutterOnStrand(CameraShutterAction action, bool autofocus);
    Async<void> shutdownOnStrand();
    // Ends session `session` saying so when the camera's certificate changes under it: from then on
    // every new connection is refused, and a session that goes on would fail every read unseen.
    void watchCertificate(std::int64_t session);
    Async<void> certificateChanged(std::int64_t session);
    // The event loop of session `session`: keeps the picture of the camera current from its
    // long-polled events until the session ends or the camera is gone. Nothing without a client.
    void startEventPolling(std::int64_t session);
    Async<void> pollEvents(std::int64_t session, std::shared_ptr<CameraClient> client);
    // Reads the changed settings the event does not carry, where the camera lists them.
    Async<CameraEventNotice> fillEventSettings(CameraEventNotice notice,
                                               std::shared_ptr<CameraClient> client);
    void applyEventNotice(const CameraEventNotice& notice);
    // Why the camera is gone, or none when it still answers.
    Async<std::optional<std::string>> lostContactReason(std::shared_ptr<CameraClient> client);
    // Runs `body` in the contents queue's `lane` with the client of each attempt, each attempt
    // held to the card read idle limit.
    template <class T>
    Async<T> inContents(CameraContentsQueue::Lane lane,
                        std::function<Async<T>(std::shared_ptr<CameraClient>)> body) {
        return contents_->run(lane, [self = shared_from_this(), body = std::move(body)]() -> Async<T> {
            std::optional<T> read;
            co_await self->withinCardReadIdle(
                [&]() -> Async<void> { read.emplace(co_await self->withClient<T>(body)); });
            co_return std::move(*read);
        });
    }
    // Runs `read`; when it brings nothing back within the timing's `cardReadIdle`, it is given up
    // and this fails with "The camera stopped answering.".
    Async<void> withinCardReadIdle(std::function<Async<void>()> read);
    Async<std::string> pictureOnStrand(std::string contentId, CameraPictureKind kind);
    // Runs `request` as a camera write without waiting for the gate, inside the contents queue.
    Async<void> editContent(std::function<Async<void>(std::shared_ptr<CameraClient>)> request,
                            bool movesRevision);
    template <class T>
    Async<std::optional<T>> readOptionalOnStrand(const std::string& endpoint,
                                                 std::function<Async<T>()> operation) {
        std::exception_ptr failure;
        try {
            co_return co_await retryingBusy(*dependencies_.clock, dependencies_.timing.busyRetryDelays,
                                            std::move(operation));
        } catch (...) {
            failure = std::current_exception();
        }
        logReadFailure(endpoint, failure);
        co_return std::nullopt;
    }
    template <class T>
    Async<std::optional<T>> readIfAdvertisedOnStrand(const std::string& endpoint,
                                                     std::function<Async<T>()> operation) {
        const std::shared_ptr<CameraClient> client = client_;
        if (!client || !co_await client->supports(endpoint))
            co_return std::nullopt;
        co_return co_await readOptionalOnStrand<T>(endpoint, std::move(operation));
    }
    void logReadFailure(const std::string& endpoint, const std::exception_ptr& failure) const;
    Async<void> startLiveViewOnStrand(LiveViewRequest request);
    Async<void> stopLiveViewOnStrand();
    // The frame loop of session `session`, the body of `liveViewTask_`: every picture goes to
    // `frame`, the overlay facts (throttled) to `liveViewInfo`, until the stream ends for good.
    Async<void> runLiveView(std::int64_t session, CameraLiveViewSize size, std::string cameraDisplay,
                            bool detail, LiveViewTransport transport, bool retried);
    // Asks the camera to report its electronic level, again after each busy answer while
    // `delays` last. Holds nothing of the service.
    static Async<void> startLevelReporting(std::shared_ptr<CameraClient> client, std::shared_ptr<Clock> clock,
                                           std::vector<Duration> delays);
    // The open folder a download writes into.
    struct DownloadFolder;
    Async<int> downloadContentsOnStrand(std::vector<std::string> ids);
    void cancelDownloadOnStrand();
    // One file of a download, inside the contents queue; the run's counts are for its progress.
    Async<void> downloadFile(CameraContentLocation locator, std::shared_ptr<CameraClient> client,
                             std::shared_ptr<const DownloadFolder> folder, int total, int completed,
                             int failed);
    // Keeps the state and sends it, unless not forced and sent less than `progressInterval` ago.
    void publishTransfer(CameraTransferState state, bool force);

    CameraConnectionsStore store_;
    std::shared_ptr<KorvaneLogger> logger_;
    Dependencies dependencies_;
    Output output_;

    CameraPhase phase_ = CameraPhase::idle;
    std::optional<std::string> message_;
    std::optional<CameraCertificateChange> certificateChange_;
    std::int64_t certificateRefusals_ = 0;
    // The last connect asked for (its password only in memory), for the one after a trusted
    // certificate.
    std::optional<CameraConnectRequest> lastConnect_;
    std::shared_ptr<CameraClient> client_;
    std::optional<CameraDeviceSummary> device_;
    std::optional<CameraCapabilities> capabilities_;
    std::optional<std::string> batteryLevel_;
    std::optional<std::string> batteryKind_;
    bool liveViewActive_ = false;
    bool movieMode_ = false;
    bool recording_ = false;
    std::optional<CameraShutterPhase> shutterHeld_;
    bool modeDialOverride_ = false;
    std::int64_t session_ = 0;
    std::int64_t contentRevision_ = 0;
    std::optional<Task<void>> eventTask_;
    std::optional<Task<void>> liveViewTask_;
    std::optional<LiveViewTransport> liveViewTransport_;
    bool liveViewDetailFailed_ = false;
    CameraWriteGate gate_;
    std::shared_ptr<CameraDiscovering> discovery_;
    std::int64_t discoveryGeneration_ = 0;
    bool discovering_ = false;
    std::vector<FoundCamera> discovered_;
    std::vector<SavedCameraConnection> saved_;
    std::shared_ptr<CameraContentsQueue> contents_;
    CameraTransferState transfer_;
    bool transferRunning_ = false;
    bool transferCancelled_ = false;
    std::optional<Task<void>> transferFile_; // receiving the current file of a download
    std::optional<Clock::Instant> progressAt_;
    // Previews by "<kind>:<content identifier>", valid for `pictureRevision_` only.
    std::map<std::string, std::string> pictures_;
    std::deque<std::string> pictureOrder_; // oldest first
    std::int64_t pictureRevision_ = 0;
    bool shutDown_ = false;
};

} // namespace korvane
