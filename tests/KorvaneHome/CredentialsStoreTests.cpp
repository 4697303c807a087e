/*
 * Drives CredentialsStore against real files in a temporary directory and pins what it leaves on
 * disk: the text, the permissions and the absence of leftovers. Most tests plant or save a file,
 * call the store through the fixture's helpers, then compare the whole file with a literal. Loads
 * are direct calls, while saves and removes are run to their end on a TestLoop. The fixture's
 * stores wait for their lock on a manual clock; the FIFO and two-process tests construct stores
 * without it, so their waits are real. Two cases start a helper program, because a lack of read
 * permission and a rival writer need another process.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "FIFOInPlace.h"
#include "HelperProcess.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/files/POSIX.h"
#include "testing/TemporaryDirectory.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::testing::FIFOInPlace;
using korvane::testing::HelperProcess;
using korvane::testing::TemporaryDirectory;

namespace {

class CredentialsStoreTest : public ::testing::Test {
protected:
    // Declaration order matters here: folder is built from dir, path from folder, and clock from
    // loop, and members are initialized from top to bottom.
    TemporaryDirectory dir;
    // Two levels below the temporary directory, so that a first save has to create both "home" and
    // ".korvane".
    std::string folder = dir / "home/.korvane";
    std::string path = folder + "/credentials.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};

    // Builds a new store for each call, so nothing remembered in an earlier object can hide what
    // the file really holds. The timing points at the fixture's own clock and loop, which outlive
    // the store.
    CredentialsStore store(const std::string& environment) {
        return CredentialsStore(path, environment, ProperLockfile::Timing{&clock, &loop});
    }
    void save(const std::string& environment, const std::string& token, const std::string& refreshToken) {
        // The store is a temporary that ends with the lambda, so whatever save returns must not
        // need it afterwards.
        loop.run([&]() { return store(environment).save({token, refreshToken}); });
    }
    void remove(const std::string& environment) {
        loop.run([&]() { return store(environment).remove(); });
    }
    // Goes past the store's lock and checks, so a test can plant text that the store itself would
    // refuse to write.
    void writeFile(const std::string& text) {
        POSIX::createDirectories(folder, 0700);
        POSIX::writeFile(path, text, 0600);
    }
    std::string contents() const {
        const auto bytes = POSIX::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    bool exists() const { return POSIX::fileStatusIfExists(path).has_value(); }
    // Only the file itself: no lock directory or temporary sibling stays behind.
    std::vector<std::string> folderEntries() const { return POSIX::listDirectory(folder); }
};

// Returns a sentence instead of failing when nothing is thrown, so the caller's comparison fails
// and shows it. Exceptions of other types pass through and fail the test.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CredentialsError& error) {
        // Errors about the file's content or the given tokens carry no system failure; that is
        // what tells them apart from read errors, as in the FIFO test.
        EXPECT_FALSE(error.underlyingFailure()) << error.what();
        return error.what();
    }
    return "no CredentialsError";
}

} // namespace

TEST_F(CredentialsStoreTest, FirstSaveCreatesPrivateFolderAndFile) {
    // With no file, loading, listing and removing succeed quietly, and none of them may create the
    // file.
    EXPECT_EQ(store("staging").load(), std::nullopt);
    EXPECT_EQ(store("staging").readAll(), std::nullopt);
    EXPECT_TRUE(store("staging").environmentNames().empty());
    remove("staging");
    EXPECT_FALSE(exists());

    save("staging", "tok", "ref");
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "environments": {
    "staging": {
      "token": "tok",
      "refreshToken": "ref"
    }
  }
}
)");
    EXPECT_EQ(POSIX::fileStatus(path, true).mode, 0600);
    EXPECT_EQ(POSIX::fileStatus(folder, true).mode, 0700);
    EXPECT_EQ(POSIX::fileStatus(dir / "home", true).mode, 0700);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"credentials.json"});
    EXPECT_EQ(store("staging").load(), (StoredCredentials{"tok", "ref"}));
}

TEST_F(CredentialsStoreTest, DefaultEnvironmentIsCopiedToTheTopLevel) {
    save("staging", "s1", "s2");
    save("default", "d1", "d2");
    save("staging", "s3", "s4"); // replaced in place
    // Comparing the full text also fixes the key order, the indentation and the final line feed.
    // "staging" was saved first and stays first after its second save, while the top level holds
    // d1 and d2, the pair of "default".
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "token": "d1",
  "refreshToken": "d2",
  "environments": {
    "staging": {
      "token": "s3",
      "refreshToken": "s4"
    },
    "default": {
      "token": "d1",
      "refreshToken": "d2"
    }
  }
}
)");
    // The names come from the file, so the store's own environment "x", which was never saved, is
    // not among them.
    EXPECT_EQ(store("x").environmentNames(), (std::vector<std::string>{"staging", "default"}));

    // Must take the top-level copy away together with the entry.
    remove("default");
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "environments": {
    "staging": {
      "token": "s3",
      "refreshToken": "s4"
    }
  }
}
)");
    // Removing the last environment removes the file.
    remove("staging");
    EXPECT_FALSE(exists());
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(CredentialsStoreTest, FirstFormatIsReadAndRewrittenInTheSecond) {
    // The single pair counts as "default", so "staging" is merely absent and not an error. The
    // extra "user" field is not carried over by the rewrite.
    writeFile(R"({"token":"old-t","refreshToken":"old-r","user":"someone"})");
    EXPECT_EQ(store("default").load(), (StoredCredentials{"old-t", "old-r"}));
    EXPECT_EQ(store("staging").load(), std::nullopt);
    save("staging", "s1", "s2");
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "token": "old-t",
  "refreshToken": "old-r",
  "environments": {
    "default": {
      "token": "old-t",
      "refreshToken": "old-r"
    },
    "staging": {
      "token": "s1",
      "refreshToken": "s2"
    }
  }
}
)");
}

TEST_F(CredentialsStoreTest, FileWithoutUsableStructureFailsLoadsAndIsReplacedOrDeleted) {
    // The last two cases are valid JSON without an environments key, and are reported as a missing
    // token pair, even where the version says 2.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"version":2,"environments":[]})", " must contain an environments object"},
        {"{\"environments\": {", " contain invalid JSON"},
        {"not json", " contain invalid JSON"},
        {R"(["token","refreshToken"])", " must contain non-empty token and refreshToken fields"},
        {R"({"version":2})", " must contain non-empty token and refreshToken fields"},
    };
    for (const auto& [text, message] : cases) {
        writeFile(text);
        EXPECT_EQ(messageOf([&] { store("staging").load(); }), "Credentials at " + path + message) << text;
        EXPECT_EQ(messageOf([&] { store("staging").environmentNames(); }),
                  "Credentials at " + path + message);

        // Nothing in such a file can be kept, so the save starts from an empty set and "staging"
        // ends up as the only name.
        save("staging", "t", "r");
        EXPECT_EQ(store("staging").environmentNames(), std::vector<std::string>{"staging"}) << text;

        // Planted again because the save has just replaced it. The remove deletes the file
        // although "staging" is not in it; a file with a sound structure would be left alone.
        writeFile(text);
        remove("staging");
        EXPECT_FALSE(exists()) << text;
    }
}

TEST_F(CredentialsStoreTest, OneBadEntryFailsEveryLoadButNoSaveDropsTheOthers) {
    const std::string original = R"({
  "version": 2,
  "environments": {
    "cli": {"token": "c1", "refreshToken": "c2"},
    "broken": {"token": "b1", "refreshToken": ""},
    "odd": ["kept", "as", "is"]
  }
})";
    writeFile(original);
    const std::string badPairs =
        "Credentials at " + path + " must contain non-empty token and refreshToken fields";
    // The pair of "cli" is good, yet its load fails: the entries are checked together, not just
    // the one asked for. For the same reason "staging" gives an error here instead of nullopt.
    EXPECT_EQ(messageOf([&] { store("cli").load(); }), badPairs);
    EXPECT_EQ(messageOf([&] { store("staging").load(); }), badPairs);

    // The other environments' entries are written back exactly as they were read.
    save("staging", "s1", "s2");
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "environments": {
    "cli": {
      "token": "c1",
      "refreshToken": "c2"
    },
    "broken": {
      "token": "b1",
      "refreshToken": ""
    },
    "odd": [
      "kept",
      "as",
      "is"
    ],
    "staging": {
      "token": "s1",
      "refreshToken": "s2"
    }
  }
}
)");
    // Removing works while "broken" is still bad, and "odd" can be removed by name although it is
    // not a pair at all.
    remove("staging");
    remove("odd");
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "environments": {
    "cli": {
      "token": "c1",
      "refreshToken": "c2"
    },
    "broken": {
      "token": "b1",
      "refreshToken": ""
    }
  }
}
)");
    // Saving the broken environment's own pair mends the file.
    save("broken", "b1", "b2");
    // "odd" is already gone, so "broken" was the last bad entry and its new pair makes "cli"
    // loadable again.
    EXPECT_EQ(store("cli").load(), (StoredCredentials{"c1", "c2"}));
    EXPECT_EQ(store("broken").load(), (StoredCredentials{"b1", "b2"}));

    // A bad pair of the first format is kept too, at the top level and as "default".
    writeFile(R"({"token":"only-token"})");
    save("staging", "s1", "s2");
    // The missing refreshToken is not filled in; both copies show only the field that was there.
    EXPECT_EQ(contents(), R"({
  "version": 2,
  "token": "only-token",
  "environments": {
    "default": {
      "token": "only-token"
    },
    "staging": {
      "token": "s1",
      "refreshToken": "s2"
    }
  }
}
)");
}

TEST_F(CredentialsStoreTest, EmptyTokensAreRefusedBeforeAnythingIsTouched) {
    const std::string badPairs =
        "Credentials at " + path + " must contain non-empty token and refreshToken fields";
    EXPECT_EQ(messageOf([&] { store("staging").validate("", "r"); }), badPairs);
    EXPECT_EQ(messageOf([&] { save("staging", "t", ""); }), badPairs);
    // The refused save did not even create the folder, so the check comes before any work on disk.
    EXPECT_FALSE(POSIX::fileStatusIfExists(folder));

    // Written on one line, so that a rewrite in the store's indented layout would show in the
    // comparison below.
    writeFile("{\"token\":\"a\",\"refreshToken\":\"b\"}");
    EXPECT_EQ(messageOf([&] { save("default", "", "r"); }), badPairs);
    EXPECT_EQ(contents(), "{\"token\":\"a\",\"refreshToken\":\"b\"}");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"credentials.json"});
}

TEST_F(CredentialsStoreTest, RemovingAnAbsentEnvironmentLeavesTheFileAlone) {
    const std::string original = R"({"version":2,"environments":{"cli":{"token":"c1","refreshToken":"c2"}}})";
    writeFile(original);
    const auto before = POSIX::fileStatus(path, true);
    remove("staging");
    EXPECT_EQ(contents(), original);
    // Equal text alone would not reveal a file rewritten with the same bytes, so the status is
    // compared too.
    EXPECT_EQ(POSIX::fileStatus(path, true), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"credentials.json"});
}

TEST_F(CredentialsStoreTest, HeldLockEndsTheSaveWithLockedError) {
    writeFile(R"({"version":2,"environments":{}})");
    // The lock is a directory beside the file. Made by hand, it has no holder that would ever
    // release it.
    POSIX::makeDirectory(path + ".lock", 0777);
    auto saving = spawn(loop, [&]() { return store("staging").save({"t", "r"}); });
    // Lets the save reach its wait for the lock before the clock moves; the second then passes
    // without real waiting.
    loop.runUntilIdle();
    clock.advance(std::chrono::seconds(1));
    try {
        loop.run(saving);
        FAIL() << "saved under someone else's lock";
    } catch (const ProperLockfile::LockedError& error) {
        EXPECT_STREQ(error.what(), ("Lock file is already being held: " + path).c_str());
    }
    EXPECT_EQ(contents(), R"({"version":2,"environments":{}})");
}

namespace {

// Runs the helper program as an unprivileged user when the tests run as root (root reads every
// file), and its result is the exit status. It is a program started afresh: a child forked from
// this process, whose worker threads may be running already, would find a pool without threads.
int runHelperWithoutPrivileges(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KORVANE_HOME_HELPER);
    // Holds pointers into the strings of arguments, which must not change from here until the
    // exec. It is filled before the fork, because a child of a process with threads may only make
    // async-signal-safe calls.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const bool root = ::geteuid() == 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed first: once the user is no longer root, setgid would be refused.
        // Exit codes 100 and 127 stay clear of the helper's own results, which add up to 7 at
        // most.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(100);
        }
        ::execv(KORVANE_HOME_HELPER, argv.data());
        ::_exit(127);
    }
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

TEST_F(CredentialsStoreTest, UnreadableFileFailsEveryOperationAndStays) {
    const std::string original = R"({"version":2,"environments":{"cli":{"token":"c1","refreshToken":"c2"}}})";
    writeFile(original);
    if (::geteuid() == 0) {
        // The unprivileged user may work in the folder but not read the file.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        // Owning both folders lets that user create and remove entries there, while the file still
        // belongs to root with mode 0600.
        ASSERT_EQ(::chown((dir / "home").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    } else {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    }
    const int result = runHelperWithoutPrivileges({"credentials-unreadable", path});
    // The status is a sum of bits: 5, for example, means that load and remove failed their checks
    // and save passed.
    EXPECT_EQ(result, 0) << "failed checks (load 1, save 2, remove 4)";
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(contents(), original);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"credentials.json"});
}

// A FIFO would keep every reader waiting for a writer, and a save would wait holding the lock
// while its heartbeat kept the lock fresh, so that every later save failed as locked.
TEST_F(CredentialsStoreTest, FIFOInPlaceOfTheFileFailsAtOnceAndLetsGoOfTheLock) {
    POSIX::createDirectories(folder, 0700);
    // mkfifo creates no parent folders, so the folder has to be there first.
    FIFOInPlace fifo(path);
    // The store's own clock and pool, on a loop of the calling thread that waits longer than
    // the FIFO's time limit, so that a stuck save is released from there.
    const auto onOwnLoop = [](auto start) {
        TestLoop own;
        own.run(start, std::chrono::seconds(60));
    };
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"load", [&] { CredentialsStore(path, "cli").load(); }},
        {"save", [&] { onOwnLoop([&] {
                           return CredentialsStore(path, "staging").save({"t", "r"});
                       }); }},
        // Taking the same lock again: the save has let go of it.
        {"remove", [&] { onOwnLoop([&] { return CredentialsStore(path, "cli").remove(); }); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            fifo.run(call);
            ADD_FAILURE() << name << " succeeded";
        } catch (const CredentialsError& error) {
            EXPECT_EQ(error.what(), "Unable to read credentials at " + path) << name;
            // The placeholder turns a missing cause into two failed comparisons instead of an
            // access to an empty optional.
            const auto failure = error.underlyingFailure().value_or(POSIXFailure("none", "", 0));
            EXPECT_EQ(failure.operation(), "open") << name;
            EXPECT_EQ(failure.code(), ENXIO) << name;
        } catch (const std::exception& other) {
            ADD_FAILURE() << name << ": " << other.what();
        }
    }
    // Unreadable is treated differently from malformed: a save would replace broken JSON and a
    // remove would delete it, but here both must leave the path as it is.
    EXPECT_TRUE(fifo.isStillThere());
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"credentials.json"});
}

// Both processes rewrite the same file under different names. Were reading and writing back not
// one locked step, one could read, the other save its pair, and the first then write its older
// copy over it.
TEST(CredentialsStore, SavesFromTwoProcessesBothSurvive) {
    TemporaryDirectory dir;
    const std::string path = dir / "home/credentials.json";
    TestLoop loop;
    CredentialsStore store(path, "desktop");
    // Starts at once and runs beside the loop below. Being declared after dir, it is destroyed
    // earlier, and its destructor waits for the process, so a failed ASSERT does not leave the
    // helper writing while dir goes away.
    HelperProcess cli({"credentials", path, "cli", "40"});
    for (int i = 1; i <= 40; ++i) {
        const std::string token = "desktop-" + std::to_string(i);
        loop.run([&]() { return store.save({token, "refresh-" + token}); });
        // Whatever the other process wrote meanwhile, it kept this pair.
        ASSERT_EQ(store.load(), (StoredCredentials{token, "refresh-" + token})) << i;
    }
    // Has to come before the checks below: only after the helper has ended is its 40th pair sure
    // to be in the file.
    EXPECT_EQ(cli.wait(), 0) << "the other process lost a write of its own";
    EXPECT_EQ(CredentialsStore(path, "cli").load(), (StoredCredentials{"cli-40", "refresh-cli-40"}));
    EXPECT_EQ(store.environmentNames().size(), 2u);
    EXPECT_EQ(POSIX::listDirectory(dir / "home"), std::vector<std::string>{"credentials.json"});
}
