#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/json/JSONValue.h"

#include <string>

namespace korvane {

// Which build of the service the API host runs.
struct ServerVersion {
    std::string version;
    std::string commit;
    std::string buildTime;
    std::string goVersion;

    // "1.4.0 (9f2c1e4)", or the version alone without a commit.
    std::string displayVersion() const;

    bool operator==(const ServerVersion&) const = default;
};

template <> struct JSONCoder<ServerVersion> {
    static ServerVersion decode(const JSONValue& value);
};

struct ServerVersionService {
    // GET of the API base followed by "/api/v1/app/version", with the identity headers and no token.
    // The status is not looked at: any answer whose "data" holds the four texts is the version.
    static Async<ServerVersion> fetch(double timeoutSeconds);
};

} // namespace korvane
