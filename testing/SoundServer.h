#pragma once

#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::testing {

// A PulseAudio daemon of a test's own: one null sink ("korvane") on a socket in a folder of its
// own, nothing loaded from the system's configuration, and recordings of what reaches the sink.
// Qt's playback plays sound only through a sound server, and test machines run none; a test
// that plays video points PULSE_SERVER (its own, or a launched program's) at `address()`. The
// daemon and its recorders end with the process that made them.
class SoundServer {
public:
    // Starts the daemon and waits until it answers; throws std::runtime_error with what the
    // daemon said when it does not.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // "unix:" and the daemon's socket, for PULSE_SERVER.
    const std::string& address() const { return address_; }

    // This process's one, started on first use, with this process's PULSE_SERVER pointed at it:
    // call it before anything of Qt Multimedia runs, which reads the variable once.
    static SoundServer& shared();

    // What reaches the sink from when it is made: mono 16-bit samples at `sampleRate`.
    class Recording {
    public:
        static constexpr int sampleRate = 8000;
        Recording(const SoundServer& server, const std::string& path);
        // Every sample recorded so far.
        std::vector<std::int16_t> samples() const;
        // The last `milliseconds` of them (fewer when fewer were recorded).
        std::vector<std::int16_t> last(int milliseconds) const;

    private:
        std::string path_;
        ChildProcess recorder_;
    };
    std::unique_ptr<Recording> record();

private:
    TemporaryDirectory folder_;
    std::string address_;
    std::unique_ptr<ChildProcess> daemon_;
    int recordings_ = 0;
};

// Whether some fifth of a second of the samples holds a steady tone within 25 Hz of `hertz`,
// whose peak is at least `level`.
bool holdsTone(std::span<const std::int16_t> samples, double hertz, int level,
               int sampleRate = SoundServer::Recording::sampleRate);
// The largest absolute sample; 0 for none.
int peakLevel(std::span<const std::int16_t> samples);
// The pitch of a steady tone, from how often the samples cross zero (at `sampleRate` samples a
// second); 0 for fewer than two crossings.
double toneFrequency(std::span<const std::int16_t> samples,
                     int sampleRate = SoundServer::Recording::sampleRate);

} // namespace korvane::testing
