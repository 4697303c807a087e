#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraBusyRetry.h"
#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraServiceDependencies.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/Camera/CameraWriteGate.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class CameraCardContents;
class CameraCatalog;
class CameraPublisher;
struct CameraEventNotice;

// The live session with one camera: connects to it (ending any earlier session first), keeps
// what is known of it from its answers and its event stream, runs live view, lets one command
// change the camera at a time and ends every session in a fixed order within bounds. An actor;
// `CameraService` is the screens' entry to it.
class CameraSession final : public Actor, public std::enable_shared_from_this<CameraSession> {
public:
    using Duration = Clock::Duration;
    using LiveViewRequest = CameraLiveViewRequest;

    static std::shared_ptr<CameraSession> make(std::shared_ptr<KorvaneLogger> logger,
                                               CameraServiceDependencies dependencies,
                                               std::shared_ptr<CameraPublisher> publisher,
                                               std::shared_ptr<CameraCatalog> catalog,
                                               std::shared_ptr<CameraCardContents> cards, Executor& base);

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

    // Asks the camera to start live view and reads its pictures in a loop of its own, which
    // falls back from the detailed stream to the plain one and restarts a broken stream once.
    // "No camera is connected." without a session; a refused start is thrown as it came.
    Async<void> startLiveView(LiveViewRequest request);
    // Ends live view (releasing a held shutter first); never throws.
    Async<void> stopLiveView();

    // Ends the session and waits for what it started until it has let go of its requests.
    Async<void> shutdown();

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

private:
    struct Private {};

public:
    CameraSession(Private, std::shared_ptr<KorvaneLogger> logger, CameraServiceDependencies dependencies,
                  std::shared_ptr<CameraPublisher> publisher, std::shared_ptr<CameraCatalog> catalog,
                  std::shared_ptr<CameraCardContents> cards, Executor& base);

private:
    enum class LiveViewTransport { multipart, scrolldetail };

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
    // The session's part of the state, then joined with the saved and found cameras.
    CameraState sessionState() const;
    CameraState snapshot() const;
    void publish() const;
    // Hands the session's part of the state to the publisher without sending it.
    void keep() const;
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
    Async<void> applyEventNotice(std::int64_t session, CameraEventNotice notice);
    // Why the camera is gone, or none when it still answers.
    Async<std::optional<std::string>> lostContactReason(std::shared_ptr<CameraClient> client);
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
        if (!client || !co_await client->supports(endpoint)) {
            co_return std::nullopt;
        }
        co_return co_await readOptionalOnStrand<T>(endpoint, std::move(operation));
    }
    void logReadFailure(const std::string& endpoint, const std::exception_ptr& failure) const;
    Async<void> startLiveViewOnStrand(LiveViewRequest request);
    Async<void> stopLiveViewOnStrand();
    // The frame loop of session `session`, the body of `liveViewTask_`: every picture goes to
    // `frame`, the overlay facts (throttled) to `liveViewInfo`, until the stream ends for good.
    Async<void> runLiveView(std::int64_t session, CameraLiveViewSize size, std::string cameraDisplay,
                            bool detail, LiveViewTransport transport, bool retried);
    // How a stream of live view ended: the failure it broke with, if any, and how many pictures it
    // gave before.
    struct LiveViewReading {
        std::exception_ptr failure;
        int pictures = 0;
    };
    // Reads one stream until it ends, breaks or live view of `session` ends, handing on what
    // comes: the detailed stream's pictures and overlay facts (throttled, and none for facts too
    // large to read), or the plain stream's pictures.
    Async<LiveViewReading> readScrollDetail(std::shared_ptr<CameraClient> client, std::int64_t session);
    Async<LiveViewReading> readMultipart(std::shared_ptr<CameraClient> client, std::int64_t session);
    // After a detailed stream that broke before its first picture: this camera cannot serve it,
    // and the plain stream goes on in its place.
    Async<void> fallBackToMultipart(std::int64_t session, CameraLiveViewSize size, std::string cameraDisplay,
                                    bool detail, bool retried, const std::exception_ptr& failure);
    // Whether live view of `session` is over: the session ended or the loop was cancelled.
    bool liveViewEnded(std::int64_t session) const { return session_ != session || isCancelled(); }
    // Asks the camera to report its electronic level, again after each busy answer while
    // `delays` last. Holds nothing of the session.
    static Async<void> startLevelReporting(std::shared_ptr<CameraClient> client, std::shared_ptr<Clock> clock,
                                           std::vector<Duration> delays);

    std::shared_ptr<KorvaneLogger> logger_;
    CameraServiceDependencies dependencies_;
    std::shared_ptr<CameraPublisher> publisher_;
    std::shared_ptr<CameraCatalog> catalog_;
    std::shared_ptr<CameraCardContents> cards_;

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
    std::optional<Task<void>> eventTask_;
    std::optional<Task<void>> liveViewTask_;
    std::optional<LiveViewTransport> liveViewTransport_;
    bool liveViewDetailFailed_ = false;
    CameraWriteGate gate_;
};

} // namespace korvane
