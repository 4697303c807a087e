#pragma once

#include "testing/CameraEmulator/CameraEmulator.h"

#include <ostream>
#include <string>
#include <vector>

namespace korvane::testing {

// A camera's file download at its worst, one row per case: how the emulator sends the first file of
// a run (the test names the file in `download.only`), and the sentence the program says of that file
// (empty: the file is saved as it is). Beside the hostile answers of the other roads.
struct HostileDownload {
    std::string name; // the case, as a test's name: letters and digits
    CameraEmulator::Download download;
    std::string sentence;
};
inline void PrintTo(const HostileDownload& row, std::ostream* out) {
    *out << row.name;
}

// A body that runs on past the size the card gave (an answer announcing 20 GB), a body with no
// length that never ends, and the ordinary road: the file at its own size.
std::vector<HostileDownload> hostileCameraDownloads();

} // namespace korvane::testing
