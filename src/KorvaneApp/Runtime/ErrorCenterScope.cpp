/*
 * Converts scopes to text and back with the switch as the only table: the reverse lookup compares
 * against its results, so the two directions cannot drift apart.
 */
#include "KorvaneApp/Runtime/ErrorCenterScope.h"

namespace korvane {

std::string_view rawValue(ErrorCenterScope scope) {
    switch (scope) {
    case ErrorCenterScope::startup:
        return "startup";
    case ErrorCenterScope::auth:
        return "auth";
    case ErrorCenterScope::data:
        return "data";
    case ErrorCenterScope::uploads:
        return "uploads";
    case ErrorCenterScope::config:
        return "config";
    case ErrorCenterScope::updates:
        return "updates";
    case ErrorCenterScope::localCatalog:
        return "local-catalog";
    case ErrorCenterScope::camera:
        return "camera";
    case ErrorCenterScope::logs:
        return "logs";
    case ErrorCenterScope::app:
        return "app";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return {};
}

std::optional<ErrorCenterScope> errorCenterScopeFromRawValue(std::string_view raw) {
    // A scope left out of this array would have a text but never be found; "local-catalog" matches
    // on the seventh pass.
    for (ErrorCenterScope scope : errorCenterScopeAllCases) {
        if (rawValue(scope) == raw) {
            return scope;
        }
    }
    return std::nullopt;
}

} // namespace korvane
