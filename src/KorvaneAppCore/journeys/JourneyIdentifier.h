#pragma once

#include "Base/Error.h"

#include <cstdint>

namespace korvane {

// A journey identifier that the service cannot be asked about: its operations take 32-bit
// integers. Clamping would quietly name another journey (2^31 would become 2147483647), so the
// request is not made and the caller is told instead.
class JourneyIdentifierOutOfRange : public Error {
public:
    explicit JourneyIdentifierOutOfRange(std::int64_t id);
    std::int64_t id() const noexcept { return id_; }

private:
    std::int64_t id_;
};

// The identifier as the service's operations take it; throws JourneyIdentifierOutOfRange outside
// the signed 32-bit range.
std::int32_t journeyIdentifier32(std::int64_t id);

// A photo or video identifier the service cannot be asked about, for the same reason.
class MediaIdentifierOutOfRange : public Error {
public:
    explicit MediaIdentifierOutOfRange(std::int64_t id);
    std::int64_t id() const noexcept { return id_; }

private:
    std::int64_t id_;
};

// A photo or video identifier as the service's operations take it; throws
// MediaIdentifierOutOfRange outside the signed 32-bit range.
std::int32_t mediaIdentifier32(std::int64_t id);

} // namespace korvane
