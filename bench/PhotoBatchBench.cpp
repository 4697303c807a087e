// The built program's photo batch side by side with the fastest SFTP clients: the same folder of
// JPEGs handed to the program (a second launch, `korvane --upload`, its review, Ctrl+U) and sent by
// `rclone copy --transfers 8 --checkers 8` and `lftp mirror -R --parallel=8`, each to a fresh local
// service's SFTP host (`rclone serve sftp` over loopback; fresh, so that no client finds the others'
// files there and skips them). Every time runs from the hand-over (the peer's start) to when the
// service's journal took the last photo; every photo must land whole, byte-identical and once.
// Sets of 500 and 2,000 photos of about 2.8 MB and 5,000 small photos of about 8 KB; every round
// sends each set by all three clients, in the opposite order of the round before. Prints the
// minimum and median of each client, the program's speed relative to the faster peer, the client
// CPU of each (the peers' user+sys from wait4, their own subprocesses included; the program's from
// /proc over the batch), and over the small photos the program's peak resident size and its
// resident size 30 s after the batch.
//
// Across a link (--link=RTT/MBIT, as 40/200): the clients and the program run in a network
// namespace of the bench's own, the service and its SFTP host in another, joined by an emulated
// link with that round trip and bandwidth cap (EmulatedLink.h), measured on its own first (its round
// trip and one large TCP transfer). The link's ceiling is one large file sent by the faster of
// rclone and lftp, or the bare TCP transfer where that carried more; every figure is then also told as a
// share of it, with the goals for the link: the 500 photos within 0.9 of the ceiling, and the small photos in
// at most 2 × (photos × round trip ÷ channels in flight) + their bytes at the link's rate. The requests the
// program's review made of the service are counted from the service's journal.
//
// Each set of large photos is sent twice: as a camera writes them, with the 160 × 120 thumbnail in
// their EXIF that the program's list shows, and the same files with that thumbnail taken out (as
// many phones, editors and exports write them), so that the list shrinks each photo while it
// loads; the client CPU of the two is then told side by side against both peers. The small ones,
// of 160 × 120 themselves, carry none.
//
// Options: --rounds=N (5), --photos=A,B (500,2000: the sets of large photos, 0 for none),
// --small=N (5000, 0 for none), --link=RTT/MBIT (none: loopback), --link-seconds=S (20: about how
// long the link's own measures run at the cap), --thumbnails=both|with|without (both: the large
// photos with their EXIF thumbnail, without it, or each in turn). Other arguments are for the
// other benches.
#include "BenchFigures.h"
#include "EmulatedLink.h"
#include "ProgramRun.h"
#include "testing/FileContents.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace korvane;
using namespace korvane::bench;
using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using korvane::testing::TemporaryDirectory;
using Kind = LocalServiceEntry::Kind;
using namespace std::chrono_literals;

namespace {

enum class Client { korvane, rclone, lftp };
constexpr Client clients[] = {Client::korvane, Client::rclone, Client::lftp};

// The program's photos in flight: its default of 8 photos at a time, one SFTP channel each.
constexpr int programChannels = 8;

// Set for a run across an emulated link; destroyed at exit, so that a run that fails takes its
// link down too.
std::unique_ptr<EmulatedLink> theLink;

// Where the service is started: inside the link's server side when there is a link.
ServicePlace servicePlace() {
    if (!theLink) {
        return {};
    }
    return [](const std::function<void()>& body) { theLink->server().run(body); };
}

// Runs `body` where the clients run: the link's client side, or here.
void onClientSide(const std::function<void()>& body) {
    if (theLink) {
        theLink->client().run(body);
    } else {
        body();
    }
}

std::string hostAddress() {
    return theLink ? EmulatedLink::serverAddress : "127.0.0.1";
}

const char* clientName(Client client) {
    switch (client) {
    case Client::korvane:
        return "korvane: hand-over → last photo landed";
    case Client::rclone:
        return "rclone copy --transfers 8 --checkers 8";
    case Client::lftp:
        return "lftp mirror -R --parallel=8";
    }
    return "";
}

struct PhotoSet {
    TemporaryDirectory directory;
    std::string folder;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;
    bool small = false;
    bool exifThumbnails = false;
};

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    bool sound = false; // every photo landed whole, byte-identical, none twice
    std::string fault;
    long peakKB = -1;  // the program over small photos: its peak resident size (VmHWM)
    long afterKB = -1; // and its resident size 30 s after the batch
    // The program's time in three: hand-over → review ended, → batch started (the key press),
    // → last photo landed.
    double reviewSeconds = -1;
    double keySeconds = -1;
    double sendSeconds = -1;
    // The program: the requests the service took from the hand-over to the batch's start (the
    // review's, each at least one round trip) and from then until the last photo landed.
    long reviewRequests = -1;
    long sendRequests = -1;
};

// When the journal took its last whole photo, as the bench saw it.
Wall::time_point lastLanding(const std::vector<LocalServiceEntry>& journal,
                             const std::vector<Wall::time_point>& seen) {
    Wall::time_point last{};
    for (std::size_t i = 0; i < journal.size() && i < seen.size(); ++i) {
        if (journal[i].kind == Kind::photo && journal[i].complete) {
            last = std::max(last, seen[i]);
        }
    }
    return last;
}

void judge(Run& run, const std::vector<LocalServiceEntry>& journal, const PhotoSet& set) {
    const auto [landed, again] = photoLandings(journal);
    const bool identical = landedIdentical(journal, set.folder);
    run.sound = landed == set.files.size() && again == 0 && identical;
    if (!run.sound) {
        run.fault = "landed " + std::to_string(landed) + " of " + std::to_string(set.files.size()) +
                    ", sent again " + std::to_string(again) + (identical ? "" : ", NOT byte-identical");
    }
}

Run sendWithProgram(const PhotoSet& set) {
    Run run;
    onClientSide([&] {
        ProgramRun program(LocalService::Options{.address = hostAddress()}, servicePlace());
        program.start();
        const double cpuBefore = processCPUSeconds(program.pid);
        const Wall::time_point handedOver = program.send(set.folder, set.files.size(), 3600s);
        run.cpuSeconds = processCPUSeconds(program.pid) - cpuBefore;
        const auto journal = program.service->journal();
        const Wall::time_point landed = lastLanding(journal, program.seen);
        run.seconds = seconds(handedOver, landed);
        const auto events = program.events();
        if (events.contains("upload.batch.prepared") && events.contains("upload.batch.start")) {
            const Wall::time_point prepared = events.at("upload.batch.prepared").front();
            const Wall::time_point started = events.at("upload.batch.start").front();
            run.reviewSeconds = seconds(handedOver, prepared);
            run.keySeconds = seconds(prepared, started);
            run.sendSeconds = seconds(started, landed);
        }
        run.reviewRequests = long(program.requestsBetween(program.journalAtHandOver, program.journalAtStart));
        run.sendRequests = long(program.requestsBetween(program.journalAtStart, program.journalAtLanded));
        judge(run, journal, set);
        if (set.small) {
            run.peakKB = statusKB(program.pid, "VmHWM");
            const Wall::time_point done = program.events().at("upload.batch.done").front();
            std::this_thread::sleep_until(done + 30s);
            run.afterKB = statusKB(program.pid, "VmRSS");
        }
    });
    return run;
}

// `argv` started with `extra` added to the environment, in a session of its own (no terminal to
// ask on), its output to `log`. It runs under a reaper of its own that ends, with its exit status,
// once it and every process it started have ended, so that wait4 on the reaper counts the CPU of
// all of them: lftp leaves its ssh processes to end after it, unwaited for.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
            const std::string& log) {
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& added) {
            return text.substr(0, text.find('=') + 1) == added.substr(0, added.find('=') + 1);
        });
        if (!replaced) {
            environment.emplace_back(text);
        }
    }
    std::vector<char*> args, envp;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    for (const auto& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    const pid_t reaper = ::fork();
    if (reaper < 0) {
        fail("fork failed");
    }
    if (reaper > 0) {
        return reaper;
    }
    // Only async-signal-safe calls from here on: the bench has threads.
    ::setsid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t client = ::fork();
    if (client < 0) {
        ::_exit(125);
    }
    if (client == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) {
            ::_exit(126);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    int clientStatus = 0;
    for (;;) {
        int status = 0;
        const pid_t ended = ::wait(&status);
        if (ended == client) {
            clientStatus = status;
        } else if (ended < 0 && errno != EINTR) {
            break;
        }
    }
    ::_exit(WIFEXITED(clientStatus) ? WEXITSTATUS(clientStatus) : 128);
}

Run sendWithPeer(Client client, const PhotoSet& set) {
    Run run;
    onClientSide([&] {
        TemporaryDirectory folder;
        ServiceAccount account(LocalService::Options{.folder = folder / "service", .address = hostAddress()},
                               servicePlace());
        const SFTPLogin login = account.sftpLogin(client == Client::rclone ? "rclone" : "lftp");
        // Neither reads the user's own settings or leaves files in the user's home.
        const std::vector<std::string> common{"HOME=" + folder.path()};
        std::vector<std::string> argv, environment(common);
        if (client == Client::rclone) {
            const auto obscured =
                korvane::testing::runCommand({"rclone", "obscure", "-"}, login.password + "\n");
            if (obscured.exitCode != 0) {
                fail("rclone obscure failed", obscured.output);
            }
            std::string password = obscured.output;
            while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
                password.pop_back();
            }
            korvane::testing::writeText(folder / "rclone.conf", "");
            environment.push_back("RCLONE_SFTP_PASS=" + password);
            argv = {"rclone",      "copy",
                    set.folder,    ":sftp:",
                    "--transfers", "8",
                    "--checkers",  "8",
                    "--config",    folder / "rclone.conf",
                    "--sftp-host", hostAddress(),
                    "--sftp-port", std::to_string(login.port),
                    "--sftp-user", login.user,
                    "-q"};
        } else {
            environment.push_back("LFTP_PASSWORD=" + login.password);
            // The host's key is made for this run: nothing to pin it against.
            const std::string script =
                "set cmd:fail-exit yes; set net:max-retries 2; set sftp:connect-program 'ssh -a -x -o "
                "StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o PubkeyAuthentication=no -o "
                "PreferredAuthentications=password'; open --env-password -u " +
                login.user + " -p " + std::to_string(login.port) + " sftp://" + hostAddress() +
                "; mirror -R --parallel=8 '" + set.folder + "' /";
            argv = {"lftp", "-c", script};
        }
        const std::string log = folder / "client.log";
        std::vector<Wall::time_point> seen;
        const Wall::time_point start = Wall::now();
        const pid_t pid = spawn(argv, environment, log);
        rusage usage{};
        std::optional<int> status;
        std::optional<std::chrono::steady_clock::time_point> exitedAt;
        const bool finished = watchJournal(
            *account.service, seen,
            [&](const auto& journal) { return status && photoLandings(journal).first >= set.files.size(); },
            3600s,
            [&] {
                if (!status) {
                    int code = 0;
                    if (::wait4(pid, &code, WNOHANG, &usage) == pid) {
                        status = code;
                        exitedAt = std::chrono::steady_clock::now();
                    }
                }
                if (status && (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)) {
                    fail(std::string(clientName(client)) + " failed", korvane::testing::readText(log));
                }
                // Every file it closed lands within moments of its exit.
                if (exitedAt && std::chrono::steady_clock::now() - *exitedAt > 60s) {
                    fail(std::string(clientName(client)) + " ended before every photo landed",
                         korvane::testing::readText(log));
                }
            });
        if (!finished) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, nullptr, 0, nullptr);
            fail(std::string(clientName(client)) + " did not finish", korvane::testing::readText(log));
        }
        const auto journal = account.service->journal();
        run.seconds = seconds(start, lastLanding(journal, seen));
        run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        judge(run, journal, set);
    });
    return run;
}

Run send(Client client, const PhotoSet& set) {
    // Every client starts with the disk caught up. The set just made, or what the run before
    // landed, was otherwise still being written out under the next run: the first run of a
    // round then took twice as long, whichever client it was.
    ::sync();
    return client == Client::korvane ? sendWithProgram(set) : sendWithPeer(client, set);
}

// The link as measured on its own and its ceiling for a whole client: one large file sent by the
// faster of rclone and lftp.
struct LinkFigures {
    double roundTripMs = 0;
    double megabitsPerSecond = 0;
    double ceilingBytesPerSecond = 0;
};
LinkFigures linkFigures;

// What a set's runs came to: whether every photo landed whole and once in every run, and each
// client's median CPU.
struct SetFigures {
    bool sound = true;
    double cpuSeconds[3] = {};
};

// Sends the set `rounds` times by every client and prints the figures.
SetFigures compare(const PhotoSet& set, int rounds) {
    const double megabytes = double(set.bytes) / 1e6;
    const double count = double(set.files.size());
    std::printf("## %zu %s photos of %.1f %s on average%s, %.0f MB in all, %d rounds, order alternated; "
                "load average %s\n\n",
                set.files.size(), set.small ? "small" : "12 MP",
                set.small ? double(set.bytes) / 1e3 / count : megabytes / count, set.small ? "KB" : "MB",
                set.small            ? ""
                : set.exifThumbnails ? " with the camera's 160 × 120 EXIF thumbnail"
                                     : " without an EXIF thumbnail",
                megabytes, rounds, loadAverages().c_str());
    std::fflush(stdout);
    std::vector<Run> runs[3];
    bool sound = true;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Client> order(std::begin(clients), std::end(clients));
        if (round % 2) {
            std::reverse(order.begin(), order.end());
        }
        std::printf("round %d:", round + 1);
        for (Client client : order) {
            const Run run = send(client, set);
            runs[int(client)].push_back(run);
            std::printf(" %s %.2f s (CPU %.2f s)%s%s",
                        client == Client::korvane  ? "korvane"
                        : client == Client::rclone ? "rclone"
                                                   : "lftp",
                        run.seconds, run.cpuSeconds, run.sound ? "" : " FAULT: ", run.fault.c_str());
            if (run.reviewSeconds >= 0) {
                std::printf(" [review %.2f, key %.2f, send %.2f]", run.reviewSeconds, run.keySeconds,
                            run.sendSeconds);
            }
            if (run.reviewRequests >= 0) {
                std::printf(" [requests to the service: %ld review, %ld sending]", run.reviewRequests,
                            run.sendRequests);
            }
            if (run.peakKB >= 0) {
                std::printf(" (RSS peak %.1f MB, 30 s after %.1f MB)", double(run.peakKB) / 1024,
                            double(run.afterKB) / 1024);
            }
            std::printf(";");
            std::fflush(stdout);
            sound = sound && run.sound;
        }
        std::printf("\n");
    }
    const auto field = [&](Client client, double Run::*member) {
        std::vector<double> values;
        for (const Run& run : runs[int(client)]) {
            values.push_back(run.*member);
        }
        return values;
    };
    const double fasterPeerMedian = std::min(medianOf(field(Client::rclone, &Run::seconds)),
                                             medianOf(field(Client::lftp, &Run::seconds)));
    const double fasterPeerMin = std::min(minimumOf(field(Client::rclone, &Run::seconds)),
                                          minimumOf(field(Client::lftp, &Run::seconds)));
    const double rcloneCPU = medianOf(field(Client::rclone, &Run::cpuSeconds));
    std::printf(
        "\n| client | min s | median s | MB/s (median) | faster peer ÷ this (median) | CPU s (median) | "
        "CPU ÷ rclone's |\n|---|---|---|---|---|---|---|\n");
    for (Client client : clients) {
        const double med = medianOf(field(client, &Run::seconds));
        const double cpu = medianOf(field(client, &Run::cpuSeconds));
        std::printf("| %s | %.2f | %.2f | %.1f | %.2f | %.2f | %.2f |\n", clientName(client),
                    minimumOf(field(client, &Run::seconds)), med, megabytes / med, fasterPeerMedian / med,
                    cpu, cpu / rcloneCPU);
    }
    const double programMedian = medianOf(field(Client::korvane, &Run::seconds));
    const double programCPU = medianOf(field(Client::korvane, &Run::cpuSeconds));
    std::printf("\nkorvane's speed relative to the faster peer: %.2f of the medians, %.2f of the minimums "
                "(goal ≥ 1.0); its client CPU %.2f × rclone's\n",
                fasterPeerMedian / programMedian,
                fasterPeerMin / minimumOf(field(Client::korvane, &Run::seconds)), programCPU / rcloneCPU);
    const double lftpCPU = medianOf(field(Client::lftp, &Run::cpuSeconds));
    if (theLink && set.small) {
        std::printf("goal: client CPU across the link ≤ 2 × lftp's: %.2f × (%s)\n", programCPU / lftpCPU,
                    programCPU <= 2 * lftpCPU ? "met" : "NOT met");
    } else if (theLink) {
        std::printf("goal: client CPU across the link ≤ 1.2 × rclone's: %.2f × (%s)\n",
                    programCPU / rcloneCPU, programCPU <= 1.2 * rcloneCPU ? "met" : "NOT met");
    } else if (set.small) {
        const double lftpMedian = medianOf(field(Client::lftp, &Run::seconds));
        std::printf("goal: on loopback ≥ 1.05 of lftp's median: %.2f (%s)\n", lftpMedian / programMedian,
                    lftpMedian / programMedian >= 1.05 ? "met" : "NOT met");
    }
    if (set.small) {
        std::vector<double> peaks, afters;
        for (const Run& run : runs[int(Client::korvane)]) {
            peaks.push_back(double(run.peakKB) / 1024);
            afters.push_back(double(run.afterKB) / 1024);
        }
        std::printf("korvane RSS: peak (VmHWM) %.1f MB median, %.1f MB highest (goal ≤ 150); 30 s after the "
                    "batch (VmRSS) %.1f MB median, %.1f MB highest (goal ≤ 110)\n",
                    medianOf(peaks), maximumOf(peaks), medianOf(afters), maximumOf(afters));
    }
    if (theLink) {
        // What the link itself allows for these bytes, and each client as a share of it.
        const double ceilingSeconds = double(set.bytes) / linkFigures.ceilingBytesPerSecond;
        std::printf("\nacross the link (%s; measured %.1f ms round trip, %.1f Mbit/s; ceiling %.1f MB/s, "
                    "%.2f s for these bytes):\n\n| client | faster peer's median ÷ median | ÷ min | "
                    "ceiling ÷ median | ÷ min |\n|---|---|---|---|---|\n",
                    theLink->setting().text().c_str(), linkFigures.roundTripMs, linkFigures.megabitsPerSecond,
                    linkFigures.ceilingBytesPerSecond / 1e6, ceilingSeconds);
        for (Client client : clients) {
            const double med = medianOf(field(client, &Run::seconds));
            const double least = minimumOf(field(client, &Run::seconds));
            std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", clientName(client), fasterPeerMedian / med,
                        fasterPeerMedian / least, ceilingSeconds / med, ceilingSeconds / least);
        }
        std::vector<double> review, sending;
        for (const Run& run : runs[int(Client::korvane)]) {
            review.push_back(double(run.reviewRequests));
            sending.push_back(double(run.sendRequests));
        }
        std::printf(
            "\nkorvane's requests to the service (median of the runs): %.0f from the hand-over to the "
            "batch's start (the review), %.0f while sending\n",
            medianOf(review), medianOf(sending));
        std::printf("goal: ≥ 1.0 of the faster peer's median: %.3f (%s)\n", fasterPeerMedian / programMedian,
                    fasterPeerMedian / programMedian >= 1.0 ? "met" : "NOT met");
        if (set.small) {
            // Each photo a round trip at least on each of the channels in flight, twice over for
            // slack, plus its bytes at the rate the link carried.
            const double bound = 2 * (count * linkFigures.roundTripMs / 1e3 / programChannels) +
                                 double(set.bytes) / (linkFigures.megabitsPerSecond * 1e6 / 8);
            std::printf(
                "goal: within 2 × (%.0f × %.1f ms ÷ %d channels) + bytes at the link's rate = %.1f s: "
                "median %.2f s (%s)\n",
                count, linkFigures.roundTripMs, programChannels, bound, programMedian,
                programMedian <= bound ? "met" : "NOT met");
        } else {
            std::printf("goal: ≥ 0.9 of the link's ceiling: %.2f of the median (%s), %.2f of the minimum\n",
                        ceilingSeconds / programMedian,
                        ceilingSeconds / programMedian >= 0.9 ? "met" : "NOT met",
                        ceilingSeconds / minimumOf(field(Client::korvane, &Run::seconds)));
        }
    }
    std::printf("every photo landed byte-identical and none twice, in every run: %s\n\n",
                sound ? "yes" : "NO");
    std::fflush(stdout);
    SetFigures figures;
    figures.sound = sound;
    for (Client client : clients) {
        figures.cpuSeconds[int(client)] = medianOf(field(client, &Run::cpuSeconds));
    }
    return figures;
}

// `to` made of the same photos as `from`, each without the camera's EXIF thumbnail.
void withoutThumbnails(const PhotoSet& from, PhotoSet& to) {
    to.folder = to.directory / "Photos";
    std::filesystem::create_directories(to.folder);
    for (const auto& file : from.files) {
        to.files.push_back(to.folder + "/" + std::filesystem::path(file).filename().string());
        std::filesystem::copy_file(file, to.files.back());
    }
    constexpr std::size_t perCommand = 200;
    for (std::size_t first = 0; first < to.files.size(); first += perCommand) {
        std::vector<std::string> command{"exiv2", "-d", "t"};
        const auto begin = to.files.begin() + std::ptrdiff_t(first);
        command.insert(command.end(), begin,
                       begin + std::ptrdiff_t(std::min(perCommand, to.files.size() - first)));
        const auto stripped = korvane::testing::runCommand(command);
        if (stripped.exitCode != 0) {
            fail("exiv2 failed", stripped.output);
        }
    }
    // A camera's thumbnail is some kilobytes, and nothing else goes: the capture time stays.
    for (std::size_t i = 0; i < to.files.size(); ++i) {
        const auto size = std::filesystem::file_size(to.files[i]);
        if (size + 1000 > std::filesystem::file_size(from.files[i])) {
            fail("the EXIF thumbnail was not taken out of " + to.files[i]);
        }
        to.bytes += size;
    }
    const auto metadata = [](const std::string& file) {
        const auto printed = korvane::testing::runCommand(
            {"exiv2", "-Pkv", "-g", "DateTimeOriginal", "-g", "Exif.Thumbnail.JPEGInterchangeFormat", file});
        return printed.output;
    };
    // Its line of the capture time, empty when there is none.
    const auto captureLine = [](const std::string& printed) {
        const auto at = printed.find("Exif.Photo.DateTimeOriginal");
        return at == std::string::npos ? std::string() : printed.substr(at, printed.find('\n', at) - at);
    };
    const std::string before = metadata(from.files.front());
    const std::string after = metadata(to.files.front());
    if (before.find("Exif.Thumbnail") == std::string::npos ||
        after.find("Exif.Thumbnail") != std::string::npos || captureLine(after).empty() ||
        captureLine(before) != captureLine(after)) {
        fail("the photos without a thumbnail are not the photos with one, less their thumbnail",
             before + "\n" + after);
    }
}

// The client CPU of the same photos with and without their EXIF thumbnail, against both peers.
void compareThumbnails(std::size_t count, const SetFigures& with, const SetFigures& without) {
    const auto row = [](const char* name, const SetFigures& figures) {
        const double* cpu = figures.cpuSeconds;
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f |\n", name, cpu[int(Client::korvane)],
                    cpu[int(Client::rclone)], cpu[int(Client::lftp)],
                    cpu[int(Client::korvane)] / cpu[int(Client::rclone)],
                    cpu[int(Client::korvane)] / cpu[int(Client::lftp)]);
    };
    std::printf("## the %zu photos with and without their EXIF thumbnail: client CPU s (medians)\n\n"
                "| photos | korvane | rclone | lftp | korvane ÷ rclone | korvane ÷ lftp |\n"
                "|---|---|---|---|---|---|\n",
                count);
    row("with the camera's thumbnail", with);
    row("without it", without);
    const double ratio = without.cpuSeconds[int(Client::korvane)] / with.cpuSeconds[int(Client::korvane)];
    std::printf("\nkorvane without ÷ with: %.2f\n", ratio);
    if (theLink) {
        const auto goal = [](const SetFigures& figures) {
            const double share =
                figures.cpuSeconds[int(Client::korvane)] / figures.cpuSeconds[int(Client::rclone)];
            char text[48];
            std::snprintf(text, sizeof text, "%.2f × (%s)", share, share <= 1.2 ? "met" : "NOT met");
            return std::string(text);
        };
        std::printf(
            "goal: client CPU across the link ≤ 1.2 × rclone's with and without: %s with, %s without\n",
            goal(with).c_str(), goal(without).c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
}

std::vector<int> counts(std::string_view list) {
    std::vector<int> values;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const int value = std::atoi(std::string(list.substr(0, comma)).c_str());
        if (value > 0) {
            values.push_back(value);
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return values;
}

// The link on its own: round trips of a byte, one large TCP transfer; then one large file by each
// of the peers; the ceiling is the fastest of the three. Fails when the link is not what was asked.
void measureLink(double measureSeconds) {
    const LinkSetting& setting = theLink->setting();
    const double capBytes = setting.megabitsPerSecond * 1e6 / 8;
    // About `measureSeconds` at the cap (20 by default): long past the slow start of one connection.
    const auto bytes = static_cast<std::uint64_t>(capBytes * measureSeconds);
    // A long round trip takes longer to open its window: the whole of that time then.
    const LinkMeasure measured = theLink->measure(20, setting.roundTripMs >= 100 ? bytes : bytes / 2);
    linkFigures.roundTripMs = medianOf(measured.roundTripsMs);
    linkFigures.megabitsPerSecond = measured.megabitsPerSecond();
    std::printf(
        "## the link: %s\n\nround trip of one byte over TCP: %.1f ms median, %.1f ms least (of %zu); one "
        "TCP transfer of %.0f MB: %.2f s, %.1f Mbit/s (%.2f of the cap; the cap counts Ethernet frames)\n",
        setting.text().c_str(), linkFigures.roundTripMs, minimumOf(measured.roundTripsMs),
        measured.roundTripsMs.size(), double(measured.bytes) / 1e6, measured.seconds,
        linkFigures.megabitsPerSecond, linkFigures.megabitsPerSecond / setting.megabitsPerSecond);
    if (std::abs(linkFigures.roundTripMs - setting.roundTripMs) > std::max(2.0, setting.roundTripMs * 0.1) ||
        linkFigures.megabitsPerSecond < setting.megabitsPerSecond * 0.8 ||
        linkFigures.megabitsPerSecond > setting.megabitsPerSecond * 1.02) {
        fail("the link is not the one asked for: " + setting.text());
    }
    PhotoSet large;
    large.folder = large.directory / "Large";
    std::filesystem::create_directories(large.folder);
    large.files.push_back(large.folder + "/ceiling.bin");
    {
        std::mt19937_64 random(7);
        std::string block(std::size_t(1) << 20, '\0');
        std::ofstream out(large.files.back(), std::ios::binary);
        for (std::uint64_t written = 0; written < bytes; written += block.size()) {
            for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
                const std::uint64_t word = random();
                std::memcpy(block.data() + i, &word, 8);
            }
            out.write(block.data(), std::streamsize(std::min<std::uint64_t>(block.size(), bytes - written)));
        }
    }
    large.bytes = std::filesystem::file_size(large.files.back());
    double best = 0;
    for (Client client : {Client::rclone, Client::lftp}) {
        const Run run = send(client, large);
        if (!run.sound) {
            fail("the ceiling's file did not land whole: " + run.fault);
        }
        const double rate = double(large.bytes) / run.seconds;
        std::printf("one file of %.0f MB by %s: %.2f s, %.1f MB/s (%.1f Mbit/s)\n", double(large.bytes) / 1e6,
                    clientName(client), run.seconds, rate / 1e6, rate * 8 / 1e6);
        best = std::max(best, rate);
    }
    // One SFTP file is held back by the client's requests in flight and by the host's hand-over at
    // its close; where the bare TCP connection carried more, that is the link's limit.
    const double tcp = linkFigures.megabitsPerSecond * 1e6 / 8;
    linkFigures.ceilingBytesPerSecond = std::max(best, tcp);
    std::printf("the link's ceiling: %.1f MB/s (%s); load average %s\n\n",
                linkFigures.ceilingBytesPerSecond / 1e6,
                tcp > best ? "the bare TCP transfer, faster than either client's one file"
                           : "the faster client's one file",
                loadAverages().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (auto reason = korvane::testing::ProgramSession::unavailableReason()) {
        fail(*reason);
    }
    if (auto reason = LocalService::unavailableReason()) {
        fail(*reason);
    }
    for (const char* tool : {"lftp", "rclone"}) {
        if (korvane::testing::runCommand({tool, "--version"}).exitCode != 0) {
            fail(std::string(tool) + " is not installed (scripts/install-deps installs it)");
        }
    }
    int rounds = 5;
    std::vector<int> large{500, 2000};
    std::vector<int> small{5000};
    bool withThumbnails = true;
    bool withoutThumbnailsToo = true;
    double linkSeconds = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--rounds=")) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (arg.starts_with("--photos=")) {
            large = counts(arg.substr(9));
        } else if (arg.starts_with("--small=")) {
            small = counts(arg.substr(8));
        } else if (arg.starts_with("--thumbnails=")) {
            const std::string_view which = arg.substr(13);
            if (which != "both" && which != "with" && which != "without") {
                fail("--thumbnails takes both, with or without");
            }
            withThumbnails = which != "without";
            withoutThumbnailsToo = which != "with";
        } else if (arg.starts_with("--link-seconds=")) {
            linkSeconds = std::max(1.0, std::atof(argv[i] + 15));
        } else if (arg.starts_with("--link=")) {
            EmulatedLink::removeLeftOvers();
            if (const std::string reason = EmulatedLink::unavailableReason(); !reason.empty()) {
                skip(reason);
            }
            try {
                theLink = std::make_unique<EmulatedLink>(LinkSetting::parse(std::string(arg.substr(7))));
            } catch (const std::exception& error) {
                fail(std::string("cannot make the link: ") + error.what());
            }
        }
    }
    if (theLink) {
        measureLink(linkSeconds);
    }
    bool sound = true;
    const auto make = [](PhotoSet& set, int count, bool isSmall) {
        set.small = isSmall;
        set.exifThumbnails = !isSmall;
        set.folder = set.directory / "Photos";
        set.files = isSmall ? makePhotos(set.folder, "small", count, 160, 120, 50)
                            : makePhotos(set.folder, "IMG", count, 4000, 3000, 8, true);
        for (const auto& file : set.files) {
            set.bytes += std::filesystem::file_size(file);
        }
    };
    for (int count : large) {
        PhotoSet with;
        make(with, count, false);
        SetFigures withFigures;
        if (withThumbnails) {
            withFigures = compare(with, rounds);
            sound = withFigures.sound && sound;
        }
        if (withoutThumbnailsToo) {
            PhotoSet without;
            withoutThumbnails(with, without);
            const SetFigures withoutFigures = compare(without, rounds);
            sound = withoutFigures.sound && sound;
            if (withThumbnails) {
                compareThumbnails(with.files.size(), withFigures, withoutFigures);
            }
        }
    }
    for (int count : small) {
        PhotoSet set;
        make(set, count, true);
        sound = compare(set, rounds).sound && sound;
    }
    theLink.reset();
    return sound ? 0 : 1;
}
