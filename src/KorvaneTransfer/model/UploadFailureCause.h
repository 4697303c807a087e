#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// What kind of failure an item's error tells of: the network, the upload server answering wrongly
// or not at all over a sound connection, a file that is gone, the account's storage, a file type
// or size the service refuses, a file that changed while it was read, a switch of account or
// server, the program closing, a sign-out, or anything else.
enum class UploadFailureCause {
    network,
    server,
    missing,
    storage,
    format,
    size,
    changed,
    switched,
    closed,
    signout,
    other
};

template <> struct RawValues<UploadFailureCause> {
    using C = UploadFailureCause;
    static constexpr std::array cases{
        std::pair{C::network, std::string_view("network")},
        std::pair{C::server, std::string_view("server")},
        std::pair{C::missing, std::string_view("missing")},
        std::pair{C::storage, std::string_view("storage")},
        std::pair{C::format, std::string_view("format")},
        std::pair{C::size, std::string_view("size")},
        std::pair{C::changed, std::string_view("changed")},
        std::pair{C::switched, std::string_view("switched")},
        std::pair{C::closed, std::string_view("closed")},
        std::pair{C::signout, std::string_view("signout")},
        std::pair{C::other, std::string_view("other")},
    };
};

} // namespace korvane
