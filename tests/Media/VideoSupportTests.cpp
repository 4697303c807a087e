/*
 * Checks that the FFmpeg libraries enter the process only when a video is first opened, and that a
 * video module which cannot be loaded turns each request into a MediaError with the reason. The
 * first is read from the memory map of a child process, the second by giving VideoSupport paths
 * that fail in different ways.
 */
#include "Media/MediaError.h"
#include "Media/MediaFile.h"
#include "Media/detail/VideoSupport.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

// Looks through the files mapped into this process at the moment of the call. The names are
// matched from the slash up to .so, so any version suffix fits.
bool ffmpegMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/libavcodec.so") != std::string::npos ||
            line.find("/libavformat.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(VideoSupportTest, FFmpegComesInWithTheFirstVideoOnly) {
    fixtures::TemporaryDirectory folder;
    // The threadsafe style runs this test again from its start in the child, so this line runs
    // there too before the first check: makeClip must not map the libraries itself.
    const std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 1});
    // In a process of its own, so that no earlier test has opened the module.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells what went wrong: 2 when the libraries were there before any video was
    // opened, 3 when reading gave no video or did not bring them in.
    EXPECT_EXIT(
        {
            if (ffmpegMapped()) {
                std::_Exit(2);
            }
            if (MediaFile::readFacts(clip).video && ffmpegMapped()) {
                std::_Exit(0);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(VideoSupportTest, AModuleThatCannotBeLoadedFailsEveryOperationWithItsReason) {
    fixtures::TemporaryDirectory folder;
    // Long enough to hold an ELF header, so the loader complains of its content and not of a file
    // that is too short.
    fixtures::writeText(folder / "libMediaFFmpeg.so", std::string(4096, 'x'));
    struct Case {
        std::string module;
        std::string reason; // a piece of dlopen's or dlsym's words, or ours
    };
    const Case cases[] = {
        {folder / "absent.so", "No such file or directory"},
        {folder / "libMediaFFmpeg.so", "invalid ELF header"},
        // A shared object that is not the module: it opens, but has no table.
        {"/lib/x86_64-linux-gnu/libm.so.6", "undefined symbol: korvane_video_support_entry_points"},
        // Never looked for in the current folder or on the library path.
        {"libMediaFFmpeg.so", "not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const detail::VideoSupport support(c.module);
        // The second attempt shows that a failed load keeps failing with the full reason, instead
        // of leaving a half-made state behind.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                (void)support.entryPoints("/videos/clip.mov");
                ADD_FAILURE() << "no MediaError";
            } catch (const MediaError& error) {
                EXPECT_EQ(error.kind(), MediaError::Kind::unreadable);
                const std::string expectedStart = "/videos/clip.mov cannot be read: the video support (" +
                                                  c.module + ") could not be loaded: ";
                EXPECT_EQ(error.message().substr(0, expectedStart.size()), expectedStart);
                EXPECT_NE(error.message().find(c.reason), std::string::npos) << error.message();
            }
        }
    }
}
