#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIDeviceInformation.h"
#include "KorvaneCCAPI/models/CCAPILens.h"
#include "KorvaneCCAPI/models/CCAPIStorage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What connecting to a camera yields. Built in the program, never coded.
struct CCAPIConnectionSnapshot {
    std::string apiVersion;
    CCAPIDeviceInformation device;
    std::vector<CCAPIStorage> storage;
    std::optional<CCAPILens> lens;

    bool operator==(const CCAPIConnectionSnapshot&) const = default;

    // The lens's name when there is a lens with a name that is not empty.
    std::optional<std::string> lensName() const;
    // The storages' contents numbers added up, an absent one as 0; saturates at the limits of
    // the type rather than wrapping.
    std::int64_t totalContentsNumber() const;
};

} // namespace korvane
