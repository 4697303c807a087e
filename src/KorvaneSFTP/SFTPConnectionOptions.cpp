/*
 * Fills a connection's options, moving in the strings, policy and log sink.
 */
#include "KorvaneSFTP/SFTPConnectionOptions.h"

#include <algorithm>

namespace korvane {

// Parameters hide the fields of the same name, so the initializers read the arguments: a
// writeWindow of -3 becomes 1, while connectTimeout is kept even when negative.
SFTPConnectionOptions::SFTPConnectionOptions(SFTPEndpoint endpoint, std::string username,
                                             std::string password, HostKeyPolicy hostKeyPolicy,
                                             int channelCount, int writeWindow,
                                             std::chrono::milliseconds connectTimeout, LogSink log)
    : endpoint(std::move(endpoint))
    , username(std::move(username))
    , password(std::move(password))
    , hostKeyPolicy(std::move(hostKeyPolicy))
    , channelCount(std::max(channelCount, 1))
    , writeWindow(std::max(writeWindow, 1))
    , connectTimeout(connectTimeout)
    , log(std::move(log)) {}

} // namespace korvane
