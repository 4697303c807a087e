/*
 * Reads and drives the camera's zoom: the position with its range, the power zoom drive, and the
 * power zoom speed and level. Each method runs its body through isolated, with a lambda that owns
 * the session by shared_ptr. Reads give none for what the camera does not offer, while writes
 * first validate their arguments and then go through writeOnStrand.
 */
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

constexpr const char* zoomPath = "shooting/control/zoom";
constexpr const char* powerZoomStatusPath = "devicestatus/powerzoomstatus";
constexpr const char* powerZoomSettingPath = "shooting/settings/powerzoom";

// Merges the current values and the accepted ones, either of which may be missing, into one
// record. Speed and level are optional on their own too, so an answer with only an ability still
// gives the list of speeds.
CameraPowerZoomSettings powerZoomSettingsOf(const CCAPIPowerZoomSettingValue& answer) {
    CameraPowerZoomSettings settings;
    std::optional<std::int64_t> level;
    if (answer.value) {
        settings.speed = answer.value->speed;
        level = answer.value->level;
    }
    std::optional<CCAPIRangeAbility> levelRange;
    if (answer.ability) {
        settings.speeds = answer.ability->speed.value_or(std::vector<std::string>{});
        levelRange = answer.ability->level;
    }
    // The level and its range come from different halves of the answer, so they are joined only
    // after both have been looked at.
    settings.level = cameraRangeSetting(level, levelRange);
    return settings;
}

} // namespace

// None means either that the camera does not list the endpoint or that the read gave nothing;
// callers cannot tell which.
Async<std::optional<CameraRangeSetting>> CameraSession::zoomSetting() {
    return isolated([self = shared_from_this()]() -> Async<std::optional<CameraRangeSetting>> {
        if (!co_await self->advertises(zoomPath)) {
            co_return std::nullopt;
        }
        // Fetched after the await above, so that it is the session's client at this point and not
        // one from before the suspension.
        const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
        const std::string endpoint = zoomPath;
        const std::optional<CCAPIZoomControl> answer = co_await self->readOptionalOnStrand<CCAPIZoomControl>(
            endpoint, [client] { return client->zoomControl(); });
        if (!answer) {
            co_return std::nullopt;
        }
        co_return cameraRangeSetting(answer->value, answer->ability);
    });
}

Async<void> CameraSession::setZoom(int position) {
    return isolated([self = shared_from_this(), position]() -> Async<void> {
        // Checked before the write, so the request is built only after the position has passed.
        validateZoomPosition(position);
        co_await self->writeOnStrand<void>(false,
                                           [position](std::shared_ptr<CameraClient> client) -> Async<void> {
                                               (void)co_await client->setZoom(position);
                                           });
    });
}

Async<void> CameraSession::drivePowerZoom(std::string value) {
    return isolated([self = shared_from_this(), value = std::move(value)]() -> Async<void> {
        // The value goes through validateFocusDrive, so a change to the words accepted there also
        // changes what the power zoom takes.
        validateFocusDrive(value);
        co_await self->writeOnStrand<void>(true,
                                           [value](std::shared_ptr<CameraClient> client) -> Async<void> {
                                               (void)co_await client->powerZoom(value);
                                           });
    });
}

Async<CameraPowerZoomData> CameraSession::powerZoomData() {
    return isolated([self = shared_from_this()]() -> Async<CameraPowerZoomData> {
        const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
        std::optional<CCAPIPowerZoomStatus> status;
        std::optional<CCAPIPowerZoomSettingValue> settings;
        {
            // Both children write to the locals above by reference, so the group is declared after
            // them and waited for before they are read.
            TaskGroup<void> reads(&self->executor());
            reads.spawn([self, client, &status]() -> Async<void> {
                status = co_await self->readIfAdvertised<CCAPIPowerZoomStatus>(
                    powerZoomStatusPath, [client] { return client->powerZoomStatus(); });
            });
            reads.spawn([self, client, &settings]() -> Async<void> {
                settings = co_await self->readIfAdvertised<CCAPIPowerZoomSettingValue>(
                    powerZoomSettingPath, [client] { return client->powerZoomSetting(); });
            });
            co_await reads.waitAll();
        }
        CameraPowerZoomData data;
        if (status) {
            // Passed on whatever its equip says; the status and the settings are filled
            // independently, so one may be present without the other.
            data.status = cameraPowerZoomStatus(*status);
        }
        if (settings) {
            data.settings = powerZoomSettingsOf(*settings);
        }
        co_return data;
    });
}

Async<void> CameraSession::setPowerZoom(std::string speed, int level) {
    return isolated([self = shared_from_this(), speed = std::move(speed), level]() -> Async<void> {
        validatePowerZoomSetting(speed, level);
        // Both the speed and the level go out, always.
        co_await self->writeOnStrand<void>(false, [speed, level](std::shared_ptr<CameraClient> client) {
            return client->setPowerZoomSetting(speed, level);
        });
    });
}

} // namespace korvane
