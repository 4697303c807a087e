/*
 * Builds the rows of live-view load cases and adds up the picture bytes of a stream. Each row
 * holds a function rather than a stream, so building the table makes no picture. A row sets one of
 * its two processor limits and leaves the other empty.
 */
#include "testing/CameraEmulator/HostileLiveViewStreams.h"

#include "testing/HostilePictures.h"

namespace korvane::testing {

namespace {

// What a gigabit Ethernet link carries of a TCP stream in a second.
constexpr std::uint64_t gigabit = 117'000'000;

} // namespace

std::vector<HostileLiveViewStream> hostileLiveViewStreams() {
    using namespace std::chrono_literals;
    const auto frames = [](int width, int height, std::size_t count, std::chrono::milliseconds interval,
                           std::uint64_t bytesPerSecond = 0) {
        // Copies its captures, since it is called after the arguments it was made from are gone.
        return [=] {
            return CameraEmulator::LiveView{.pictures = {aLiveViewFrame(width, height)},
                                            .frames = count,
                                            .interval = interval,
                                            .bytesPerSecond = bytesPerSecond};
        };
    };
    return {
        {"LiveViewFramesAsFastAsTheyCanBeRead", frames(1920, 1280, 1500, 0ms), 1920, 1280, std::nullopt, 4.0},
        {"LiveViewFramesAsFastAsAGigabitLinkCarriesThem", frames(1920, 1280, 500, 0ms, gigabit), 1920, 1280,
         0.9, std::nullopt},
        {"ALiveViewFrameThatNeverEnds",
         [] {
             // 512 MiB is 536,870,912 bytes, so at 117,000,000 a second this picture lasts about
             // 4.6 seconds.
             return CameraEmulator::LiveView{.pictures = {aLiveViewFrame(1920, 1280)},
                                             .frames = 1,
                                             .bytesPerSecond = gigabit,
                                             .endlessPictureBytes = std::uint64_t{512} << 20};
         },
         1920, 1280, 0.3, std::nullopt},
        {"LiveViewFramesOf4096x2048At60ASecond", frames(4096, 2048, 300, 16ms), 4096, 2048, 0.9,
         std::nullopt},
        {"LiveViewFramesAtTheCamerasOwnPace", frames(1024, 680, 150, 33ms), 1024, 680, 1.0, std::nullopt},
    };
}

// Frames take the pictures in turn: with two pictures, frame 2 is picture 0 again. A stream with
// frames needs at least one picture.
std::uint64_t pictureBytes(const CameraEmulator::LiveView& stream) {
    std::uint64_t bytes = stream.endlessPictureBytes;
    for (std::size_t i = 0; i < stream.frames; ++i) {
        bytes += stream.pictures[i % stream.pictures.size()].size();
    }
    return bytes;
}

} // namespace korvane::testing
