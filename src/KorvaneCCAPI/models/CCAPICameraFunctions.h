#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The camera's housekeeping records: registered names, clock, card format, sensor cleaning,
// folders and file names. They accept any text; what may be sent is checked by their callers.

struct CCAPICopyright {
    std::string copyright;

    static CCAPICopyright decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICopyright&) const = default;
};

struct CCAPIAuthor {
    std::string author;

    static CCAPIAuthor decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIAuthor&) const = default;
};

struct CCAPIOwnerName {
    std::string ownername;

    static CCAPIOwnerName decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIOwnerName&) const = default;
};

struct CCAPINickname {
    std::string nickname;

    static CCAPINickname decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPINickname&) const = default;
};

// The card to format, by its storage name.
struct CCAPICardFormat {
    std::string name;

    static CCAPICardFormat decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICardFormat&) const = default;
};

struct CCAPIDirectoryName {
    std::string directoryname;

    static CCAPIDirectoryName decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIDirectoryName&) const = default;
};

struct CCAPIFileNameUserSetting1 {
    std::string usersetting1;

    static CCAPIFileNameUserSetting1 decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFileNameUserSetting1&) const = default;
};

struct CCAPIFileNameUserSetting2 {
    std::string usersetting2;

    static CCAPIFileNameUserSetting2 decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFileNameUserSetting2&) const = default;
};

// The index setting of movie file names, as text.
struct CCAPIMovieFileNameIndex {
    std::string index;

    static CCAPIMovieFileNameIndex decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIMovieFileNameIndex&) const = default;
};

struct CCAPIMovieFileNameUserDefined {
    std::string userdefined;

    static CCAPIMovieFileNameUserDefined decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIMovieFileNameUserDefined&) const = default;
};

// The camera clock: "EEE, dd MMM yyyy HH:mm:ss Z" text and whether daylight saving is on.
struct CCAPIDateTime {
    std::string datetime;
    bool dst = false;

    static CCAPIDateTime decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIDateTime&) const = default;
};

struct CCAPISensorCleaning {
    bool autopoweroff = false;

    static CCAPISensorCleaning decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPISensorCleaning&) const = default;
};

// An integer range whose three members are all required.
struct CCAPIIntRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 0;

    static CCAPIIntRange decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIIntRange&) const = default;
};

// The reel or clip number of movie file names; a present ability must be a complete range.
struct CCAPIMovieNumber {
    std::int64_t value = 0;
    std::optional<CCAPIIntRange> ability;

    static CCAPIMovieNumber decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIMovieNumber&) const = default;
};

} // namespace korvane
