// The other program in the tests: it does what the command-line tool does with the shared
// files, each read-modify-write under the file's lock directory and replaced by rename.
//
//   KorvaneHomeHelper count <path> <times>
//       adds one to the number in <path>, <times> times
//   KorvaneHomeHelper credentials <path> <environment> <times>
//       stores "<environment>-<i>" as the environment's token in credentials.json, i = 1…<times>,
//       and checks each time that the file still holds the pair it wrote the time before
//
// Exit status: 0 done, 1 usage, 2 failure, 3 lock not obtained, 4 its own earlier write was lost.

#include "Concurrency/TestLoop.h"
#include "KorvaneHome/AtomicFile.h"
#include "KorvaneHome/OrderedJSON.h"
#include "KorvaneHome/POSIX.h"
#include "KorvaneHome/ProperLockfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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
            if (round == 50)
                throw;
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

} // namespace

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
    } catch (const ProperLockfile::LockedError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: %s count <path> <times> | credentials <path> <environment> <times>\n",
                 argv[0]);
    return 1;
}
