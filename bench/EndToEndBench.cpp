// The built program's main job end to end, under a virtual display and against the local stand-in
// of the service: a folder of photo-sized JPEGs handed over by a second launch (`korvane --upload`),
// its review, Ctrl+U, and every photo landed whole on the service's SFTP host; then the same files
// sent by OpenSSH's `sftp -b` to the same host in the same run, signed in with a credential the
// service issues as it issues the program's. Prints both times, their ratio and where the
// program's time goes, read from its log and from when the service's journal took each file. A
// second run sends thousands of small photos and prints the program's resident memory at start-up
// (signed in, idle), at its peak while sending, and idle after the batch. A third hands over one
// video of gigabytes (a short real clip padded with an empty MP4 box, so that it is probed and
// framed as a video is) and prints the program's resident memory beside its idle figure while the
// parts go.
//
// Arguments: [photos] [small photos] [video GiB] [video part MiB]; 500, 5000, 4 and 5 by default
// (the video's size may be a fraction of a GiB).
#include "ProgramRun.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace korvane;
using namespace korvane::bench;
using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using korvane::testing::ProgramSession;
using Kind = LocalServiceEntry::Kind;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct SFTPFigures {
    double exited = 0; // sftp's run, start to exit
    double landed = 0; // start to the last file in the journal
};

// The same files by `sftp -b` to the service's SFTP host, with a credential of the account's own.
SFTPFigures sendWithOpenSSH(ProgramRun& run, const std::vector<std::string>& files) {
    const auto [user, password, port] = run.account.sftpLogin("sftp -b");
    const std::string askpass = run.folder / "askpass";
    korvane::testing::writeText(askpass, "#!/bin/sh\nprintf '%s\\n' \"$KORVANE_BENCH_PASSWORD\"\n");
    ::chmod(askpass.c_str(), 0700);
    const std::string batch = run.folder / "batch";
    {
        std::ofstream out(batch);
        for (const std::string& file : files) {
            out << "put " << file << " /" << fs::path(file).filename().string() << "\n";
        }
    }
    const std::string log = run.folder / "sftp.log";
    const std::string command =
        "KORVANE_BENCH_PASSWORD='" + password + "' SSH_ASKPASS='" + askpass +
        "' SSH_ASKPASS_REQUIRE=force setsid -w sftp -o StrictHostKeyChecking=no -o "
        "UserKnownHostsFile=/dev/null "
        "-o PubkeyAuthentication=no -o PreferredAuthentications=password -o BatchMode=no -P " +
        std::to_string(port) + " -b '" + batch + "' " + user + "@127.0.0.1 >'" + log + "' 2>&1 </dev/null";
    const std::size_t before = run.service->journal().size();
    const Wall::time_point start = Wall::now();
    if (std::system(command.c_str()) != 0) {
        fail("sftp failed", korvane::testing::readText(log));
    }
    SFTPFigures figures;
    figures.exited = seconds(start, Wall::now());
    if (!run.watch([&](const auto& journal) { return photoLandings(journal, before).first >= files.size(); },
                   120s)) {
        fail("sftp's files did not all land");
    }
    figures.landed = seconds(start, run.seen.back());
    return figures;
}

struct MemoryFigures {
    long startKB = 0, peakKB = 0, idleKB = 0;
};

// Resident memory after start-up, before anything is handed over.
long idleRSS(pid_t pid) {
    std::this_thread::sleep_for(5s);
    return statusKB(pid, "VmRSS");
}

// Photos made in a folder of the program's home, and the program started on it: signed in, idle.
struct Batch {
    std::string folder;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;
    MemoryFigures memory;
};

Batch startOn(ProgramRun& run, const std::string& name, const std::string& prefix, int count, int width,
              int height, int frames) {
    Batch batch;
    batch.folder = run.folder / ("Pictures/" + name);
    batch.files = makePhotos(batch.folder, prefix, count, width, height, frames);
    for (const auto& file : batch.files) {
        batch.bytes += fs::file_size(file);
    }
    run.start();
    batch.memory.startKB = idleRSS(run.pid);
    return batch;
}

void photoBatch(int count) {
    ProgramRun run;
    Batch batch = startOn(run, "Batch", "IMG", count, 4000, 3000, 8);
    const Wall::time_point handedOver = run.send(batch.folder, batch.files.size(), 1800s);
    const auto events = run.events();
    const auto journal = run.service->journal();
    batch.memory.peakKB = statusKB(run.pid, "VmHWM");

    // Where the program's time went: the review ends with "prepared", Ctrl+U begins "start", the
    // service's journal times each landing, and "done" follows the last confirmation.
    const Wall::time_point prepared = events.at("upload.batch.prepared").front();
    const Wall::time_point started = events.at("upload.batch.start").front();
    const Wall::time_point done = events.at("upload.batch.done").front();
    std::optional<Wall::time_point> firstLanding, lastLanding, lastConfirm;
    std::size_t confirms = 0;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        if (journal[i].kind == Kind::photo && journal[i].complete) {
            firstLanding = firstLanding.value_or(run.seen[i]);
            lastLanding = run.seen[i];
        }
        if (journal[i].operation == "ExistingUploadIdentities" && run.seen[i] > started) {
            ++confirms;
            lastConfirm = run.seen[i];
        }
    }
    const auto [landed, again] = photoLandings(journal);
    const bool identical = landedIdentical(journal, batch.folder);

    const SFTPFigures sftp = sendWithOpenSSH(run, batch.files);
    batch.memory.idleKB = statusKB(run.pid, "VmRSS");

    const double program = seconds(handedOver, *lastLanding);
    const double programDone = seconds(handedOver, done);
    const double keyWait = seconds(prepared, started);
    std::printf("%zu photos of %.1f MB on average (12 MP JPEG), %.0f MB in all, to the local service's "
                "SFTP host (rclone serve sftp) over loopback\n\n",
                batch.files.size(), double(batch.bytes) / 1e6 / double(batch.files.size()),
                double(batch.bytes) / 1e6);
    std::printf("| | s | MB/s | sftp -b ÷ this |\n|---|---|---|---|\n");
    std::printf("| korvane: hand-over → last photo landed | %.2f | %.0f | %.2f |\n", program,
                double(batch.bytes) / 1e6 / program, sftp.landed / program);
    std::printf("| korvane: hand-over → batch done | %.2f | %.0f | %.2f |\n", programDone,
                double(batch.bytes) / 1e6 / programDone, sftp.landed / programDone);
    std::printf("| korvane without the wait for Ctrl+U | %.2f | %.0f | %.2f |\n", programDone - keyWait,
                double(batch.bytes) / 1e6 / (programDone - keyWait), sftp.landed / (programDone - keyWait));
    std::printf("| sftp -b: start → exit | %.2f | %.0f | %.2f |\n", sftp.exited,
                double(batch.bytes) / 1e6 / sftp.exited, sftp.landed / sftp.exited);
    std::printf("| sftp -b: start → last file landed | %.2f | %.0f | 1.00 |\n\n", sftp.landed,
                double(batch.bytes) / 1e6 / sftp.landed);
    std::printf("| korvane's phase | s |\n|---|---|\n");
    std::printf("| review (hand-over → review done) | %.2f |\n", seconds(handedOver, prepared));
    std::printf("| the bench's Ctrl+U (review done → batch start) | %.2f |\n", keyWait);
    std::printf("| hashing | none: photos go by name and capture time |\n");
    std::printf("| connect (batch start → first landing) | %.2f |\n", seconds(started, *firstLanding));
    std::printf("| transfer (first → last landing) | %.2f |\n", seconds(*firstLanding, *lastLanding));
    // The journal is looked at every 20 ms, so a landing's time is up to that late.
    std::printf("| confirmation (last landing → batch done; %zu lookups during the batch, the last "
                "%+.2f s from the last landing) | %.2f |\n\n",
                confirms, lastConfirm ? seconds(*lastLanding, *lastConfirm) : 0.0,
                std::max(0.0, seconds(*lastLanding, done)));
    std::printf("landed %zu of %zu, sent again %zu, byte-identical %s\n", landed, batch.files.size(), again,
                identical ? "yes" : "NO");
    std::printf("korvane RSS: %.1f MB signed in and idle, %.1f MB peak, %.1f MB after the batch\n\n",
                double(batch.memory.startKB) / 1024, double(batch.memory.peakKB) / 1024,
                double(batch.memory.idleKB) / 1024);
    if (landed != batch.files.size() || again != 0 || !identical) {
        std::exit(1);
    }
}

void memoryBatch(int count) {
    ProgramRun run;
    Batch batch = startOn(run, "Small", "small", count, 160, 120, 50);
    // The resident size as each quarter of the batch has landed: memory that grows with the batch
    // shows here, where the peak alone would not say when it was reached.
    std::vector<std::pair<std::size_t, long>> quarters;
    const Wall::time_point handedOver =
        run.send(batch.folder, batch.files.size(), 1800s, [&](std::size_t landed) {
            if (landed * 4 >= batch.files.size() * (quarters.size() + 1) && quarters.size() < 4) {
                quarters.emplace_back(landed, statusKB(run.pid, "VmRSS"));
            }
        });
    const double took = seconds(handedOver, run.events().at("upload.batch.done").front());
    batch.memory.peakKB = statusKB(run.pid, "VmHWM");
    batch.memory.idleKB = idleRSS(run.pid);
    const auto [landed, again] = photoLandings(run.service->journal());

    std::printf("%zu small photos of %.1f KB on average, hand-over → batch done in %.1f s; landed %zu, sent "
                "again %zu\n\n",
                batch.files.size(), double(batch.bytes) / 1e3 / double(batch.files.size()), took, landed,
                again);
    std::printf("| korvane | RSS MB |\n|---|---|\n");
    std::printf("| signed in, idle, before the batch (VmRSS) | %.1f |\n",
                double(batch.memory.startKB) / 1024);
    for (const auto& [landed, kb] : quarters) {
        std::printf("| while sending, %zu landed (VmRSS) | %.1f |\n", landed, double(kb) / 1024);
    }
    std::printf("| peak while sending (VmHWM) | %.1f |\n", double(batch.memory.peakKB) / 1024);
    std::printf("| idle 5 s after the batch (VmRSS) | %.1f |\n", double(batch.memory.idleKB) / 1024);
    if (landed != batch.files.size() || again != 0) {
        std::exit(1);
    }
}

// A real clip of a few seconds followed by an empty "free" box up to `size` bytes: every reader of
// MP4 passes over the box, and the file takes no room on disk.
std::string paddedVideo(const std::string& folder, std::uint64_t size) {
    const std::string clip = korvane::testing::makeClip(
        folder, "long.mp4", {.seconds = 4, .width = 640, .height = 360, .sound = false});
    const std::uint64_t used = fs::file_size(clip);
    if (size < used + 16) {
        fail("the video would be smaller than its clip");
    }
    const std::uint64_t box = size - used;
    std::string header{0, 0, 0, 1, 'f', 'r', 'e', 'e'};
    for (int shift = 56; shift >= 0; shift -= 8) {
        header.push_back(static_cast<char>((box >> shift) & 0xFF));
    }
    {
        std::ofstream out(clip, std::ios::binary | std::ios::app);
        out << header;
    }
    fs::resize_file(clip, size);
    return clip;
}

void videoMemory(double gigabytes, int partMiB) {
    const std::uint64_t partSize = std::uint64_t(partMiB) << 20;
    ProgramRun run({.videoPartSize = partSize});
    const std::string folder = run.folder / "Movies";
    fs::create_directories(folder);
    const auto size = std::uint64_t(gigabytes * double(1ull << 30));
    const std::string video = paddedVideo(folder, size);
    run.start();
    const long idleKB = idleRSS(run.pid);

    const Wall::time_point handedOver = Wall::now();
    auto& second = run.session.launch({"--upload", video});
    if (ProgramSession::waitForExit(second, 30s) != 0) {
        fail("the hand-over launch failed", run.session.launchLog(run.session.launchCount() - 1));
    }
    const auto parts = [](const std::vector<LocalServiceEntry>& journal) {
        return std::count_if(journal.begin(), journal.end(),
                             [](const LocalServiceEntry& entry) { return entry.kind == Kind::part; });
    };
    // The key is taken once the window shows the review's end; pressed again until a part arrives.
    const bool started = korvane::testing::waitUntil(
        [&] {
            run.session.focus("Upload");
            run.session.press("ctrl+u");
            return run.watch([&](const auto& journal) { return parts(journal) > 0; }, 500ms);
        },
        120s);
    if (!started) {
        fail("Ctrl+U never started the video", run.session.programLog());
    }
    const Wall::time_point firstPart = Wall::now();
    // The resident size at each tenth of the parts.
    std::vector<std::pair<long, long>> tenths;
    long partCount = 0;
    const bool landed = run.watch(
        [&](const auto& journal) {
            const long sent = parts(journal);
            if (partCount == 0) {
                partCount = long((size + partSize - 1) / partSize);
            }
            if (sent * 10 >= partCount * long(tenths.size() + 1) && tenths.size() < 10) {
                tenths.emplace_back(sent, statusKB(run.pid, "VmRSS"));
            }
            return std::any_of(journal.begin(), journal.end(),
                               [](const LocalServiceEntry& entry) { return entry.kind == Kind::video; });
        },
        3600s);
    if (!landed) {
        fail("the video never landed", run.session.programLog());
    }
    const Wall::time_point done = Wall::now();
    const long peakKB = statusKB(run.pid, "VmHWM");
    const long afterKB = idleRSS(run.pid);
    std::uint64_t stored = 0;
    for (const LocalServiceEntry& entry : run.service->entries(Kind::video)) {
        stored = entry.size;
    }

    std::printf("one video of %.1f GiB in %ld parts of %d MiB to the local service over loopback, three in "
                "flight: first part %.1f s after the hand-over, landed %.1f s after it (%.0f MB/s); %s\n\n",
                gigabytes, partCount, partMiB, seconds(handedOver, firstPart), seconds(handedOver, done),
                double(size) / 1e6 / seconds(firstPart, done), stored == size ? "whole" : "NOT WHOLE");
    std::printf("| korvane | RSS MB |\n|---|---|\n");
    std::printf("| signed in, idle, before the video (VmRSS) | %.1f |\n", double(idleKB) / 1024);
    for (const auto& [sent, kb] : tenths) {
        std::printf("| while sending, %ld parts stored (VmRSS) | %.1f |\n", sent, double(kb) / 1024);
    }
    std::printf("| peak (VmHWM) | %.1f |\n", double(peakKB) / 1024);
    std::printf("| peak above idle | %.1f |\n", double(peakKB - idleKB) / 1024);
    std::printf("| idle 5 s after the video (VmRSS) | %.1f |\n\n", double(afterKB) / 1024);
    if (stored != size) {
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (auto reason = ProgramSession::unavailableReason()) {
        fail(*reason);
    }
    if (auto reason = LocalService::unavailableReason()) {
        fail(*reason);
    }
    // scripts/bench hands every program the same arguments: options meant for the others are not
    // counts.
    std::vector<double> counts;
    for (int i = 1; i < argc; ++i) {
        if (!std::string_view(argv[i]).starts_with("-")) {
            counts.push_back(std::atof(argv[i]));
        }
    }
    const int photos = counts.size() > 0 ? int(counts[0]) : 500;
    const int small = counts.size() > 1 ? int(counts[1]) : 5000;
    if (photos > 0) {
        photoBatch(photos);
    }
    if (small > 0) {
        memoryBatch(small);
    }
    const double videoGigabytes = counts.size() > 2 ? counts[2] : 4;
    // The service's part size for it, in MiB; 5 as the local service plans by default.
    const int partMiB = counts.size() > 3 ? int(counts[3]) : 5;
    if (videoGigabytes > 0) {
        videoMemory(videoGigabytes, partMiB);
    }
    return 0;
}
