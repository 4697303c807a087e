#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane::testing {

// A FIFO made where a home file is expected. Whoever opens it for reading without care waits
// for a writer that never comes; a test of such a call must fail, not hang the suite.
class FIFOInPlace {
public:
    explicit FIFOInPlace(std::string path)
        : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    }

    const std::string& path() const noexcept { return path_; }
    bool isStillThere() const {
        struct stat st {};
        return ::lstat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    // Runs `call` on a thread of its own and passes on what it threw. A call that has not
    // ended within the limit is stuck on the FIFO: the test fails, and the FIFO is opened from
    // its writing end, again and again, until the call has read an empty file and ended.
    void run(const std::function<void()>& call,
             std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        std::promise<std::exception_ptr> outcome;
        auto ended = outcome.get_future();
        std::thread runner([&] {
            try {
                call();
                outcome.set_value(nullptr);
            } catch (...) {
                outcome.set_value(std::current_exception());
            }
        });
        if (ended.wait_for(limit) != std::future_status::ready) {
            ADD_FAILURE() << "the call waited on the FIFO at " << path_;
            while (ended.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
                // Succeeds only while a reader waits in open; closing at once gives it the end.
                const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        }
        runner.join();
        if (const auto thrown = ended.get()) {
            std::rethrow_exception(thrown);
        }
    }

private:
    std::string path_;
};

} // namespace korvane::testing
