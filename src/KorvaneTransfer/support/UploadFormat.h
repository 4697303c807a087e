#pragma once

#include <cstdint>
#include <string>

// The two number formatters of the engine's own texts, which the command-line tool reads back
// from the queue files: the words must stay as they are.
namespace korvane {

// A byte count in steps of 1,024 up to TB (`Text::binaryByteCount`): "0 B", "1023 B", "1.5 KB",
// "9.9 KB", "10.0 KB", "10 KB", "100 GB". Below 10 of a unit above bytes one decimal is shown,
// otherwise the nearest whole number.
std::string formatUploadBytes(std::int64_t bytes);

// A number grouped the en_US way, whatever the process's locale: 1234567 gives "1,234,567".
std::string formatGroupedNumber(std::int64_t value);

} // namespace korvane
