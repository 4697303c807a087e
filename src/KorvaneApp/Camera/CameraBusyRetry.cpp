#include "KorvaneApp/Camera/CameraBusyRetry.h"

#include "KorvaneCCAPI/errors/CCAPIError.h"

namespace korvane {

using namespace std::chrono_literals;

CameraBusyRetryDelays defaultBusyRetryDelays() {
    return {300ms, 600ms, 900ms};
}

bool isCameraBusy(const std::exception_ptr& error) noexcept {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CCAPIError& failure) {
        return failure.kind() == CCAPIError::Kind::pairingRequired;
    } catch (...) {
        return false;
    }
}

} // namespace korvane
