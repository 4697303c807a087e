/*
 * Rewraps a failure as an error carrying its readable text, so that the reported error and the
 * returned message agree.
 */
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"

#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"

namespace korvane {

std::string reportCameraFailure(ErrorReporter& errors, const std::exception_ptr& failure,
                                std::string_view fallback) {
    const auto error = std::make_exception_ptr(CameraDisplayError(cameraErrorMessage(failure)));
    // The fallback is applied to the rewrapped error, not to the original failure.
    std::string message = describeError(error, fallback);
    errors.report(error, message, ErrorCenterScope::camera);
    return message;
}

} // namespace korvane
