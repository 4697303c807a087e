// The command-line tool's upload ledger in the tests: a second real process that records files it
// delivered by appending to upload-ledger.jsonl through the same ledger, lock directory and line
// format as the tool, so the application sees them as another program's uploads.
//
//   KorvaneLedgerTool record <upload-ledger.jsonl> <API host> <account id> <file>...
//
// Each file is recorded as the service confirmed it, under its real path, with the size and
// modification time it has now. Exit status: 0 done, 1 usage, 2 failure.

#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadLedger.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace korvane;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "record" || argc < 6) {
        std::fprintf(stderr, "usage: %s record <ledger path> <API host> <account id> <file>...\n", argv[0]);
        return 1;
    }
    try {
        const std::string scope = UploadLedger::scope(argv[3], argv[4]);
        std::vector<UploadLedgerEntry> records;
        for (int i = 5; i < argc; ++i) {
            const std::string path = POSIX::realPath(argv[i]);
            const POSIX::FileStatus status = POSIX::fileStatus(path, true);
            UploadLedgerEntry record;
            record.scope = scope;
            record.path = path;
            record.size = double(status.size);
            record.mtimeMs = status.modifiedMilliseconds;
            record.name = path.substr(path.rfind('/') + 1);
            record.ack = UploadAcknowledgement::server;
            records.push_back(std::move(record));
        }
        TestLoop loop;
        auto ledger = std::make_shared<UploadLedger>(argv[2], *KorvaneLogger::silent());
        loop.run([&] { return ledger->record(records); });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
