// The CPU time of one upload-list thumbnail (upright, 128 pixels for a screen at 200 %, 64 at
// 100 %) of a 12 MP camera-sized JPEG of about 2.8 MB, made through the imaging wrapper as the
// uploads page and the island make it: of a photo whose EXIF block carries a 160 × 120 thumbnail
// (as cameras write them) and of the same photo without one (shrunk while it loads, a JPEG
// decoded at an eighth), and of that 160 × 120 thumbnail as a photo of its own (a small photo of a
// batch: decoded whole). Side by side with libvips' own thumbnailer (`vipsthumbnail -s 128`), the
// scaled decode alone (`vips avg` of the photo loaded at an eighth: the floor of a photo without
// a thumbnail) and a full decode (`vips avg`) of the same files, as CPU time of the child
// processes; their start-up (`vips --version`) is taken off.
//
// Arguments: [rounds] (default 5), each of 20 thumbnails per photo. Needs libvips-tools
// (scripts/bench installs it).
#include "BenchFigures.h"
#include "Imaging/ImageFile.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace korvane;
using korvane::bench::Rounds;

namespace {

constexpr int perRound = 20;

double processCPU() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double childrenCPU() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void run(const std::vector<std::string>& command) {
    const auto result = korvane::testing::runCommand(command);
    if (result.exitCode != 0) {
        std::fprintf(stderr, "%s failed: %s\n", command.front().c_str(), result.output.c_str());
        std::exit(1);
    }
}

// Milliseconds of CPU per thumbnail of ours.
double ours(const std::string& path, int pixelSize = 128) {
    const double start = processCPU();
    for (int i = 0; i < perRound; ++i) {
        auto made = ImageFile::orientedThumbnailOfFile(path, pixelSize);
        if (!made || std::max(made->width, made->height) != pixelSize) {
            std::fprintf(stderr, "no thumbnail of %s\n", path.c_str());
            std::exit(1);
        }
    }
    return (processCPU() - start) * 1000 / perRound;
}

// Milliseconds of CPU per run of a command, less a start-up of the program.
double theirs(const std::vector<std::string>& command, double startup) {
    const double start = childrenCPU();
    for (int i = 0; i < perRound; ++i) {
        run(command);
    }
    return std::max(0.0, (childrenCPU() - start) * 1000 / perRound - startup);
}

double startupOfVips() {
    const double start = childrenCPU();
    for (int i = 0; i < perRound; ++i) {
        run({"vips", "--version"});
    }
    return (childrenCPU() - start) * 1000 / perRound;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    korvane::testing::TemporaryDirectory folder;
    const std::string plain = folder / "plain.jpg";
    const std::string camera = folder / "camera.jpg";
    const std::string small = folder / "camera-thumb.jpg";
    const std::string out = folder / "out.jpg";
    // Noise keeps the file as large as a camera's photo of the same size.
    run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=4000x3000,noise=alls=24:allf=t+u",
         "-frames:v", "1", "-q:v", "4", plain});
    run({"ffmpeg", "-v", "error", "-y", "-i", plain, "-vf", "scale=160:120", "-q:v", "5", small});
    std::filesystem::copy_file(plain, camera);
    // exiv2 takes the thumbnail from "<name>-thumb.jpg" beside the photo.
    run({"exiv2", "-it", camera});

    const double startup = startupOfVips();
    Rounds withPreview, withoutPreview, withoutPreviewAt1x, smallPhoto, vipsThumbnail, scaledDecode,
        fullDecode;
    for (int round = 0; round < rounds; ++round) {
        // Alternated, so that a busy moment of a shared machine falls on both sides.
        if (round % 2 == 0) {
            withPreview.add(ours(camera));
            withoutPreview.add(ours(plain));
        } else {
            withoutPreview.add(ours(plain));
            withPreview.add(ours(camera));
        }
        withoutPreviewAt1x.add(ours(plain, 64));
        // The picture exiv2 put in the camera's photo, as a photo of its own: a small photo of a
        // batch is decoded whole and shrunk without libvips' resampling.
        smallPhoto.add(ours(small));
        vipsThumbnail.add(theirs({"vipsthumbnail", plain, "-s", "128", "-o", out}, startup));
        scaledDecode.add(theirs({"vips", "avg", plain + "[shrink=8]"}, startup));
        fullDecode.add(theirs({"vips", "avg", plain}, startup));
    }
    std::printf("one thumbnail (128 pixels unless said) of a 12 MP JPEG of %.1f MB, CPU ms (median, min of "
                "%d rounds of %d)\n",
                static_cast<double>(std::filesystem::file_size(plain)) / 1e6, rounds, perRound);
    std::printf("| made by | median | min |\n|---|---|---|\n");
    std::printf("| korvane, photo with an EXIF thumbnail | %.2f | %.2f |\n", withPreview.median(),
                withPreview.min());
    std::printf("| korvane, photo without one (shrink on load) | %.2f | %.2f |\n", withoutPreview.median(),
                withoutPreview.min());
    std::printf("| korvane, photo without one, 64 pixels (a screen at 100 %%) | %.2f | %.2f |\n",
                withoutPreviewAt1x.median(), withoutPreviewAt1x.min());
    std::printf("| korvane, a photo of 160 × 120 itself | %.2f | %.2f |\n", smallPhoto.median(),
                smallPhoto.min());
    std::printf("| vipsthumbnail -s 128 (start-up taken off) | %.2f | %.2f |\n", vipsThumbnail.median(),
                vipsThumbnail.min());
    std::printf("| vips avg of [shrink=8]: the scaled decode alone (start-up taken off) | %.2f | %.2f |\n",
                scaledDecode.median(), scaledDecode.min());
    std::printf("| vips avg: full decode (start-up taken off) | %.2f | %.2f |\n", fullDecode.median(),
                fullDecode.min());
    return 0;
}
