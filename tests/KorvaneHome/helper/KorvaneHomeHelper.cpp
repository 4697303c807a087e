// The other program in the tests: it does what the command-line tool does with the shared
// files, each read-modify-write under the file's lock directory and replaced by rename.
//
//   KorvaneHomeHelper count <path> <times>
//       adds one to the number in <path>, <times> times
//   KorvaneHomeHelper credentials <path> <environment> <times>
//       stores "<environment>-<i>" as the environment's token in credentials.json, i = 1…<times>,
//       and checks each time that the file still holds the pair it wrote the time before
//   KorvaneHomeHelper ledger-append <path> <text>
//       appends <text> exactly as given to the upload ledger (a header first when the file is new)
//   KorvaneHomeHelper ledger-batches <path> <scope> <count>
//       appends <count> batches of two entry lines each, "/cli/<i>/a" and "/cli/<i>/b"
//   KorvaneHomeHelper ledger-rewrite <path> <generation> <text>
//       replaces the ledger by a new file: a header naming <generation>, then <text>
//   KorvaneHomeHelper state-add-tasks <path> <prefix> <count>
//       adds <count> tasks "<prefix>-<i>" to upload-state.json, one read-modify-write each, and
//       checks each time that the tasks it added before are still there
//   KorvaneHomeHelper state-add-tasks-on-cue <path> <prefix> <count>
//       as state-add-tasks, but each task only once a line arrives on its input, printing "added"
//       when it is written
//   KorvaneHomeHelper hold-lock <path>
//       takes the lock directory of <path>, prints "held" and keeps it until its input ends
//   KorvaneHomeHelper credentials-unreadable <path>
//       loads, saves and removes a pair in the credentials file at <path>, which it must not be
//       able to read: the exit status has bit 1, 2 or 4 set for a load, save or remove that did
//       not fail as an unreadable file ("Unable to read credentials at <path>", "open", EACCES)
//   KorvaneHomeHelper write-forever <path> <bytes>
//       replaces <path> by <bytes> bytes with AtomicFile.write, again and again until killed
//   KorvaneHomeHelper hold-lease <state-path> <scope>
//       takes the upload lease of <scope> beside <state-path>, prints "held" and keeps it until
//       its input ends
//
// Exit status: 0 done, 1 usage, 2 failure, 3 lock not obtained, 4 its own earlier write was lost.

#include "Concurrency/TestLoop.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadStateStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

using namespace korvane;

namespace {

// Gives up only after many rounds of the lock's own retries: on a machine busy with other tests
// a holder can keep the lock longer than one round waits, and that says nothing about whether
// an update was lost.
template <class Body> void withLockPatiently(TestLoop& loop, const std::string& path, Body body) {
    for (int round = 1;; ++round) {
        try {
            loop.run(
                [&]() { return ProperLockfile::withLock(path, ProperLockfile::Options::default_(), body); });
            return;
        } catch (const ProperLockfile::LockedError&) {
            if (round == 50) {
                throw;
            }
        }
    }
}

int count(TestLoop& loop, const std::string& path, int times) {
    for (int i = 0; i < times; ++i) {
        withLockPatiently(loop, path, [&]() -> Async<void> {
            long value = 0;
            if (auto bytes = POSIX::readFileIfExists(path)) {
                value = std::strtol(std::string(bytes->begin(), bytes->end()).c_str(), nullptr, 10);
            }
            AtomicFile::write(std::to_string(value + 1), path);
            co_return;
        });
    }
    return 0;
}

int credentials(TestLoop& loop, const std::string& path, const std::string& environment, int times) {
    std::string previous;
    for (int i = 1; i <= times; ++i) {
        bool lost = false;
        loop.run([&]() {
            return ProperLockfile::withLock(path, ProperLockfile::Options::default_(), [&]() -> Async<void> {
                OrderedJSON::Object document;
                if (auto bytes = POSIX::readFileIfExists(path)) {
                    document = *OrderedJSON::parse(std::span<const std::uint8_t>(*bytes)).objectValue();
                }
                OrderedJSON::Object environments;
                if (const auto* existing = document.value("environments")) {
                    environments = *existing->objectValue();
                }
                const auto* mine = environments.value(environment);
                const std::string stored = mine ? mine->objectValue()->stringOrEmpty("token") : "";
                lost = stored != previous;
                const std::string token = environment + "-" + std::to_string(i);
                environments.setValue(environment, OrderedJSON(OrderedJSON::Object{
                                                       {"token", OrderedJSON(token)},
                                                       {"refreshToken", OrderedJSON("refresh-" + token)}}));
                document.setValue("version", OrderedJSON(2));
                document.setValue("environments", OrderedJSON(std::move(environments)));
                AtomicFile::write(OrderedJSON::fileData(OrderedJSON(std::move(document))), path);
                previous = token;
                co_return;
            });
        });
        if (lost) {
            std::fprintf(stderr, "earlier write of %s lost at %d\n", environment.c_str(), i);
            return 4;
        }
    }
    return 0;
}

// What the command-line tool writes: compact JSON lines, the header first in a new file.
std::string ledgerHeader(const std::string& generation) {
    return OrderedJSON::text(OrderedJSON(OrderedJSON::Object{{"v", 1}, {"ledger", OrderedJSON(generation)}}),
                             0) +
           "\n";
}

void underLock(TestLoop& loop, const std::string& path, const std::function<void()>& work) {
    loop.run([&]() {
        return ProperLockfile::withLock(path, ProperLockfile::Options::default_(), [&]() -> Async<void> {
            work();
            co_return;
        });
    });
}

void appendToLedger(const std::string& path, const std::string& text, bool mendTornLine) {
    std::string prefix;
    const auto status = POSIX::fileStatusIfExists(path);
    if (!status || status->size == 0) {
        prefix = ledgerHeader("cli-" + std::to_string(::getpid()));
    } else if (mendTornLine) {
        const auto last = POSIX::readBytes(POSIX::openForReading(path), status->size - 1, 1);
        prefix = last.front() == '\n' ? "" : "\n";
    }
    POSIX::appendFile(path, prefix + text, 0600);
}

std::string ledgerEntry(const std::string& scope, const std::string& path, int i) {
    OrderedJSON::Object entry{{"v", 1},
                              {"scope", OrderedJSON(scope)},
                              {"path", OrderedJSON(path)},
                              {"size", i},
                              {"mtimeMs", 1700000000000.5 + i},
                              {"name", OrderedJSON(path.substr(path.rfind('/') + 1))},
                              {"ack", "transfer"},
                              {"source", "remote"},
                              {"at", "2024-01-01T00:00:00.000Z"}};
    return OrderedJSON::text(OrderedJSON(std::move(entry)), 0) + "\n";
}

int ledgerBatches(TestLoop& loop, const std::string& path, const std::string& scope, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string prefix = "/cli/" + std::to_string(i);
        withLockPatiently(loop, path, [&]() -> Async<void> {
            appendToLedger(path, ledgerEntry(scope, prefix + "/a", i) + ledgerEntry(scope, prefix + "/b", i),
                           true);
            co_return;
        });
    }
    return 0;
}

// The other program's own task object: its keys in its own order, and one this program does not
// know.
OrderedJSON task(const std::string& id) {
    return OrderedJSON(OrderedJSON::Object{{"id", OrderedJSON(id)},
                                           {"status", "queued"},
                                           {"batchId", "cli-batch"},
                                           {"accountId", "A"},
                                           {"path", OrderedJSON("/cli/" + id)},
                                           {"canonicalPath", OrderedJSON("/cli/" + id)},
                                           {"name", OrderedJSON(id)},
                                           {"size", 1},
                                           {"mtimeMs", 1},
                                           {"progress", 0},
                                           {"transferredBytes", 0},
                                           {"addedAt", "2024-01-01T00:00:00.000Z"},
                                           {"cliRetries", 0}});
}

// The next line on the input; false at its end.
bool awaitCue() {
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
    }
}

int stateAddTasks(TestLoop& loop, const std::string& path, const std::string& prefix, int count, bool onCue) {
    bool lost = false;
    for (int i = 0; i < count && !lost; ++i) {
        if (onCue && !awaitCue()) {
            return 1;
        }
        underLock(loop, path, [&] {
            OrderedJSON document(OrderedJSON::Object{{"version", 1},
                                                     {"tasks", OrderedJSON::Array{}},
                                                     {"paused", false},
                                                     {"knownHosts", OrderedJSON::Object{}}});
            if (auto bytes = POSIX::readFileIfExists(path)) {
                document = OrderedJSON::parse(std::span<const std::uint8_t>(*bytes));
            }
            auto& tasks = *document.objectValue()->value("tasks")->arrayValue();
            int mine = 0;
            for (const auto& existing : tasks) {
                mine += existing.objectValue()->stringOrEmpty("id").starts_with(prefix + "-") ? 1 : 0;
            }
            lost = mine != i;
            tasks.push_back(task(prefix + "-" + std::to_string(i)));
            AtomicFile::write(OrderedJSON::fileData(document), path);
        });
        if (onCue && !lost) {
            std::fputs("added\n", stdout);
            std::fflush(stdout);
        }
    }
    return lost ? 4 : 0;
}

// Holds the lock until the test closes the helper's input.
int holdUntilInputEnds(const std::function<void()>& release) {
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
    release();
    return 0;
}

} // namespace

int credentialsUnreadable(TestLoop& loop, const std::string& path) {
    const std::string expected = "Unable to read credentials at " + path;
    int failures = 0;
    const auto check = [&](int bit, const std::function<void()>& call) {
        try {
            call();
            failures |= bit;
        } catch (const CredentialsError& error) {
            if (error.what() != expected || !error.underlyingFailure() ||
                error.underlyingFailure()->operation() != "open" ||
                error.underlyingFailure()->code() != EACCES) {
                failures |= bit;
            }
        }
    };
    const CredentialsStore staging(path, "staging");
    check(1, [&] { CredentialsStore(path, "cli").load(); });
    check(2, [&] { loop.run([&]() { return staging.save({"t", "r"}); }); });
    check(4, [&] { loop.run([&]() { return CredentialsStore(path, "cli").remove(); }); });
    return failures;
}

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        TestLoop loop;
        if (command == "count" && argc == 4) {
            return count(loop, argv[2], std::atoi(argv[3]));
        }
        if (command == "credentials" && argc == 5) {
            return credentials(loop, argv[2], argv[3], std::atoi(argv[4]));
        }
        if (command == "ledger-append" && argc == 4) {
            underLock(loop, argv[2], [&] { appendToLedger(argv[2], argv[3], false); });
            return 0;
        }
        if (command == "ledger-batches" && argc == 5) {
            return ledgerBatches(loop, argv[2], argv[3], std::atoi(argv[4]));
        }
        if (command == "ledger-rewrite" && argc == 5) {
            underLock(loop, argv[2], [&] { AtomicFile::write(ledgerHeader(argv[3]) + argv[4], argv[2]); });
            return 0;
        }
        if (command == "state-add-tasks" && argc == 5) {
            return stateAddTasks(loop, argv[2], argv[3], std::atoi(argv[4]), false);
        }
        if (command == "state-add-tasks-on-cue" && argc == 5) {
            return stateAddTasks(loop, argv[2], argv[3], std::atoi(argv[4]), true);
        }
        if (command == "hold-lease" && argc == 4) {
            auto held = loop.run([&]() { return UploadStateStore(argv[2]).acquireLease(argv[3]); });
            return holdUntilInputEnds([&] { held->release(); });
        }
        if (command == "credentials-unreadable" && argc == 3) {
            return credentialsUnreadable(loop, argv[2]);
        }
        if (command == "write-forever" && argc == 4) {
            const std::string contents(static_cast<std::size_t>(std::atol(argv[3])), 'x');
            for (;;) {
                AtomicFile::write(contents, argv[2]);
            }
        }
        if (command == "hold-lock" && argc == 3) {
            ProperLockfile::createParentDirectory(argv[2]);
            auto held = loop.run(
                [&]() { return ProperLockfile::lock(argv[2], ProperLockfile::Options::default_()); });
            return holdUntilInputEnds([&] { held->release(); });
        }
    } catch (const ProperLockfile::LockedError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: %s <command> <arguments>… (see the comment at the top of its source)\n",
                 argv[0]);
    return 1;
}
