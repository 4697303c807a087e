// The command-line tool in the tests: it signs in and out of one environment by saving or
// clearing that environment's pair in credentials.json, through the same store, lock directory
// and atomic replacement as the tool.
//
//   KorvaneCredentialsTool save <credentials.json> <environment> <token> <refresh token>
//   KorvaneCredentialsTool clear <credentials.json> <environment>
//
// Exit status: 0 done, 1 usage, 2 failure.

#include "Concurrency/TestLoop.h"
#include "KorvaneHome/credentials/CredentialsStore.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace korvane;
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        TestLoop loop;
        if (command == "save" && argc == 6) {
            CredentialsStore store(argv[2], argv[3]);
            loop.run([&] { return store.save(StoredCredentials{argv[4], argv[5]}); });
            return 0;
        }
        if (command == "clear" && argc == 4) {
            CredentialsStore store(argv[2], argv[3]);
            loop.run([&] { return store.remove(); });
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::fprintf(stderr,
                 "usage: %s save <path> <environment> <token> <refresh token> | clear <path> <environment>\n",
                 argv[0]);
    return 1;
}
