/*
 * Runs the one camera session: it connects, follows the camera's events, handles the shutter
 * button, and ends the session on request, on lost contact or at shutdown. Public methods hop onto
 * the actor's strand with `isolated`; the bodies named `OnStrand` expect to be there already and
 * call one another directly. Other work can run on the strand during a `co_await`, so long-running
 * code compares the session number it was started with against `session_` afterwards. Each
 * connect, disconnect and loss goes through `teardownOnStrand`, which raises that number and
 * clears the camera's state; the caller then sets the new phase and publishes.
 */
#include "KorvaneApp/Camera/CameraSession.h"

#include "Base/FindError.h"
#include "Concurrency/Race.h"
#include "KorvaneApp/Camera/CameraBusyRetry.h"
#include "KorvaneApp/Camera/CameraCardContents.h"
#include "KorvaneApp/Camera/CameraCatalog.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraPublisher.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "Text/Text.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace korvane {
namespace {

// Why a connect attempt failed: the camera's error and what probing its port found. Never
// leaves the service.
struct ConnectFailure {
    std::exception_ptr error;
    std::optional<std::string> cause;
};

// Both halves are needed: a user name without a password counts as no credentials, which matters
// for the fallback to plain HTTP.
bool carriesCredentials(const CameraClientOptions& options) {
    return options.username.has_value() && options.password.has_value();
}

// None means that the error holds no `CCAPIError`, so callers must not read it as a particular
// answer from the camera.
std::optional<CCAPIError::Kind> clientErrorKind(const std::exception_ptr& error) {
    if (const auto* e = findError<CCAPIError>(error)) {
        return e->kind();
    }
    return std::nullopt;
}

// The shooting settings a camera event names without carrying their values.
const std::set<std::string>& cameraEventExtraSettingKeys() {
    static const std::set<std::string> keys{"shuttermode",      "hdr",
                                            "trackingsetting",  "wbbracket",
                                            "colorspace",       "stillimageaspectratio",
                                            "antiflickershoot", "hfantiflickershoot",
                                            "moviequality",     "moviecropping",
                                            "soundrecording"};
    return keys;
}

} // namespace

std::shared_ptr<CameraSession>
CameraSession::make(std::shared_ptr<KorvaneLogger> logger, CameraServiceDependencies dependencies,
                    std::shared_ptr<CameraPublisher> publisher, std::shared_ptr<CameraCatalog> catalog,
                    std::shared_ptr<CameraCardContents> cards, Executor& base) {
    return std::make_shared<CameraSession>(Private{}, std::move(logger), std::move(dependencies),
                                           std::move(publisher), std::move(catalog), std::move(cards), base);
}

CameraSession::CameraSession(Private, std::shared_ptr<KorvaneLogger> logger,
                             CameraServiceDependencies dependencies,
                             std::shared_ptr<CameraPublisher> publisher,
                             std::shared_ptr<CameraCatalog> catalog,
                             std::shared_ptr<CameraCardContents> cards, Executor& base)
    : Actor(base)
    , logger_(std::move(logger))
    , dependencies_(std::move(dependencies))
    , publisher_(std::move(publisher))
    , catalog_(std::move(catalog))
    , cards_(std::move(cards)) {}

// The list of known cameras is not the session's to fill in; `snapshot` has the publisher add it.
CameraState CameraSession::sessionState() const {
    return CameraState{
        .phase = phase_,
        .camera = device_,
        .capabilities = capabilities_,
        .batteryLevel = batteryLevel_,
        .batteryKind = batteryKind_,
        .liveViewActive = liveViewActive_,
        .movieMode = movieMode_,
        .recording = recording_,
        .shutterHeld = shutterHeld_,
        .message = message_,
        .certificateChange = certificateChange_,
    };
}

CameraState CameraSession::snapshot() const {
    return publisher_->withCameras(sessionState());
}

void CameraSession::publish() const {
    publisher_->publishSession(sessionState());
}

// The teardown uses this instead of `publish` because the phase is still the old one at that
// point; connecting, disconnecting and losing contact publish once they have set the new phase.
void CameraSession::keep() const {
    publisher_->keepSession(sessionState());
}

Async<CameraState> CameraSession::state() {
    return isolated(&CameraSession::snapshot);
}

// ---- connect ----

Async<CameraState> CameraSession::connect(CameraConnectRequest request) {
    return isolated(&CameraSession::connectOnStrand, std::move(request));
}

Async<CameraState> CameraSession::connectOnStrand(CameraConnectRequest request) {
    // Validation comes before the teardown, so a request that is rejected here leaves the current
    // session running.
    const CameraConnectRequest valid = validateConnectRequest(request);
    co_await teardownOnStrand();
    phase_ = CameraPhase::connecting;
    message_.reset();
    certificateChange_.reset();
    // Stored before the attempt, so that a connect refused over its certificate can be repeated by
    // `trustCertificateOnStrand`.
    lastConnect_ = valid;
    co_await catalog_->stopDiscovery();
    publish();

    // The typed user name wins; without one, the saved record's name and password fill in.
    const auto record = co_await catalog_->record(StoredCameraConnection::makeID(valid.host, valid.port));
    std::optional<std::string> username = valid.username;
    std::optional<std::string> password = valid.password;
    // A typed password is kept and paired with the saved name. A typed name without a password
    // does not borrow the saved password, which may belong to another user, so that attempt goes
    // out without credentials.
    if (!username) {
        username = record ? record->username() : std::nullopt;
        if (!password) {
            password = record ? record->password() : std::nullopt;
        }
    }
    CameraClientOptions options{.host = valid.host, .port = valid.port, .useTLS = valid.useTLS};
    if (username && password) {
        options.username = username;
        options.password = password;
    }

    std::exception_ptr failure;
    std::optional<std::string> cause;
    try {
        Attempt attempt = co_await connectWithFallback(options);
        // The new session gets a number of its own. If the old session was 4, the teardown made it
        // 5 and this makes it 6, so a loop still holding 4 finds itself outdated.
        ++session_;
        client_ = attempt.client;
        CameraCapabilities capabilities;
        // Each entry pairs a pointer to a member of `CameraCapabilities` with the endpoint that
        // decides it, so a new capability needs only a new entry in that table.
        for (const auto& [flag, path] : CameraCapabilities::endpointPaths()) {
            capabilities.*flag = co_await attempt.client->supports(std::string(path));
        }
        capabilities_ = capabilities;
        const CCAPIConnectionSnapshot& found = attempt.snapshot;
        // Port and TLS come from the attempt that succeeded, not from the request: after the
        // fallback they are 8080 and false where 443 and true were asked for.
        device_ = CameraDeviceSummary{
            .host = valid.host,
            .port = attempt.port,
            .useTLS = attempt.useTLS,
            .model = Text::nonEmpty(found.device.productName),
            .firmware = Text::nonEmpty(found.device.firmwareVersion),
            .serial = Text::nonEmpty(found.device.serialNumber),
            .lens = found.lensName(),
            .apiVersion = found.apiVersion,
        };
        try {
            co_await refreshBatteryOnStrand();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The battery shows once the camera reports it.
        }
        if (valid.remember) {
            const StoredCameraConnection saved(valid.host, attempt.port, attempt.useTLS, username, password,
                                               device_->model, dependencies_.now());
            co_await catalog_->remember(saved);
        }
    } catch (const CancellationError&) {
        throw;
    } catch (const ConnectFailure& connectFailure) {
        failure = connectFailure.error;
        cause = connectFailure.cause;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is handled here because C++ does not allow `co_await` inside a catch handler,
    // and the teardown has to be awaited. Phase, message and certificate change are set after it,
    // and the caller still gets the original error.
    if (failure) {
        co_await teardownOnStrand();
        phase_ = CameraPhase::failed;
        message_ = cameraErrorMessage(failure, cause);
        certificateChange_ = refusal(certificateChangeOf(failure));
        publish();
        std::rethrow_exception(failure);
    }
    // The phase is set before the watcher and the poll loop start, since `certificateChanged`
    // ignores a report that arrives in any other phase.
    phase_ = CameraPhase::connected;
    watchCertificate(session_);
    startEventPolling(session_);
    publish();
    co_return snapshot();
}

// Does nothing for plain HTTP, which has no certificate. The callback is handed to the client,
// which this session owns, so it holds the session weakly; a shared pointer there could keep both
// alive through each other.
void CameraSession::watchCertificate(std::int64_t session) {
    if (!client_ || !device_ || !device_->useTLS) {
        return;
    }
    std::weak_ptr<CameraSession> weak = weak_from_this();
    client_->watchCertificate([weak, session] {
        if (auto self = weak.lock()) {
            // The callback is an ordinary function and cannot await, so it starts a detached task
            // that moves onto the strand before it touches any state.
            self->detached([self, session]() -> Async<void> {
                co_await self->isolated(&CameraSession::certificateChanged, session);
            });
        }
    });
}

Async<void> CameraSession::certificateChanged(std::int64_t session) {
    // Each refused connection tells; the first ends the session and the others find it gone.
    if (session != session_ || phase_ != CameraPhase::connected) {
        co_return;
    }
    const std::string reason = cameraErrorMessage(std::make_exception_ptr(CameraCertificateChangedError()));
    logger_->error("Lost contact with the camera", {{"event", "camera.connection_lost"}, {"reason", reason}});
    // Read before the loss is handled, because the teardown in there lets go of the client that
    // knows the change.
    certificateChange_ = refusal(client_ ? client_->certificateChange() : std::nullopt);
    co_await handleConnectionLostOnStrand(reason);
}

// Numbers each refusal, so the same certificate refused twice is told apart as occasion 1 and
// occasion 2. An empty change passes through and uses up no number.
std::optional<CameraCertificateChange> CameraSession::refusal(std::optional<CameraCertificateChange> change) {
    if (change) {
        change->occasion = ++certificateRefusals_;
    }
    return change;
}

Async<CameraState> CameraSession::trustCertificate(CameraCertificateChange change) {
    return isolated(&CameraSession::trustCertificateOnStrand, std::move(change));
}

Async<CameraState> CameraSession::trustCertificateOnStrand(CameraCertificateChange change) {
    // Only the certificate the user was shown: the camera may show yet another by now, which is
    // refused again and asked about anew.
    if (certificateChange_ != change || !lastConnect_) {
        throw CameraServiceError::invalidRequest("The camera no longer shows that certificate.");
    }
    // The pin has to be replaced before the reconnect below, or the new client would meet the old
    // pin and refuse the camera again.
    dependencies_.trustCertificate(CameraCertificatePins::connectionID(change.host, change.port),
                                   change.offered);
    logger_->info("Trusted the camera's new certificate",
                  {{"event", "camera.certificate_trusted"},
                   {"host", change.host},
                   {"port", change.port},
                   {"fingerprint", cameraCertificateFingerprint(change.offered)}});
    certificateChange_.reset();
    // The request is passed by value, since `connectOnStrand` assigns `lastConnect_` itself while
    // it runs.
    co_return co_await connectOnStrand(*lastConnect_);
}

// Makes a second attempt only if the first used TLS on port 443, carried no credentials and found
// the port refusing connections. With a user name and password, another port or another cause, the
// first failure is thrown on, so this fallback does not send credentials over plain HTTP. When the
// second attempt fails too, its failure is the one reported.
Async<CameraSession::Attempt> CameraSession::connectWithFallback(CameraClientOptions options) {
    try {
        co_return co_await attemptConnect(options);
    } catch (const ConnectFailure& failure) {
        const bool refused = failure.cause && failure.cause->starts_with("connect ECONNREFUSED ");
        if (!(options.useTLS && options.port == 443 && !carriesCredentials(options) && refused)) {
            throw;
        }
    }
    // A camera without HTTPS set up answers plain HTTP on 8080.
    options.port = 8080;
    options.useTLS = false;
    co_return co_await attemptConnect(options);
}

// Makes one client and connects it once. Every failure except a cancellation leaves as a
// `ConnectFailure`, which is the type `connectWithFallback` catches to decide about a second
// attempt.
Async<CameraSession::Attempt> CameraSession::attemptConnect(CameraClientOptions options) {
    std::shared_ptr<CameraClient> client = dependencies_.makeClient(options);
    std::exception_ptr error;
    try {
        CCAPIConnectionSnapshot found = co_await client->connect();
        co_return Attempt{
            .client = client, .port = options.port, .useTLS = options.useTLS, .snapshot = found};
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    std::optional<std::string> cause;
    // Only an unreachable camera is probed. For other errors the cause stays empty, and the log's
    // detail falls back to the description of the error.
    if (isUnreachableError(error)) {
        cause = co_await dependencies_.unreachableCause(options.host, options.port);
    }
    logger_->warn("Camera connection attempt failed", {{"event", "camera.connect_failed"},
                                                       {"host", options.host},
                                                       {"port", options.port},
                                                       {"useTLS", options.useTLS},
                                                       {"authenticated", carriesCredentials(options)},
                                                       {"err", cameraErrorMessage(error, std::nullopt)},
                                                       {"detail", cause ? *cause : describe(error)}});
    throw ConnectFailure{.error = error, .cause = cause};
}

// ---- ending a session ----

Async<CameraState> CameraSession::disconnect() {
    return isolated(&CameraSession::disconnectOnStrand);
}

Async<CameraState> CameraSession::disconnectOnStrand() {
    co_await teardownOnStrand();
    phase_ = CameraPhase::idle;
    message_.reset();
    certificateChange_.reset();
    publish();
    co_return snapshot();
}

Async<CameraState> CameraSession::handleConnectionLost(std::string message) {
    return isolated(&CameraSession::handleConnectionLostOnStrand, std::move(message));
}

// Unlike a disconnect, this leaves `certificateChange_` alone: `certificateChanged` sets it just
// before calling here, and the state published below has to carry it to the screens.
Async<CameraState> CameraSession::handleConnectionLostOnStrand(std::string message) {
    co_await teardownOnStrand();
    phase_ = CameraPhase::failed;
    message_ = std::move(message);
    publish();
    co_return snapshot();
}

Async<void> CameraSession::teardown() {
    return isolated(&CameraSession::teardownOnStrand);
}

// Runs a request for at most `teardownRelease`, 1.5 seconds by default, so a silent camera cannot
// hold up the teardown. The loser of the race is left running, so a slow request can still reach
// the camera after the limit. An operation must therefore own what it uses, as the callers'
// lambdas do by capturing the client.
Async<void> CameraSession::bounded(std::function<Async<void>()> operation) {
    const std::shared_ptr<Clock> clock = dependencies_.clock;
    const Duration limit = dependencies_.timing.teardownRelease;
    co_await race(
        [operation = std::move(operation)]() -> Async<void> {
            try {
                co_await operation();
            } catch (...) {
                // What the camera says to a release does not matter here, and a cancellation
                // ends here too: the teardown goes on either way.
            }
        },
        [clock, limit]() -> Async<void> { co_await clock->sleepReporting(limit); }, RaceLoser::leaveRunning);
}

Async<void> CameraSession::releaseHeldShutter() {
    if (!shutterHeld_ || !client_) {
        co_return;
    }
    // Cleared before the wait, so that a second teardown entering meanwhile finds nothing held and
    // sends no second release.
    shutterHeld_.reset();
    auto client = client_;
    co_await bounded([client]() { return client->shutterButtonManual("release", false); });
}

// Follows the pattern of `releaseHeldShutter`: the flag goes down before the wait, and the camera
// is asked only when the flag was set.
Async<void> CameraSession::clearModeDialOverride() {
    if (!modeDialOverride_ || !client_) {
        co_return;
    }
    modeDialOverride_ = false;
    auto client = client_;
    co_await bounded([client]() { return client->setIgnoreShootingModeDialMode("off"); });
}

// Can be called without a session, since the steps that need a client or a task check for it
// first. Requests to the camera go out while `client_` is still set, and the fields are cleared
// after them. Phase, message, certificate change and the last request are left as they are,
// because the callers decide those.
Async<void> CameraSession::teardownOnStrand() {
    co_await releaseHeldShutter();
    co_await clearModeDialOverride();
    co_await cards_->sessionEnded();
    // From here on, work started with the older number stops at its next check, even where a
    // cancellation has not reached it. The tasks below are cancelled but not waited for;
    // `shutdownOnStrand` does the waiting.
    ++session_;
    if (eventTask_) {
        eventTask_->cancel();
        eventTask_.reset();
    }
    if (liveViewTask_) {
        liveViewTask_->cancel();
        liveViewTask_.reset();
    }
    if (diagnostics_) {
        diagnostics_->cancel();
        diagnostics_.reset();
    }
    const bool wasLive = liveViewActive_;
    if (client_ && liveViewActive_) {
        auto client = client_;
        try {
            // The stop request has to match the way live view was started; anything but
            // scrolldetail, including no recorded transport, is stopped as multipart.
            if (liveViewTransport_ == LiveViewTransport::scrolldetail) {
                co_await client->stopLiveViewScrollDetail();
            } else {
                co_await client->stopLiveViewMultipart();
            }
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The camera ends live view by itself when the session goes.
        }
    }
    if (wasLive) {
        // Clears the overlay facts on the screens, which would otherwise keep showing those of the
        // last picture.
        publisher_->liveViewInfo(std::nullopt);
    }
    client_.reset();
    device_.reset();
    capabilities_.reset();
    batteryLevel_.reset();
    batteryKind_.reset();
    liveViewActive_ = false;
    movieMode_ = false;
    recording_ = false;
    modeDialOverride_ = false;
    liveViewDetailFailed_ = false;
    shutterHeld_.reset();
    liveViewTransport_.reset();
    gate_.endSession();
    keep();
}

Async<std::shared_ptr<CameraClient>> CameraSession::requireClient() {
    return isolated(&CameraSession::requireClientOnStrand);
}

// The client alone is not enough: while connecting, `client_` is set before the phase becomes
// connected, and commands arriving in between are turned away here.
std::shared_ptr<CameraClient> CameraSession::requireClientOnStrand() const {
    if (!client_ || phase_ != CameraPhase::connected) {
        throw CameraServiceError::invalidRequest(cameraMessages::noCamera);
    }
    return client_;
}

Async<void> CameraSession::refreshBattery() {
    return isolated(&CameraSession::refreshBatteryOnStrand);
}

Async<void> CameraSession::refreshBatteryOnStrand() {
    // Checks the client directly instead of calling `requireClientOnStrand`, because connecting
    // reads the battery before the phase is connected and that check would throw.
    if (!client_) {
        co_return;
    }
    auto client = client_;
    const CCAPIBattery battery = co_await client->battery();
    batteryLevel_ = battery.level;
    batteryKind_ = battery.kind;
    keep();
}

// ---- the shutter button ----

Async<void> CameraSession::pressShutter(CameraShutterAction action, bool autofocus) {
    return isolated(&CameraSession::pressShutterOnStrand, action, autofocus);
}

// A press is sent by a single call and shown at once, and is taken back if the camera refuses it.
// A release is repeated while the camera is busy, and shown only when it has succeeded, since a
// release that gets lost would leave the camera's button down.
Async<void> CameraSession::pressShutterOnStrand(CameraShutterAction action, bool autofocus) {
    const std::string word(rawValue(action));
    if (action != CameraShutterAction::release) {
        // The screens show the held shutter before the camera is asked.
        shutterHeld_ = action == CameraShutterAction::halfPress ? CameraShutterPhase::halfPress
                                                                : CameraShutterPhase::fullPress;
        publish();
        try {
            co_await writeOnStrand<void>(true, [word, autofocus](std::shared_ptr<CameraClient> client) {
                return client->shutterButtonManual(word, autofocus);
            });
        } catch (const CCAPIError& error) {
            // Without an answer the press may still have reached the camera, so the shutter stays
            // marked as held and the teardown will send a release. With any other kind of error
            // the mark is taken back.
            if (error.kind() != CCAPIError::Kind::notReachable) {
                shutterHeld_.reset();
                publish();
            }
            throw;
        } catch (const CameraServiceError& error) {
            if (error.kind() != CameraServiceError::Kind::notReachable) {
                shutterHeld_.reset();
                publish();
            }
            throw;
        }
        co_return;
    }
    // With the default delays of 300, 600 and 900 ms, a release is tried up to four times with 1.8
    // seconds of pauses: attempts 0 to 2 sleep, and attempt 3 throws because no delay is left. An
    // empty list means one try. Busy is recognised by the kind `pairingRequired`; other errors are
    // thrown at once.
    const auto& delays = dependencies_.timing.busyRetryDelays;
    for (std::size_t attempt = 0;; ++attempt) {
        // Checked on each round, because the session may have ended during the pause.
        requireClientOnStrand();
        try {
            co_await writeOnStrand<void>(true, [word, autofocus](std::shared_ptr<CameraClient> client) {
                return client->shutterButtonManual(word, autofocus);
            });
            // Reached only after success. A release that fails leaves the shutter marked as held,
            // so the teardown still tries to let it go.
            shutterHeld_.reset();
            publish();
            co_return;
        } catch (const CCAPIError& error) {
            // A busy camera is asked again, the gate left open during each pause.
            if (error.kind() != CCAPIError::Kind::pairingRequired || attempt >= delays.size()) {
                throw;
            }
        }
        co_await dependencies_.clock->sleep(delays[attempt]);
    }
}

// ---- camera events ----

void CameraSession::startEventPolling(std::int64_t session) {
    if (!client_) {
        return;
    }
    // The loop gets its own reference to the client, so a poll in progress stays valid after the
    // teardown has reset `client_`.
    std::shared_ptr<CameraClient> client = client_;
    // An earlier loop ends by itself: its session number is no longer the service's.
    eventTask_ = detached([self = shared_from_this(), session, client]() -> Async<void> {
        if (!co_await client->supports("event/polling")) {
            self->logger_->info("Camera does not serve event polling");
            co_return;
        }
        co_await self->pollEvents(session, client);
    });
}

// Each round ends in one of three ways: an event is applied, a long quiet poll is simply repeated,
// or a failure is counted and followed by a pause or by a check whether the camera is still there.
// `ended` is asked again after waits on the camera, so that an old loop does not write into a
// newer session.
Async<void> CameraSession::pollEvents(std::int64_t session, std::shared_ptr<CameraClient> client) {
    const CameraServiceTiming& timing = dependencies_.timing;
    const std::shared_ptr<Clock> clock = dependencies_.clock;
    const auto ended = [this, session] { return session_ != session || isCancelled(); };
    const auto pause = [clock](Duration wait) { return clock->sleepReporting(wait); };
    int failures = 0;
    while (!ended()) {
        const Clock::Instant started = clock->now();
        std::optional<CCAPIEvent> event;
        std::exception_ptr failure;
        try {
            event = co_await client->pollEvent(true, std::nullopt);
        } catch (...) {
            // A cancellation is caught here too; the `ended` check that follows turns it into a
            // quiet end of the loop.
            failure = std::current_exception();
        }
        if (ended()) {
            co_return;
        }

        if (event) {
            CameraEventNotice notice =
                co_await fillEventSettings(CameraEventNotice(makeCameraEventObject(*event)), client);
            if (ended()) {
                co_return;
            }
            co_await applyEventNotice(session, std::move(notice));
            const Duration elapsed = clock->now() - started;
            // Keeps polls at least `minPollInterval` apart, counting the time spent on the event
            // itself. With the default of one second, a round that took 200 ms sleeps for 800 ms,
            // and one that took longer goes on at once.
            if (elapsed < timing.minPollInterval &&
                co_await clock->sleepUntilReporting(clock->now() + (timing.minPollInterval - elapsed)) ==
                    SleepEnd::cancelled) {
                co_return;
            }
            failures = 0;
            continue;
        }

        // A held poll that the request time-out ended: nothing changed on the camera.
        if (isUnreachableError(failure) && clock->now() - started >= timing.quietHold) {
            // Neither counted nor paused after. With the default hold of 40 seconds, an
            // unreachable error after 45 seconds ends up here, while one after 5 seconds counts as
            // a failure.
            continue;
        }
        ++failures;
        logger_->warn(
            "Camera event poll failed",
            {{"event", "camera.event_poll_failed"}, {"failures", failures}, {"detail", describe(failure)}});
        const std::optional<CCAPIError::Kind> kind = clientErrorKind(failure);
        // The login is started afresh, but the failure stays counted, so a camera that keeps
        // refusing still reaches the limit.
        if (kind == CCAPIError::Kind::unauthorized) {
            try {
                co_await client->resetAuthentication();
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // The next request meets the camera's challenge either way.
            }
        }
        // With the defaults, failures 1 to 4 wait 1, 2, 5 and 10 seconds, and the fifth goes on to
        // the contact check. If the limit were higher, failure 7 would use index min(7, 4) - 1 = 3
        // and wait 10 seconds again. A forbidden answer skips the pauses and is checked
        // immediately.
        if (kind != CCAPIError::Kind::forbidden && failures < timing.maxPollFailures) {
            const auto& backoff = timing.pollBackoff;
            const Duration wait = backoff.empty()
                                      ? Duration(std::chrono::seconds(10))
                                      : backoff[std::min<std::size_t>(failures, backoff.size()) - 1];
            if (co_await pause(wait) == SleepEnd::cancelled) {
                co_return;
            }
            continue;
        }

        const std::optional<std::string> reason = co_await lostContactReason(client);
        if (ended()) {
            co_return;
        }
        if (reason) {
            logger_->error("Lost contact with the camera",
                           {{"event", "camera.connection_lost"}, {"reason", *reason}});
            // This loop is the session's: the teardown must not cancel the task that runs it.
            eventTask_.reset();
            co_await handleConnectionLostOnStrand(*reason);
            co_return;
        }
        // The camera answered the check, so only its event polling is failing: the count starts
        // over after the longest pause, and the session goes on.
        failures = 0;
        const Duration wait =
            timing.pollBackoff.empty() ? Duration(std::chrono::seconds(10)) : timing.pollBackoff.back();
        if (co_await pause(wait) == SleepEnd::cancelled) {
            co_return;
        }
    }
}

// Reads the settings that the event named without a value, so that the notice carries them. A
// changed "hdr", for example, is read from "shooting/settings/hdr". Keys outside the list, keys
// that already have a value and endpoints the camera lacks are skipped, and a read that yields
// nothing leaves its key unfilled without holding back the notice.
Async<CameraEventNotice> CameraSession::fillEventSettings(CameraEventNotice notice,
                                                          std::shared_ptr<CameraClient> client) {
    for (const std::string& key : std::vector<std::string>(notice.changedKeys)) {
        if (!cameraEventExtraSettingKeys().contains(key) || notice.settings.contains(key)) {
            continue;
        }
        const std::string path = "shooting/settings/" + key;
        if (!co_await client->supports(path)) {
            continue;
        }
        const std::optional<CCAPISettingValue<std::string>> read =
            co_await readOptionalOnStrand<CCAPISettingValue<std::string>>(
                path, [client, key] { return client->shootingSetting(key); });
        if (read) {
            notice.settings[key] = CameraSettingSnapshot::stringSetting(read->value, read->ability);
        }
    }
    co_return notice;
}

void CameraSession::logReadFailure(const std::string& endpoint, const std::exception_ptr& failure) const {
    logger_->debug("Camera read failed",
                   {{"event", "camera.read_failed"}, {"endpoint", endpoint}, {"detail", describe(failure)}});
}

// Brings the session's fields up to date from the notice, publishes at most once however many of
// them changed, and then passes the notice on even when none did. The state goes first, so a
// screen handling the event already has the matching state.
Async<void> CameraSession::applyEventNotice(std::int64_t session, CameraEventNotice notice) {
    if (!notice.deletedContents.empty() || notice.cardFormatted) {
        co_await cards_->cardsChanged();
        // The session may have ended meanwhile: its camera's picture is not the next one's.
        if (session != session_) {
            co_return;
        }
    }
    bool changed = false;
    if (notice.batteryLevel && notice.batteryLevel != batteryLevel_) {
        batteryLevel_ = notice.batteryLevel;
        changed = true;
    }
    if (notice.recordingActive && *notice.recordingActive != recording_) {
        recording_ = *notice.recordingActive;
        changed = true;
    }
    if (const auto found = notice.settings.find("moviemode"); found != notice.settings.end()) {
        // The word "on" means movie mode and any other string means it is off; a value that is not
        // a string changes nothing.
        if (const std::string* word = found->second.value.stringValue();
            word && (*word == "on") != movieMode_) {
            movieMode_ = *word == "on";
            changed = true;
        }
    }
    if (changed) {
        publish();
    }
    publisher_->event(notice);
}

// Asks for the device information as a simple sign of life and returns none if the camera is still
// there. Otherwise the text returned becomes the message of the failed session. Forbidden and
// unauthorized answers count as lost contact, because the session cannot go on with them.
Async<std::optional<std::string>> CameraSession::lostContactReason(std::shared_ptr<CameraClient> client) {
    std::exception_ptr error;
    try {
        co_await client->deviceInformation();
        co_return std::nullopt;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    const std::optional<CCAPIError::Kind> kind = clientErrorKind(error);
    // Any other refusal is an answer: the camera is still there.
    if (kind && *kind != CCAPIError::Kind::notReachable && *kind != CCAPIError::Kind::forbidden &&
        *kind != CCAPIError::Kind::unauthorized) {
        co_return std::nullopt;
    }
    if (isUnreachableError(error) && device_) {
        // Copied because the probe suspends, and a teardown in the meantime would reset `device_`.
        const CameraDeviceSummary device = *device_;
        const std::optional<std::string> cause =
            co_await dependencies_.unreachableCause(device.host, device.port);
        co_return cameraErrorMessage(error, cause);
    }
    co_return cameraErrorMessage(error);
}

// ---- shutting down ----

Async<void> CameraSession::shutdown() {
    return isolated(&CameraSession::shutdownOnStrand);
}

Async<void> CameraSession::shutdownOnStrand() {
    // The teardown has to come before the wait below: it outdates and cancels the running loops,
    // so that they are already ending when they are waited for.
    co_await teardownOnStrand();
    // What the sessions started and the teardown cancelled (an event loop or live view of this
    // or an earlier session) is waited for until it has let go of its requests, so that nothing
    // of the session outlives the shutdown.
    co_await detachedWork().shutdown();
    phase_ = CameraPhase::idle;
    message_.reset();
    keep();
}

} // namespace korvane
