/*
 * Starts live view on the connected camera, passes its pictures to the publisher from a detached
 * loop, and winds it down. A start asks the camera first, picks the detailed or the plain stream,
 * then launches `runLiveView`. That reads one stream to its end and then falls back, restarts or
 * reports live view off, going on to a further stream by awaiting itself with new arguments.
 * Start, stop and loop share the session number, the task and the chosen transport, which may
 * change at a `co_await`, so the loop asks `liveViewEnded` again after waiting.
 */
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraLiveViewOverlay.h"
#include "KorvaneApp/Camera/CameraPublisher.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"

#include <exception>
#include <optional>
#include <utility>

namespace korvane {

Async<void> CameraSession::startLiveView(LiveViewRequest request) {
    return isolated(&CameraSession::startLiveViewOnStrand, std::move(request));
}

Async<void> CameraSession::stopLiveView() {
    return isolated(&CameraSession::stopLiveViewOnStrand);
}

Async<void> CameraSession::startLiveViewOnStrand(LiveViewRequest request) {
    std::shared_ptr<CameraClient> client = requireClientOnStrand();
    const std::int64_t session = session_;
    // A replaced loop belongs to the same session number as the new one, so its cancellation is
    // what tells them apart: it makes `liveViewEnded` true, and the old loop returns without
    // restarting the stream or reporting live view off.
    if (liveViewTask_) {
        liveViewTask_->cancel();
        liveViewTask_.reset();
    }
    co_await client->startLiveView(std::string(rawValue(request.size)), request.cameraDisplay);
    // The session may have ended while the camera was asked: its live view is not this one's.
    if (session_ != session || client_ != client) {
        throw CameraServiceError::invalidRequest(cameraMessages::noCamera);
    }

    // Once a detailed stream has failed before its first picture, `liveViewDetailFailed_` sends
    // later starts straight to the plain stream while it is set, whatever the request asks for.
    const bool detail =
        request.detail && capabilities_ && capabilities_->liveViewDetail && !liveViewDetailFailed_;
    const LiveViewTransport transport =
        detail ? LiveViewTransport::scrolldetail : LiveViewTransport::multipart;
    liveViewTransport_ = transport;
    liveViewActive_ = true;
    publish();

    // Runs beside the frame loop so that busy retries do not hold up the first picture. `detail`
    // being true already proves that `capabilities_` has a value.
    if (detail && capabilities_->level) {
        detached([client, clock = dependencies_.clock, delays = dependencies_.timing.busyRetryDelays] {
            return startLevelReporting(client, clock, delays);
        });
    }

    // Another start that was waiting for the camera at the same time may have started its loop.
    if (liveViewTask_) {
        liveViewTask_->cancel();
    }
    // Capturing `self` keeps the session object alive for as long as the loop runs.
    liveViewTask_ = detached([self = shared_from_this(), session, request, transport]() -> Async<void> {
        co_await self->runLiveView(session, request.size, request.cameraDisplay, request.detail, transport,
                                   false);
    });
}

Async<void> CameraSession::startLevelReporting(std::shared_ptr<CameraClient> client,
                                               std::shared_ptr<Clock> clock, std::vector<Duration> delays) {
    // One request more than there are delays: with two delays, a camera that stays busy is asked
    // three times, and the third busy answer ends the loop because `attempt` is then 2.
    for (std::size_t attempt = 0;; ++attempt) {
        // A `co_await` is not allowed inside a catch handler, so the handler only notes the busy
        // answer and the sleep happens after it.
        bool busy = false;
        try {
            co_await client->angleInformation("start");
            co_return;
        } catch (const CCAPIError& error) {
            // The kind named `pairingRequired` is what counts as busy here; an error of another
            // kind gives up at once.
            busy = error.kind() == CCAPIError::Kind::pairingRequired;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The overlay goes without the level.
        }
        if (!busy || attempt >= delays.size() ||
            co_await clock->sleepReporting(delays[attempt]) == SleepEnd::cancelled) {
            co_return;
        }
    }
}

Async<CameraSession::LiveViewReading> CameraSession::readScrollDetail(std::shared_ptr<CameraClient> client,
                                                                      std::int64_t session) {
    LiveViewReading reading;
    std::optional<Clock::Instant> lastInfo;
    bool refusalLogged = false;
    // The stream is let go before anything after asks the camera again.
    std::optional<ThrowingStream<CCAPILiveViewUnit>> stream;
    try {
        stream.emplace(co_await client->liveViewScrollDetailStream("both"));
        while (std::optional<CCAPILiveViewUnit> unit = co_await stream->next()) {
            if (liveViewEnded(session)) {
                co_return reading;
            }
            if (unit->kind == CCAPILiveViewUnit::Case::image) {
                // The count decides what a failure means: `runLiveView` gives up the detailed
                // stream only if it broke with this still at 0.
                ++reading.pictures;
                publisher_->frame(std::move(unit->payload));
            } else if (unit->kind == CCAPILiveViewUnit::Case::info) {
                const Clock::Instant now = dependencies_.clock->now();
                // Measured from the last facts let through, not the last received. With an
                // interval of 100 ms, facts at 0, 60 and 110 ms pass at 0 and 110. Oversized or
                // undecodable facts use up the interval too, since `lastInfo` is set before they
                // are examined.
                if (lastInfo && now - *lastInfo < dependencies_.timing.liveViewInfoInterval) {
                    continue;
                }
                lastInfo = now;
                // Too much to read is refused as any camera answer is, said once a stream; the
                // overlay shows nothing rather than facts gone stale.
                if (unit->isOversizedInfo()) {
                    if (!std::exchange(refusalLogged, true)) {
                        logger_->warn("Camera live-view information refused",
                                      {{"event", "camera.liveview_info_refused"},
                                       {"bytes", static_cast<std::int64_t>(unit->payload.size())},
                                       {"detail", cameraErrorMessage(std::make_exception_ptr(
                                                      CCAPIError::answerTooLarge()))}});
                    }
                    publisher_->liveViewInfo(std::nullopt);
                    continue;
                }
                // Facts that do not decode are skipped; the next ones will do.
                if (const std::optional<CCAPILiveViewIncidental> incidental = unit->incidental()) {
                    publisher_->liveViewInfo(cameraLiveViewInfo(*incidental));
                }
            }
        }
    } catch (...) {
        // A cancellation lands here as well, so a failure alone does not mean that the stream
        // broke; the caller checks `liveViewEnded` before judging it.
        reading.failure = std::current_exception();
    }
    co_return reading;
}

Async<CameraSession::LiveViewReading> CameraSession::readMultipart(std::shared_ptr<CameraClient> client,
                                                                   std::int64_t session) {
    LiveViewReading reading;
    try {
        ThrowingStream<CCAPIMultipartParser::Body> stream = co_await client->liveViewMultipartStream();
        while (std::optional<CCAPIMultipartParser::Body> picture = co_await stream.next()) {
            if (liveViewEnded(session)) {
                co_return reading;
            }
            ++reading.pictures;
            publisher_->frame(std::move(*picture));
        }
    } catch (...) {
        reading.failure = std::current_exception();
    }
    co_return reading;
}

Async<void> CameraSession::fallBackToMultipart(std::int64_t session, CameraLiveViewSize size,
                                               std::string cameraDisplay, bool detail, bool retried,
                                               const std::exception_ptr& failure) {
    logger_->warn("Camera detail Live View failed; using the plain stream",
                  {{"event", "camera.liveview_detail_failed"}, {"detail", describe(failure)}});
    // Set before the wait below, so that a stop arriving meanwhile ends the plain stream and a
    // later restart picks it again.
    liveViewTransport_ = LiveViewTransport::multipart;
    liveViewDetailFailed_ = true;
    publisher_->liveViewInfo(std::nullopt);
    if (std::shared_ptr<CameraClient> current = client_) {
        try {
            co_await current->stopLiveViewScrollDetail();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // The plain stream is asked for all the same.
        }
    }
    if (!liveViewEnded(session)) {
        // `retried` is passed on unchanged: the fallback does not use up the one restart, so a
        // plain stream that ends after it may still be started again.
        co_await runLiveView(session, size, std::move(cameraDisplay), detail, LiveViewTransport::multipart,
                             retried);
    }
}

Async<void> CameraSession::runLiveView(std::int64_t session, CameraLiveViewSize size,
                                       std::string cameraDisplay, bool detail, LiveViewTransport transport,
                                       bool retried) {
    std::shared_ptr<CameraClient> client = client_;
    if (!client) {
        co_return;
    }
    LiveViewReading reading;
    if (transport == LiveViewTransport::scrolldetail) {
        reading = co_await readScrollDetail(client, session);
    } else {
        reading = co_await readMultipart(client, session);
    }
    // Has to come before the failure is looked at: a stream cancelled before its first picture
    // would otherwise mark the detailed stream as unusable.
    if (liveViewEnded(session)) {
        co_return;
    }
    // A detailed stream that broke before its first picture is one this camera cannot serve.
    if (transport == LiveViewTransport::scrolldetail && reading.failure && reading.pictures == 0) {
        co_await fallBackToMultipart(session, size, std::move(cameraDisplay), detail, retried,
                                     reading.failure);
        co_return;
    }

    // Once per start the camera is asked to start live view again.
    std::shared_ptr<CameraClient> current;
    // Reached when a stream ends quietly as well as when it breaks. The next run gets `retried` as
    // true, so its end skips this block and turns live view off.
    if (!retried) {
        try {
            // Throws when the client has gone; `current` then stays empty and the code goes on to
            // report live view off, just as after a refused start.
            current = requireClientOnStrand();
            co_await current->startLiveView(std::string(rawValue(size)), cameraDisplay);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A camera that will not start again ends live view below.
            current.reset();
        }
        if (current) {
            if (!liveViewEnded(session)) {
                co_await runLiveView(session, size, std::move(cameraDisplay), detail,
                                     liveViewTransport_.value_or(transport), true);
            }
            co_return;
        }
    }
    if (liveViewEnded(session)) {
        co_return;
    }
    publisher_->liveViewInfo(std::nullopt);
    liveViewActive_ = false;
    publish();
}

Async<void> CameraSession::stopLiveViewOnStrand() {
    // Copied before the reset below, because the choice of stop request comes after a wait.
    // Without a transport the comparison there is false and the plain stream's stop is sent.
    const std::optional<LiveViewTransport> transport = liveViewTransport_;
    // Cancelled before the camera is told to stop; otherwise the loop would take the ending stream
    // for a broken one and ask the camera to start again.
    if (liveViewTask_) {
        liveViewTask_->cancel();
        liveViewTask_.reset();
    }
    liveViewTransport_.reset();
    publisher_->liveViewInfo(std::nullopt);
    if (shutterHeld_) {
        try {
            co_await pressShutterOnStrand(CameraShutterAction::release, false);
        } catch (...) {
            // Live view ends whatever the shutter does, a cancellation included: the stop goes on.
        }
    }
    // Read only now, since the client may have changed while the shutter was being released.
    // Without one, only the session's own state is cleared and published.
    if (std::shared_ptr<CameraClient> client = client_) {
        try {
            if (transport == LiveViewTransport::scrolldetail) {
                co_await client->stopLiveViewScrollDetail();
            } else {
                co_await client->stopLiveViewMultipart();
            }
        } catch (...) {
            // Reported off all the same, also when cancelled: the camera ends live view when the
            // session goes.
        }
    }
    liveViewActive_ = false;
    publish();
}

} // namespace korvane
