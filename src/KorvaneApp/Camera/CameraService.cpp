#include "KorvaneApp/Camera/CameraService.h"

#include "Base/FindError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Race.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraBusyRetry.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneApp/Camera/CameraDateConversions.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraSSDPDiscovery.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <exception>
#include <set>

namespace korvane {
namespace {

// Why a connect attempt failed: the camera's error and what probing its port found. Never
// leaves the service.
struct ConnectFailure {
    std::exception_ptr error;
    std::optional<std::string> cause;
};

bool carriesCredentials(const CameraClientOptions& options) {
    return options.username.has_value() && options.password.has_value();
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (text && !text->empty())
        return text;
    return std::nullopt;
}

std::optional<CCAPIError::Kind> clientErrorKind(const std::exception_ptr& error) {
    if (const auto* e = findError<CCAPIError>(error))
        return e->kind();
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

std::shared_ptr<CameraService> CameraService::make(CameraConnectionsStore store, const KorvaneLogger& logger,
                                                   Dependencies dependencies, Output output, Executor& base) {
    return std::shared_ptr<CameraService>(new CameraService(
        std::move(store), logger.child("camera"), std::move(dependencies), std::move(output), base));
}

CameraService::Dependencies CameraService::applicationDependencies(CameraCertificatePins pins) {
    Dependencies dependencies;
    dependencies.makeClient = [pins](const CameraClientOptions& options) {
        return makeClient(options, pins);
    };
    dependencies.unreachableCause = [](std::string host, int port) {
        return korvane::unreachableCause(std::move(host), port, unreachableProbeLimit);
    };
    dependencies.forgetCamera = [pins](const std::string& id) { pins.drop(id); };
    dependencies.trustCertificate = [pins](const std::string& id, const std::string& sha256) {
        pins.store(id, sha256);
    };
    dependencies.makeDiscovery = []() -> std::shared_ptr<CameraDiscovering> {
        return CameraSSDPDiscovery::make({}, ContinuousClock::shared());
    };
    // The application's clock lives as long as the process.
    dependencies.clock = std::shared_ptr<Clock>(&ContinuousClock::shared(), [](Clock*) {});
    return dependencies;
}

CameraService::CameraService(CameraConnectionsStore store, std::shared_ptr<KorvaneLogger> logger,
                             Dependencies dependencies, Output output, Executor& base)
    : Actor(base)
    , store_(std::move(store))
    , logger_(std::move(logger))
    , dependencies_(std::move(dependencies))
    , output_(std::move(output))
    , contents_(CameraContentsQueue::make(*dependencies_.clock, dependencies_.timing.busyRetryDelays, base)) {
}

CameraState CameraService::snapshot() const {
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
        .saved = saved_,
        .discovering = discovering_,
        .discovered = discovered_,
    };
}

void CameraService::publish() const {
    output_.state(snapshot());
}

Async<CameraState> CameraService::state() {
    return isolated(&CameraService::snapshot);
}

// MARK: connect

Async<CameraState> CameraService::connect(CameraConnectRequest request) {
    return isolated(&CameraService::connectOnStrand, std::move(request));
}

Async<CameraState> CameraService::connectOnStrand(CameraConnectRequest request) {
    const CameraConnectRequest valid = validateConnectRequest(request);
    co_await teardownOnStrand();
    phase_ = CameraPhase::connecting;
    message_.reset();
    certificateChange_.reset();
    lastConnect_ = valid;
    co_await stopDiscovery();
    publish();

    // The typed user name wins; without one, the saved record's name and password fill in.
    const auto record = store_.connection(StoredCameraConnection::makeID(valid.host, valid.port));
    std::optional<std::string> username = valid.username;
    std::optional<std::string> password = valid.password;
    if (!username) {
        username = record ? record->username() : std::nullopt;
        if (!password)
            password = record ? record->password() : std::nullopt;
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
        ++session_;
        client_ = attempt.client;
        CameraCapabilities capabilities;
        for (const auto& [flag, path] : CameraCapabilities::endpointPaths())
            capabilities.*flag = co_await attempt.client->supports(std::string(path));
        capabilities_ = capabilities;
        const CCAPIConnectionSnapshot& found = attempt.snapshot;
        device_ = CameraDeviceSummary{
            .host = valid.host,
            .port = attempt.port,
            .useTLS = attempt.useTLS,
            .model = nonEmpty(found.device.productName),
            .firmware = nonEmpty(found.device.firmwareVersion),
            .serial = nonEmpty(found.device.serialNumber),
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
            saved_ = orderedSaved(store_.save(saved));
        }
    } catch (const CancellationError&) {
        throw;
    } catch (const ConnectFailure& connectFailure) {
        failure = connectFailure.error;
        cause = connectFailure.cause;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await teardownOnStrand();
        phase_ = CameraPhase::failed;
        message_ = cameraErrorMessage(failure, cause);
        certificateChange_ = refusal(certificateChangeOf(failure));
        publish();
        std::rethrow_exception(failure);
    }
    phase_ = CameraPhase::connected;
    watchCertificate(session_);
    startEventPolling(session_);
    publish();
    co_return snapshot();
}

void CameraService::watchCertificate(std::int64_t session) {
    if (!client_ || !device_ || !device_->useTLS)
        return;
    std::weak_ptr<CameraService> weak = weak_from_this();
    client_->watchCertificate([weak, session] {
        if (auto self = weak.lock())
            self->detached([self, session]() -> Async<void> {
                co_await self->isolated(&CameraService::certificateChanged, session);
            });
    });
}

Async<void> CameraService::certificateChanged(std::int64_t session) {
    // Each refused connection tells; the first ends the session and the others find it gone.
    if (session != session_ || phase_ != CameraPhase::connected)
        co_return;
    const std::string reason = cameraErrorMessage(std::make_exception_ptr(CameraCertificateChangedError()));
    logger_->error("Lost contact with the camera", {{"event", "camera.connection_lost"}, {"reason", reason}});
    certificateChange_ = refusal(client_ ? client_->certificateChange() : std::nullopt);
    co_await handleConnectionLostOnStrand(reason);
}

std::optional<CameraCertificateChange> CameraService::refusal(std::optional<CameraCertificateChange> change) {
    if (change)
        change->occasion = ++certificateRefusals_;
    return change;
}

Async<CameraState> CameraService::trustCertificate(CameraCertificateChange change) {
    return isolated(&CameraService::trustCertificateOnStrand, std::move(change));
}

Async<CameraState> CameraService::trustCertificateOnStrand(CameraCertificateChange change) {
    // Only the certificate the user was shown: the camera may show yet another by now, which is
    // refused again and asked about anew.
    if (certificateChange_ != change || !lastConnect_)
        throw CameraServiceError::invalidRequest("The camera no longer shows that certificate.");
    dependencies_.trustCertificate(CameraCertificatePins::connectionID(change.host, change.port),
                                   change.offered);
    logger_->info("Trusted the camera's new certificate",
                  {{"event", "camera.certificate_trusted"},
                   {"host", change.host},
                   {"port", change.port},
                   {"fingerprint", cameraCertificateFingerprint(change.offered)}});
    certificateChange_.reset();
    co_return co_await connectOnStrand(*lastConnect_);
}

Async<CameraService::Attempt> CameraService::connectWithFallback(CameraClientOptions options) {
    try {
        co_return co_await attemptConnect(options);
    } catch (const ConnectFailure& failure) {
        const bool refused = failure.cause && failure.cause->starts_with("connect ECONNREFUSED ");
        if (!(options.useTLS && options.port == 443 && !carriesCredentials(options) && refused))
            throw;
    }
    // A camera without HTTPS set up answers plain HTTP on 8080.
    options.port = 8080;
    options.useTLS = false;
    co_return co_await attemptConnect(options);
}

Async<CameraService::Attempt> CameraService::attemptConnect(CameraClientOptions options) {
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
    if (isUnreachableError(error))
        cause = co_await dependencies_.unreachableCause(options.host, options.port);
    logger_->warn("Camera connection attempt failed", {{"event", "camera.connect_failed"},
                                                       {"host", options.host},
                                                       {"port", options.port},
                                                       {"useTLS", options.useTLS},
                                                       {"authenticated", carriesCredentials(options)},
                                                       {"err", cameraErrorMessage(error, std::nullopt)},
                                                       {"detail", cause ? *cause : describe(error)}});
    throw ConnectFailure{.error = error, .cause = cause};
}

// MARK: ending a session

Async<CameraState> CameraService::disconnect() {
    return isolated(&CameraService::disconnectOnStrand);
}

Async<CameraState> CameraService::disconnectOnStrand() {
    co_await teardownOnStrand();
    phase_ = CameraPhase::idle;
    message_.reset();
    certificateChange_.reset();
    publish();
    co_return snapshot();
}

Async<CameraState> CameraService::handleConnectionLost(std::string message) {
    return isolated(&CameraService::handleConnectionLostOnStrand, std::move(message));
}

Async<CameraState> CameraService::handleConnectionLostOnStrand(std::string message) {
    co_await teardownOnStrand();
    phase_ = CameraPhase::failed;
    message_ = std::move(message);
    publish();
    co_return snapshot();
}

Async<void> CameraService::teardown() {
    return isolated(&CameraService::teardownOnStrand);
}

Async<void> CameraService::bounded(std::function<Async<void>()> operation) {
    const std::shared_ptr<Clock> clock = dependencies_.clock;
    const Duration limit = dependencies_.timing.teardownRelease;
    co_await race(
        [operation = std::move(operation)]() -> Async<void> {
            try {
                co_await operation();
            } catch (...) {
                // What the camera says to a release does not matter here.
            }
        },
        [clock, limit]() -> Async<void> { co_await clock->sleepReporting(limit); }, RaceLoser::leaveRunning);
}

Async<void> CameraService::releaseHeldShutter() {
    if (!shutterHeld_ || !client_)
        co_return;
    shutterHeld_.reset();
    auto client = client_;
    co_await bounded([client]() { return client->shutterButtonManual("release", false); });
}

Async<void> CameraService::clearModeDialOverride() {
    if (!modeDialOverride_ || !client_)
        co_return;
    modeDialOverride_ = false;
    auto client = client_;
    co_await bounded([client]() { return client->setIgnoreShootingModeDialMode("off"); });
}

Async<void> CameraService::teardownOnStrand() {
    co_await releaseHeldShutter();
    co_await clearModeDialOverride();
    cancelDownloadOnStrand();
    ++session_;
    ++contentRevision_;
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
            if (liveViewTransport_ == LiveViewTransport::scrolldetail)
                co_await client->stopLiveViewScrollDetail();
            else
                co_await client->stopLiveViewMultipart();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The camera ends live view by itself when the session goes.
        }
    }
    if (wasLive)
        output_.liveViewInfo(std::nullopt);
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
}

Async<std::shared_ptr<CameraClient>> CameraService::requireClient() {
    return isolated(&CameraService::requireClientOnStrand);
}

std::shared_ptr<CameraClient> CameraService::requireClientOnStrand() const {
    if (!client_ || phase_ != CameraPhase::connected)
        throw CameraServiceError::invalidRequest(cameraMessages::noCamera);
    return client_;
}

Async<void> CameraService::refreshBattery() {
    return isolated(&CameraService::refreshBatteryOnStrand);
}

Async<void> CameraService::refreshBatteryOnStrand() {
    if (!client_)
        co_return;
    auto client = client_;
    const CCAPIBattery battery = co_await client->battery();
    batteryLevel_ = battery.level;
    batteryKind_ = battery.kind;
}

// MARK: saved connections

std::vector<SavedCameraConnection>
CameraService::orderedSaved(const std::vector<StoredCameraConnection>& records) {
    std::vector<const StoredCameraConnection*> order;
    for (const auto& record : records)
        order.push_back(&record);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->raw.string("lastUsedAt").value_or("") > b->raw.string("lastUsedAt").value_or("");
    });
    std::vector<SavedCameraConnection> list;
    for (const auto* record : order) {
        const auto password = record->raw.string("password");
        list.push_back(SavedCameraConnection{
            .id = record->raw.string("id").value_or(""),
            .host = record->raw.string("host").value_or(""),
            .port = static_cast<int>(record->port()),
            .useTLS = record->useTLS(),
            .username = record->raw.string("username"),
            .hasPassword = password && !password->empty(),
            .model = record->raw.string("model"),
            .lastUsedAt = record->raw.string("lastUsedAt").value_or(""),
        });
    }
    return list;
}

Async<CameraState> CameraService::loadSaved() {
    return isolated(&CameraService::loadSavedOnStrand);
}

CameraState CameraService::loadSavedOnStrand() {
    saved_ = orderedSaved(store_.load());
    publish();
    return snapshot();
}

Async<CameraState> CameraService::forgetSaved(std::string id) {
    return isolated(&CameraService::forgetSavedOnStrand, std::move(id));
}

CameraState CameraService::forgetSavedOnStrand(std::string id) {
    const std::size_t length = Text::graphemeCount(id);
    if (length < 1 || length > 300)
        throw CameraServiceError::invalidRequest(cameraMessages::notSaved);
    saved_ = orderedSaved(store_.remove(id));
    dependencies_.forgetCamera(id);
    publish();
    return snapshot();
}

// MARK: discovery

Async<void> CameraService::stopDiscovery() {
    ++discoveryGeneration_;
    std::shared_ptr<CameraDiscovering> running = std::exchange(discovery_, nullptr);
    discovering_ = false;
    if (running)
        co_await running->stop();
}

Async<CameraState> CameraService::startDiscovery() {
    return isolated(&CameraService::startDiscoveryOnStrand);
}

Async<CameraState> CameraService::startDiscoveryOnStrand() {
    co_await stopDiscovery();
    discovered_.clear();
    discovering_ = true;
    const std::int64_t generation = ++discoveryGeneration_;
    std::shared_ptr<CameraDiscovering> discovery = dependencies_.makeDiscovery();
    discovery_ = discovery;
    publish();
    std::weak_ptr<CameraService> weak = weak_from_this();
    co_await discovery->start(
        [weak, generation](FoundCamera camera) {
            if (auto self = weak.lock())
                self->detached([self, camera = std::move(camera), generation]() -> Async<void> {
                    co_await self->isolated(&CameraService::addDiscovered, camera, generation);
                });
        },
        [weak, generation]() {
            if (auto self = weak.lock())
                self->detached([self, generation]() -> Async<void> {
                    co_await self->isolated(&CameraService::finishDiscovery, generation);
                });
        });
    co_return snapshot();
}

Async<CameraState> CameraService::endDiscovery() {
    return isolated(&CameraService::endDiscoveryOnStrand);
}

Async<CameraState> CameraService::endDiscoveryOnStrand() {
    co_await stopDiscovery();
    publish();
    co_return snapshot();
}

void CameraService::addDiscovered(FoundCamera camera, std::int64_t generation) {
    if (generation != discoveryGeneration_)
        return;
    const bool known = std::any_of(discovered_.begin(), discovered_.end(), [&](const FoundCamera& found) {
        return found.host == camera.host && found.port == camera.port;
    });
    if (known)
        return;
    discovered_.push_back(std::move(camera));
    publish();
}

void CameraService::finishDiscovery(std::int64_t generation) {
    if (generation != discoveryGeneration_)
        return;
    discovering_ = false;
    discovery_.reset();
    publish();
}

// MARK: the shutter button

Async<void> CameraService::pressShutter(CameraShutterAction action, bool autofocus) {
    return isolated(&CameraService::pressShutterOnStrand, action, autofocus);
}

Async<void> CameraService::pressShutterOnStrand(CameraShutterAction action, bool autofocus) {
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
    const auto& delays = dependencies_.timing.busyRetryDelays;
    for (std::size_t attempt = 0;; ++attempt) {
        requireClientOnStrand();
        try {
            co_await writeOnStrand<void>(true, [word, autofocus](std::shared_ptr<CameraClient> client) {
                return client->shutterButtonManual(word, autofocus);
            });
            shutterHeld_.reset();
            publish();
            co_return;
        } catch (const CCAPIError& error) {
            // A busy camera is asked again, the gate left open during each pause.
            if (error.kind() != CCAPIError::Kind::pairingRequired || attempt >= delays.size())
                throw;
        }
        co_await dependencies_.clock->sleep(delays[attempt]);
    }
}

// MARK: camera events

void CameraService::startEventPolling(std::int64_t session) {
    if (!client_)
        return;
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

Async<void> CameraService::pollEvents(std::int64_t session, std::shared_ptr<CameraClient> client) {
    const Timing& timing = dependencies_.timing;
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
            failure = std::current_exception();
        }
        if (ended())
            co_return;

        if (event) {
            CameraEventNotice notice =
                co_await fillEventSettings(CameraEventNotice(makeCameraEventObject(*event)), client);
            if (ended())
                co_return;
            applyEventNotice(notice);
            const Duration elapsed = clock->now() - started;
            if (elapsed < timing.minPollInterval &&
                co_await clock->sleepUntilReporting(clock->now() + (timing.minPollInterval - elapsed)) ==
                    SleepEnd::cancelled)
                co_return;
            failures = 0;
            continue;
        }

        // A held poll that the request time-out ended: nothing changed on the camera.
        if (isUnreachableError(failure) && clock->now() - started >= timing.quietHold)
            continue;
        ++failures;
        logger_->warn(
            "Camera event poll failed",
            {{"event", "camera.event_poll_failed"}, {"failures", failures}, {"detail", describe(failure)}});
        const std::optional<CCAPIError::Kind> kind = clientErrorKind(failure);
        if (kind == CCAPIError::Kind::unauthorized) {
            try {
                co_await client->resetAuthentication();
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // The next request meets the camera's challenge either way.
            }
        }
        if (kind != CCAPIError::Kind::forbidden && failures < timing.maxPollFailures) {
            const auto& backoff = timing.pollBackoff;
            const Duration wait = backoff.empty()
                                      ? Duration(std::chrono::seconds(10))
                                      : backoff[std::min<std::size_t>(failures, backoff.size()) - 1];
            if (co_await pause(wait) == SleepEnd::cancelled)
                co_return;
            continue;
        }

        const std::optional<std::string> reason = co_await lostContactReason(client);
        if (ended())
            co_return;
        if (reason) {
            logger_->error("Lost contact with the camera",
                           {{"event", "camera.connection_lost"}, {"reason", *reason}});
            // This loop is the session's: the teardown must not cancel the task that runs it.
            eventTask_.reset();
            co_await handleConnectionLostOnStrand(*reason);
            co_return;
        }
        failures = 0;
        const Duration wait =
            timing.pollBackoff.empty() ? Duration(std::chrono::seconds(10)) : timing.pollBackoff.back();
        if (co_await pause(wait) == SleepEnd::cancelled)
            co_return;
    }
}

Async<CameraEventNotice> CameraService::fillEventSettings(CameraEventNotice notice,
                                                          std::shared_ptr<CameraClient> client) {
    for (const std::string& key : std::vector<std::string>(notice.changedKeys)) {
        if (!cameraEventExtraSettingKeys().contains(key) || notice.settings.contains(key))
            continue;
        const std::string path = "shooting/settings/" + key;
        if (!co_await client->supports(path))
            continue;
        const std::optional<CCAPISettingValue<std::string>> read =
            co_await readOptionalOnStrand<CCAPISettingValue<std::string>>(
                path, [client, key] { return client->shootingSetting(key); });
        if (read)
            notice.settings[key] = CameraSettingSnapshot::stringSetting(read->value, read->ability);
    }
    co_return notice;
}

void CameraService::logReadFailure(const std::string& endpoint, const std::exception_ptr& failure) const {
    logger_->debug("Camera read failed",
                   {{"event", "camera.read_failed"}, {"endpoint", endpoint}, {"detail", describe(failure)}});
}

void CameraService::applyEventNotice(const CameraEventNotice& notice) {
    if (!notice.deletedContents.empty() || notice.cardFormatted)
        ++contentRevision_;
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
        if (const std::string* word = found->second.value.stringValue();
            word && (*word == "on") != movieMode_) {
            movieMode_ = *word == "on";
            changed = true;
        }
    }
    if (changed)
        publish();
    output_.event(notice);
}

Async<std::optional<std::string>> CameraService::lostContactReason(std::shared_ptr<CameraClient> client) {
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
        *kind != CCAPIError::Kind::unauthorized)
        co_return std::nullopt;
    if (isUnreachableError(error) && device_) {
        const CameraDeviceSummary device = *device_;
        const std::optional<std::string> cause =
            co_await dependencies_.unreachableCause(device.host, device.port);
        co_return cameraErrorMessage(error, cause);
    }
    co_return cameraErrorMessage(error);
}

// MARK: shutting down

Async<void> CameraService::shutdown() {
    return isolated(&CameraService::shutdownOnStrand);
}

Async<void> CameraService::shutdownOnStrand() {
    co_await stopDiscovery();
    co_await teardownOnStrand();
    // What the sessions started and the teardown cancelled (an event loop or live view of this
    // or an earlier session, a file's watchdog) is waited for until it has let go of its
    // requests, so that nothing of the service outlives the shutdown.
    co_await detachedWork().shutdown();
    phase_ = CameraPhase::idle;
    message_.reset();
    output_ = Output{};
}

namespace {

using Lane = CameraContentsQueue::Lane;

bool charactersWithin(const std::string& text, std::size_t least, std::size_t most) {
    const std::size_t count = Text::graphemeCount(text);
    return count >= least && count <= most;
}

CameraContentLocation fileOnCamera(const std::string& contentId) {
    if (!charactersWithin(contentId, 1, 1024))
        throw CameraServiceError::invalidRequest(cameraMessages::fileNotOnCamera);
    return CameraContentLocator::parse(contentId);
}

// The camera's rotation text as degrees: 0, 90, 180 or 270 with an optional sign.
std::optional<int> rotationDegrees(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative))
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Below zero only "-0" names an accepted value.
    if ((negative && value != 0) || (value != 0 && value != 90 && value != 180 && value != 270))
        return std::nullopt;
    return value;
}

// The first kind whose data will do: any data for a thumbnail, a displayable image for a display
// preview. A kind the camera does not offer for the file (400) moves on to the next.
Async<std::string> previewImage(std::shared_ptr<CameraClient> client, std::vector<CCAPIContentDataKind> kinds,
                                CameraContentLocation location, CameraPictureKind pictureKind) {
    if (kinds.empty())
        throw CameraServiceError::invalidRequest("No preview kind to request.");
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const bool last = i + 1 == kinds.size();
        std::optional<CCAPIBinaryResponse> answer;
        try {
            answer = co_await client->contentData(location, kinds[i]);
        } catch (const CCAPIError& error) {
            if (error.kind() != CCAPIError::Kind::badRequest || last)
                throw;
            continue;
        }
        if (pictureKind == CameraPictureKind::thumbnail || isDisplayableImage(answer->data))
            co_return std::move(answer->data);
        if (last)
            throw CameraServiceError::invalidRequest("The camera's " + rawValue(kinds[i]) +
                                                     " preview is not a displayable image.");
    }
    throw CameraServiceError::invalidRequest("No preview kind to request.");
}

} // namespace

Async<void> CameraService::withinCardReadIdle(std::function<Async<void>()> read) {
    const std::shared_ptr<Clock> clock = dependencies_.clock;
    const Duration limit = dependencies_.timing.cardReadIdle;
    const auto ended =
        co_await race(std::move(read), [clock, limit]() -> Async<void> { co_await clock->sleep(limit); });
    if (ended.index() == 1)
        throw CameraServiceError::notReachable(cameraMessages::stoppedAnswering);
}

Async<std::vector<std::string>> CameraService::listStorages() {
    auto answer = co_await inContents<CCAPIPathList>(
        Lane::interactive, [](std::shared_ptr<CameraClient> client) { return client->storages(); });
    std::vector<std::string> names;
    for (const auto& path : answer.paths)
        names.push_back(contentName(path));
    co_return names;
}

Async<std::vector<CameraAlbumDirectory>> CameraService::listDirectories(std::string storage) {
    if (!charactersWithin(storage, 1, 64))
        throw CameraServiceError::invalidRequest("That card is not on the camera.");
    auto answer = co_await inContents<CCAPIPathList>(
        Lane::interactive,
        [storage](std::shared_ptr<CameraClient> client) { return client->directories(storage); });
    std::vector<CameraAlbumDirectory> directories;
    for (const auto& path : answer.paths)
        if (auto directory = albumDirectory(path))
            directories.push_back(std::move(*directory));
    co_return directories;
}

Async<CameraAlbumPage> CameraService::listContents(std::string storage, std::string directoryId, int page,
                                                   CameraAlbumFilter filter) {
    if (!charactersWithin(storage, 1, 64) || !isValidDirectoryId(directoryId) || page < 1)
        throw CameraServiceError::invalidRequest(cameraMessages::folderNotOnCamera);
    auto [folder, directory] = splitDirectoryId(directoryId);
    const CameraDirectoryLocation location{.storage = storage, .folder = folder, .directory = directory};
    co_return co_await inContents<CameraAlbumPage>(
        Lane::interactive,
        [location, page, filter](std::shared_ptr<CameraClient> client) -> Async<CameraAlbumPage> {
            const CCAPIContentsNumber count = co_await client->contentCount(location, std::nullopt);
            CameraAlbumPage result;
            result.totalPages = static_cast<int>(std::clamp<std::int64_t>(count.pageNumber, 1, INT_MAX));
            result.page = std::min(page, result.totalPages);
            if (count.contentsNumber == 0)
                co_return result;
            const CCAPIPathList listed =
                co_await client->contentPage(location, std::nullopt, result.totalPages - result.page + 1);
            for (auto path = listed.paths.rbegin(); path != listed.paths.rend(); ++path) {
                const std::string name = contentName(*path);
                const std::string type = contentFileType(name);
                const bool movie = isMovieFileType(type);
                const bool kept = filter == CameraAlbumFilter::photos   ? isPhotoFileType(type)
                                  : filter == CameraAlbumFilter::movies ? movie
                                                                        : movie || isPhotoFileType(type);
                if (kept)
                    result.items.push_back({.contentId = contentIdentifier(*path),
                                            .name = name,
                                            .kind = movie ? CameraMediaKind::movie : CameraMediaKind::photo});
            }
            result.hasNextPage = result.page < result.totalPages;
            result.hiddenCount = static_cast<int>(listed.paths.size() - result.items.size());
            co_return result;
        });
}

Async<CameraContentDetail> CameraService::contentDetail(std::string contentId) {
    const CameraContentLocation location = fileOnCamera(contentId);
    const CCAPIContentInfo info = co_await inContents<CCAPIContentInfo>(
        Lane::interactive,
        [location](std::shared_ptr<CameraClient> client) { return client->contentInfo(location); });
    const bool movie = mediaKind(location.file) == CameraMediaKind::movie;
    const int version = contentAPIVersion(contentId).value_or(0);
    co_return CameraContentDetail{
        .contentId = contentId,
        .name = location.file,
        .kind = movie ? CameraMediaKind::movie : CameraMediaKind::photo,
        .sizeBytes = info.fileSize,
        .capturedAt = info.lastModifiedDate,
        .rating = info.rating,
        .isProtected = info.protect == "enable",
        .archived = info.archive == "enable",
        .rotation = rotationDegrees(info.rotate),
        .durationSeconds =
            info.playTime ? std::optional<int>(static_cast<int>(*info.playTime)) : std::nullopt,
        .hdr = nonEmpty(info.hdr),
        .canSetGps = !movie && version >= 120,
        .canSetXmp = !movie && version >= 130,
    };
}

Async<std::string> CameraService::fetchPicture(std::string contentId, CameraPictureKind kind) {
    const CameraContentLocation location = fileOnCamera(contentId);
    auto kinds = kind == CameraPictureKind::display ? previewKinds(location.file)
                                                    : std::vector{CCAPIContentDataKind::thumbnail};
    const Lane lane = kind == CameraPictureKind::thumbnail ? Lane::background : Lane::interactive;
    co_return co_await inContents<std::string>(
        lane, [kinds, location, kind](std::shared_ptr<CameraClient> client) {
            return previewImage(std::move(client), kinds, location, kind);
        });
}

Async<std::string> CameraService::picture(std::string contentId, CameraPictureKind kind) {
    return isolated(&CameraService::pictureOnStrand, std::move(contentId), kind);
}

Async<std::string> CameraService::pictureOnStrand(std::string contentId, CameraPictureKind kind) {
    constexpr std::size_t capacity = 100;
    if (pictureRevision_ != contentRevision_) {
        pictures_.clear();
        pictureOrder_.clear();
        pictureRevision_ = contentRevision_;
    }
    const std::string key = std::string(pictureKindWord(kind)) + ":" + contentId;
    if (auto cached = pictures_.find(key); cached != pictures_.end())
        co_return cached->second;
    const std::int64_t revision = contentRevision_;
    std::string bytes;
    std::exception_ptr failure;
    try {
        bytes = co_await fetchPicture(contentId, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!isCancelled() && !isCancellation(failure))
            logger_->warn("Camera content unavailable", {{"event", "camera.content_failed"},
                                                         {"kind", std::string(pictureKindWord(kind))},
                                                         {"detail", describe(failure)}});
        std::rethrow_exception(failure);
    }
    // A fetch that raced with a change of the card, or with another fetch of the same key, is
    // handed out but not kept.
    if (contentRevision_ == revision && pictureRevision_ == revision && !pictures_.contains(key)) {
        if (pictureOrder_.size() >= capacity) {
            pictures_.erase(pictureOrder_.front());
            pictureOrder_.pop_front();
        }
        pictures_.emplace(key, bytes);
        pictureOrder_.push_back(key);
    }
    co_return bytes;
}

Async<void> CameraService::editContent(std::function<Async<void>(std::shared_ptr<CameraClient>)> request,
                                       bool movesRevision) {
    co_await isolated(
        [self = shared_from_this(), request = std::move(request), movesRevision]() -> Async<void> {
            co_await self->writeOnStrand<void>(
                false, [self, request](std::shared_ptr<CameraClient> client) -> Async<void> {
                    co_await self->contents_->run(Lane::interactive,
                                                  [client, request] { return request(client); });
                });
            if (movesRevision)
                ++self->contentRevision_;
        });
}

Async<void> CameraService::setRating(std::string contentId, std::string rating) {
    static constexpr std::array<std::string_view, 6> accepted{"off", "1", "2", "3", "4", "5"};
    if (std::find(accepted.begin(), accepted.end(), rating) == accepted.end())
        throw CameraServiceError::invalidRequest("That rating is not one the camera takes.");
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, rating](std::shared_ptr<CameraClient> client) {
            return client->setRating(location, rating);
        },
        false);
}

Async<void> CameraService::setProtected(std::string contentId, bool on) {
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, on](std::shared_ptr<CameraClient> client) { return client->setProtected(location, on); },
        false);
}

Async<void> CameraService::setArchived(std::string contentId, bool on) {
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, on](std::shared_ptr<CameraClient> client) { return client->setArchived(location, on); },
        false);
}

Async<void> CameraService::rotateContent(std::string contentId, int degrees) {
    validateRotation(degrees);
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, degrees](std::shared_ptr<CameraClient> client) {
            return client->rotate(location, degrees);
        },
        true);
}

Async<void> CameraService::setLocation(std::string contentId, double latitude, double longitude,
                                       std::optional<double> altitude) {
    altitude = validateLocation(altitude, latitude, longitude);
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    auto now = dependencies_.now;
    co_await editContent(
        [location, latitude, longitude, altitude, now](std::shared_ptr<CameraClient> client) -> Async<void> {
            std::optional<CameraInstant> taken;
            try {
                const CCAPIContentInfo info = co_await client->contentInfo(location);
                taken = parseCameraDate(info.lastModifiedDate);
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // Without the file's date the position is dated now.
            }
            co_await client->setGPS(location,
                                    makeGPSRecord(latitude, longitude, altitude, taken.value_or(now())));
        },
        false);
}

Async<void> CameraService::setDescription(std::string contentId, std::string description) {
    validateDescription(description);
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, description](std::shared_ptr<CameraClient> client) {
            return client->setDescription(location, description);
        },
        false);
}

Async<void> CameraService::deleteContent(std::string contentId) {
    const CameraContentLocation location = fileOnCamera(contentId);
    co_await editContent(
        [location](std::shared_ptr<CameraClient> client) { return client->deleteContent(location); }, true);
}

Async<bool> CameraService::deleteDirectory(std::string storage, std::string directoryId) {
    if (!charactersWithin(storage, 1, 64) || !isValidDirectoryId(directoryId))
        throw CameraServiceError::invalidRequest(cameraMessages::folderNotOnCamera);
    auto [folder, directory] = splitDirectoryId(directoryId);
    const CameraDirectoryLocation location{.storage = storage, .folder = folder, .directory = directory};
    std::exception_ptr failure;
    try {
        co_await editContent(
            [location](std::shared_ptr<CameraClient> client) { return client->deleteDirectory(location); },
            true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return false;
    if (!isPartialConflict(failure))
        std::rethrow_exception(failure);
    // The camera kept what it could not delete (a protected file): the folder changed all the same.
    co_await isolated([self = shared_from_this()]() -> Async<void> {
        ++self->contentRevision_;
        co_return;
    });
    co_return true;
}

Async<std::int64_t> CameraService::contentRevision() {
    return isolated(
        [self = shared_from_this()]() -> Async<std::int64_t> { co_return self->contentRevision_; });
}

} // namespace korvane
