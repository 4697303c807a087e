// The camera's live view as the camera screen gets it: the loopback camera emulator sends
// 1920 × 1280 JPEG pictures back to back as a "multipart/x-mixed-replace" stream; the camera
// client reads it, the multipart parser cuts it and CameraFrameDecoder decodes each picture to a
// bitmap (straight RGBA, which the stage wraps as a QImage without copying) delivered on the main
// executor. Side by side with ffmpeg reading the same stream from the same camera
// (`ffmpeg -f mjpeg -i URL -frames:v N -f null -`) and decoding every picture. Frames per second
// of each, alternated rounds; ratio, min and median.
//
// The camera offers 100 pictures a second, more than either side decodes, so both are held back
// by decoding alone. The decoder keeps only the newest picture waiting, so pictures the stream
// brings during a decode are skipped: ours counts the pictures delivered to the screen, over the
// time from asking for the stream until the last delivery, which is the rate the screen can show.
// ffmpeg decodes every picture, to its own planar YUV; a second ffmpeg row converts to RGBA as
// ours does.
//
// Arguments: [rounds] (default 5) [frames] (default 300).
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CameraFrameDecoder.h"
#include "KorvaneCCAPI/endpoints/CCAPILiveViewEndpoints.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int width = 1920;
constexpr int height = 1280;
constexpr auto interval = std::chrono::milliseconds(10);

struct Figures {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    double min() { return *std::min_element(values.begin(), values.end()); }
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

struct OursRun {
    double framesPerSecond = 0;
    std::size_t delivered = 0;
};

OursRun ours(TestLoop& loop, const std::shared_ptr<CCAPIClient>& client, std::size_t frames) {
    auto decoder = CameraFrameDecoder::make(loop);
    std::size_t delivered = 0;
    bool wrongSize = false;
    auto lastDelivery = std::chrono::steady_clock::now();
    decoder->setDeliver([&](Bitmap bitmap) {
        wrongSize |= bitmap.width != width || bitmap.height != height || !bitmap.isWellFormed();
        ++delivered;
        lastDelivery = std::chrono::steady_clock::now();
    });
    const auto start = std::chrono::steady_clock::now();
    loop.run(
        [&]() -> Async<void> {
            auto stream = co_await liveViewMultipartStream(client);
            for (std::size_t i = 0; i < frames; ++i) {
                auto body = co_await stream.next();
                if (!body)
                    fail("the live-view stream ended early");
                decoder->submit(std::string(body->begin(), body->end()));
            }
        },
        std::chrono::minutes(5));
    if (!loop.runUntil([&] { return !decoder->isDecoding(); }, std::chrono::minutes(5)))
        fail("the decoder did not finish");
    loop.runUntilIdle();
    if (wrongSize || delivered == 0)
        fail("the decoder delivered no picture of " + std::to_string(width) + " × " + std::to_string(height));
    return {double(delivered) / seconds(lastDelivery - start), delivered};
}

double ffmpeg(const std::string& url, std::size_t frames, bool rgba) {
    std::vector<std::string> command{
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel",           "error", "-f", "mjpeg",
        "-i",     url,        "-frames:v",    std::to_string(frames)};
    if (rgba)
        command.insert(command.end(), {"-pix_fmt", "rgba"});
    command.insert(command.end(), {"-f", "null", "-"});
    const auto start = std::chrono::steady_clock::now();
    const auto result = testing::runCommand(command, {}, std::chrono::minutes(5));
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    if (result.exitCode != 0)
        fail("ffmpeg failed: " + result.output);
    return double(frames) / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::size_t frames = argc > 2 ? std::size_t(std::max(2, std::atoi(argv[2]))) : 300;

    testing::TemporaryDirectory folder;
    std::vector<std::string> pictures;
    for (const auto& path : testing::makeJPEGFrames(folder / "frames", 8, width, height, 20, 5))
        pictures.push_back(testing::readText(path));
    std::size_t pictureBytes = 0;
    for (const auto& picture : pictures)
        pictureBytes += picture.size();

    testing::CameraEmulator camera({.authentication = false});
    // One picture more than either side reads: a reader that cuts a picture at the next one's
    // start has it, and the stream then stays open as a camera's does.
    camera.setLiveView({.pictures = pictures, .frames = frames + 1, .interval = interval});
    const std::string url = camera.baseURL() + "/ccapi/ver110/shooting/liveview/multipart";

    TestLoop loop;
    auto client = CCAPIClient::make({.host = camera.address(), .port = camera.port(), .useTLS = false});
    loop.run([&] { return client->discoverVersions(); }, std::chrono::minutes(1));

    Figures oursFPS, theirsFPS, theirsRGBAFPS;
    std::vector<std::size_t> deliveredCounts;
    // Once each before counting.
    ours(loop, client, frames);
    ffmpeg(url, frames, false);
    for (int round = 0; round < rounds; ++round) {
        // Rotated, so that a busy moment of a shared machine falls on every side.
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
            case 0: {
                const auto run = ours(loop, client, frames);
                oursFPS.add(run.framesPerSecond);
                deliveredCounts.push_back(run.delivered);
                break;
            }
            case 1:
                theirsFPS.add(ffmpeg(url, frames, false));
                break;
            default:
                theirsRGBAFPS.add(ffmpeg(url, frames, true));
                break;
            }
        }
    }
    std::sort(deliveredCounts.begin(), deliveredCounts.end());
    std::printf("%zu pictures of %d × %d, %.0f KB on average, multipart over loopback offered at %.0f a "
                "second; frames/s over %d rounds, rotated\n",
                frames, width, height, double(pictureBytes) / double(pictures.size()) / 1e3,
                1000.0 / double(interval.count()), rounds);
    std::printf("| decoded by | median frames/s | min frames/s |\n|---|---|---|\n");
    std::printf("| CCAPIClient multipart stream + CameraFrameDecoder (pictures shown) | %.1f | %.1f |\n",
                oursFPS.median(), oursFPS.min());
    std::printf("| ffmpeg -f mjpeg -i URL -f null (every picture) | %.1f | %.1f |\n", theirsFPS.median(),
                theirsFPS.min());
    std::printf("| ffmpeg -f mjpeg -i URL -pix_fmt rgba -f null (every picture) | %.1f | %.1f |\n",
                theirsRGBAFPS.median(), theirsRGBAFPS.min());
    std::printf("ratio to ffmpeg (medians; mins): %.2f; %.2f; to ffmpeg with RGBA: %.2f; %.2f\n",
                oursFPS.median() / theirsFPS.median(), oursFPS.min() / theirsFPS.min(),
                oursFPS.median() / theirsRGBAFPS.median(), oursFPS.min() / theirsRGBAFPS.min());
    std::printf("pictures shown of %zu read (newest wins): min %zu, median %zu\n", frames,
                deliveredCounts.front(), deliveredCounts[deliveredCounts.size() / 2]);
    return 0;
}
