#pragma once

#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/SFTPConnectionOptions.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace korvane::sftptest {

// Collects the records a connection reports, from whatever thread it reports on.
class LogRecorder {
public:
    SFTPConnectionOptions::LogSink sink() {
        return [this](const SFTPLogRecord& record) {
            std::lock_guard lock(mutex_);
            records_.push_back(record);
        };
    }
    std::vector<SFTPLogRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<SFTPLogRecord> named(const std::string& event) const {
        std::vector<SFTPLogRecord> out;
        for (auto& r : records()) {
            if (r.event == event) {
                out.push_back(r);
            }
        }
        return out;
    }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (auto& r : records()) {
            out.push_back(r.event);
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SFTPLogRecord> records_;
};

// Bytes that differ from position to position, so that a misplaced or lost write shows.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::mt19937 generator(seed);
    for (auto& b : bytes) {
        b = char(generator());
    }
    return bytes;
}

// The fingerprint `ssh-keygen -lf` prints for a public key file.
inline std::string printedFingerprint(const std::string& publicKeyPath) {
    auto result = korvane::testing::runCommand({"ssh-keygen", "-lf", publicKeyPath});
    // "256 SHA256:… comment (ED25519)"
    const auto start = result.output.find(' ') + 1;
    return result.output.substr(start, result.output.find(' ', start) - start);
}

} // namespace korvane::sftptest
