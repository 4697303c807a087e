#include "Concurrency/TestLoop.h"
#include "FIFOInPlace.h"
#include "KorvaneHome/cameras/CameraConnectionsStore.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "testing/HostileFiles.h"
#include "testing/TemporaryDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

using testing::describe;
using testing::FIFOInPlace;
using testing::HostileFile;
using testing::TemporaryDirectory;

struct Reader {
    const char* file;
    // The failure's message, or "" when the reader takes the file as absent.
    std::function<std::string(const std::string& path)> read;
    std::string expected; // with "<path>" for the file's path
};

template <class E> std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& error) {
        return error.message();
    }
    return "(no failure)";
}

std::string expanded(std::string text, const std::string& path) {
    if (auto at = text.find("<path>"); at != std::string::npos) {
        text.replace(at, 6, path);
    }
    return text;
}

// Every home file is read within a size limit far above anything real, and only when it is a
// regular file: whatever else is found is unreadable, reported as each file's own read failure,
// at once and without reading it into memory.
TEST(HostileHomeFiles, EveryReaderRefusesWhatIsNotASmallRegularFileAtOnce) {
    const std::vector<Reader> readers = {
        {"credentials.json",
         [](const std::string& path) {
             return messageOf<CredentialsError>([&] { CredentialsStore(path, "default").load(); });
         },
         "Unable to read credentials at <path>"},
        {"config.yml",
         [](const std::string& path) { return messageOf<ConfigError>([&] { ConfigStore{path}.read(); }); },
         "Unable to read config at <path>"},
        {"upload-state.json",
         [](const std::string& path) {
             return messageOf<UploadStateError>([&] {
                 TestLoop loop;
                 loop.run([&] { return UploadStateStore(path).read(); });
             });
         },
         "Unable to read upload state at <path>"},
        {"cameras.json",
         [](const std::string& path) {
             // Read as no cameras; saving over it would lose the ones in it, so that is refused.
             if (!CameraConnectionsStore(path).load().empty()) {
                 return std::string("(cameras read)");
             }
             return messageOf<POSIXFailure>([&] {
                 CameraConnectionsStore(path).save(StoredCameraConnection("10.0.0.2", 80, false, std::nullopt,
                                                                          std::nullopt, std::nullopt,
                                                                          std::chrono::system_clock::now()));
             });
         },
         "(failure naming <path>)"},
    };
    for (const Reader& reader : readers) {
        for (HostileFile kind : testing::everyHostileFile) {
            TemporaryDirectory home;
            const std::string path = home / reader.file;
            std::unique_ptr<FIFOInPlace> fifo;
            if (kind == HostileFile::fifo) {
                // Kept by the guard, so that a read stuck on it fails instead of hanging the suite.
                fifo = std::make_unique<FIFOInPlace>(path);
            } else {
                ASSERT_TRUE(testing::placeHostileFile(path, kind)) << path;
            }
            const long before = testing::peakMemoryKilobytes();
            std::string message;
            if (fifo) {
                fifo->run([&] { message = reader.read(path); });
            } else {
                message = reader.read(path);
            }
            if (reader.expected == "(failure naming <path>)") {
                EXPECT_NE(message.find(path), std::string::npos)
                    << reader.file << ", " << describe(kind) << ": " << message;
            } else {
                EXPECT_EQ(message, expanded(reader.expected, path)) << reader.file << ", " << describe(kind);
            }
            EXPECT_LT(testing::peakMemoryKilobytes() - before, 64 * 1024)
                << reader.file << ", " << describe(kind);
        }
    }
}

TEST(HostileHomeFiles, TheLimitIsTheFilesSizeOrWhatReadingGives) {
    TemporaryDirectory home;
    const std::string path = home / "state.json";
    POSIX::writeFile(path, std::string_view("12345678"), 0600);
    EXPECT_EQ(POSIX::readFile(path, 8).size(), 8u);
    try {
        POSIX::readFile(path, 7);
        ADD_FAILURE() << "read past the limit";
    } catch (const POSIXFailure& failure) {
        EXPECT_EQ(failure.operation(), "read");
        EXPECT_EQ(failure.code(), EFBIG);
        EXPECT_EQ(failure.path(), path);
    }
    // A file whose stated size says nothing (as in /proc) is stopped by what reading gives.
    if (std::filesystem::exists("/proc/self/environ") && POSIX::readFile("/proc/self/environ").size() > 16) {
        EXPECT_THROW(POSIX::readFile("/proc/self/environ", 16), POSIXFailure);
    }
    EXPECT_EQ(POSIX::readFileIfExists(home / "missing", 16), std::nullopt);
}

} // namespace
} // namespace korvane
