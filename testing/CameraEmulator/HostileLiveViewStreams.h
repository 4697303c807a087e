#pragma once

#include "testing/CameraEmulator/CameraEmulator.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::testing {

// A camera's live view at its worst for the processor, one row per case: a fixed stream, so that
// what reading and showing it costs can be counted, beside the ordinary road. Beside the hostile
// answers of the other roads.
struct HostileLiveViewStream {
    std::string name; // the case, as a test's name: letters and digits
    // The stream the emulator sends, made when the row runs (its pictures are made by ffmpeg once
    // per process: make them before watching the temporary folder).
    std::function<CameraEmulator::LiveView()> liveView;
    // The pixel size of its pictures, which the screen's frame takes.
    int width = 0;
    int height = 0;
    // The share of one processor that a second of the stream may cost the program that shows it;
    // none for the stream sent as fast as loopback goes, whose second lasts only as long as the
    // reading takes, which is held to processor time per gigabyte instead.
    std::optional<double> processorShare;
    // For that stream: the processor seconds a gigabyte of its pictures may cost.
    std::optional<double> processorSecondsPerGigabyte;
};
inline void PrintTo(const HostileLiveViewStream& row, std::ostream* out) {
    *out << row.name;
}

// Pictures of 1920 × 1280 sent back to back as fast as they can be read: over loopback, and at the
// most a gigabit link carries (117 MB a second, about 87 of them a second); one picture and then
// one that never ends (512 MiB of it at a gigabit, without a delimiter or a marker); 300 pictures
// of 4096 × 2048, the most a frame may hold, at 60 a second; and the ordinary road, 150 pictures at
// a camera's own size (1024 × 680) at 30 a second.
std::vector<HostileLiveViewStream> hostileLiveViewStreams();

// The bytes of a stream's pictures as the emulator sends them (their framing aside), the one that
// never ends included.
std::uint64_t pictureBytes(const CameraEmulator::LiveView& stream);

} // namespace korvane::testing
