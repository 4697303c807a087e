/*
 * Tells a caller why an avatar or banner upload failed, through kind() and the text in the Error
 * base. The factories fix the text for invalidResponse and unauthorized, while serverError takes
 * its own from the caller.
 */
#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

class ProfileUploadError : public Error {
public:
    enum class Case { serverError, invalidResponse, unauthorized };

    static ProfileUploadError serverError(std::string message) {
        return ProfileUploadError(Case::serverError, std::move(message));
    }
    static ProfileUploadError invalidResponse() {
        return ProfileUploadError(Case::invalidResponse, "Invalid server response");
    }
    static ProfileUploadError unauthorized() {
        return ProfileUploadError(Case::unauthorized, "Unauthorized");
    }

    Case kind() const noexcept { return kind_; }

private:
    ProfileUploadError(Case kind, std::string text)
        : Error(std::move(text))
        , kind_(kind) {}

    Case kind_;
};

} // namespace korvane
