/*
 * Sends a session's shooting commands: focus, white balance by point, shutter, recording, modes
 * and flicker detection. Each method does its work inside isolated(), with a captured self that
 * keeps the session alive, and nearly all hand writeOnStrand a closure making a single client
 * call. Switches are turned into the words sent to the camera, and flicker answers are converted
 * before they are returned. The methods that remember a new state store it only after the camera
 * has accepted the command.
 */
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// Each command is checked, sent under the refusing gate and, where the screens show what it
// changed, remembered afterwards. A command answered after its session ended changes nothing of
// the session that followed.

Async<void> CameraSession::setAFPoint(int x, int y) {
    return isolated([self = shared_from_this(), x, y]() -> Async<void> {
        // The check runs ahead of writeOnStrand, so a point that is refused never occupies the
        // gate.
        validateLiveViewPoint(x, y);
        co_await self->writeOnStrand<void>(
            false, [x, y](std::shared_ptr<CameraClient> client) { return client->setAFFramePosition(x, y); });
    });
}

Async<void> CameraSession::clickWhiteBalance(int x, int y) {
    return isolated([self = shared_from_this(), x, y]() -> Async<void> {
        validateLiveViewPoint(x, y);
        co_await self->writeOnStrand<void>(
            false, [x, y](std::shared_ptr<CameraClient> client) { return client->clickWhiteBalance(x, y); });
    });
}

Async<void> CameraSession::setAutofocus(bool start) {
    return isolated([self = shared_from_this(), start]() -> Async<void> {
        co_await self->writeOnStrand<void>(false, [start](std::shared_ptr<CameraClient> client) {
            return client->autoFocus(start ? "start" : "stop");
        });
    });
}

Async<void> CameraSession::driveFocus(std::string value) {
    return isolated([self = shared_from_this(), value = std::move(value)]() -> Async<void> {
        validateFocusDrive(value);
        // The closure takes its own copy of the checked value, so what is sent is exactly what was
        // validated.
        co_await self->writeOnStrand<void>(
            false, [value](std::shared_ptr<CameraClient> client) { return client->driveFocus(value); });
    });
}

// Changes no state of the session, so there is no session number to compare and nothing to
// publish.
Async<void> CameraSession::takePicture(bool autofocus) {
    return isolated([self = shared_from_this(), autofocus]() -> Async<void> {
        co_await self->writeOnStrand<void>(false, [autofocus](std::shared_ptr<CameraClient> client) {
            return client->shutterButton(autofocus);
        });
    });
}

Async<void> CameraSession::setRecording(bool on) {
    return isolated([self = shared_from_this(), on]() -> Async<void> {
        // Noted before the await, because the session may change while the camera is answering. If
        // it was 4 here and is 5 afterwards, the answer belongs to the earlier session and is
        // dropped.
        const std::int64_t session = self->session_;
        co_await self->writeOnStrand<void>(false, [on](std::shared_ptr<CameraClient> client) {
            return client->recButton(on ? "start" : "stop");
        });
        if (self->session_ != session) {
            co_return;
        }
        // Reached only when the write did not throw, so a refused command leaves the old state in
        // place. The assignment precedes publish() so that the new state is what gets published.
        self->recording_ = on;
        self->publish();
    });
}

Async<void> CameraSession::setMovieMode(bool on) {
    return isolated([self = shared_from_this(), on]() -> Async<void> {
        const std::int64_t session = self->session_;
        co_await self->writeOnStrand<void>(false, [on](std::shared_ptr<CameraClient> client) {
            return client->setMovieMode(on ? "on" : "off");
        });
        // Same guard as in setRecording: without it a late answer would set the movie mode of a
        // session that never asked for it.
        if (self->session_ != session) {
            co_return;
        }
        self->movieMode_ = on;
        self->publish();
    });
}

Async<void> CameraSession::setModeDialOverride(bool on) {
    return isolated([self = shared_from_this(), on]() -> Async<void> {
        const std::int64_t session = self->session_;
        co_await self->writeOnStrand<void>(false, [on](std::shared_ptr<CameraClient> client) {
            return client->setIgnoreShootingModeDialMode(on ? "on" : "off");
        });
        // Not shown by the screens: only the session's end needs to know.
        if (self->session_ == session) {
            self->modeDialOverride_ = on;
        }
    });
}

Async<std::optional<bool>> CameraSession::detectFlicker() {
    return isolated([self = shared_from_this()]() -> Async<std::optional<bool>> {
        // The gate is held for this request like for any other write, and the answer is turned
        // into an optional truth value by flickerResult.
        const CCAPIFlickerDetectionResult answer = co_await self->writeOnStrand<CCAPIFlickerDetectionResult>(
            false, [](std::shared_ptr<CameraClient> client) { return client->flickerDetection("start"); });
        co_return flickerResult(answer.result);
    });
}

Async<CameraHFFlickerReading> CameraSession::detectHFFlicker(bool cancel, bool applyResult) {
    return isolated([self = shared_from_this(), cancel, applyResult]() -> Async<CameraHFFlickerReading> {
        CCAPIHFFlickerDetectionResult answer;
        if (cancel) {
            // The scan's start holds the gate until the camera answers it, so its cancel goes past.
            const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
            // A cancel always sends false, so applyResult matters only when a scan is started.
            answer = co_await client->hfFlickerDetection("cancel", false);
        } else {
            answer = co_await self->writeOnStrand<CCAPIHFFlickerDetectionResult>(
                false, [applyResult](std::shared_ptr<CameraClient> client) {
                    return client->hfFlickerDetection("start", applyResult);
                });
        }
        // Start and cancel share this conversion: only the result is translated, the other two
        // fields are passed on as the camera gave them.
        co_return CameraHFFlickerReading{
            .result = flickerResult(answer.result), .frequency = answer.frequency, .tv = answer.tv};
    });
}

Async<void> CameraSession::nudgeHFFlickerTv(CameraHfFlickerNudge step) {
    return isolated([self = shared_from_this(), step]() -> Async<void> {
        co_await self->writeOnStrand<void>(false, [step](std::shared_ptr<CameraClient> client) {
            // The word sent is the step's raw value, copied into a string for the call, so
            // changing those raw values changes what the camera receives.
            return client->controlHFFlickerTv(std::string(rawValue(step)));
        });
    });
}

} // namespace korvane
