#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// Why uploading stopped for the whole queue: the service or the upload host cannot be reached, the
// upload host answers wrongly or not at all over a sound connection, the host did not show the key
// it is pinned to, the upload credentials were refused or are missing, another program is
// uploading for this account, or the account's e-mail is not confirmed.
enum class UploadStopReason { network, server, hostKey, credentials, busy, emailUnconfirmed };

template <> struct RawValues<UploadStopReason> {
    static constexpr std::array cases{
        std::pair{UploadStopReason::network, std::string_view("network")},
        std::pair{UploadStopReason::server, std::string_view("server")},
        std::pair{UploadStopReason::hostKey, std::string_view("host-key")},
        std::pair{UploadStopReason::credentials, std::string_view("credentials")},
        std::pair{UploadStopReason::busy, std::string_view("busy")},
        std::pair{UploadStopReason::emailUnconfirmed, std::string_view("email-unconfirmed")},
    };
};

} // namespace korvane
