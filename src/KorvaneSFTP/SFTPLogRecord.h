#pragma once

#include "KorvaneHome/text/RawValues.h"

#include <map>
#include <string>

namespace korvane {

// A structured record the SFTP module reports instead of writing a log of its own.
struct SFTPLogRecord {
    enum class Level { debug, info, warning, error };

    Level level = Level::info;
    std::string event;   // dotted and lower case, such as "sftp.connected"
    std::string message; // one line of English
    std::map<std::string, std::string> fields;

    bool operator==(const SFTPLogRecord&) const = default;
};

template <> struct RawValues<SFTPLogRecord::Level> {
    static constexpr std::array cases{
        std::pair{SFTPLogRecord::Level::debug, std::string_view("debug")},
        std::pair{SFTPLogRecord::Level::info, std::string_view("info")},
        std::pair{SFTPLogRecord::Level::warning, std::string_view("warning")},
        std::pair{SFTPLogRecord::Level::error, std::string_view("error")},
    };
};

} // namespace korvane
