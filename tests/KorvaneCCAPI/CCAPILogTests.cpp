/*
 * Checks the camera log from its level filter to the datagrams that syslog receives. Messages are
 * passed as producers, which run only when the level admits them; the results go through the
 * shared SystemLog writer, where a CapturingSink can collect them. Other tests fix the wording of
 * the log lines, the cut and masked body previews, and the behaviour under concurrent level
 * changes. The last ones read real output back, from the journal or from a private /dev/log made
 * by a child run of the same binary. The log level and the syslog mask belong to the whole
 * process, so tests must restore them.
 */
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "KorvaneSFTP/transport/SFTPTransport.h"
#include "testing/ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>

namespace korvane {
namespace {

using Level = CCAPILogLevel;
using Category = CCAPILogCategory;

// The level is the process's: every test starts and ends at off.
class CCAPILogTest : public ::testing::Test {
protected:
    void SetUp() override { CCAPILog::setLevel(Level::off); }
    void TearDown() override { CCAPILog::setLevel(Level::off); }

    // Writes one message of every level; gives how many producers ran.
    static int writeOneOfEach() {
        int built = 0;
        // Each returned lambda counts its own run in the local counter by reference, so it must
        // not outlive this function; the log calls below use it at once.
        auto producer = [&built](const char* text) {
            return [&built, text] {
                ++built;
                return std::string(text);
            };
        };
        CCAPILog::error(Category::transport, producer("e"));
        CCAPILog::warning(Category::tls, producer("w"));
        CCAPILog::info(Category::lifecycle, producer("i"));
        CCAPILog::debug(Category::auth, producer("d"));
        CCAPILog::trace(Category::transport, producer("t"));
        return built;
    }
};

TEST(CCAPILogValues, RawValuesOutsideTheCasesGiveNothing) {
    // The valid raw levels run from 0 to 5; the values just outside on both sides give nullopt.
    EXPECT_EQ(ccapiLogLevel(6), std::nullopt);
    EXPECT_EQ(ccapiLogLevel(-1), std::nullopt);
    EXPECT_EQ(ccapiLogLevel(0), Level::off);
    EXPECT_EQ(ccapiLogLevel(5), Level::trace);
    // Category names must match exactly: a capital letter or a trailing space is enough to be
    // refused.
    EXPECT_EQ(ccapiLogCategory("Transport"), std::nullopt);
    EXPECT_EQ(ccapiLogCategory("transport "), std::nullopt);
    for (auto category : {Category::transport, Category::tls, Category::auth, Category::lifecycle}) {
        EXPECT_EQ(ccapiLogCategory(rawValue(category)), category);
    }
}

TEST_F(CCAPILogTest, BuildsAndWritesOnlyTheMessagesTheLevelLetsThrough) {
    struct Case {
        Level level;
        int built;
        std::vector<SystemLogEntry> written;
    };
    const std::string subsystem(CCAPILog::subsystem);
    // Five levels share three syslog priorities: warnings are written as LOG_ERR like errors, and
    // traces as LOG_DEBUG like debug messages.
    const SystemLogEntry e{subsystem, "transport", LOG_ERR, "e"};
    const SystemLogEntry w{subsystem, "tls", LOG_ERR, "w"};
    const SystemLogEntry i{subsystem, "lifecycle", LOG_INFO, "i"};
    const SystemLogEntry d{subsystem, "auth", LOG_DEBUG, "d"};
    const SystemLogEntry t{subsystem, "transport", LOG_DEBUG, "t"};
    const std::vector<Case> cases = {
        {Level::off, 0, {}},         {Level::error, 1, {e}},          {Level::warning, 2, {e, w}},
        {Level::info, 3, {e, w, i}}, {Level::debug, 4, {e, w, i, d}}, {Level::trace, 5, {e, w, i, d, t}},
    };
    for (const auto& c : cases) {
        // A new sink for every round, so that each comparison sees the entries of its own level
        // only.
        SystemLog::CapturingSink sink;
        CCAPILog::setLevel(c.level);
        EXPECT_EQ(writeOneOfEach(), c.built) << static_cast<int>(c.level);
        EXPECT_EQ(sink.entries(), c.written) << static_cast<int>(c.level);
    }
}

TEST_F(CCAPILogTest, AMessageOfADisabledPriorityIsBuiltButNotWritten) {
    SystemLog::CapturingSink sink;
    // The mask is process-wide and setlogmask returns the previous one. It is put back before the
    // assertions, because a failing ASSERT leaves the test at once.
    const int savedMask = ::setlogmask(LOG_UPTO(LOG_INFO));
    CCAPILog::setLevel(Level::trace);
    EXPECT_EQ(writeOneOfEach(), 5);
    ::setlogmask(savedMask);
    // Of five messages built, the debug and trace ones both have priority LOG_DEBUG and are held
    // back by the mask; e, w and i remain.
    ASSERT_EQ(sink.entries().size(), 3u);
    EXPECT_EQ(sink.entries().back().text, "i");
}

TEST_F(CCAPILogTest, TheHeaderLineReadsItsHeadersOnlyAtTrace) {
    SystemLog::CapturingSink sink;
    int headerReads = 0;
    // The counter sits inside the producer, so it shows whether the headers were touched at all,
    // not merely whether a line came out.
    auto writeHeaders = [&] {
        CCAPILog::trace(Category::transport, [&] {
            ++headerReads;
            return CCAPILogText::answerHeaders(std::nullopt, "application/json", true, 12);
        });
    };
    // Debug is the level directly below trace, the closest one at which the headers must stay
    // unread.
    CCAPILog::setLevel(Level::debug);
    writeHeaders();
    EXPECT_EQ(headerReads, 0);
    EXPECT_TRUE(sink.entries().empty());
    CCAPILog::setLevel(Level::trace);
    writeHeaders();
    EXPECT_EQ(headerReads, 1);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              "\u2190 headers server=- content-type=application/json www-authenticate=true bytes=12");
}

TEST(CCAPILogPreview, ShowsAtMostTheLimitAsRepairedTextAndTheFullLength) {
    // Two bytes in UTF-8. After 511 letters it reaches byte 513, so the cut keeps half of it and a
    // replacement character stands in; after 510 it ends exactly at 512 and nothing is cut.
    const std::string eAcute = "\u00e9";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "<empty>"},
        {std::string(512, 'a'), std::string(512, 'a')},
        {std::string(513, 'a'), std::string(512, 'a') + "\u2026(513 bytes total)"},
        // The limit cuts the two bytes of "é" apart.
        {std::string(511, 'a') + eAcute, std::string(511, 'a') + "\ufffd\u2026(513 bytes total)"},
        {std::string(510, 'a') + eAcute, std::string(510, 'a') + eAcute},
        {"\xff{}", "\ufffd{}"},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(CCAPILog::bodyPreview(body, 512), expected) << body.size();
        // None of these bodies mentions a password, so the masking preview has to give the same
        // text as the plain one.
        EXPECT_EQ(CCAPILog::redactedBodyPreview(body, 512), expected) << body.size();
    }
}

TEST(CCAPILogPreview, TheBodyLinesNeverShowAPassword) {
    // A Wi-Fi setting answer, its passphrase at the top and once more nested.
    const std::string wifi = R"({"ssid":"Cam-01","method":"WPA2","password":"hunter2 top",)"
                             R"("list":[{"ssid":"b","security":{"password":"nested pass"}}],"Password":"x"})";
    const std::string shown =
        R"({"ssid":"Cam-01","method":"WPA2","password":"[REDACTED]",)"
        R"("list":[{"ssid":"b","security":{"password":"[REDACTED]"}}],"Password":"[REDACTED]"})";
    // The member name is matched without regard to case and at any depth shown here, and the whole
    // value goes, including the part after a space.
    EXPECT_EQ(CCAPILogText::answerBody(wifi), "\u2190 body " + shown);
    EXPECT_EQ(CCAPILogText::decodeFailureBody(wifi), "decode failed body: " + shown);

    // A secret that the limit would cut through is masked before the cut.
    const std::string padded =
        "{\"note\":\"" + std::string(480, 'n') + "\",\"password\":\"" + std::string(40, 'Z') + "\"}";
    // The text before the secret takes 503 bytes, so a cut at 512 made first would leave nine of
    // the 40 Z visible and the JSON broken. Masked first, the body has 515 bytes and is still cut.
    const std::string preview = CCAPILog::redactedBodyPreview(padded, 512);
    EXPECT_EQ(preview.find('Z'), std::string::npos) << preview;
    // The total is that of the original body, 545 bytes, not of the masked one.
    EXPECT_TRUE(preview.ends_with("\u2026(" + std::to_string(padded.size()) + " bytes total)")) << preview;

    // A JSON text inside a JSON string is masked too. A body that is not JSON has no member
    // that tells where a password ends: mentioning one, it is not shown at all.
    const std::vector<std::pair<std::string, std::string>> others = {
        {R"({"message":"{\"password\":\"x\"}"})", R"({"message":"{\"password\":\"[REDACTED]\"}"})"},
        {R"({"passwordHint":"h"})", R"({"passwordHint":"h"})"},
        {R"({"password":"cut off)", "<20 bytes not shown: not JSON, and it mentions a password>"},
        {"<html>PassWord: a</html>", "<24 bytes not shown: not JSON, and it mentions a password>"},
        {"<html>busy</html>", "<html>busy</html>"},
    };
    // A name that merely starts with "password" is left alone in valid JSON. Once the body cannot
    // be parsed, any mention in any case hides all of it and only its size is told, such as 20
    // bytes for the cut-off object.
    for (const auto& [body, expected] : others) {
        EXPECT_EQ(CCAPILogText::decodeFailureBody(body), "decode failed body: " + expected) << body;
    }
}

TEST(CCAPILogText, EveryLineOfTheCatalogue) {
    const std::string url = "https://192.168.1.2:443/ccapi/ver100/deviceinformation?a=1";
    // Each pair holds a built line and its exact text. Absent values appear as "-". The version
    // keys are sorted by their bytes, so capitals come before small letters and the accented key
    // comes last.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {CCAPILogText::connectStarted("https://h:443"), "connect: https://h:443"},
        {CCAPILogText::discoveredVersion("ver110"), "connect: discovered version ver110"},
        {CCAPILogText::connected("EOS R", 0, true), "connect: ok product=EOS R storage=0 lens=true"},
        {CCAPILogText::noVersionKeys({"topurl", "B", "a", "\u00e9", "A"}),
         "discoverVersion: discovery returned no ver* keys (keys=A,B,a,topurl,\u00e9) \u2192 noVersions"},
        {CCAPILogText::noVersionKeys({}),
         "discoverVersion: discovery returned no ver* keys (keys=) \u2192 noVersions"},
        {CCAPILogText::requestSent("GET", url, false), "\u2192 GET " + url + " auth=false"},
        {CCAPILogText::answerReceived(404, "PUT", url), "\u2190 404 PUT " + url},
        {CCAPILogText::answerHeaders("Camera", std::nullopt, false, 0),
         "\u2190 headers server=Camera content-type=- www-authenticate=false bytes=0"},
        {CCAPILogText::answerBody(""), "\u2190 body <empty>"},
        {CCAPILogText::nonHTTPAnswer("POST", url),
         "\u2190 non-HTTP response for POST " + url + " \u2192 notReachable"},
        {CCAPILogText::sendFailed("DELETE", url, "POSIX", -61, "refused"),
         "send FAILED DELETE " + url + " \u2192 notReachable; domain=POSIX code=-61 desc=refused"},
        {CCAPILogText::sendUnderlying("POSIX", 61, "refused"),
         "send underlying: domain=POSIX code=61 desc=refused"},
        {CCAPILogText::streamingRequestSent("GET", url, true), "\u2192 GET " + url + " auth=true [bytes]"},
        {CCAPILogText::streamingAnswerReceived(200, "GET", url), "\u2190 200 GET " + url + " [bytes]"},
        {CCAPILogText::streamingNonHTTPAnswer("GET", url),
         "\u2190 non-HTTP response (bytes) for GET " + url + " \u2192 notReachable"},
        {CCAPILogText::streamingFailed("GET", url, "TLS", 3, "bad"),
         "bytes FAILED GET " + url + " \u2192 notReachable; domain=TLS code=3 desc=bad"},
        {CCAPILogText::streamingUnderlying("TLS", 3, "bad"), "bytes underlying: domain=TLS code=3 desc=bad"},
        {CCAPILogText::streamingInvalidURL("a b", "http://h:80"),
         "invalidRequest (bytes): could not build URL for path=a b base=http://h:80"},
        {CCAPILogText::invalidURL("a b", "http://h:80"),
         "invalidRequest: could not build URL for path=a b base=http://h:80"},
        {CCAPILogText::unsuccessfulStatus(503, "busy"), "ensureSuccess: HTTP 503 message=busy"},
        {CCAPILogText::unsuccessfulStatus(400, std::nullopt), "ensureSuccess: HTTP 400 message=-"},
        {CCAPILogText::errorBodyReadFailed(500, "reset"), "errorBody: reading HTTP 500 body failed: reset"},
        {CCAPILogText::decodeFailure("CCAPISettingValue<Int>", "no value"),
         "decode CCAPISettingValue<Int> failed: no value"},
        {CCAPILogText::decodeFailureBody("{}"), "decode failed body: {}"},
        {CCAPILogText::nonEventUnitSkipped(1), "monitoring: skipping non-event unit type=1"},
        {CCAPILogText::undecodableEventUnit(7),
         "monitoring: undecodable event unit (7 bytes) \u2014 skipped"},
        {CCAPILogText::implausibleUnitSize(16777217, 2),
         "binary unit: implausible size 16777217 (type=2) \u2014 resyncing"},
        {CCAPILogText::missingUnitEndMarker(4, 2),
         "binary unit: end marker missing after 4-byte payload (type=2) \u2014 resyncing"},
        {CCAPILogText::jpegFrameExceeded(16777216),
         "jpeg stream: frame exceeded 16777216 bytes \u2014 resyncing"},
        {CCAPILogText::multipartOverflow(16777217),
         "multipart: 16777217 bytes buffered without a complete part \u2014 dropping"},
        {CCAPILogText::digestAnswer(2, true, false),
         "401 \u2192 answer Digest challenge attempt=2 credentials=true parsedChallenge=false"},
        {CCAPILogText::trustingSelfSigned("192.168.1.2"),
         "TLS trusting self-signed cert host=192.168.1.2 \u2192 useCredential"},
        {CCAPILogText::defaultChallengeHandling("NSURLAuthenticationMethodServerTrust", "h"),
         "TLS challenge method=NSURLAuthenticationMethodServerTrust host=h \u2192 performDefaultHandling"},
        {CCAPILogText::hostMismatch("evil", "192.168.1.2"),
         "TLS host mismatch: challenge host=evil expected=192.168.1.2 \u2192 performDefaultHandling "
         "(self-signed cert will be REJECTED)"},
    };
    // EXPECT rather than ASSERT, so one run reports every line that differs.
    for (const auto& [actual, expected] : lines) {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(CCAPILogTest, TheLevelChangesSafelyWhileOtherThreadsWrite) {
    SystemLog::CapturingSink sink;
    std::atomic<bool> stop = false;
    std::atomic<int> built = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            // Each writer makes one debug and one error call per turn. At level error only the
            // second is built, at trace both, at off neither.
            while (!stop.load()) {
                CCAPILog::debug(Category::transport, [&] {
                    ++built;
                    return std::string("d");
                });
                CCAPILog::error(Category::auth, [&] {
                    ++built;
                    return std::string("e");
                });
            }
        });
    }
    // Switch the level while the writers run, until each level has been seen by messages.
    int switches = 0;
    // Both conditions must be met before the loop ends: at least 2000 switches and at least 1000
    // messages built, so that slow writers still overlap with the switching.
    while (switches < 2000 || built.load() < 1000) {
        // Cycles by remainder: 0 sets off, 1 sets error, 2 sets trace.
        CCAPILog::setLevel(switches % 3 == 0 ? Level::off : switches % 3 == 1 ? Level::error : Level::trace);
        ++switches;
    }
    // The writers must be told to stop and be joined before the counter and the entries are read,
    // otherwise the two numbers could still be moving.
    stop = true;
    for (auto& writer : writers) {
        writer.join();
    }
    // Every message built was written, whole and in its own category.
    const auto entries = sink.entries();
    // A message whose producer ran is written even if the level drops meanwhile, so the counts
    // agree exactly.
    EXPECT_EQ(entries.size(), std::size_t(built.load()));
    for (const auto& entry : entries) {
        if (entry.text == "d") {
            EXPECT_EQ(entry.category, "transport");
        } else {
            // Joining text and category checks both at once: "e" with "auth" gives "eauth", and
            // mixed-up pieces of two messages would not.
            EXPECT_EQ(entry.text + entry.category, "eauth");
        }
    }
}

// Both writers' lines as the shared writer gives them to syslog.
std::vector<std::string> messagesAfterOneOfEach(const std::string& marker) {
    // The camera line is an info message and would be dropped at the level off that the fixture
    // sets.
    CCAPILog::setLevel(Level::trace);
    CCAPILog::info(Category::lifecycle, [&] { return CCAPILogText::connectStarted("https://" + marker); });
    SFTPTransport::systemLog()(
        {SFTPLogRecord::Level::info, "sftp.upload", marker + " uploaded", {{"file", "a.jpg"}}});
    CCAPILog::setLevel(Level::off);
    // The camera line carries its subsystem and category in front, as syslog has no field for them
    // here. The photo sync line has no such prefix: its text is followed by its fields as
    // name=value, and the event name is not shown.
    return {"app.korvane.ccapi/lifecycle: connect: https://" + marker, marker + " uploaded file=a.jpg"};
}

TEST_F(CCAPILogTest, CameraAndPhotoSyncLinesShareTheSystemLogEachKeepingWhatItCarries) {
    SystemLog::CapturingSink sink;
    const auto expected = messagesAfterOneOfEach("m");
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 2u);
    // In the captured entry the subsystem and category are still separate fields; they are joined
    // to the text only by messageText.
    EXPECT_EQ(entries[0], (SystemLogEntry{"app.korvane.ccapi", "lifecycle", LOG_INFO, "connect: https://m"}));
    EXPECT_EQ(entries[1],
              (SystemLogEntry{"com.korvane.desktop", "PhotoSync", LOG_INFO, "m uploaded file=a.jpg"}));
    // What syslog receives under the process's one ident, the photo sync line as it always was.
    EXPECT_EQ(SystemLog::processIdent(), "com.korvane.desktop.PhotoSync");
    EXPECT_EQ(SystemLog::messageText(entries[0]), expected[0]);
    EXPECT_EQ(SystemLog::messageText(entries[1]), expected[1]);
}

TEST_F(CCAPILogTest, CameraAndPhotoSyncLinesReachTheJournal) {
    if (testing::runCommand({"journalctl", "--version"}).exitCode != 0) {
        GTEST_SKIP() << "journalctl is not installed: no journal to read back";
    }
    if (!std::filesystem::exists("/run/systemd/journal/socket") || !std::filesystem::exists("/dev/log")) {
        GTEST_SKIP() << "no journald runs here (no /run/systemd/journal/socket or /dev/log)";
    }
    // The process id alone can be reused, so the clock's count is added to keep lines of earlier
    // runs in the journal from matching.
    const std::string marker = "korvane-" + std::to_string(::getpid()) + "-" +
                               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto expected = messagesAfterOneOfEach(marker);
    // Asks for bare message texts, limited to the shared ident and to this process.
    const std::vector<std::string> query = {"journalctl",
                                            "--no-pager",
                                            "-o",
                                            "cat",
                                            "-t",
                                            std::string(SystemLog::processIdent()),
                                            "_PID=" + std::to_string(::getpid())};
    std::string output;
    // Journald stores lines in its own time, so poll. The photo sync line is awaited because it is
    // written last.
    const bool found = testing::waitUntil(
        [&] {
            output = testing::runCommand(query).output;
            return output.find(expected[1]) != std::string::npos;
        },
        std::chrono::seconds(30));
    // A lack of permission is looked for only after the wait has failed; other failures go on to
    // the assertion below.
    if (!found && output.find("insufficient permissions") != std::string::npos) {
        GTEST_SKIP() << "journald runs, but this user may not read the journal: " << output;
    }
    ASSERT_TRUE(found) << output;
    // One line each, the camera line first.
    const auto camera = output.find(expected[0] + "\n");
    // The newline in the search makes sure the line ends there and carries nothing extra.
    ASSERT_NE(camera, std::string::npos) << output;
    EXPECT_LT(camera, output.find(expected[1] + "\n")) << output;
}

// The private /dev/log of the test below, inside namespaces of this process's own: a fresh
// process (syslog never opened before) writes its lines there and prints what arrived.
constexpr const char* privateLogVariable = "KORVANE_TEST_PRIVATE_DEV_LOG";

bool writeFile(const char* path, const std::string& text) {
    // Opens without O_CREAT, as the /proc files it is used on already exist.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The text has to go out in a single write, since the id map files take their contents in one
    // call; a partial write counts as failure.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// Why a private /dev/log could not be made, or nothing; the socket is bound to `fd`.
std::optional<std::string> makePrivateDevLog(int& fd) {
    // Read the ids before entering the new user namespace: inside it they appear as the overflow
    // id until the maps below are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The kernel refuses a new user namespace to a process with several threads, so this has to
    // run in a process that has started none.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("no user and mount namespace: ") + std::strerror(errno);
    }
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // The line "0 1000 1" would map id 0 inside to 1000 outside, for one id, which gives the
    // rights for the mounts below.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return std::string("the namespace's ids cannot be mapped: ") + std::strerror(errno);
    }
    // Propagation is turned off for the whole tree first, so that the empty /dev mounted next
    // stays within this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/dev", "tmpfs", 0, nullptr) != 0) {
        return std::string("no private /dev: ") + std::strerror(errno);
    }
    fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Eight characters and the terminating zero, well within sun_path.
    std::strcpy(address.sun_path, "/dev/log");
    // Binding creates the socket file in the fresh /dev. It has to exist before the first syslog
    // call of this process, which connects to that path.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::string("no socket at /dev/log: ") + std::strerror(errno);
    }
    return std::nullopt;
}

TEST(CCAPILogPrivateDevLog, WritesBothLinesAndTheOldPhotoSyncLine) {
    // The variable is set only for the child run started by the next test, so an ordinary run of
    // all tests skips this one and keeps its own namespaces.
    if (std::getenv(privateLogVariable) == nullptr) {
        GTEST_SKIP() << "runs only inside the test that reads syslog's datagrams";
    }
    int fd = -1;
    // A refusal is printed and the test passes, so the parent can tell an unsuitable system from a
    // real failure and skip.
    if (auto refusal = makePrivateDevLog(fd)) {
        std::cout << "refused=" << *refusal << "\n";
        return;
    }
    // Sends two of the three datagrams through the shared writer; the direct syslog call after it
    // sends the third, for comparison.
    messagesAfterOneOfEach("m");
    // The photo sync line as the sink wrote it on its own before the shared writer.
    ::openlog("com.korvane.desktop.PhotoSync", LOG_PID, LOG_USER);
    ::syslog(LOG_INFO, "%s", "m uploaded file=a.jpg");
    // The parent needs this number because the ident in each datagram carries the process id.
    std::cout << "pid=" << ::getpid() << "\n";
    char buffer[4096];
    for (int i = 0; i < 3; ++i) {
        // A local datagram is queued as soon as it is sent, so all three are already here. Not
        // waiting turns a missing one into an error instead of a hang.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        ASSERT_GT(n, 0) << std::strerror(errno);
        std::cout << "datagram=" << std::string(buffer, std::size_t(n)) << "\n";
    }
}

TEST(CCAPILogSystemLog, SyslogReceivesThePhotoSyncLineAsBeforeAndTheCameraLineUnderTheSameIdent) {
    // Runs this same binary again: the child needs a process in which syslog has not yet been
    // opened and whose namespaces do not affect the other tests.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run = testing::runCommand(
        {"env", std::string(privateLogVariable) + "=1", self, "--gtest_filter=CCAPILogPrivateDevLog.*"});
    std::map<std::string, std::vector<std::string>> said;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // Keeps only lines whose first "=" comes before any space, which drops the test
        // framework's own output. A line without a space passes too, as npos is larger than any
        // position. The value may hold further "=" signs, like file=a.jpg.
        if (const auto equals = line.find('='); equals != std::string::npos && line.find(' ') > equals) {
            said[line.substr(0, equals)].push_back(line.substr(equals + 1));
        }
    }
    // Asked with contains, since indexing a missing key would insert it; checked first because a
    // refused child also exits with 0.
    if (said.contains("refused")) {
        GTEST_SKIP() << "no private /dev/log to read syslog's datagrams from: " << said["refused"][0];
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(said["datagram"].size(), 3u) << run.output;
    ASSERT_EQ(said["pid"].size(), 1u) << run.output;
    // "<14>" (user, info), the time, then the ident and the text; the time is the only part that
    // may differ between the lines.
    const std::string ident = " com.korvane.desktop.PhotoSync[" + said["pid"][0] + "]: ";
    std::vector<std::string> afterTime;
    for (const auto& datagram : said["datagram"]) {
        // The number is facility times 8 plus priority: user is 1 and info is 6, so 14.
        EXPECT_TRUE(datagram.starts_with("<14>")) << datagram;
        // Cutting at the ident removes the priority and the time, the part that may change between
        // two lines.
        const auto at = datagram.find(ident);
        ASSERT_NE(at, std::string::npos) << datagram;
        afterTime.push_back(datagram.substr(at));
    }
    EXPECT_EQ(afterTime[0], ident + "app.korvane.ccapi/lifecycle: connect: https://m");
    EXPECT_EQ(afterTime[1], ident + "m uploaded file=a.jpg");
    // The times themselves may differ, but their format must not, so the lengths before the ident
    // are compared.
    EXPECT_EQ(said["datagram"][1].substr(0, said["datagram"][1].find(ident)).size(),
              said["datagram"][2].substr(0, said["datagram"][2].find(ident)).size());
    // The line from the shared writer must equal the one sent by the direct syslog call, byte for
    // byte from the ident on.
    EXPECT_EQ(afterTime[1], afterTime[2]);
}

} // namespace
} // namespace korvane
