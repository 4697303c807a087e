/*
 * Runs a PulseAudio daemon in a temporary folder and measures what is played into its null sink.
 * The constructor lays out the folder, starts the daemon and polls it until it answers; record()
 * then starts a parec process that writes raw samples to a file in that folder, and samples() and
 * last() read the file back while it may still be growing. The tone functions at the end work on
 * plain samples and need no server.
 */
#include "testing/SoundServer.h"

#include "testing/FileContents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace korvane::testing {

namespace {

// Without the user's own sound settings or server: the daemon and its tools see only this folder.
// They end with the test's process, however it ends: a recorder left behind would keep the daemon
// up and write on for ever.
std::vector<std::string> isolated(const std::string& folder, std::vector<std::string> command) {
    // setpriv, env and the command replace one another in a single process, so the death signal
    // set first still holds for the program at the end. PULSE_SERVER is dropped because shared()
    // sets it in this process.
    std::vector<std::string> argv{"setpriv",
                                  "--pdeathsig",
                                  "KILL",
                                  "env",
                                  "-u",
                                  "PULSE_SERVER",
                                  "-u",
                                  "PULSE_RUNTIME_PATH",
                                  "-u",
                                  "PULSE_STATE_PATH",
                                  "-u",
                                  "PULSE_CONFIG_PATH",
                                  "HOME=" + folder + "/home",
                                  "XDG_RUNTIME_DIR=" + folder + "/runtime",
                                  "XDG_CONFIG_HOME=" + folder + "/home/.config"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

} // namespace

SoundServer::SoundServer() {
    const std::string& folder = folder_.path();
    std::filesystem::create_directories(folder + "/home/.config");
    std::filesystem::create_directories(folder + "/runtime");
    // The daemon refuses a runtime folder others may enter.
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    const std::string socket = folder + "/runtime/native";
    address_ = "unix:" + socket;
    // With -n the daemon skips its default script, so the two -L modules are what it starts with;
    // the negative idle time keeps it up while no client is connected.
    daemon_ = std::make_unique<ChildProcess>(
        isolated(folder, {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                          "--disable-shm=yes", "--log-target=stderr", "--log-level=error", "-L",
                          "module-null-sink sink_name=korvane rate=48000", "-L",
                          "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"}),
        folder + "/daemon.log");
    const bool answering = waitUntil(
        [&] {
            // An exited daemon ends the wait as well, so a failed start is reported at once and
            // not after twenty seconds; the check below tells the two outcomes apart.
            if (daemon_->exited()) {
                return true;
            }
            return runCommand(isolated(folder, {"pactl", "-s", address_, "info"}), {},
                              std::chrono::seconds(5))
                       .exitCode == 0;
        },
        std::chrono::seconds(20));
    if (!answering || daemon_->exited()) {
        throw std::runtime_error("the sound server did not start: " + readText(folder + "/daemon.log"));
    }
}

// Members are destroyed in reverse order: daemon_ goes before folder_, so the folder is removed
// after the daemon's ChildProcess is gone.
SoundServer::~SoundServer() = default;

SoundServer& SoundServer::shared() {
    static SoundServer server;
    // The initialiser runs once, so a later call does not undo a change a test has since made to
    // PULSE_SERVER.
    static const bool pointed = [] {
        ::setenv("PULSE_SERVER", server.address().c_str(), 1);
        return true;
    }();
    (void)pointed;
    return server;
}

std::unique_ptr<SoundServer::Recording> SoundServer::record() {
    // The counter keeps recordings apart: the first writes recording-1.raw and logs to
    // recording-1.log.
    return std::make_unique<Recording>(*this, folder_.path() + "/recording-" + std::to_string(++recordings_));
}

// The sink's monitor source carries what is played into it; parec converts that to mono at
// sampleRate. path_ is declared before recorder_, so it is set when the command line reads it.
SoundServer::Recording::Recording(const SoundServer& server, const std::string& path)
    : path_(path + ".raw")
    , recorder_(
          isolated(server.folder_.path(),
                   {"parec", "-s", server.address(), "-d", "korvane.monitor", "--raw", "--format=s16le",
                    "--rate=" + std::to_string(sampleRate), "--channels=1", "--latency-msec=20", path_}),
          path + ".log") {}

std::vector<std::int16_t> SoundServer::Recording::samples() const {
    const std::string bytes = readText(path_);
    // The division drops a sample of which only one byte is written yet: 5 bytes give 2 samples.
    std::vector<std::int16_t> out(bytes.size() / 2);
    if (!out.empty()) {
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    }
    return out;
}

std::vector<std::int16_t> SoundServer::Recording::last(int milliseconds) const {
    std::vector<std::int16_t> all = samples();
    // Multiplying first keeps parts of a second: 250 ms is 8000 * 250 / 1000 = 2000 samples.
    const std::size_t count =
        static_cast<std::size_t>(sampleRate) * static_cast<std::size_t>(milliseconds) / 1000;
    if (all.size() > count) {
        all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(count));
    }
    return all;
}

bool holdsTone(std::span<const std::int16_t> samples, double hertz, int level, int sampleRate) {
    // At 8000 Hz a window is 1600 samples and moves on by 800, so a tone of 0.3 s fills at least
    // one window wherever it starts. Fewer samples than a window give false.
    const std::size_t window = static_cast<std::size_t>(sampleRate) / 5;
    for (std::size_t at = 0; at + window <= samples.size(); at += window / 2) {
        const auto part = samples.subspan(at, window);
        if (peakLevel(part) >= level && std::abs(toneFrequency(part, sampleRate) - hertz) < 25) {
            return true;
        }
    }
    return false;
}

int peakLevel(std::span<const std::int16_t> samples) {
    int peak = 0;
    for (const std::int16_t sample : samples) {
        // Widened to int because the magnitude of -32768 does not fit 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

double toneFrequency(std::span<const std::int16_t> samples, int sampleRate) {
    int crossings = 0;
    std::size_t first = 0;
    std::size_t lastAt = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as positive, so -1, 0, 5 is one crossing, not two.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            if (crossings == 0) {
                first = i;
            }
            lastAt = i;
            ++crossings;
        }
    }
    if (crossings < 2) {
        return 0;
    }
    // Two crossings to a period.
    const double seconds = static_cast<double>(lastAt - first) / sampleRate;
    // Five crossings 4 samples apart span 16 samples, 0.002 s at 8000 Hz: 4 / 2 / 0.002 = 1000 Hz.
    return (crossings - 1) / 2.0 / seconds;
}

} // namespace korvane::testing
