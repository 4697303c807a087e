/*
 * Runs the emulator as a separate process and judges it from outside, by exit codes, printed lines
 * and curl's results. The child's output goes to a log file, which is the test's only source for
 * the port and password it needs to build URLs and credentials. Since the child runs alongside the
 * test, whatever it prints is polled for with a time limit. The same sequence runs over plain HTTP
 * and then TLS, on one card.
 */
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace korvane::testing;

namespace {

const std::string program = KORVANE_CAMERA_EMULATOR;

// The "name: value" lines the program printed.
std::map<std::string, std::string> printed(const std::string& output) {
    std::map<std::string, std::string> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the first colon followed by a space keeps a URL whole, since its own colons
        // are followed by a slash or the port. Lines without that separator are skipped, and a
        // repeated name keeps its last value.
        if (auto colon = line.find(": "); colon != std::string::npos) {
            out[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return out;
}

} // namespace

// Help is printed and nothing is started; without a card there is nothing to serve.
TEST(CameraEmulatorProgram, HelpStartsNothing) {
    const CommandResult help = runCommand({program, "--help"}, {}, std::chrono::seconds(10));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.starts_with("usage: korvane-camera-emulator")) << help.output;
    // A started emulator prints its port, so the missing line shows that help did not go on to
    // serve.
    EXPECT_EQ(help.output.find("port: "), std::string::npos);
    const CommandResult bare = runCommand({program}, {}, std::chrono::seconds(10));
    EXPECT_EQ(bare.exitCode, 2);
    // A card is given here, so the refusal comes from the address, which is not a loopback one.
    EXPECT_EQ(runCommand({program, "--card", "/tmp", "--address", "10.0.0.1"}).exitCode, 2);
}

// Started on a card, it says where it listens and with which user and password, answers curl's
// own Digest over plain HTTP and TLS, writes down the changes it takes, and ends on SIGTERM.
TEST(CameraEmulatorProgram, AnswersCurlsDigest) {
    // Running curl once tells whether it is there; without it the test is skipped, not failed.
    if (runCommand({"curl", "--version"}).exitCode != 0) {
        GTEST_SKIP() << "curl is not installed";
    }
    TemporaryDirectory card;
    TemporaryDirectory logs;
    CameraEmulator::makeCard(card.path(), 1);
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        // Each round has its own log. With a shared one, the wait below could be satisfied by the
        // plain round's lines, and the TLS round would use the port and password of a process that
        // has ended.
        const std::string log = logs.path() + (tls ? "/tls.log" : "/plain.log");
        std::vector<std::string> argv = {program, "--card", card.path(), "--address", "127.0.0.4"};
        if (tls) {
            argv.push_back("--tls");
        }
        ChildProcess emulator(argv, log);
        // The url line serves as the sign of readiness: the lookups after it throw if address,
        // user, password or port has not been printed by then.
        ASSERT_TRUE(
            waitUntil([&] { return printed(readText(log)).contains("url"); }, std::chrono::seconds(20)))
            << readText(log);
        const auto lines = printed(readText(log));
        EXPECT_EQ(lines.at("address"), "127.0.0.4");
        EXPECT_EQ(lines.at("user"), "camera");
        EXPECT_EQ(lines.at("password").size(), 16u);
        const std::string base = std::string(tls ? "https" : "http") + "://127.0.0.4:" + lines.at("port");
        EXPECT_EQ(lines.at("url"), base + "/ccapi/");

        const auto curl = [&](const std::string& credentials, const std::string& path) {
            // The -w format puts a line feed and the status code after the body, so one output
            // string carries both: a body of {} with status 200 reads as {}, a line feed, then
            // 200.
            std::vector<std::string> command = {"curl",      "-sS", "--digest",       "-u",
                                                credentials, "-w",  "\n%{http_code}", base + path};
            if (tls) {
                // curl would otherwise reject a certificate it cannot trace to a known authority.
                // The option goes in at position 1 because the program name must stay first.
                command.insert(command.begin() + 1, "-k");
            }
            return runCommand(command, {}, std::chrono::seconds(20));
        };
        const CommandResult listing = curl("camera:" + lines.at("password"), "/ccapi/ver100/topurlfordev");
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        EXPECT_TRUE(listing.output.starts_with("{\"ver100\":[")) << listing.output;
        EXPECT_TRUE(listing.output.ends_with("\n200")) << listing.output;
        const CommandResult file =
            curl("camera:" + lines.at("password"), "/ccapi/ver110/contents/sd/100EMU/IMG_0001.JPG");
        // Comparing the whole output proves the picture arrived unaltered, with only the status
        // suffix added.
        EXPECT_EQ(file.output, readText(card.path() + "/sd/100EMU/IMG_0001.JPG") + "\n200");
        EXPECT_TRUE(curl("camera:wrong", "/ccapi/").output.ends_with("\n401"));
        // Its own settings take a change, and the change is written down as accepted.
        EXPECT_NE(
            curl("camera:" + lines.at("password"), "/ccapi/ver100/functions/beep").output.find("\"enable\""),
            std::string::npos);
        // Spelled out in full because the lambda above only makes GET requests.
        std::vector<std::string> change = {"curl",
                                           "-sS",
                                           "--digest",
                                           "-u",
                                           "camera:" + lines.at("password"),
                                           "-X",
                                           "PUT",
                                           "--data",
                                           R"({"value":"disable"})",
                                           "-w",
                                           "\n%{http_code}",
                                           base + "/ccapi/ver100/functions/beep"};
        if (tls) {
            change.insert(change.begin() + 1, "-k");
        }
        EXPECT_TRUE(runCommand(change, {}, std::chrono::seconds(20)).output.ends_with("\n200"));
        EXPECT_TRUE(waitUntil(
            [&] {
                // The line feed at the end of the pattern makes sure the whole log line was
                // written and nothing follows the body.
                return readText(log).find(
                           "write: PUT /ccapi/ver100/functions/beep {\"value\":\"disable\"}\n") !=
                       std::string::npos;
            },
            std::chrono::seconds(20)))
            << readText(log);

        // Its own SIGTERM, given time to end under a loaded machine (stop() kills after a second).
        ::kill(emulator.pid(), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return emulator.exited().has_value(); }, std::chrono::seconds(30)));
        // An emulator still running gives an empty optional, which does not equal 0 either, so
        // this passes only after an exit with code 0.
        EXPECT_EQ(emulator.exited(), 0);
    }
}
