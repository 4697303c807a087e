// The camera's live view at its worst for the processor, as the camera screen gets it: each stream
// of the hostile table (testing/CameraEmulator/HostileLiveViewStreams) sent by the loopback camera
// emulator as a "multipart/x-mixed-replace" stream, read by the camera client's multipart stream
// and decoded by CameraFrameDecoder for a stage of 900 pixels on a screen of 60 a second, the
// pictures delivered on the main executor. Beside it ffmpeg reading the same stream from the same
// camera and decoding every picture (`ffmpeg -f mjpeg -i URL -frames:v N -f null -`), the order
// alternated. For each: the processor time per second of stream (ours is this process's own, less
// the emulator's thread; ffmpeg's is its process's) and the pictures decoded per second.
//
// A stream sent as fast as loopback goes lasts as long as its reader takes: its seconds are the
// reader's own, and its figure is the processor time of reading it all, told per gigabyte too.
// ffmpeg has no row for the picture that never ends: it would wait for its end.
//
// Arguments: [rounds] (default 3) [pictures] (default: each stream's own): at most that many
// pictures of each stream, and that many MiB of the picture that never ends, for a short run.
#include "BenchFigures.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CameraFrameDecoder.h"
#include "KorvaneCCAPI/endpoints/CCAPILiveViewEndpoints.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/HostileLiveViewStreams.h"
#include "testing/ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int stageSize = 900;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

struct Run {
    double seconds = 0;
    double processor = 0; // seconds of processor time
    std::size_t pictures = 0;
};

Run ours(TestLoop& loop, testing::CameraEmulator& camera, const std::shared_ptr<CCAPIClient>& client) {
    auto decoder = CameraFrameDecoder::make(loop);
    decoder->setShown(stageSize, CameraFrameDecoder::defaultRefresh);
    std::size_t delivered = 0;
    decoder->setDeliver([&](CameraLiveFrame) { ++delivered; });
    const std::size_t sent = camera.liveViewsSent();
    const double processorBefore =
        bench::processorSeconds(RUSAGE_SELF) - seconds(camera.server().processorTime());
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done = false;
    auto reading = spawn(loop, [&]() -> Async<void> {
        auto stream = co_await liveViewMultipartStream(client);
        while (!done) {
            std::optional<std::string> picture = co_await stream.next();
            if (!picture) {
                // Let go of when the camera had sent it all.
                if (!done) {
                    fail("the live-view stream ended early");
                }
                co_return;
            }
            decoder->submit(std::move(*picture));
        }
    });
    if (!loop.runUntil([&] { return camera.liveViewsSent() > sent; }, std::chrono::minutes(5))) {
        fail("the camera did not send its stream");
    }
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    done = true;
    reading.cancel();
    loop.runUntil([&] { return reading.isFinished() && !decoder->isDecoding(); }, std::chrono::minutes(1));
    loop.runUntilIdle();
    const double processor =
        bench::processorSeconds(RUSAGE_SELF) - seconds(camera.server().processorTime()) - processorBefore;
    return {elapsed, processor, delivered};
}

Run ffmpeg(const std::string& url, std::size_t frames) {
    const double before = bench::processorSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const auto result =
        testing::runCommand({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "mjpeg", "-i",
                             url, "-frames:v", std::to_string(frames), "-f", "null", "-"},
                            {}, std::chrono::minutes(5));
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    if (result.exitCode != 0) {
        fail("ffmpeg failed: " + result.output);
    }
    return {elapsed, bench::processorSeconds(RUSAGE_CHILDREN) - before, frames};
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::optional<std::size_t> pictures =
        argc > 2 ? std::optional(std::size_t(std::max(1, std::atoi(argv[2])))) : std::nullopt;

    testing::CameraEmulator camera({.authentication = false});
    const std::string url = camera.baseURL() + "/ccapi/ver110/shooting/liveview/multipart";
    TestLoop loop;
    auto client = CCAPIClient::make({.host = camera.address(), .port = camera.port(), .useTLS = false});
    loop.run([&] { return client->discoverVersions(); }, std::chrono::minutes(1));

    std::printf(
        "Each stream of the hostile table as a multipart stream over loopback, %d rounds, alternated; "
        "ours decodes for a stage of %d pixels at 60 a second\n",
        rounds, stageSize);
    std::printf("load average before: %s\n", bench::loadAverages().c_str());
    std::printf(
        "| stream | MB | ours: %% of a processor per second of stream | ours: pictures decoded a second "
        "| ffmpeg: %% of a processor per second of stream | ffmpeg: pictures a second |\n"
        "|---|---|---|---|---|---|\n");
    for (const testing::HostileLiveViewStream& row : testing::hostileLiveViewStreams()) {
        testing::CameraEmulator::LiveView stream = row.liveView();
        if (pictures) {
            stream.frames = std::min(stream.frames, *pictures);
            stream.endlessPictureBytes = std::min<std::uint64_t>(stream.endlessPictureBytes, *pictures << 20);
        }
        const double megabytes = double(testing::pictureBytes(stream)) / 1e6;
        const bool endless = stream.endlessPictureBytes > 0;
        std::vector<double> oursShare, oursRate, theirsShare, theirsRate, oursPerGigabyte;
        for (int round = 0; round <= rounds; ++round) {
            // One more than the frames for ffmpeg, which reads a picture to its next one's start.
            testing::CameraEmulator::LiveView sent = stream;
            if (!endless) {
                sent.frames += 1;
            }
            for (int turn = 0; turn < 2; ++turn) {
                camera.setLiveView(sent);
                if ((round + turn) % 2 == 0) {
                    const Run run = ours(loop, camera, client);
                    if (round == 0) {
                        continue; // once before counting
                    }
                    oursShare.push_back(run.processor / run.seconds);
                    oursRate.push_back(double(run.pictures) / run.seconds);
                    oursPerGigabyte.push_back(run.processor / (megabytes / 1000));
                } else if (!endless) {
                    const Run run = ffmpeg(url, stream.frames);
                    if (round == 0) {
                        continue;
                    }
                    theirsShare.push_back(run.processor / run.seconds);
                    theirsRate.push_back(double(run.pictures) / run.seconds);
                }
            }
        }
        std::string name = row.name;
        if (!row.processorShare) {
            char perGigabyte[64];
            std::snprintf(perGigabyte, sizeof perGigabyte, " (ours: %.2f s of processor a GB)",
                          bench::medianOf(oursPerGigabyte));
            name += perGigabyte;
        }
        if (endless) {
            std::printf("| %s | %.0f | %.0f | %.1f | — | — |\n", name.c_str(), megabytes,
                        bench::medianOf(oursShare) * 100, bench::medianOf(oursRate));
        } else {
            std::printf("| %s | %.0f | %.0f | %.1f | %.0f | %.1f |\n", name.c_str(), megabytes,
                        bench::medianOf(oursShare) * 100, bench::medianOf(oursRate),
                        bench::medianOf(theirsShare) * 100, bench::medianOf(theirsRate));
        }
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", bench::loadAverages().c_str());
    return 0;
}
