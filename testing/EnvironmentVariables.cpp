/*
 * Keeps each variable's value from before its first change in former_, applies changes to the
 * process at once, and puts the kept values back on destruction.
 */
#include "testing/EnvironmentVariables.h"

#include <algorithm>
#include <cstdlib>

namespace korvane::testing {

namespace {

void apply(const std::string& name, const EnvironmentVariables::Value& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

} // namespace

EnvironmentVariables::EnvironmentVariables(std::initializer_list<std::pair<std::string, Value>> values) {
    for (const auto& [name, value] : values) {
        set(name, value);
    }
}

EnvironmentVariables::~EnvironmentVariables() {
    for (const auto& [name, value] : former_) {
        apply(name, value);
    }
}

void EnvironmentVariables::set(const std::string& name, const Value& value) {
    bool known =
        std::any_of(former_.begin(), former_.end(), [&](const auto& entry) { return entry.first == name; });
    // Going from 1 to 2 to 3, only the 1 is kept. It is copied before the change, since getenv's
    // pointer may not survive it; null is kept as absent.
    if (!known) {
        const char* current = std::getenv(name.c_str());
        former_.emplace_back(name, current ? Value(current) : std::nullopt);
    }
    apply(name, value);
}

} // namespace korvane::testing
