#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace korvane {

// Where a user-visible failure notice comes from; notices are told apart by scope and message.
enum class ErrorCenterScope {
    startup,
    auth,
    data,
    uploads,
    config,
    updates,
    localCatalog,
    camera,
    logs,
    app
};

inline constexpr std::array<ErrorCenterScope, 10> errorCenterScopeAllCases{
    ErrorCenterScope::startup,      ErrorCenterScope::auth,   ErrorCenterScope::data,
    ErrorCenterScope::uploads,      ErrorCenterScope::config, ErrorCenterScope::updates,
    ErrorCenterScope::localCatalog, ErrorCenterScope::camera, ErrorCenterScope::logs,
    ErrorCenterScope::app};

// The text other code carries for a scope ("local-catalog" for localCatalog).
std::string_view rawValue(ErrorCenterScope scope);
// Exact, case-sensitive match of a raw value; anything else names no scope.
std::optional<ErrorCenterScope> errorCenterScopeFromRawValue(std::string_view raw);

} // namespace korvane
