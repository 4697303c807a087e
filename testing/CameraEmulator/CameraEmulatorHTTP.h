#pragma once

// The camera's answers as it writes them (JSON strings, path lists, messages, binary units and
// dates) and the parts of a request they read (path segments, query items, members of a flat
// JSON body). Inside the emulator only.

#include "testing/HTTPTestServer.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing::cameraemulator {

std::string jsonString(std::string_view text);
// {"path":[…]}, as the contents listings answer.
std::string pathList(const std::vector<std::string>& paths);
// A JSON answer of {"message":…}, as the camera refuses.
ScriptedResponse message(int status, std::string_view text);
// A binary unit of the streams: 0xFF 0x00, its type, the payload's size (four bytes, big end
// first), the payload, then 0xFF 0xFF.
std::string binaryUnit(char type, std::string_view payload);
// The head of a binary unit announcing `size` bytes, without them.
std::string binaryUnitHead(char type, std::uint32_t size);
// A setting with its choices, as the camera reads it: {"value":…,"ability":[…]}.
std::string settingObject(const std::string& value, const std::vector<std::string>& ability);

// The non-empty pieces of a text between separators.
std::vector<std::string> split(std::string_view text, char separator);
std::optional<std::string> queryItem(std::string_view query, std::string_view key);
// A string member of a flat JSON object such as {"action":"rotate","value":"90"}.
std::optional<std::string> stringMember(const std::string& body, const std::string& key);

// The date as the camera writes it, in English whatever the locale: "Tue, 29 Dec 2026 11:58:53 GMT".
std::string httpDate(std::time_t time);
// A file name's extension in lower case; empty when it has none.
std::string extensionOf(const std::string& name);

} // namespace korvane::testing::cameraemulator
