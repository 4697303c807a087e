#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIControlStatus.h"
#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomControl.h"
#include "KorvaneCCAPI/models/CCAPIRecordable.h"
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The camera's controls under "shooting/control" and what it can still record. Action and value
// texts are the camera's words, passed on unchanged; each operation returns once the camera has
// answered, not once it has finished.

Async<void> shutterButton(std::shared_ptr<CCAPIClient> client, bool af);
Async<void> shutterButtonManual(std::shared_ptr<CCAPIClient> client, std::string action, bool af);
Async<void> recButton(std::shared_ptr<CCAPIClient> client, std::string action);
Async<void> autoFocus(std::shared_ptr<CCAPIClient> client, std::string action);
Async<void> driveFocus(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPIControlStatus> movieModeStatus(std::shared_ptr<CCAPIClient> client);
Async<void> setMovieMode(std::shared_ptr<CCAPIClient> client, std::string action);
Async<CCAPIControlStatus> ignoreShootingModeDialModeStatus(std::shared_ptr<CCAPIClient> client);
Async<void> setIgnoreShootingModeDialMode(std::shared_ptr<CCAPIClient> client, std::string action);
Async<CCAPIPowerZoomControl> powerZoomControl(std::shared_ptr<CCAPIClient> client);
// The value the camera answers with, if any.
Async<std::optional<std::string>> powerZoom(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPIZoomControl> zoomControl(std::shared_ptr<CCAPIClient> client);
Async<std::optional<std::int64_t>> zoom(std::shared_ptr<CCAPIClient> client, std::int64_t value);
Async<CCAPIFlickerDetectionResult> flickerDetection(std::shared_ptr<CCAPIClient> client, std::string action);
// Without an apply-result, "start" (exactly) sends apply_result false and any other action none.
Async<CCAPIHFFlickerDetectionResult> hfFlickerDetection(std::shared_ptr<CCAPIClient> client,
                                                        std::string action,
                                                        std::optional<bool> applyResult = std::nullopt);
Async<void> controlHFFlickerTv(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPIRecordable> recordable(std::shared_ptr<CCAPIClient> client);

} // namespace korvane
