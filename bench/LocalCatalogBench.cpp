// A folder of generated 2.5 MP JPEGs with EXIF: a scan plus every grid preview through
// LocalCatalogService, side by side in one run with `exiv2 -pa` and `vipsthumbnail -s 512` over
// the same files under `xargs -P <processors>`. Prints both wall times, their ratio and the peak
// resident memory of our side (its own, measured before the command-line tools run).
//
// Arguments: [files] (default 1000). Needs libvips-tools (scripts/bench installs it).
#include "Concurrency/FreedMemory.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "LocalCatalogBenchService.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// At these sizes a picture holds 2,457,600 pixels, so its RGBA bitmap takes 9,830,400 bytes; each
// generator thread holds one such bitmap at a time, besides the encoded JPEG.
constexpr int width = 1920, height = 1280;

// Resident memory now, in MB, from the kernel's account of this process.
double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this figure in kB after padding. The number parse skips the leading
        // blanks and stops at the unit, so a line reading 204800 kB comes back as 200.0.
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    // Reached when the status file can't be opened or has no such line, so a printed 0 means
    // unknown rather than no memory in use.
    return 0;
}

// Seconds as a fraction, on the steady clock, so a change of the system's time during a long run
// can't distort a result.
double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each file a little different, smooth enough to be photo-sized rather than noise-sized.
void generate(const std::string& folder, int count) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    // The standard lets hardware_concurrency return 0 when it can't tell; the floor of two keeps
    // at least some threads working.
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            // The atomic post-increment hands each index to exactly one thread, so no two write
            // the same file. A thread leaves on drawing an index at or past count, which means the
            // counter ends above count by the number of threads.
            for (int i = next++; i < count; i = next++) {
                Bitmap bitmap{width, height, Bitmap::Layout::rgba, {}};
                bitmap.pixels.resize(static_cast<std::size_t>(width) * height * 4);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        // The cast comes before the multiplication so that the offset is worked
                        // out in size_t. Pixel x = 2, y = 1 starts at (1920 + 2) * 4 = 7688.
                        std::uint8_t* p = &bitmap.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                        p[0] = static_cast<std::uint8_t>((x + i * 7) % 256);
                        p[1] = static_cast<std::uint8_t>((y + i * 3) % 256);
                        p[2] = static_cast<std::uint8_t>(((x ^ y) + i) % 256);
                        p[3] = 255;
                    }
                }
                const auto jpeg = ImageSource::encoded(bitmap, ImageSource::Encoding::jpeg);
                std::ofstream(folder + "/IMG_" + std::to_string(10000 + i) + ".jpg", std::ios::binary)
                    .write(jpeg->data(), static_cast<std::streamsize>(jpeg->size()));
            }
        });
    }
    // All writers must be done before the folder is listed below; otherwise exiv2 could miss files
    // or open half-written ones.
    for (auto& thread : threads) {
        thread.join();
    }
    // exiv2 takes many files a call.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().string());
    }
    // Batches keep the argument list bounded while sparing a process per file: 1,200 files go out
    // as 500, 500 and 200. The tags are the same for every file, so the unspecified order of the
    // directory listing doesn't matter.
    for (std::size_t at = 0; at < files.size(); at += 500) {
        std::vector<std::string> argv{"exiv2",
                                      "-M",
                                      "set Exif.Image.Make Ascii Canon",
                                      "-M",
                                      "set Exif.Image.Model Ascii EOS R6",
                                      "-M",
                                      "set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30",
                                      "-M",
                                      "set Exif.Photo.OffsetTimeOriginal Ascii +02:00",
                                      "-M",
                                      "set Exif.Photo.ISOSpeedRatings Short 400",
                                      "-M",
                                      "set Exif.Photo.FNumber Rational 28/10",
                                      "-M",
                                      "set Exif.Photo.ExposureTime Rational 1/250",
                                      "-M",
                                      "set Exif.GPSInfo.GPSLatitudeRef Ascii N",
                                      "-M",
                                      "set Exif.GPSInfo.GPSLatitude Rational 48/1 51/1 0/1"};
        for (std::size_t i = at; i < std::min(files.size(), at + 500); ++i) {
            argv.push_back(files[i]);
        }
        const auto result = korvane::testing::runCommand(argv, {}, std::chrono::minutes(10));
        if (result.exitCode != 0) {
            std::fprintf(stderr, "exiv2 failed: %s\n", result.output.c_str());
            std::exit(1);
        }
    }
}

// Returns the seconds from the start of the scan to the last finished preview. Making the service
// before and disposing of it after are outside the time; fetching the page of images is inside it
// and counts towards the previews.
double runOurs(const std::string& photos, const std::string& data, int count) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    LocalCatalogService::Dependencies d = korvane::bench::localCatalogDependencies(data);
    auto service = LocalCatalogService::make(std::move(d));
    const auto start = std::chrono::steady_clock::now();
    loop.run(service->addFolder(photos), std::chrono::hours(2));
    const double scanned = since(start);
    const double scannedMB = residentMB();
    // Asks for all the images in one page from offset 0. The folder just added is the front one
    // because the catalog starts out fresh.
    const auto page = loop.run(service->page(service->folders().front().id, 0, count), std::chrono::hours(1));
    // As a grid asks while it scrolls: a screenful of requests in flight at a time, each picture
    // let go once it is there.
    constexpr std::size_t inFlight = 64;
    std::vector<Task<int>> previews;
    for (std::size_t i = 0; i < page.images.size(); ++i) {
        // A sliding window: before request 64 is started, request 0 must have finished, before 65
        // request 1, and so on, so at most 64 are unfinished at once. The wait is for the oldest,
        // so one slow picture holds back new requests even when later ones are done.
        if (i >= inFlight) {
            loop.run(previews[i - inFlight], std::chrono::hours(1));
        }
        const LocalImageSummary image = page.images[i];
        previews.push_back(spawn(loop, [service, image]() -> Async<int> {
            // Only the width leaves the coroutine. The bitmap dies with it, so the stored tasks
            // keep one int each and not a thousand decoded previews.
            const Bitmap preview = co_await service->previewImage(image.gridPreviewURL(), image.orientation,
                                                                  image.width, image.height);
            co_return preview.width;
        }));
    }
    // Collects the tail the window never waited for, the last 64 requests, or all of them when
    // there are 64 or fewer.
    for (const auto& preview : previews) {
        loop.run(preview, std::chrono::hours(1));
    }
    const double seconds = since(start);
    std::printf(
        "our scan %.2f s (resident %.0f MB after it), grid previews %.2f s (resident %.0f MB after them)\n",
        scanned, scannedMB, seconds - scanned, residentMB());
    loop.run(service->dispose(), std::chrono::minutes(5));
    if (static_cast<int>(page.images.size()) != count) {
        std::fprintf(stderr, "catalog holds %zu photos, not %d\n", page.images.size(), count);
    }
    return seconds;
}

double runTools(const std::string& photos, const std::string& out) {
    const std::string processors = std::to_string(activeProcessorCount());
    // The two tools run one after the other, each spread over the processors in batches of up to
    // 64 files, so their times add up as our scan and previews do. A pipeline's status is that of
    // xargs, which is nonzero when a command it ran failed, and set -e then ends the script.
    const std::string script = "set -e; cd '" + photos + "'; find . -name '*.jpg' -print0 | xargs -0 -P " +
                               processors +
                               " -n 64 exiv2 -pa > /dev/null; find . -name '*.jpg' -print0 | xargs -0 -P " +
                               processors + " -n 64 vipsthumbnail -s 512 -o '" + out + "/%s.jpg'";
    const auto start = std::chrono::steady_clock::now();
    const auto result = korvane::testing::runCommand({"bash", "-c", script}, {}, std::chrono::hours(2));
    const double seconds = since(start);
    if (result.exitCode != 0) {
        std::fprintf(stderr, "the tools failed: %s\n", result.output.substr(0, 2000).c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    // As the program's main does: the allocator's arenas, which decide how much of what the
    // workers decoding pictures freed stays resident, are the program's.
    korvane::limitAllocatorRetention();
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    // Checked first, so that a missing tool is reported before the long generation and our own
    // run.
    if (korvane::testing::runCommand({"sh", "-c", "command -v vipsthumbnail"}).exitCode != 0) {
        std::fprintf(stderr, "vipsthumbnail is missing (libvips-tools; scripts/bench installs it)\n");
        return 1;
    }
    korvane::testing::TemporaryDirectory folder;
    const std::string photos = folder / "photos", data = folder / "data", out = folder / "tools";
    std::filesystem::create_directories(photos);
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(out);

    // Made in a child, so that neither its threads nor its pictures count in our peak memory.
    const auto made = std::chrono::steady_clock::now();
    const pid_t maker = ::fork();
    // The child leaves through _exit, which runs no destructors or exit handlers, so the temporary
    // directory stays in place for the parent.
    if (maker == 0) {
        generate(photos, count);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(maker, &status, 0);
    // A child killed by a signal has no exit code, so both tests are needed before its files are
    // used.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 1;
    }
    std::printf("%d JPEGs of %d × %d with EXIF made in %.1f s\n", count, width, height, since(made));

    const double ours = runOurs(photos, data, count);
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports the peak in kilobytes. It is a high-water mark for the whole life of this
    // process, and RUSAGE_SELF leaves out child processes.
    const double peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const double tools = runTools(photos, out);

    std::printf(
        "\n| files | catalog scan + grid previews s | exiv2 -pa + vipsthumbnail -s 512 s | tools ÷ ours | "
        "our peak RSS MB |\n|---|---|---|---|---|\n");
    // The ratio is the tools' time over ours, so above 1 means our side was faster: 30 s against
    // 20 s prints 1.50.
    std::printf("| %d | %.2f | %.2f | %.2f× | %.0f |\n", count, ours, tools, tools / ours, peakMB);
    return 0;
}
