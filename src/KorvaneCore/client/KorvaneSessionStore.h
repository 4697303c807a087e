#pragma once

#include <optional>
#include <string>

namespace korvane {

// Where the current tokens of the signed-in user are read. Called from any thread; never blocks long.
class KorvaneSessionStore {
public:
    virtual ~KorvaneSessionStore() = default;
    virtual std::optional<std::string> accessToken() const = 0;
    virtual std::optional<std::string> refreshToken() const = 0;
    virtual std::optional<std::string> userId() const = 0;
};

// A store in which nobody is ever signed in.
class EmptySessionStore final : public KorvaneSessionStore {
public:
    std::optional<std::string> accessToken() const override { return std::nullopt; }
    std::optional<std::string> refreshToken() const override { return std::nullopt; }
    std::optional<std::string> userId() const override { return std::nullopt; }
};

} // namespace korvane
