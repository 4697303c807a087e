#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// Changes environment variables for one test and puts back what they were when it ends. Only
// while no other thread may read the environment (a request connecting reads its proxy
// variables): a change beside a read is a crash, not a race of values.
class EnvironmentVariables {
public:
    using Value = std::optional<std::string>;

    EnvironmentVariables() = default;
    // Each variable is set, or removed when its value is absent.
    EnvironmentVariables(std::initializer_list<std::pair<std::string, Value>> values);
    ~EnvironmentVariables();
    EnvironmentVariables(const EnvironmentVariables&) = delete;
    EnvironmentVariables& operator=(const EnvironmentVariables&) = delete;

    // Sets the variable, or removes it when the value is absent. The value it had before its
    // first change here is the one that comes back.
    void set(const std::string& name, const Value& value);

private:
    std::vector<std::pair<std::string, Value>> former_;
};

} // namespace korvane::testing
