// The camera's live-view streams cut into pictures: the JPEG frame parser over 1 GiB of real
// JPEG pictures of 1 to 2 MB sent back to back, and the multipart parser over the same pictures
// wrapped as a "multipart/x-mixed-replace" body (a Content-Length on every part, as cameras send
// it), each read from a file in 256 KiB runs. Side by side with ffmpeg cutting the same JPEG file
// into frames (`ffmpeg -f mjpeg -i FILE -c copy -f null -`) and the multipart file through its
// own demuxer (`-f mpjpeg`). The pictures are made at run time (a few distinct 1920 × 1080 frames
// of noise from ffmpeg, repeated) in a temporary folder and removed after; the files stay in the
// page cache, so what is measured is the cutting.
//
// Arguments: [rounds] [MiB] (default 5 rounds of 1024 MiB). Needs about twice the size free in the
// temporary folder.
#include "BenchFigures.h"
#include "KorvaneCCAPI/streams/CCAPIJPEGFrameParser.h"
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::bench::Rounds;

namespace {

std::size_t streamSize = std::size_t(1) << 30;
constexpr std::size_t runSize = 256 * 1024;

struct Stream {
    std::string path;
    std::size_t bytes = 0;
    std::size_t frames = 0;
    std::size_t frameBytes = 0; // the pictures' bytes, without what lies between them
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Reads the file in runs and hands each to `feed`, which answers the pictures and their bytes.
template <class Feed> double timeCutting(const Stream& stream, Feed&& feed) {
    const int fd = ::open(stream.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(stream.path.c_str());
        std::exit(1);
    }
    std::vector<std::uint8_t> run(runSize);
    std::size_t frames = 0, frameBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const ssize_t n = ::read(fd, run.data(), run.size());
        if (n < 0) {
            std::perror("read");
            std::exit(1);
        }
        if (n == 0) {
            break;
        }
        feed(std::span<const std::uint8_t>(run.data(), std::size_t(n)), frames, frameBytes);
    }
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    ::close(fd);
    if (frames != stream.frames || frameBytes != stream.frameBytes) {
        std::fprintf(stderr, "%s: cut %zu pictures of %zu bytes, expected %zu of %zu\n", stream.path.c_str(),
                     frames, frameBytes, stream.frames, stream.frameBytes);
        std::exit(1);
    }
    return elapsed;
}

double jpegParser(const Stream& stream) {
    CCAPIJPEGFrameParser parser;
    return timeCutting(stream,
                       [&](std::span<const std::uint8_t> run, std::size_t& frames, std::size_t& bytes) {
                           for (const auto& image : parser.feed(run)) {
                               ++frames;
                               bytes += image.size();
                           }
                       });
}

double multipartParser(const Stream& stream) {
    CCAPIMultipartParser parser;
    return timeCutting(stream,
                       [&](std::span<const std::uint8_t> run, std::size_t& frames, std::size_t& bytes) {
                           for (const auto& body : parser.feed(run)) {
                               ++frames;
                               bytes += body.size();
                           }
                       });
}

double ffmpeg(const Stream& stream, const char* format) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = testing::runCommand({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f",
                                             format, "-i", stream.path, "-c", "copy", "-f", "null", "-"},
                                            {}, std::chrono::minutes(10));
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    if (result.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg -f %s failed: %s\n", format, result.output.c_str());
        std::exit(1);
    }
    return elapsed;
}

// Both files, written from the same pictures repeated to `streamSize` bytes of JPEG stream.
std::pair<Stream, Stream> makeStreams(const testing::TemporaryDirectory& folder) {
    std::vector<std::string> pictures;
    for (const auto& path : testing::makeJPEGFrames(folder / "frames", 6, 1920, 1080, 60, 2)) {
        pictures.push_back(testing::readText(path));
    }
    Stream jpeg{folder / "stream.mjpeg"}, multipart{folder / "stream.multipart"};
    std::ofstream jpegFile(jpeg.path, std::ios::binary), multipartFile(multipart.path, std::ios::binary);
    for (std::size_t i = 0; jpeg.bytes < streamSize; ++i) {
        const std::string& picture = pictures[i % pictures.size()];
        jpegFile << picture;
        jpeg.bytes += picture.size();
        const std::string header = "--frameboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                   std::to_string(picture.size()) + "\r\n\r\n";
        multipartFile << header << picture << "\r\n";
        multipart.bytes += header.size() + picture.size() + 2;
        ++jpeg.frames;
        jpeg.frameBytes += picture.size();
    }
    multipartFile << "--frameboundary--\r\n";
    multipart.bytes += 19;
    multipart.frames = jpeg.frames;
    multipart.frameBytes = jpeg.frameBytes;
    if (!jpegFile.flush() || !multipartFile.flush()) {
        std::fprintf(stderr, "could not write the streams in %s\n", folder.path().c_str());
        std::exit(1);
    }
    return {jpeg, multipart};
}

double megabytesPerSecond(std::size_t bytes, double seconds) {
    return double(bytes) / 1e6 / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2) {
        streamSize = std::size_t(std::max(1, std::atoi(argv[2]))) << 20;
    }
    // Static, so that a run that fails midway (std::exit) takes its gigabytes along too.
    static testing::TemporaryDirectory folder;
    const auto [jpeg, multipart] = makeStreams(folder);

    Rounds ours, theirs, oursMultipart, theirsMultipart;
    // Once each before counting, so that both files are in the page cache.
    jpegParser(jpeg);
    multipartParser(multipart);
    for (int round = 0; round < rounds; ++round) {
        // Alternated, so that a busy moment of a shared machine falls on both sides.
        if (round % 2 == 0) {
            ours.add(megabytesPerSecond(jpeg.bytes, jpegParser(jpeg)));
            theirs.add(megabytesPerSecond(jpeg.bytes, ffmpeg(jpeg, "mjpeg")));
            oursMultipart.add(megabytesPerSecond(multipart.bytes, multipartParser(multipart)));
            theirsMultipart.add(megabytesPerSecond(multipart.bytes, ffmpeg(multipart, "mpjpeg")));
        } else {
            theirsMultipart.add(megabytesPerSecond(multipart.bytes, ffmpeg(multipart, "mpjpeg")));
            oursMultipart.add(megabytesPerSecond(multipart.bytes, multipartParser(multipart)));
            theirs.add(megabytesPerSecond(jpeg.bytes, ffmpeg(jpeg, "mjpeg")));
            ours.add(megabytesPerSecond(jpeg.bytes, jpegParser(jpeg)));
        }
    }
    std::printf(
        "%zu pictures of %.2f MB on average, %.0f MB of JPEG stream, %.0f MB of multipart; MB/s over %d "
        "rounds, alternated\n",
        jpeg.frames, double(jpeg.frameBytes) / double(jpeg.frames) / 1e6, double(jpeg.bytes) / 1e6,
        double(multipart.bytes) / 1e6, rounds);
    std::printf("| cut by | median MB/s | min MB/s |\n|---|---|---|\n");
    std::printf("| CCAPIJPEGFrameParser, 256 KiB runs | %.0f | %.0f |\n", ours.median(), ours.min());
    std::printf("| ffmpeg -f mjpeg -c copy -f null | %.0f | %.0f |\n", theirs.median(), theirs.min());
    std::printf("| CCAPIMultipartParser, 256 KiB runs | %.0f | %.0f |\n", oursMultipart.median(),
                oursMultipart.min());
    std::printf("| ffmpeg -f mpjpeg -c copy -f null | %.0f | %.0f |\n", theirsMultipart.median(),
                theirsMultipart.min());
    std::printf(
        "ratio to ffmpeg -f mjpeg (medians; mins): JPEG parser %.2f; %.2f, multipart parser %.2f; %.2f\n",
        ours.median() / theirs.median(), ours.min() / theirs.min(), oursMultipart.median() / theirs.median(),
        oursMultipart.min() / theirs.min());
    std::printf("ratio of the multipart parser to ffmpeg -f mpjpeg (medians; mins): %.2f; %.2f\n",
                oursMultipart.median() / theirsMultipart.median(),
                oursMultipart.min() / theirsMultipart.min());
    return 0;
}
