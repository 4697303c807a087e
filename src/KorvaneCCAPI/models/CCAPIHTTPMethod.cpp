/*
 * Maps request methods to their text and back, with rawValue as the single source of the
 * spellings.
 */
#include "KorvaneCCAPI/models/CCAPIHTTPMethod.h"

namespace korvane {

std::string_view rawValue(CCAPIHTTPMethod method) noexcept {
    switch (method) {
    case CCAPIHTTPMethod::get:
        return "GET";
    case CCAPIHTTPMethod::post:
        return "POST";
    case CCAPIHTTPMethod::put:
        return "PUT";
    case CCAPIHTTPMethod::delete_:
        return "DELETE";
    }
    // Reached only by a value outside the four enumerators.
    return "GET";
}

// Compares case-sensitively, so "get" gives none. A new method has to join this list too.
std::optional<CCAPIHTTPMethod> httpMethodFromRawValue(std::string_view text) noexcept {
    for (auto method :
         {CCAPIHTTPMethod::get, CCAPIHTTPMethod::post, CCAPIHTTPMethod::put, CCAPIHTTPMethod::delete_}) {
        if (rawValue(method) == text) {
            return method;
        }
    }
    return std::nullopt;
}

} // namespace korvane
