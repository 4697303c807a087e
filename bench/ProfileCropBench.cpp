// A 6000 × 4000 JPEG cropped and exported as the 1024 × 1024 avatar and the 2048 × 640 banner
// through the profile's imaging (decoding upright, the crop, the drawing and the JPEG at 0.95),
// side by side in one run with `vips crop` and `vips thumbnail_image` of the same file to the same
// sizes (each a process of its own, through a .v file between them). Prints the minimum and the
// median of each side over the runs and their ratio.
//
// Arguments: [runs] (default 7). Needs the vips command-line tool (libvips-tools).
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Profile/ProfileImaging.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int width = 6000, height = 4000;

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Smooth enough to be photo-sized rather than noise-sized.
std::string photo() {
    Bitmap bitmap{width, height, Bitmap::Layout::rgb, {}};
    bitmap.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bitmap.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(x / 24);
            p[1] = static_cast<std::uint8_t>(y / 16);
            p[2] = static_cast<std::uint8_t>((x ^ y) % 256);
        }
    }
    return *ImageFile::jpegData(bitmap, 90);
}

void vips(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"vips"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = testing::runCommand(argv);
    if (result.exitCode != 0) {
        std::fprintf(stderr, "vips failed: %s\n", result.output.c_str());
        std::exit(1);
    }
}

struct Figures {
    double minimum = 0;
    double median = 0;
};

Figures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    testing::TemporaryDirectory folder;
    const std::string source = folder.path() + "/photo.jpg";
    const std::string bytes = photo();
    std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // The same crops both ways: the avatar 4000 × 4000 at left 1000, the banner 6000 × 1875 at top
    // 1062 (the middle at zoom 1).
    const auto avatar = ProfileImaging::cropGeometry(ProfileImageKind::avatar, width, height, 0.5, 0.5, 1);
    const auto banner = ProfileImaging::cropGeometry(ProfileImageKind::banner, width, height, 0.5, 0.5, 1);

    std::vector<double> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        const Bitmap image = ProfileImaging::decode(bytes, 0);
        const std::string a = ProfileImaging::exportJPEG(image, ProfileImageKind::avatar, 0.5, 0.5, 1);
        const std::string b = ProfileImaging::exportJPEG(image, ProfileImageKind::banner, 0.5, 0.5, 1);
        ours.push_back(since(start));
        if (ProfileImaging::validateExport(a, ProfileImageKind::avatar) != std::pair(1024, 1024) ||
            ProfileImaging::validateExport(b, ProfileImageKind::banner) != std::pair(2048, 640)) {
            std::fprintf(stderr, "wrong export sizes\n");
            return 1;
        }

        start = std::chrono::steady_clock::now();
        const std::string crop = folder.path() + "/crop.v";
        vips({"crop", source, crop, std::to_string(static_cast<int>(avatar.left)),
              std::to_string(static_cast<int>(avatar.top)), std::to_string(static_cast<int>(avatar.width)),
              std::to_string(static_cast<int>(avatar.height))});
        vips({"thumbnail_image", crop, folder.path() + "/avatar.jpg[Q=95]", "1024"});
        vips({"crop", source, crop, std::to_string(static_cast<int>(banner.left)),
              std::to_string(static_cast<int>(banner.top)), std::to_string(static_cast<int>(banner.width)),
              std::to_string(static_cast<int>(banner.height))});
        vips({"thumbnail_image", crop, folder.path() + "/banner.jpg[Q=95]", "2048"});
        theirs.push_back(since(start));
    }
    const Figures o = figures(ours);
    const Figures t = figures(theirs);
    std::printf("profile crop and export of a %d x %d JPEG to 1024 x 1024 and 2048 x 640, %d runs\n", width,
                height, runs);
    std::printf("  ours (decode upright, two crops, JPEG 0.95): min %.3f s, median %.3f s\n", o.minimum,
                o.median);
    std::printf("  vips crop + vips thumbnail_image (4 processes): min %.3f s, median %.3f s\n", t.minimum,
                t.median);
    std::printf("  ratio ours / vips: min %.2f, median %.2f\n", o.minimum / t.minimum, o.median / t.median);
    return 0;
}
