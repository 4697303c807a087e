// What a save of upload-state.json costs while a batch runs: a queue of 5,000 small photos saved
// through the photo queue's own save (the real store, its lock directory and its atomic
// replacement, in a home of the bench's own) once per round, as the manager saves at most every
// 2 s while the queue changes. Between two saves the batch moves on as it does across a slow
// link: some 90 photos land (sent, their byte counts, finish time and acknowledgement), the next
// eight start sending, and every third round the confirmations of earlier ones come (image id,
// the server's acknowledgement). Reported as the processor time of one save (every thread of the
// process) beside the reference: the same file's bytes, already made, written and renamed into
// place. The file must read back as the queue, or the bench fails.
//
// Arguments: [tasks] [rounds]; 5000 and 60 by default.
#include "BenchFigures.h"
#include "BenchLogger.h"
#include "BenchTasks.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/photos/PhotoQueueFile.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace korvane;

namespace {

StoredUploadTask smallPhoto(int i) {
    char path[96];
    std::snprintf(path, sizeof path, "/home/someone/Pictures/small/photo-%05d.jpg", i);
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    return StoredUploadTask(bench::uuidLike(i), "0f3b2c9e-8d41-4a6b-9c27-5be1d0a4f8c3", "5d7e1a9b2c", path,
                            path, 1717228800000.0 + i * 1.5, name, 8192, UploadItemStatus::queued,
                            std::nullopt, "2024-06-01T08:00:00.000Z", std::nullopt);
}

// The batch one save interval further on: what lands, what starts, what is confirmed.
void moveOn(PhotoTaskQueue& queue, int round, std::size_t landingPerRound) {
    const auto tasks = queue.items();
    const std::size_t landed = std::min(tasks.size(), std::size_t(round) * landingPerRound);
    const std::size_t landing = std::min(tasks.size(), landed + landingPerRound);
    for (std::size_t i = landed; i < landing; ++i) {
        auto& task = tasks[i];
        task.setStatus(UploadItemStatus::uploading);
        task.setProgress(100);
        task.setTransferredBytes(task.size());
        task.setStatus(UploadItemStatus::success);
        task.setFinishedAt("2024-06-01T08:12:09.123Z");
        task.setAck(UploadAcknowledgement::transfer);
    }
    for (std::size_t i = landing; i < std::min(tasks.size(), landing + 8); ++i) {
        tasks[i].setStatus(UploadItemStatus::uploading);
        tasks[i].setProgress(50);
        tasks[i].setTransferredBytes(4096);
    }
    if (round % 3 == 2) {
        const std::size_t from = landed >= 3 * landingPerRound ? landed - 3 * landingPerRound : 0;
        for (std::size_t i = from; i < landed; ++i) {
            tasks[i].setImageId(std::int64_t(900'000 + i));
            tasks[i].setAck(UploadAcknowledgement::server);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 60;
    // 5,000 photos over some 113 s: about 90 land between two saves 2 s apart.
    const std::size_t landingPerRound = std::max<std::size_t>(1, std::size_t(count) * 2 / 113);

    korvane::testing::TemporaryDirectory home;
    const std::string path = home / "upload-state.json";
    TestLoop loop;
    const UploadStateStore store(path);
    auto logger = bench::memoryLogger();

    PhotoTaskQueue queue;
    {
        std::vector<StoredUploadTask> tasks;
        tasks.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            tasks.push_back(smallPhoto(i));
        }
        queue.restore(std::move(tasks), false);
    }
    const auto stamp = [](PortableUploadState& state) {
        state.paused = false;
        state.currentBatchId = "0f3b2c9e-8d41-4a6b-9c27-5be1d0a4f8c3";
        state.knownHosts = {{"upload.example:22", "SHA256:n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg"}};
    };
    const auto save = [&] {
        const auto outcome = loop.run([&] { return PhotoQueueFile::save(store, queue, stamp, *logger); },
                                      std::chrono::seconds(60));
        if (outcome != PhotoSaveScheduler::Outcome::saved) {
            bench::fail("a save failed");
        }
    };
    // The first save writes a file of another process's making: not what a batch's saves are.
    save();

    std::vector<double> saveSeconds;
    for (int round = 0; round < rounds; ++round) {
        moveOn(queue, round, landingPerRound);
        const double before = bench::processorSeconds(RUSAGE_SELF);
        save();
        saveSeconds.push_back(bench::processorSeconds(RUSAGE_SELF) - before);
    }

    const std::string text = korvane::testing::readText(path);
    const auto read = PortableUploadState::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), path);
    if (read.tasks.size() != queue.size() ||
        !std::equal(read.tasks.begin(), read.tasks.end(), queue.begin())) {
        bench::fail("the file does not read back as the queue");
    }

    std::vector<double> referenceSeconds;
    const std::string other = home / "reference.json";
    for (int round = 0; round < rounds; ++round) {
        const double before = bench::processorSeconds(RUSAGE_SELF);
        AtomicFile::write(text, other);
        referenceSeconds.push_back(bench::processorSeconds(RUSAGE_SELF) - before);
    }

    const double saveMs = bench::medianOf(saveSeconds) * 1000;
    const double referenceMs = bench::medianOf(referenceSeconds) * 1000;
    std::printf("a save of upload-state.json, %d small photos (%.2f MB), %zu landing between saves, "
                "%d rounds (load averages %s)\n",
                count, double(text.size()) / 1e6, landingPerRound, rounds, bench::loadAverages().c_str());
    std::printf("  the queue's save                    %7.3f ms of processor (median; least %.3f)\n", saveMs,
                bench::minimumOf(saveSeconds) * 1000);
    std::printf("  its bytes written and renamed (ref) %7.3f ms of processor (median; least %.3f)\n",
                referenceMs, bench::minimumOf(referenceSeconds) * 1000);
    std::printf("  save / reference                    %7.2f\n",
                referenceMs > 0 ? saveMs / referenceMs : 0.0);
    return 0;
}
