// How soon Local Photos shows its first screen of a folder just chosen, beside how soon gThumb
// fills its window when started on the same folder. A folder of JPEGs with their capture times in
// EXIF (the newest last, as a camera names them) is made at run time; each round then runs, in
// alternating order:
//
// - the local photos screen over a fresh catalog in a process of its own (this program again, as
//   `LocalFirstScreenBench --screen FOLDER DATA`), on a virtual display: from the moment the folder
//   is handed to it, as a chosen or dropped folder is, until every tile of its first screen shows
//   its picture, and until the scan ends;
// - `gthumb FOLDER` in a fresh home (no thumbnails cached) on the same display: from its start
//   until its window shows what it finally shows, read from pictures of the screen taken over and
//   over (the time of the first picture from which on every picture matches the last one, a few
//   small blocks aside).
//
// Prints the seconds of each round, min and median, their ratio and the machine's load.
// Arguments: [files] (5000) [rounds] (5). Needs Xvfb and, for the reference, gThumb
// (scripts/install-deps installs both); without gThumb only our side runs.
#include "BenchFigures.h"
#include "Concurrency/FreedMemory.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailAndPreview.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "LocalCatalogBenchService.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/SessionBus.h"
#include "testing/TemporaryDirectory.h"
#include "testing/VirtualDisplay.h"
#include "testing/qt/ListViewReference.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int photoWidth = 1920, photoHeight = 1280;
// Our window, as the other grid benches size it: four columns of tiles.
constexpr int windowWidth = 1280, windowHeight = 820;
const char* const screenSize = "1440x900x24";

// Both programs' clocks: CLOCK_MONOTONIC, the same in every process.
std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where the pictures of what each side showed go, when asked for.
std::optional<std::string> picturesFolder() {
    const char* folder = std::getenv("LOCAL_FIRST_SCREEN_PICTURES");
    if (!folder || !*folder) {
        return std::nullopt;
    }
    fs::create_directories(folder);
    return std::string(folder);
}

// --- the folder -------------------------------------------------------------------------------

// `count` JPEGs IMG_0001.jpg onwards, each taken (and last modified) a second after the one
// before: a few hundred distinct pictures of a moving pattern under light noise, each file with
// its own capture time, camera make and model.
void makePhotos(const std::string& folder, int count) {
    const std::string frames = folder + ".frames";
    fs::create_directories(frames);
    fs::create_directories(folder);
    const int distinct = std::min(count, 240);
    const auto made = testing::runCommand(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=s=" + std::to_string(photoWidth) + "x" + std::to_string(photoHeight) + ":r=25", "-vf",
         "noise=alls=6:allf=t", "-frames:v", std::to_string(distinct), "-q:v", "4", frames + "/F_%04d.jpg"},
        {}, std::chrono::minutes(10));
    if (made.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", made.output.c_str());
        std::exit(1);
    }
    const std::time_t first = 1714558800; // 2024-05-01 10:20:00 UTC
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count && !failed; i = next++) {
                char name[32];
                std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
                char frame[32];
                std::snprintf(frame, sizeof frame, "F_%04d.jpg", i % distinct + 1);
                const std::string path = folder + "/" + name;
                fs::copy_file(frames + "/" + frame, path, fs::copy_options::overwrite_existing);
                const std::time_t taken = first + i;
                std::tm utc{};
                ::gmtime_r(&taken, &utc);
                char when[32];
                std::strftime(when, sizeof when, "%Y:%m:%d %H:%M:%S", &utc);
                const auto tagged =
                    testing::runCommand({"exiv2", "-M", "set Exif.Image.Make Ascii Canon", "-M",
                                         "set Exif.Image.Model Ascii EOS R6", "-M",
                                         std::string("set Exif.Photo.DateTimeOriginal Ascii ") + when, "-M",
                                         "set Exif.Photo.OffsetTimeOriginal Ascii +00:00", path});
                if (tagged.exitCode != 0) {
                    std::fprintf(stderr, "exiv2 failed: %s\n", tagged.output.c_str());
                    failed = true;
                }
                const struct timespec times[2] = {{taken, 0}, {taken, 0}};
                ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    fs::remove_all(frames);
    if (failed) {
        std::exit(1);
    }
}

// Every file read once, so that neither side is the first to pay for the disk.
void warm(const std::string& folder) {
    std::vector<char> buffer(1 << 20);
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())))
            ;
    }
}

// --- our side, in its own process ---------------------------------------------------------------

// Whether every tile in view shows its picture (or gave up on one), and the view is full: its
// last row in view, or the whole folder, is listed.
bool firstScreenFull(LocalPhotosView& screen, const LocalThumbnailLoader& loader, int files) {
    if (screen.shownContent() != LocalPhotosContent::grid) {
        return false;
    }
    const RecyclingGrid& grid = *screen.grid()->grid();
    const auto& images = screen.grid()->model().images();
    if (images.empty()) {
        return false;
    }
    const int top = grid.scrollOffset();
    const int bottom = top + grid.viewport()->height();
    const bool filled = grid.rectOfItem(static_cast<int>(images.size()) - 1).bottom() >= bottom ||
                        static_cast<int>(images.size()) >= files;
    if (!filled) {
        return false;
    }
    for (int i = 0; i < static_cast<int>(images.size()); ++i) {
        const QRect frame = grid.rectOfItem(i);
        if (frame.top() >= bottom) {
            break;
        }
        if (frame.bottom() < top) {
            continue;
        }
        const std::string key = LocalThumbnailLoader::key(images[static_cast<std::size_t>(i)], false);
        if (!loader.cached(key) && !loader.hasFailed(key)) {
            return false;
        }
    }
    return true;
}

int runScreen(int argc, char** argv, const std::string& photos, const std::string& data, int files) {
    limitAllocatorRetention();
    const auto application = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor guiThread(loop);
    Brand::registerFonts();
    installApplicationPalette();

    LocalCatalogService::Dependencies d = bench::localCatalogDependencies(data);
    d.previewTemporaryDirectory = data + "/viewer";
    auto service = LocalCatalogService::make(std::move(d));
    service->start();
    auto loader = std::make_shared<LocalThumbnailLoader>(service);
    LocalPhotosShell shell;
    shell.report = [](std::exception_ptr failure, std::string fallback) {
        std::printf("error %s\n", errorMessageOrFallback(failure, fallback).c_str());
        std::fflush(stdout);
    };
    auto screen = std::make_unique<LocalPhotosView>(shell, service, localTileImages(loader, service));
    screen->setGeometry(0, 0, windowWidth, windowHeight);
    screen->show();

    const auto say = [](const char* what) {
        std::printf("%s %lld\n", what, static_cast<long long>(nowNanoseconds()));
        std::fflush(stdout);
    };
    // The GUI thread's jobs for a millisecond at most, then Qt's events (a paint among them): after
    // that, whatever the last jobs changed has been painted.
    const auto turn = [&] {
        loop.runUntil([] { return false; }, std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
    };
    // The empty screen first, settled: then the folder comes, as a chosen one does.
    while (!service->isLoaded() || screen->shownContent() != LocalPhotosContent::state) {
        turn();
    }
    const std::int64_t settled = nowNanoseconds() + 500'000'000;
    while (nowNanoseconds() < settled) {
        turn();
    }
    say("chosen");
    screen->addDroppedFolders({photos});
    bool full = false, scanned = false, anyTile = false;
    while (!full || !scanned) {
        turn();
        if (!anyTile && screen->shownContent() == LocalPhotosContent::grid) {
            anyTile = true;
            say("tiles");
        }
        if (!full && firstScreenFull(*screen, *loader, files)) {
            full = true;
            say("full");
            if (auto folder = picturesFolder()) {
                screen->grab().save(
                    QString::fromStdString(*folder + "/korvane-" + std::to_string(::getpid()) + "-full.png"));
            }
        }
        if (!scanned && service->scan().phase == LocalScanPhase::complete) {
            scanned = true;
            say("scanned");
        }
        if (service->scan().phase == LocalScanPhase::error) {
            std::printf("error %s\n", service->scan().message.value_or("").c_str());
            std::fflush(stdout);
            return 1;
        }
    }
    say("done");
    screen.reset();
    loop.run(service->dispose(), std::chrono::minutes(1));
    return 0;
}

struct OurRound {
    double full = 0;    // chosen until the first screen was full
    double tiles = 0;   // chosen until the grid showed its first tiles
    double scanned = 0; // chosen until the scan was complete
};

std::optional<OurRound> runOurs(const std::string& self, const std::string& photos, int files,
                                const std::string& out) {
    testing::TemporaryDirectory data;
    testing::EnvironmentVariables environment{{"XDG_CONFIG_HOME", data / "config"},
                                              {"XDG_CACHE_HOME", data / "cache"},
                                              {"XDG_DATA_HOME", data / "share"}};
    fs::remove(out);
    testing::ChildProcess child({self, "--screen", photos, data.path(), std::to_string(files)}, out);
    std::map<std::string, std::int64_t> at;
    const bool ended = testing::waitUntil(
        [&] {
            std::istringstream lines(readAll(out));
            std::string line;
            while (std::getline(lines, line)) {
                std::istringstream words(line);
                std::string word;
                long long when = 0;
                if (!(words >> word)) {
                    continue;
                }
                if (word == "error") {
                    return true;
                }
                if (words >> when) {
                    at.emplace(word, when);
                }
            }
            return at.contains("done") || child.exited().has_value();
        },
        std::chrono::minutes(5));
    child.stop();
    if (!ended || !at.contains("done")) {
        std::fprintf(stderr, "our screen did not finish:\n%s\n", readAll(out).c_str());
        return std::nullopt;
    }
    const auto seconds = [&](const char* what) { return (at[what] - at["chosen"]) / 1e9; };
    return OurRound{seconds("full"), seconds("tiles"), seconds("scanned")};
}

// --- gThumb, watched from outside -------------------------------------------------------------

// A picture of the screen as blocks of 16 × 16 pixels, each its mean colour.
struct Frame {
    std::int64_t at = 0;
    std::vector<std::uint8_t> blocks;
    // Kept at half size when the pictures are asked for.
    QImage picture;
};

constexpr int blockSide = 16;
// gThumb's folder tree, at the left of its window, lists the folders beside the photos': /tmp,
// which other programs change at any time. Only what lies right of it is compared.
constexpr int folderTreeWidth = 304;

Frame takeFrame(QScreen& screen) {
    Frame frame;
    const QImage picture = screen.grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    frame.at = nowNanoseconds();
    if (picturesFolder()) {
        frame.picture = picture.scaled(picture.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int columns = picture.width() / blockSide, rows = picture.height() / blockSide;
    frame.blocks.resize(static_cast<std::size_t>(columns) * rows * 3);
    for (int by = 0; by < rows; ++by) {
        for (int bx = folderTreeWidth / blockSide; bx < columns; ++bx) {
            int sum[3] = {0, 0, 0};
            for (int y = by * blockSide; y < (by + 1) * blockSide; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = bx * blockSide; x < (bx + 1) * blockSide; ++x) {
                    sum[0] += qRed(line[x]);
                    sum[1] += qGreen(line[x]);
                    sum[2] += qBlue(line[x]);
                }
            }
            for (int c = 0; c < 3; ++c) {
                frame.blocks[(static_cast<std::size_t>(by) * columns + bx) * 3 + c] =
                    static_cast<std::uint8_t>(sum[c] / (blockSide * blockSide));
            }
        }
    }
    return frame;
}

// Blocks whose colour differs by more than a shade.
int differingBlocks(const Frame& a, const Frame& b) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < a.blocks.size() && i + 2 < b.blocks.size(); i += 3) {
        if (std::abs(a.blocks[i] - b.blocks[i]) > 6 || std::abs(a.blocks[i + 1] - b.blocks[i + 1]) > 6 ||
            std::abs(a.blocks[i + 2] - b.blocks[i + 2]) > 6) {
            ++count;
        }
    }
    return count;
}

// A few blocks may still change once the window is filled: a clock of free space, a status word.
// One missing thumbnail is some forty.
constexpr int settledBlocks = 8;

std::optional<double> runGThumb(QScreen& screen, const std::string& photos, const std::string& out) {
    testing::TemporaryDirectory home;
    fs::create_directories(home / "config/gtk-3.0");
    // Only so that the picture settles: a blinking text cursor would change it forever.
    std::ofstream(home / "config/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
    testing::EnvironmentVariables environment{{"HOME", home.path()},
                                              {"XDG_CONFIG_HOME", home / "config"},
                                              {"XDG_CACHE_HOME", home / "cache"},
                                              {"XDG_DATA_HOME", home / "share"},
                                              {"GSETTINGS_BACKEND", "memory"},
                                              {"NO_AT_BRIDGE", "1"}};
    const Frame before = takeFrame(screen);
    fs::remove(out);
    const std::int64_t started = nowNanoseconds();
    testing::ChildProcess gthumb({"gthumb", photos}, out);
    std::vector<Frame> frames;
    // Until the picture held (a few blocks aside) for three seconds, or half a minute.
    std::size_t anchor = 0;
    for (;;) {
        frames.push_back(takeFrame(screen));
        const Frame& last = frames.back();
        if (last.at - started > 30'000'000'000LL) {
            break;
        }
        if (differingBlocks(last, frames[anchor]) > settledBlocks) {
            anchor = frames.size() - 1;
        } else if (differingBlocks(last, before) > settledBlocks &&
                   last.at - frames[anchor].at >= 3'000'000'000LL) {
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    gthumb.stop();
    const Frame& final = frames.back();
    if (differingBlocks(final, before) <= settledBlocks) {
        std::fprintf(stderr, "gthumb showed nothing:\n%s\n", readAll(out).c_str());
        return std::nullopt;
    }
    std::size_t filled = frames.size() - 1;
    while (filled > 0 && differingBlocks(frames[filled - 1], final) <= settledBlocks) {
        --filled;
    }
    if (auto folder = picturesFolder()) {
        static int round = 0;
        ++round;
        frames[filled].picture.save(
            QString::fromStdString(*folder + "/gthumb-" + std::to_string(round) + "-filled.png"));
        if (filled > 0) {
            frames[filled - 1].picture.save(
                QString::fromStdString(*folder + "/gthumb-" + std::to_string(round) + "-before-filled.png"));
        }
        final.picture.save(
            QString::fromStdString(*folder + "/gthumb-" + std::to_string(round) + "-final.png"));
    }
    // Let the display settle back to the empty screen before the next round.
    std::this_thread::sleep_for(500ms);
    return (frames[filled].at - started) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--screen") {
        return runScreen(argc, argv, argv[2], argv[3], std::atoi(argv[4]));
    }
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const bool haveGThumb = testing::runCommand({"sh", "-c", "command -v gthumb"}).exitCode == 0;
    if (!haveGThumb) {
        std::printf("gthumb is not installed (scripts/install-deps installs it): only our side runs\n");
    }

    testing::TemporaryDirectory scratch;
    // The photos lie alone in a folder of their own: gThumb shows the folders beside them.
    testing::TemporaryDirectory parent;
    const std::string photos = parent / "photos";
    const auto makeStart = std::chrono::steady_clock::now();
    makePhotos(photos, files);
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(photos)) {
        bytes += entry.file_size();
    }
    std::printf("%d JPEGs of %d × %d with EXIF (%.0f MB) made in %.1f s\n", files, photoWidth, photoHeight,
                bytes / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - makeStart).count());
    warm(photos);

    auto started = testing::VirtualDisplay::start(scratch / "xvfb.log", screenSize);
    if (auto* why = std::get_if<std::string>(&started)) {
        std::fprintf(stderr, "no virtual display: %s\n", why->c_str());
        return 1;
    }
    const auto display = std::move(std::get<std::unique_ptr<testing::VirtualDisplay>>(started));
    testing::EnvironmentVariables environment{{"DISPLAY", display->name()}, {"QT_QPA_PLATFORM", "xcb"}};
    std::string why;
    auto bus = testing::SessionBus::start(why);
    if (!bus && haveGThumb) {
        std::fprintf(stderr, "no session bus for gthumb: %s\n", why.c_str());
        return 1;
    }
    QGuiApplication watcher(argc, argv);
    QScreen& screen = *QGuiApplication::primaryScreen();

    std::vector<double> full, tiles, scanned, theirs;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d, load %s\n", round + 1, bench::loadAverages().c_str());
        std::fflush(stdout);
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == (round % 2 == 0);
            if (oursNow) {
                const auto ours = runOurs(self, photos, files, scratch / "screen.log");
                if (!ours) {
                    return 1;
                }
                full.push_back(ours->full);
                tiles.push_back(ours->tiles);
                scanned.push_back(ours->scanned);
                std::printf("  korvane: first tiles %.3f s, first screen full %.3f s, scan done %.3f s\n",
                            ours->tiles, ours->full, ours->scanned);
            } else if (haveGThumb) {
                const auto seconds = runGThumb(screen, photos, scratch / "gthumb.log");
                if (!seconds) {
                    return 1;
                }
                theirs.push_back(*seconds);
                std::printf("  gthumb: window filled %.3f s\n", *seconds);
            }
            std::fflush(stdout);
        }
    }
    std::printf("\n%d photos, %d rounds, load %s at the end\n", files, rounds, bench::loadAverages().c_str());
    std::printf("| | min s | median s |\n|---|---|---|\n");
    std::printf("| korvane: folder chosen until the first tiles | %.3f | %.3f |\n", bench::minimumOf(tiles),
                bench::medianOf(tiles));
    std::printf("| korvane: folder chosen until the first screen is full | %.3f | %.3f |\n",
                bench::minimumOf(full), bench::medianOf(full));
    std::printf("| korvane: folder chosen until the scan is done | %.3f | %.3f |\n",
                bench::minimumOf(scanned), bench::medianOf(scanned));
    if (!theirs.empty()) {
        std::printf("| gthumb FOLDER: start until its window is filled | %.3f | %.3f |\n",
                    bench::minimumOf(theirs), bench::medianOf(theirs));
        std::printf("first screen ÷ gthumb (median): %.2f\n",
                    bench::medianOf(full) / bench::medianOf(theirs));
    }
    return 0;
}
