// The built program started with something else in place of a settings file it reads before its
// window: a FIFO, whose open would wait for a writer for ever, or a link to /dev/zero, which never
// ends. It shows its window at once (the sign-in, or for config.yml the failure to read it) and
// quits on SIGTERM, and the file is still what was put there.
#include "ProgramRoadTesting.h"
#include "testing/HostileFiles.h"

#include <csignal>
#include <sys/stat.h>

namespace korvane::endtoend {
namespace {

using korvane::testing::HostileFile;

struct Case {
    const char* name;
    const char* file; // under the test's home
    HostileFile kind;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.file << " as " << korvane::testing::describe(c.kind);
}

struct HostileHomeProgramTest : ProgramRoad, ::testing::WithParamInterface<Case> {};

TEST_P(HostileHomeProgramTest, ShowsItsWindowAndQuitsOnSIGTERM) {
    const Case& c = GetParam();
    const fs::path path = folder / c.file;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(korvane::testing::placeHostileFile(path, c.kind)) << path;

    ChildProcess& program = launch();
    ASSERT_TRUE(waitForTitle("Korvane")) << ::testing::PrintToString(windowTitles()) << log();
    EXPECT_FALSE(program.exited()) << log();

    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(waitForExit(program), 0) << log();

    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(c.kind == HostileFile::fifo ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode), true)
        << "the file was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileHomeProgramTest,
    ::testing::Values(Case{"DefaultsFIFO", "config/Korvane/standard.json", HostileFile::fifo},
                      Case{"DefaultsEndless", "config/Korvane/standard.json", HostileFile::endlessDevice},
                      Case{"ConfigFIFO", ".korvane/config.yml", HostileFile::fifo},
                      Case{"ConfigEndless", ".korvane/config.yml", HostileFile::endlessDevice}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane::endtoend
