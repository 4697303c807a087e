#include "KorvaneApp/Camera/CameraDateConversions.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "Text/TimeZone.h"

#include <cstdint>
#include <string>
#include <utility>

namespace korvane {

// The body controls page's commands: each input is checked before the gate, then one command is
// sent under the refusing gate and never again on a busy answer.

namespace {

constexpr const char* sensorCleaningPowerOff = "The camera turned off after cleaning its sensor.";

} // namespace

Async<void> CameraSession::setText(CameraControlText target, std::string value) {
    validateControlText(target, value);
    co_await write<void>(false, [target, value = std::move(value)](std::shared_ptr<CameraClient> client) {
        if (const auto part = target.fileNamePart()) {
            return client->setFileNamePart(*part, value);
        }
        return client->setIdentity(*target.identityField(), value);
    });
}

Async<void> CameraSession::clearIdentity(CameraIdentityField field) {
    co_await write<void>(
        false, [field](std::shared_ptr<CameraClient> client) { return client->clearIdentity(field); });
}

Async<std::string> CameraSession::createDirectory(std::string name) {
    validateNewDirectoryName(name);
    const CCAPIDirectoryName made = co_await write<CCAPIDirectoryName>(
        false, [name = std::move(name)](std::shared_ptr<CameraClient> client) {
            return client->createDirectory(name);
        });
    co_return made.directoryname;
}

Async<void> CameraSession::syncClock() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        // The time of the call, not of the moment the gate lets the command through.
        const CCAPIDateTime body = cameraClockBody(self->dependencies_.now(), Text::TimeZone::current());
        co_await self->writeOnStrand<void>(false, [body](std::shared_ptr<CameraClient> client) {
            return client->setDateTime(body.datetime, body.dst);
        });
    });
}

Async<void> CameraSession::formatCard(std::string card) {
    validateCardName(card);
    co_await write<void>(false, [card = std::move(card)](std::shared_ptr<CameraClient> client) {
        return client->formatCard(card);
    });
}

Async<void> CameraSession::cleanSensor(bool autoPowerOff) {
    return isolated([self = shared_from_this(), autoPowerOff]() -> Async<void> {
        const std::int64_t session = self->session_;
        co_await self->writeOnStrand<void>(false, [autoPowerOff](std::shared_ptr<CameraClient> client) {
            return client->cleanSensor(autoPowerOff);
        });
        // The camera is switching itself off: its session ends here, unless it already ended
        // (and perhaps another began) while the command was on its way.
        if (!autoPowerOff || self->session_ != session) {
            co_return;
        }
        co_await self->teardownOnStrand();
        self->phase_ = CameraPhase::idle;
        self->message_ = sensorCleaningPowerOff;
        self->publish();
    });
}

} // namespace korvane
