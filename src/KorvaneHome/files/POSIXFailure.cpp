#include "KorvaneHome/files/POSIXFailure.h"

#include <cstring>

namespace korvane {

namespace {

std::string failureText(const std::string& operation, const std::string& path, std::int32_t code) {
    return operation + " " + path + ": " + POSIXFailure::describe(code) + " (errno " + std::to_string(code) +
           ")";
}

} // namespace

POSIXFailure::POSIXFailure(std::string operation, std::string path, std::int32_t code)
    : Error(failureText(operation, path, code))
    , operation_(std::move(operation))
    , path_(std::move(path))
    , code_(code) {}

std::string POSIXFailure::describe(std::int32_t code) {
    // strerror follows LC_MESSAGES, which the interface layer sets from the user's locale;
    // our messages and logs keep the C library's own English text instead.
    if (const char* text = ::strerrordesc_np(code)) {
        return text;
    }
    return "Unknown error " + std::to_string(code);
}

} // namespace korvane
