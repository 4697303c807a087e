#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

// A camera voice command the service did not answer with settings. The text is the one shown.
class CameraVoiceAPIError : public Error {
public:
    enum class Case { serverError, invalidResponse, unauthorized };

    static CameraVoiceAPIError serverError(std::string message) {
        return CameraVoiceAPIError(Case::serverError, std::move(message));
    }
    static CameraVoiceAPIError invalidResponse() {
        return CameraVoiceAPIError(Case::invalidResponse, "Invalid server response");
    }
    static CameraVoiceAPIError unauthorized() {
        return CameraVoiceAPIError(Case::unauthorized, "Unauthorized");
    }

    Case kind() const noexcept { return kind_; }

private:
    CameraVoiceAPIError(Case kind, std::string text)
        : Error(std::move(text))
        , kind_(kind) {}

    Case kind_;
};

} // namespace korvane
