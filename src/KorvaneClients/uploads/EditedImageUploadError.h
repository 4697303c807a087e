/*
 * Describes why an edited picture's upload failed, as a case to branch on, a text in the Error
 * base and an HTTP status where one applies.
 */
#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <string>

namespace korvane {

class EditedImageUploadError : public Error {
public:
    enum class Case { server, invalidImageID, invalidURL, invalidResponse, noData };

    static EditedImageUploadError server(std::int64_t statusCode, std::string message);
    static EditedImageUploadError invalidImageID();
    static EditedImageUploadError invalidURL();
    static EditedImageUploadError invalidResponse();
    static EditedImageUploadError noData();

    Case kind() const noexcept { return kind_; }
    // The HTTP status of `server`; 0 for the others.
    std::int64_t statusCode() const noexcept { return statusCode_; }

private:
    EditedImageUploadError(Case kind, std::string text, std::int64_t statusCode = 0)
        : Error(std::move(text))
        , kind_(kind)
        , statusCode_(statusCode) {}

    Case kind_;
    // Can be a 2xx even for server: a 200 answer whose envelope reports a failure keeps its 200
    // here.
    std::int64_t statusCode_;
};

} // namespace korvane
