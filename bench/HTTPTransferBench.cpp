// Download and upload of a 1 GiB body over loopback, through platform/Networking and through the
// curl command-line tool, side by side: against the bench's own bulk server, and the same
// download from nginx, a static file server of no code of ours that sends the file with sendfile,
// so that its bytes come at the socket's pace rather than as fast as a thread of ours can write
// them. Each pair times both sides one after the other, the order alternating from pair to pair;
// the table gives each side's best and median, the throughput ratio of the pairs and the
// processor time each client spent per GiB (ours: this process less the bulk server's threads;
// curl's: its process, from wait).
//
//   HTTPTransferBench [pairs] [only] [MiB]   (7 pairs when not given; `only` runs just the
//                                            comparison of that name, download, served or upload,
//                                            or all; MiB sets the size, 1024)
//   HTTPTransferBench [pairs] process [MiB] [cores] [server cores]
//       whole processes instead: the HTTPDownload program (this client, as a process of its own)
//       against `curl -o /dev/null`, both from nginx serving a sparse file in /dev/shm (no disk,
//       no page cache), both pinned by taskset to the same cores (5-9), nginx to others (10-11),
//       on machines of 12 processors or more ("none" for either leaves it unpinned); 8192 MiB
//       unless given; wall time and each child's user+sys from wait4
//   HTTPTransferBench [pairs] processfile [MiB] [cores] [server cores]
//       the same, each client writing to a file on the temporary folder's disk (1024 MiB unless
//       given; ours syncs the file at its end, as the program's downloads do, and curl's is synced
//       once it has ended, the wait counted in curl's time)
#include "BenchFigures.h"
#include "BulkHTTPServer.h"
#include "Concurrency/TestLoop.h"
#include "Networking/HTTPClient.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/LoopbackSockets.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::bench::BulkHTTPServer;

namespace {

constexpr std::uint64_t gibibyte = 1ull << 30;
std::uint64_t size = gibibyte;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
double megabytesPerSecond(double s) {
    return static_cast<double>(size) / 1e6 / s;
}

// Ends the run: main prints why once nginx has been stopped and the files removed.
[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error(why);
}

// Runs curl and answers what its --write-out printed (the bytes it moved).
std::uint64_t runCurl(const std::string& arguments, const char* counted) {
    std::string command = "curl --silent --show-error --fail --noproxy '*' -o /dev/null -w '%{" +
                          std::string(counted) + "}' " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        fail("cannot start curl");
    }
    char output[64] = {};
    std::size_t n = std::fread(output, 1, sizeof output - 1, pipe);
    if (::pclose(pipe) != 0) {
        fail("curl failed: " + command);
    }
    return std::strtoull(std::string(output, n).c_str(), nullptr, 10);
}

// `size` real bytes (not a sparse file), read through once so that no side pays for bringing
// them into the page cache.
void makeFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("cannot create " + path.string());
    }
    std::string block(std::min<std::uint64_t>(8 << 20, size), '\0');
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(i * 13 + i / 4099);
    }
    for (std::uint64_t written = 0; written < size; written += block.size()) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            fail("cannot write " + path.string());
        }
    }
    for (std::uint64_t read = 0; read < size; read += block.size()) {
        if (::pread(fd, block.data(), block.size(), static_cast<off_t>(read)) !=
            static_cast<ssize_t>(block.size())) {
            fail("cannot read " + path.string());
        }
    }
    ::close(fd);
}

bool acceptsConnections(int port) {
    const int fd = korvane::testing::connectToLoopback(static_cast<std::uint16_t>(port));
    if (fd >= 0) {
        ::close(fd);
    }
    return fd >= 0;
}

// nginx serving the folder of `file` on loopback: a static file server of no code of ours, one
// process that sends a file with sendfile as the socket takes it, in a folder of its own with a
// configuration of its own (nothing of the machine's nginx set-up is read, no service runs).
class NginxSource {
public:
    // `cores`, when given, are the processors nginx is pinned to (taskset's list).
    explicit NginxSource(const std::filesystem::path& file, const std::string& cores = {})
        : name_(file.filename().string())
        , port_(korvane::testing::freeLoopbackPort())
        , process_(command(file, cores), prefix(file) + "/output.log") {
        if (!korvane::testing::waitUntil([&] { return acceptsConnections(port_) || process_.exited(); },
                                         std::chrono::seconds(15)) ||
            process_.exited()) {
            fail("nginx did not start: " + korvane::testing::readText(prefix(file) + "/output.log") +
                 korvane::testing::readText(prefix(file) + "/error.log"));
        }
    }
    ~NginxSource() { process_.stop(); }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name_; }

private:
    static std::string prefix(const std::filesystem::path& file) { return file.string() + ".nginx"; }
    std::vector<std::string> command(const std::filesystem::path& file, const std::string& cores) const {
        std::vector<std::string> argv{
            "nginx", "-p", prefix(file), "-c", configuration(file), "-e", prefix(file) + "/error.log"};
        if (!cores.empty()) {
            argv.insert(argv.begin(), {"taskset", "-c", cores});
        }
        return argv;
    }
    std::string configuration(const std::filesystem::path& file) const {
        const std::string folder = prefix(file);
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/nginx.conf";
        korvane::testing::writeText(
            path, "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder + "/nginx.pid;\n" +
                      "error_log " + folder + "/error.log;\nevents { worker_connections 16; }\nhttp {\n" +
                      "  access_log off;\n  sendfile on;\n  default_type application/octet-stream;\n" +
                      "  client_body_temp_path " + folder + "/body;\n  proxy_temp_path " + folder +
                      "/proxy;\n" + "  fastcgi_temp_path " + folder + "/fastcgi;\n  uwsgi_temp_path " +
                      folder + "/uwsgi;\n" + "  scgi_temp_path " + folder +
                      "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " +
                      file.parent_path().string() + ";\n  }\n}\n");
        return path;
    }

    std::string name_;
    int port_;
    korvane::testing::ChildProcess process_;
};

// How the bench's reader takes the body: piece by piece where it lands, or as chunks of its own.
enum class Reading { pieces, chunks };

// Reads the answer to a GET of `url` through platform/Networking as a streaming reader does, and
// fails unless the whole body came.
void downloadThroughNetworking(TestLoop& loop, HTTPClient& client, const std::string& url, Reading reading) {
    std::uint64_t received = loop.run(
        [&]() -> Async<std::uint64_t> {
            HTTPRequest request;
            request.url = url;
            HTTPResponse response = co_await client.send(std::move(request));
            std::uint64_t n = 0;
            if (reading == Reading::pieces) {
                co_await response.readPieces([&](std::string_view piece) {
                    n += piece.size();
                    return true;
                });
                co_return n;
            }
            for (;;) {
                std::optional<std::string> chunk = co_await response.nextChunk();
                if (!chunk) {
                    break;
                }
                n += chunk->size();
            }
            co_return n;
        },
        std::chrono::minutes(10));
    if (received != size) {
        fail("platform/Networking received " + std::to_string(received) + " bytes from " + url);
    }
}

struct Side {
    std::vector<double> times;
    std::vector<double> processor; // seconds per GiB
    double best() const { return bench::minimumOf(times); }
    double median() const { return bench::medianOf(times); }
};

// What one run of a side took: the wall time, and the processor time as its own function tells.
struct Spent {
    double wall = 0;
    double processor = 0;
};

Spent measured(const std::function<void()>& f, const std::function<double()>& processor) {
    const double before = processor();
    const auto start = std::chrono::steady_clock::now();
    f();
    const double wall = seconds(std::chrono::steady_clock::now() - start);
    return {wall, processor() - before};
}

struct Comparison {
    const char* name;
    std::function<void()> ours;
    std::function<void()> curl;
    // This process's processor time less what a server in it spent.
    std::function<double()> ourProcessor;
    Side oursSide, curlSide;
    std::vector<double> ratios; // per pair: curl time / our time, above 1 when we are faster

    void runPair(bool curlFirst) {
        const auto curlProcessor = [] { return bench::processorSeconds(RUSAGE_CHILDREN); };
        Spent o, c;
        if (curlFirst) {
            c = measured(curl, curlProcessor);
            o = measured(ours, ourProcessor);
        } else {
            o = measured(ours, ourProcessor);
            c = measured(curl, curlProcessor);
        }
        const double perGibibyte = double(gibibyte) / double(size);
        oursSide.times.push_back(o.wall);
        oursSide.processor.push_back(o.processor * perGibibyte);
        curlSide.times.push_back(c.wall);
        curlSide.processor.push_back(c.processor * perGibibyte);
        ratios.push_back(c.wall / o.wall);
    }

    void report() const {
        const double ourCPU = bench::medianOf(oursSide.processor);
        const double curlCPU = bench::medianOf(curlSide.processor);
        std::printf("%-9s %9.0f %9.0f   %9.0f %9.0f   %6.2f %6.2f   %7.3f %7.3f %6.2f\n", name,
                    megabytesPerSecond(oursSide.best()), megabytesPerSecond(oursSide.median()),
                    megabytesPerSecond(curlSide.best()), megabytesPerSecond(curlSide.median()),
                    bench::minimumOf(ratios), bench::medianOf(ratios), ourCPU, curlCPU,
                    curlCPU > 0 ? ourCPU / curlCPU : 0.0);
    }
};

// A program run to its end as a child process: its wall time from start to reaping, its processor
// time (user and system, every thread) from wait4, and what it printed.
struct ProcessRun {
    double wall = 0;
    double processor = 0;
    std::string output;
};

ProcessRun runProcess(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        fail("cannot start " + argv[0]);
    }
    ProcessRun run;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wall = seconds(std::chrono::steady_clock::now() - start);
    run.processor = bench::processorSeconds(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const std::string& a : argv) {
            command += a + " ";
        }
        fail("failed: " + command);
    }
    return run;
}

// A folder in /dev/shm holding a sparse file of `size` bytes: nginx sends its holes as zero pages,
// so a long download costs neither disk nor memory.
class SparseSource {
public:
    SparseSource() {
        std::string pattern = "/dev/shm/korvane-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            fail("cannot make a folder in /dev/shm");
        }
        folder_ = pattern;
        file_ = folder_ / "body.bin";
        int fd = ::open(file_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            fail("cannot make " + file_.string());
        }
        ::close(fd);
    }
    ~SparseSource() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path folder_, file_;
};

// `toFile`: each client writes the body to a file on the temporary folder's disk (removed after
// each run) instead of /dev/null.
int runProcesses(int pairs, const std::string& cores, const std::string& serverCores, bool toFile) {
    SparseSource sparse;
    korvane::testing::TemporaryDirectory folder;
    const std::string destination = toFile ? folder / "download.bin" : std::string("/dev/null");
    NginxSource source(sparse.file(), serverCores);
    const auto pinned = [&](std::vector<std::string> argv) {
        if (!cores.empty()) {
            argv.insert(argv.begin(), {"taskset", "-c", cores});
        }
        return argv;
    };
    const std::vector<std::string> ours = pinned({KORVANE_HTTP_DOWNLOAD, source.url(), destination});
    const std::vector<std::string> curl =
        pinned({"curl", "--silent", "--show-error", "--fail", "--noproxy", "*", "-o", destination, "-w",
                "%{size_download}", source.url()});
    Side oursSide, curlSide;
    std::vector<double> ratios;
    const double perGibibyte = double(gibibyte) / double(size);
    const auto once = [&](const std::vector<std::string>& argv, Side& side, const char* who) {
        ProcessRun run = runProcess(argv);
        if (std::strtoull(run.output.c_str(), nullptr, 10) != size) {
            fail(std::string(who) + " did not receive the whole download: " + run.output);
        }
        if (toFile && &side == &curlSide) {
            // Ours syncs its file before it ends; curl's is synced here, its wait counted as curl's.
            const auto start = std::chrono::steady_clock::now();
            const int fd = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) {
                fail("cannot sync curl's file");
            }
            ::close(fd);
            run.wall += seconds(std::chrono::steady_clock::now() - start);
        }
        if (toFile) {
            if (std::filesystem::file_size(destination) != size) {
                fail(std::string(who) + " did not write the whole download");
            }
            std::filesystem::remove(destination);
        }
        side.times.push_back(run.wall);
        side.processor.push_back(run.processor * perGibibyte);
    };
    const std::string loadBefore = bench::loadAverages();
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 1) {
            once(curl, curlSide, "curl");
            once(ours, oursSide, "HTTPDownload");
        } else {
            once(ours, oursSide, "HTTPDownload");
            once(curl, curlSide, "curl");
        }
        ratios.push_back(curlSide.times.back() / oursSide.times.back());
        std::printf("pair %d: ours %.2f s %.3f CPU s/GiB, curl %.2f s %.3f CPU s/GiB\n", pair + 1,
                    oursSide.times.back(), oursSide.processor.back(), curlSide.times.back(),
                    curlSide.processor.back());
        std::fflush(stdout);
    }
    const std::string loadAfter = bench::loadAverages();
    const auto where = [](const std::string& list) { return list.empty() ? std::string("none") : list; };
    std::printf(
        "%.0f MiB from nginx (pinned to cores %s) over loopback to %s, each client a process "
        "pinned to cores %s, %d pairs, order alternated (load averages %s, then %s, on %ld processors)\n",
        double(size) / double(1 << 20), where(serverCores).c_str(), toFile ? "a file" : "/dev/null",
        where(cores).c_str(), pairs, loadBefore.c_str(), loadAfter.c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-9s %19s   %19s   %13s   %22s\n", "", "HTTPDownload", "curl", "ours : curl",
                "CPU s/GiB (medians)");
    std::printf("%-9s %9s %9s   %9s %9s   %6s %6s   %7s %7s %6s\n", "", "best", "median", "best", "median",
                "min", "median", "ours", "curl", "ratio");
    const double ourCPU = bench::medianOf(oursSide.processor);
    const double curlCPU = bench::medianOf(curlSide.processor);
    std::printf("%-9s %9.0f %9.0f   %9.0f %9.0f   %6.2f %6.2f   %7.3f %7.3f %6.2f\n",
                toFile ? "to file" : "process", megabytesPerSecond(oursSide.best()),
                megabytesPerSecond(oursSide.median()), megabytesPerSecond(curlSide.best()),
                megabytesPerSecond(curlSide.median()), bench::minimumOf(ratios), bench::medianOf(ratios),
                ourCPU, curlCPU, curlCPU > 0 ? ourCPU / curlCPU : 0.0);
    return 0;
}

} // namespace

int run(const std::vector<std::string>& arguments) {
    int pairs = arguments.size() > 0 ? std::atoi(arguments[0].c_str()) : 7;
    if (pairs < 1) {
        fail("at least 1 pair");
    }
    std::string only = arguments.size() > 1 ? arguments[1] : "all";
    if (only == "process" || only == "processfile") {
        const bool toFile = only == "processfile";
        const long mebibytes = arguments.size() > 2 ? std::atol(arguments[2].c_str()) : toFile ? 1024 : 8192;
        if (mebibytes < 1) {
            fail("at least 1 MiB");
        }
        size = std::uint64_t(mebibytes) << 20;
        // Pinned by default only where those cores exist; "none" leaves a side where the system puts it.
        const bool roomy = ::sysconf(_SC_NPROCESSORS_ONLN) >= 12;
        const auto cores = [&](std::size_t index, const char* fallback) {
            const std::string given =
                arguments.size() > index ? arguments[index] : (roomy ? fallback : "none");
            return given == "none" ? std::string() : given;
        };
        return runProcesses(pairs, cores(3, "5-9"), cores(4, "10-11"), toFile);
    }
    if (only != "all" && only != "download" && only != "served" && only != "chunks" && only != "upload") {
        fail("no comparison named " + only);
    }
    if (arguments.size() > 2) {
        const long mebibytes = std::atol(arguments[2].c_str());
        if (mebibytes < 1) {
            fail("at least 1 MiB");
        }
        size = std::uint64_t(mebibytes) << 20;
    }
    auto runs = [&](const char* name) { return only == "all" || only == name; };

    BulkHTTPServer server(size);
    korvane::testing::TemporaryDirectory folder;
    const std::filesystem::path file = std::filesystem::path(folder.path()) / "body.bin";
    makeFile(file);
    NginxSource source(file);
    TestLoop loop;
    HTTPClient client;
    const auto ourProcessor = [&] {
        return bench::processorSeconds(RUSAGE_SELF) - server.processorSeconds();
    };
    const auto alone = [] { return bench::processorSeconds(RUSAGE_SELF); };

    Comparison download{
        "download",
        [&] { downloadThroughNetworking(loop, client, server.url("/download"), Reading::pieces); },
        [&] {
            if (runCurl(server.url("/download"), "size_download") != size) {
                fail("curl did not receive the whole download");
            }
        },
        ourProcessor,
        {},
        {},
        {}};
    const auto curlFromNginx = [&] {
        if (runCurl(source.url(), "size_download") != size) {
            fail("curl did not receive the whole download from nginx");
        }
    };
    Comparison served{"served",
                      [&] { downloadThroughNetworking(loop, client, source.url(), Reading::pieces); },
                      curlFromNginx,
                      alone,
                      {},
                      {},
                      {}};
    Comparison chunks{"chunks",
                      [&] { downloadThroughNetworking(loop, client, source.url(), Reading::chunks); },
                      curlFromNginx,
                      alone,
                      {},
                      {},
                      {}};
    Comparison upload{
        "upload",
        [&] {
            HTTPRequest request;
            request.method = "POST";
            request.url = server.url("/upload");
            request.body = file;
            HTTPData answer = loop.run([&]() -> Async<HTTPData> { co_return co_await client.data(request); },
                                       std::chrono::minutes(10));
            if (answer.head.status != 200) {
                fail("platform/Networking upload answered " + std::to_string(answer.head.status));
            }
        },
        [&] {
            std::string arguments = "-H 'Expect:' -H 'Content-Type: application/octet-stream' -X POST -T '" +
                                    file.string() + "' " + server.url("/upload");
            if (runCurl(arguments, "size_upload") != size) {
                fail("curl did not send the whole upload");
            }
        },
        ourProcessor,
        {},
        {},
        {}};

    const std::string loadBefore = bench::loadAverages();
    for (int pair = 0; pair < pairs; ++pair) {
        if (runs("download")) {
            download.runPair(pair % 2 == 1);
        }
        if (runs("served")) {
            served.runPair(pair % 2 == 1);
        }
        if (runs("chunks")) {
            chunks.runPair(pair % 2 == 1);
        }
        if (runs("upload")) {
            upload.runPair(pair % 2 == 1);
        }
    }
    const std::string loadAfter = bench::loadAverages();

    auto uploads = server.uploads();
    if (uploads.size() != (runs("upload") ? 2 * static_cast<std::size_t>(pairs) : 0) ||
        std::any_of(uploads.begin(), uploads.end(), [](std::uint64_t n) { return n != size; })) {
        fail("the server did not receive every upload whole");
    }

    std::printf("%.0f MiB over loopback, %d pairs, order alternated (load averages %s, then %s, on %ld "
                "processors); MB/s, ours : curl as throughput ratio, and processor seconds per GiB\n",
                double(size) / double(1 << 20), pairs, loadBefore.c_str(), loadAfter.c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-9s %19s   %19s   %13s   %22s\n", "", "platform/Networking", "curl", "ours : curl",
                "CPU s/GiB (medians)");
    std::printf("%-9s %9s %9s   %9s %9s   %6s %6s   %7s %7s %6s\n", "", "best", "median", "best", "median",
                "min", "median", "ours", "curl", "ratio");
    for (const Comparison* comparison : {&download, &served, &chunks, &upload}) {
        if (!comparison->ratios.empty()) {
            comparison->report();
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    // Options meant for the Google Benchmark programs beside it (scripts/bench passes its
    // arguments to every program) are not this one's.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            arguments.emplace_back(argv[i]);
        }
    }
    try {
        return run(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
