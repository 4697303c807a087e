/*
 * Supplies the default pauses and recognises the busy answer by its error kind; an exception in
 * which no CCAPIError is found counts as not busy.
 */
#include "KorvaneApp/Camera/CameraBusyRetry.h"

#include "Base/FindError.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"

namespace korvane {

using namespace std::chrono_literals;

CameraBusyRetryDelays defaultBusyRetryDelays() {
    return {300ms, 600ms, 900ms};
}

bool isCameraBusy(const std::exception_ptr& error) noexcept {
    const auto* failure = findError<CCAPIError>(error);
    return failure && failure->kind() == CCAPIError::Kind::pairingRequired;
}

} // namespace korvane
