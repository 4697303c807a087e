// The local service stopped between two runs of the program and started again on its folder, as
// a person trying the application twice starts it: the second run finds the service where the
// first left it (the same address, the sign-in still good, the photos sent and the chats made
// still there), sends none of the first run's photos again, and sends a new one with the SFTP
// credential the first run was given.
#include "ProgramRoadTesting.h"

#include <chrono>
#include <csignal>

namespace korvane::endtoend {
namespace {

struct ServiceRestartRoad : ProgramRoad {
    std::string photos;

    void handOver() {
        ChildProcess& forward = launch({photos});
        EXPECT_EQ(waitForExit(forward), 0) << session.launchLog(session.launchCount() - 1);
        ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
        focus("Upload");
    }
};

TEST_F(ServiceRestartRoad, ASecondRunFindsTheFirstRunsLibraryChatsAndUploadCredential) {
    photos = folder / "Pictures/Trip";
    fs::create_directories(photos);
    for (int i = 0; i < 2; ++i) {
        korvane::testing::makeWhitePNG(photos, "shot-" + std::to_string(i) + ".png", 0.3 + 0.3 * i);
    }
    signInThroughSharedFile();
    ChildProcess& first = launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_NO_FATAL_FAILURE(handOver());
    ASSERT_TRUE(sendUntilLanded(2)) << log();
    settleJournal();
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string chat = service->seedAssistantChat("Packing list for Tromsø", now);
    const std::size_t credentials = asked("DesktopCreateSftpCredential").size();
    ASSERT_GE(credentials, 1u);
    ::kill(first.pid(), SIGTERM);
    ASSERT_TRUE(waitForExit(first, 20s).has_value()) << "the first run did not end";

    const std::string address = service->apiURL();
    const int sftpPort = service->sftpPort();
    service.reset();
    serve({.folder = folder / "service-1"});
    ASSERT_TRUE(service->resumed());
    EXPECT_EQ(service->apiURL(), address);
    EXPECT_EQ(service->sftpPort(), sftpPort);
    ASSERT_EQ(service->assistantChats().size(), 1u);
    EXPECT_EQ(service->assistantChats()[0].id, chat);
    EXPECT_EQ(service->assistantChats()[0].title, "Packing list for Tromsø");

    // A photo taken since; the folder handed over again.
    korvane::testing::makeWhitePNG(photos, "shot-2.png", 0.9);
    launch();
    ASSERT_TRUE(waitForMainPhase()) << "the second run was not signed in: "
                                    << ::testing::PrintToString(windowTitles()) << log();
    ASSERT_NO_FATAL_FAILURE(handOver());
    ASSERT_TRUE(sendUntilLanded(3)) << log();
    settleJournal();
    EXPECT_EQ(service->landingsByName(Kind::photo),
              (std::map<std::string, int>{{"shot-0.png", 1}, {"shot-1.png", 1}, {"shot-2.png", 1}}))
        << "the first run's photos are in the library the service kept";
    EXPECT_EQ(asked("DesktopCreateSftpCredential").size(), credentials)
        << "the second run made a credential of its own rather than sending with the first run's";
    EXPECT_TRUE(service->entries(Kind::unexpected).empty());
}

} // namespace
} // namespace korvane::endtoend
