#pragma once

#include "KorvaneHome/RawValues.h"

namespace korvane {

// The last acknowledgement of an item: the file arrived on the upload host (transfer) or the
// service confirmed it (server).
enum class UploadAck { server, transfer };

template <> struct RawValues<UploadAck> {
    static constexpr std::array cases{
        std::pair{UploadAck::server, std::string_view("server")},
        std::pair{UploadAck::transfer, std::string_view("transfer")},
    };
};

} // namespace korvane
