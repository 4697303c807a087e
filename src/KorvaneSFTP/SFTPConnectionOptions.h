#pragma once

#include "KorvaneSFTP/HostKeyPolicy.h"
#include "KorvaneSFTP/SFTPEndpoint.h"
#include "KorvaneSFTP/SFTPLogRecord.h"

#include <chrono>
#include <functional>
#include <string>

namespace korvane {

// What one SFTP connection is opened with.
struct SFTPConnectionOptions {
    // Called from any thread, synchronously; must not block.
    using LogSink = std::function<void(const SFTPLogRecord&)>;

    SFTPEndpoint endpoint;
    std::string username;
    std::string password; // password authentication; never logged
    HostKeyPolicy hostKeyPolicy = HostKeyPolicy::verify(std::nullopt);
    int channelCount = 1; // SFTP channels the connection keeps open
    int writeWindow = 1;  // writes in flight for one file
    std::chrono::milliseconds connectTimeout{20'000};
    LogSink log; // empty: no logging

    // A channel count or write window below 1 is stored as 1. Fields assigned later are stored
    // as given.
    SFTPConnectionOptions(SFTPEndpoint endpoint, std::string username, std::string password,
                          HostKeyPolicy hostKeyPolicy, int channelCount, int writeWindow,
                          std::chrono::milliseconds connectTimeout, LogSink log);
};

} // namespace korvane
