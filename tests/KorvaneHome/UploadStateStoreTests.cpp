/*
 * Checks how the upload queue's state file is read, changed and written by UploadStateStore, and
 * what a StoredUploadTask holds. A shared fixture gives each test its own temporary folder and
 * drives the store's operations to their end on a TestLoop, with lock waits on a hand-moved clock.
 * Tests put text on disk, act through read, update, save or importLegacy, then compare the
 * returned state, the file's bytes and the leftover lock. Golden files and a helper process stand
 * for the other program that shares the file, so key order, unknown members and locking are
 * checked against its side too. The last tests let two writers overlap and count the tasks that
 * remain.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "GoldenFiles.h"
#include "HelperProcess.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using korvane::testing::golden;
using korvane::testing::HelperProcess;
using korvane::testing::permissions;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

// Builds a queued task whose path, name and, by default, canonical path come from the id, so tasks
// with different ids share a canonical path only when one is passed in. newTask("t1") gives the
// path "/photos/t1" and the name "t1.jpg". Tests rely on the fixed size of 2048, so changing it
// breaks the import test.
StoredUploadTask newTask(const std::string& id, const std::string& batch = "b1",
                         const std::string& account = "A", const std::string& canonical = "") {
    return StoredUploadTask(id, batch, account, "/photos/" + id,
                            canonical.empty() ? "/photos/" + id : canonical, 1000.5, id + ".jpg", 2048,
                            UploadItemStatus::queued, std::nullopt, "2024-06-01T08:00:00.000Z", std::nullopt);
}

// Keeps the order of the tasks, so comparing the result checks their sequence as well as which are
// present.
std::vector<std::string> ids(const PortableUploadState& state) {
    std::vector<std::string> result;
    for (const auto& task : state.tasks) {
        result.push_back(task.id());
    }
    return result;
}

// The member order matters: path is built from folder, the clock takes the loop's settler, and the
// store keeps company with pointers to both. Members are destroyed in reverse, so the store goes
// before the clock and the loop it was given.
class UploadStateStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    // Only the string is made here. The folder does not exist until the store or writeState
    // creates it, which lets the first test check the missing-file case.
    std::string folder = dir / "home/.korvane";
    std::string path = folder + "/upload-state.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UploadStateStore store{path, ProperLockfile::Timing{&clock, &loop}};

    // Runs the read on the loop until it has finished. A failure comes out as an ordinary
    // exception, which failureOf and EXPECT_THROW depend on.
    PortableUploadState read() {
        return loop.run([&] { return store.read(); });
    }
    PortableUploadState update(std::function<void(PortableUploadState&)> body) {
        return loop.run([&] { return store.update(std::move(body)); });
    }
    // Puts text in place past the store and its lock, so a test can supply content the store would
    // refuse. The folder has to come first, because nothing else may have created it yet.
    void writeState(const std::string& text) {
        POSIX::createDirectories(folder, 0700);
        writeText(path, text);
    }
    // Turns the expected kind of failure into its message and checks on the way that the error
    // names the state file. Other exception types pass through and fail the test, and an operation
    // that succeeds yields "no failure", which matches none of the expected messages.
    template <class F> std::string failureOf(F operation) {
        try {
            operation();
        } catch (const UploadStateError& error) {
            EXPECT_EQ(error.path(), path);
            return error.message();
        }
        return "no failure";
    }
    bool lockLeftBehind() { return std::filesystem::exists(path + ".lock"); }
};

TEST_F(UploadStateStoreTest, AMissingFileIsTheEmptyQueueAndSavesAsTheFourRequiredKeys) {
    const auto state = read();
    EXPECT_TRUE(state.tasks.empty());
    EXPECT_FALSE(state.paused);
    EXPECT_TRUE(state.knownHosts.empty());
    EXPECT_FALSE(state.currentBatchId);
    EXPECT_FALSE(state.migratedFrom);
    EXPECT_FALSE(state.metadata);
    EXPECT_FALSE(std::filesystem::exists(path)) << "reading creates only the folder";
    EXPECT_EQ(permissions(folder), 0700u);

    // A body that changes nothing still makes the store write the file, so this shows what an
    // empty queue looks like on disk.
    update([](PortableUploadState&) {});
    EXPECT_EQ(readText(path), golden("upload-state.empty.json"));
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_FALSE(lockLeftBehind());
}

TEST_F(UploadStateStoreTest, WhatTheOtherProgramWroteSurvivesByteForByteExceptWhatChanged) {
    writeState(golden("upload-state.cli.json"));
    // The body edits the first task only. The second is left alone so that its unusual members can
    // be checked below after passing through a read and a write.
    const auto written = update([](PortableUploadState& state) {
        auto& task = state.tasks.at(0);
        EXPECT_EQ(task.error(), "Connection reset by peer");
        task.setStatus(UploadItemStatus::ready);
        task.setError(std::nullopt);
        task.setProgress(0);
        task.setAck(UploadAcknowledgement::transfer);
        state.paused = false;
        state.setKnownHost("new.example:2222", "SHA256:abc");
    });
    EXPECT_EQ(readText(path), golden("upload-state.cli.saved.json"));
    // The returned state must equal a fresh read, so a caller can go on with it without reading
    // again.
    EXPECT_EQ(written, read());

    // What the accessors read of the other program's task.
    const auto& task = written.tasks.at(1);
    EXPECT_EQ(task.error(), std::nullopt) << "null is no error text";
    EXPECT_EQ(task.imageId(), 1500);
    EXPECT_EQ(task.ack(), UploadAcknowledgement::server);
    EXPECT_EQ(task.endpoint(), std::nullopt) << "a number is no endpoint text";
    // This lies beyond the range of a 64-bit integer, so the time has to be held as a
    // floating-point number to survive.
    EXPECT_EQ(task.mtimeMs(), 1e21);
    EXPECT_EQ(task.status(), UploadItemStatus::success);
    EXPECT_EQ(written.knownHost("upload.korvane.com:23168"),
              "SHA256:n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg");
    EXPECT_EQ(written.knownHost("old.example:22"), std::nullopt) << "a number is no fingerprint";
    EXPECT_EQ(written.migratedFrom, std::vector<std::string>{"korvane-desktop-upload-queue-v2"});
}

TEST_F(UploadStateStoreTest, ANewTaskHasTheOtherProgramsKeyOrderAndLaterKeysGoLast) {
    // The setters show three rules. A new key goes to the end in the order it was set (imageId,
    // then finishedAt), clearing the error removes its key rather than leaving null, and setting
    // an existing key such as batchId keeps its place.
    auto task = newTask("t1");
    task.setError("bad");
    task.setImageId(42);
    task.setFinishedAt("2024-06-01T08:01:00.000Z");
    task.setError(std::nullopt);
    task.setBatchId("b2");
    EXPECT_EQ(task.keys(),
              (std::vector<std::string>{"id", "batchId", "accountId", "path", "canonicalPath", "mtimeMs",
                                        "name", "size", "status", "progress", "transferredBytes", "addedAt",
                                        "imageId", "finishedAt"}));
    EXPECT_EQ(task.batchId(), "b2");
    // An error or finish time given to the constructor takes a fixed place instead: error stands
    // before addedAt and finishedAt after it.
    const auto given = StoredUploadTask("t2", "b", "A", "/p", "/p", 1, "p", 1, UploadItemStatus::failed,
                                        "why", "2024", "2025");
    EXPECT_EQ(given.keys(), (std::vector<std::string>{"id", "batchId", "accountId", "path", "canonicalPath",
                                                      "mtimeMs", "name", "size", "status", "progress",
                                                      "transferredBytes", "error", "addedAt", "finishedAt"}));
    // Values the rules do not fix read as the accessors' defaults.
    auto odd = StoredUploadTask::fromJSON(OrderedJSON(task.toJSON()));
    // The checks below dereference the optional, so the test has to stop here if the task's own
    // JSON is not accepted back.
    ASSERT_TRUE(odd);
    // A number too large for an integer id reads as no id, while a fraction is cut toward zero:
    // -2.9 gives -2.
    odd->setMember("imageId", 1e300);
    EXPECT_EQ(odd->imageId(), std::nullopt);
    odd->setMember("imageId", -2.9);
    EXPECT_EQ(odd->imageId(), -2);
    odd->setMember("ack", "confirmed");
    EXPECT_EQ(odd->ack(), std::nullopt);
    // Unlike ack, status has no empty answer, so an unknown text reads as failed.
    odd->setMember("status", "gone");
    EXPECT_EQ(odd->status(), UploadItemStatus::failed);
}

// A task keeps its fields typed; whatever changed it, through its setters or as a member of any
// value, each accessor answers what a search of the keys of its object would, and the task's
// revision moves with every change and only then.
TEST_F(UploadStateStoreTest, ATaskReadsEveryFieldAsItsObjectHoldsItAfterAnyChange) {
    using Step = std::function<void(StoredUploadTask&)>;
    // The steps build on one another on a single task: once "path" is removed, later steps run
    // without it. A step added here has to alter what the task holds at that point, because the
    // loop expects a new revision after each one.
    const std::vector<std::pair<std::string, Step>> steps = {
        {"status set", [](StoredUploadTask& t) { t.setStatus(UploadItemStatus::uploading); }},
        {"error added", [](StoredUploadTask& t) { t.setError("bad"); }},
        {"a key removed before others", [](StoredUploadTask& t) { t.setMember("path", std::nullopt); }},
        {"status as a member", [](StoredUploadTask& t) { t.setMember("status", "skipped"); }},
        {"an unknown status", [](StoredUploadTask& t) { t.setMember("status", "gone"); }},
        {"status of another type", [](StoredUploadTask& t) { t.setMember("status", 3); }},
        {"status back", [](StoredUploadTask& t) { t.setStatus(UploadItemStatus::success); }},
        {"error removed", [](StoredUploadTask& t) { t.setError(std::nullopt); }},
        {"the other tool's key", [](StoredUploadTask& t) { t.setMember("cliOnly", "kept"); }},
        {"ack and image",
         [](StoredUploadTask& t) {
             t.setAck(UploadAcknowledgement::server);
             t.setImageId(7);
         }},
        {"a value set as a member", [](StoredUploadTask& t) { t.setMember("size", 99); }},
        {"a key outside ASCII", [](StoredUploadTask& t) { t.setMember("n\u00e4me", "x"); }},
        {"progress after it", [](StoredUploadTask& t) { t.setProgress(50); }},
        {"the first key removed", [](StoredUploadTask& t) { t.setMember("id", std::nullopt); }},
        {"finished", [](StoredUploadTask& t) { t.setFinishedAt("2024-06-01T08:01:00.000Z"); }},
    };
    auto task = newTask("t1");
    for (const auto& [name, step] : steps) {
        const auto before = task.revision();
        step(task);
        EXPECT_NE(task.revision(), before) << name;
        // The task's JSON serves as the yardstick: the typed accessors below are compared with a
        // plain lookup of the same keys.
        const auto raw = task.toJSON();
        // A missing key or a value that is not a number counts as 0, which is what the numeric
        // accessors are expected to answer.
        const auto number = [&](const char* key) {
            const OrderedJSON* value = raw.value(key);
            return value ? value->numberValue().value_or(0) : 0;
        };
        // Three situations lead to failed: no status key, a value that is not text (the step that
        // sets 3), and a text that names no known status (the step that sets "gone").
        const auto status = raw.string("status");
        EXPECT_EQ(task.status(),
                  status ? fromRawValue<UploadItemStatus>(*status).value_or(UploadItemStatus::failed)
                         : UploadItemStatus::failed)
            << name;
        EXPECT_EQ(task.id(), raw.stringOrEmpty("id")) << name;
        EXPECT_EQ(task.path(), raw.stringOrEmpty("path")) << name;
        EXPECT_EQ(task.name(), raw.stringOrEmpty("name")) << name;
        EXPECT_EQ(task.canonicalPath(), raw.stringOrEmpty("canonicalPath")) << name;
        EXPECT_EQ(task.error(), raw.string("error")) << name;
        EXPECT_EQ(task.finishedAt(), raw.string("finishedAt")) << name;
        EXPECT_EQ(task.size(), number("size")) << name;
        EXPECT_EQ(task.progress(), number("progress")) << name;
        EXPECT_EQ(task.textView("accountId"), raw.stringOrEmpty("accountId")) << name;
        // Comparing presence alone is enough for ack and imageId here, since the steps give them
        // valid values only. An ack text outside the known ones would be present in the object yet
        // read as none.
        EXPECT_EQ(task.ack().has_value(), raw.string("ack").has_value()) << name;
        EXPECT_EQ(task.imageId().has_value(), raw.value("imageId") != nullptr) << name;
        // A copy reads the same and is the same revision; a change to it is not the original's.
        auto copy = task;
        EXPECT_EQ(copy.revision(), task.revision()) << name;
        // The steps leave progress at 0 or 50, so 1 is a real change in each round and must give
        // the copy a revision of its own.
        copy.setProgress(1);
        EXPECT_NE(copy.revision(), task.revision()) << name;
        EXPECT_EQ(task.progress(), number("progress")) << name;
    }
    const auto written = OrderedJSON(task.toJSON());
    EXPECT_EQ(StoredUploadTask::fromJSON(written).has_value(), false) << "the id was removed";
}

TEST_F(UploadStateStoreTest, RefusesFilesItCannotReadWholeWithTheRightMessage) {
    const std::string valid = R"({"version":1,"tasks":[],"paused":false,"knownHosts":{}})";
    // The closing brace is left off so that withTask can append members before it. Each extra
    // therefore starts with a comma, and one that repeats a key, such as a second "size", replaces
    // the value given here because the last one counts.
    const std::string task =
        R"({"id":"t","batchId":"b","accountId":"A","path":"/p","canonicalPath":"/p","mtimeMs":1,"name":"p",)"
        R"("size":1,"status":"queued","progress":0,"transferredBytes":0,"addedAt":"")";
    const auto withTask = [&](const std::string& extra) {
        return R"({"version":1,"tasks":[)" + task + extra + R"(}],"paused":false,"knownHosts":{}})";
    };
    const std::string unreadable = "Unable to read upload state at " + path;
    const std::string unsupported = "Unsupported or invalid upload state at " + path;
    const std::string invalidTask = "Upload state contains an invalid task";
    // The cases fix which message wins when several apply. Text that is not one complete JSON
    // value is unreadable whatever it holds, a wrong version or a required member that is missing
    // or of the wrong type comes next, and an invalid task is told only if the rest is in order.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", unreadable},
        {"{\"version\":1", unreadable},
        {valid + " x", unreadable},
        {"[1]", "Upload state must contain a JSON object"},
        {R"({"version":2,"tasks":[],"paused":false,"knownHosts":{}})", unsupported},
        {R"({"version":"1","tasks":[],"paused":false,"knownHosts":{}})", unsupported},
        {R"({"version":1,"tasks":[],"knownHosts":{}})", unsupported},
        {R"({"version":1,"tasks":{},"paused":false,"knownHosts":{}})", unsupported},
        {R"({"version":1,"tasks":[],"paused":0,"knownHosts":{}})", unsupported},
        {R"({"version":1,"tasks":[],"paused":false,"knownHosts":[]})", unsupported},
        {withTask(R"(,"capturedAt":null)"), invalidTask},
        {withTask(R"(,"capturedAt":5)"), invalidTask},
        {withTask(R"(,"status":"done")"), invalidTask},
        {withTask(R"(,"size":"1")"), invalidTask},
        {withTask(R"(,"addedAt":null)"), invalidTask},
        {R"({"version":1,"tasks":[5],"paused":false,"knownHosts":{}})", invalidTask},
        // The tasks are made as they are read: what the file holds after an invalid one still
        // decides what is told.
        {R"({"version":2,"tasks":[5],"paused":false,"knownHosts":{}})", unsupported},
        {R"({"version":1,"tasks":[5],"paused":false,"knownHosts":{}} x)", unreadable},
        {R"({"version":1,"tasks":[5],"paused":false})", unsupported},
        {R"({"tasks":[],"version":1,"tasks":[5],"paused":false,"knownHosts":{}})", invalidTask},
        {R"({"version":1,"tasks":[5],"paused":false,"knownHosts":{},"tasks":{}})", unsupported},
    };
    for (const auto& [text, message] : cases) {
        writeState(text);
        EXPECT_EQ(failureOf([&] { read(); }), message) << text;
        // A refusal must not repair or replace the file, since its content may still be of use to
        // whoever wrote it.
        EXPECT_EQ(readText(path), text) << "left as it was";
        EXPECT_FALSE(lockLeftBehind());
    }
    // Accepted: what the rules leave free.
    for (const auto& extra : {R"(,"error":null)", R"(,"error":5,"finishedAt":[],"endpoint":{},"imageId":"x")",
                              R"(,"capturedAt":"")"}) {
        // The members error, finishedAt, endpoint and imageId may hold a value of the wrong type
        // without the file being refused. By contrast capturedAt must be text if present: an empty
        // string passes here, while null is refused above.
        writeState(withTask(extra));
        EXPECT_EQ(read().tasks.size(), 1u) << extra;
    }
    // A repeated key takes its last value, also for the tasks.
    writeState(R"({"version":1,"tasks":[5],"paused":false,"knownHosts":{},"tasks":[)" + task + "}," + task +
               R"(}]})");
    // The first list holds 5, which would be an invalid task, but the later list replaces it. Its
    // two tasks both have the id "t", so reading neither refuses nor merges repeated ids.
    EXPECT_EQ(read().tasks.size(), 2u);
    // Optional top-level members of the wrong type read as absent, whereas the required ones above
    // make the whole file unsupported.
    writeState(R"({"version":1,"tasks":[],"paused":false,"knownHosts":{},"migratedFrom":"x","metadata":[],)"
               R"("currentBatchId":3})");
    const auto state = read();
    EXPECT_FALSE(state.migratedFrom);
    EXPECT_FALSE(state.metadata);
    EXPECT_FALSE(state.currentBatchId);
}

TEST_F(UploadStateStoreTest, AFailedUpdateLeavesTheFileAsItWasAndTheLockReleased) {
    writeState(golden("upload-state.cli.json"));
    const std::string before = readText(path);
    // The body changes the state before it throws, which shows that its edits stay in memory until
    // it has returned.
    EXPECT_THROW(update([](PortableUploadState& state) {
                     state.paused = false;
                     throw std::runtime_error("the body's own failure");
                 }),
                 std::runtime_error);
    EXPECT_EQ(readText(path), before);
    EXPECT_FALSE(lockLeftBehind());

    EXPECT_EQ(
        failureOf([&] {
            // The state is checked again after the body, by the rule that reading uses. Without
            // this an update could write a file that the next read refuses.
            update([](PortableUploadState& state) { state.tasks.front().setMember("capturedAt", nullptr); });
        }),
        "Upload state contains an invalid task");
    EXPECT_EQ(readText(path), before);
    EXPECT_FALSE(lockLeftBehind());
}

// What an update returns is what the file reads back as, also where the body left a state that
// writes differently from how it holds it: two fingerprints for one host are one in the file.
TEST_F(UploadStateStoreTest, AnUpdateReturnsTheStateAsTheFileReadsBack) {
    writeState(golden("upload-state.cli.json"));
    const auto written = update([](PortableUploadState& state) {
        // Pushing straight onto the list goes around setKnownHost and so leaves two entries for
        // one host. The writing reduces them to one, with the later fingerprint.
        state.knownHosts.push_back({"twice.example:22", "SHA256:first"});
        state.knownHosts.push_back({"twice.example:22", "SHA256:second"});
        state.tasks.push_back(state.tasks.front());
        // The pushed copy gets its own id through a generic member change, and the typed id must
        // follow, as checked below.
        state.tasks.back().setMember("id", OrderedJSON("copy"));
    });
    const auto reread = read();
    EXPECT_EQ(written, reread);
    EXPECT_EQ(written.knownHost("twice.example:22"), "SHA256:second");
    EXPECT_EQ(std::count_if(written.knownHosts.begin(), written.knownHosts.end(),
                            [](const KnownHost& known) { return known.host == "twice.example:22"; }),
              1);
    ASSERT_EQ(written.tasks.size(), reread.tasks.size());
    EXPECT_EQ(written.tasks.back().id(), "copy");
    // Turning the returned state into text again gives the file's exact bytes, so nothing was lost
    // or reordered between the two.
    EXPECT_EQ(OrderedJSON::fileData(written.json()), readText(path));
}

// A save writes the caller's tasks task by task: the file is byte for byte what an update of the
// same state writes (the other program's keys and members kept, its tasks after the caller's),
// however many parts its text is handed over in, an empty queue included.
TEST_F(UploadStateStoreTest, ASaveWritesTheCallersTasksAsAnUpdateWouldWriteThem) {
    struct Case {
        const char* name;
        std::size_t ours; // the caller's tasks; 3,000 take several parts of the text
        bool theirs;      // the other program's file, its tasks kept
    };
    for (const Case& each : {Case{"empty", 0, false}, Case{"theirs only", 0, true}, Case{"a few", 3, true},
                             Case{"many parts", 3000, true}, Case{"many, no file", 3000, false}}) {
        SCOPED_TRACE(each.name);
        // Each case starts without a folder, so a file from the previous one cannot feed the read
        // below.
        std::filesystem::remove_all(folder);
        if (each.theirs) {
            writeState(golden("upload-state.cli.json"));
        }
        std::vector<StoredUploadTask> ours;
        for (std::size_t i = 0; i < each.ours; ++i) {
            // The accented letter and the quotes make the text need escaping and take more bytes
            // than characters, so a part boundary or length counted wrongly would show in the
            // comparison.
            ours.push_back(newTask("ours-" + std::to_string(i) + "-\u00e9\"quoted\""));
        }
        // Shared by both ways of writing, so the expected text and the save start from the same
        // edits.
        const auto change = [](PortableUploadState& state) {
            state.paused = true;
            state.setKnownHost("new.example:2222", "SHA256:abc");
            state.currentBatchId = "b1";
        };
        // What an update writes of the same state, into a file of its own.
        PortableUploadState expected = read();
        change(expected);
        // The caller's tasks go in front and those already in the file follow. With three of the
        // caller's tasks, the other program's first task ends up at index 3.
        expected.tasks.insert(expected.tasks.begin(), ours.begin(), ours.end());
        const std::string wanted = OrderedJSON::fileData(expected.json());

        loop.run([&] {
            // The callback edits everything but the caller's tasks and returns a view of them
            // instead of adding them to the state. The vector behind the view has to live until
            // the save has finished, which loop.run ensures by waiting.
            return store.save([&](PortableUploadState& state) -> std::span<const StoredUploadTask> {
                change(state);
                return ours;
            });
        });
        EXPECT_EQ(readText(path), wanted);
        EXPECT_EQ(read().tasks.size(), expected.tasks.size());
        EXPECT_EQ(permissions(path), 0600);
        EXPECT_FALSE(lockLeftBehind());
        // The folder is searched for temporary files because a save that left one behind would
        // still pass the checks on the state file itself.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
        }
    }
}

// A save that finds the file as its own last save left it starts from what that save wrote: it
// must write what a save that reads the file writes, and read the file whenever anything else
// may have changed it.
TEST_F(UploadStateStoreTest, ASaveAfterItsOwnWritesWhatASaveThatReadsTheFileWrites) {
    struct Case {
        const char* name;
        // Between the two saves, on the file the first one wrote.
        std::function<void()> meanwhile;
        // The second save's own tasks: it discards these ids and no other.
        std::vector<std::string> second;
    };
    // A second store on the same path does the change, so the first one is not told and can learn
    // of it only from the file.
    const auto otherProgramAdds = [this] {
        UploadStateStore other{path, ProperLockfile::Timing{&clock, &loop}};
        loop.run([&] {
            return other.update(
                [](PortableUploadState& state) { state.tasks.push_back(newTask("theirs-new")); });
        });
    };
    // The same size and modification time, other bytes: only the change time tells.
    const auto changedInPlace = [this] {
        const auto before = POSIX::fileStatus(path, true);
        std::string text = readText(path);
        const auto at = text.find("ours-2.jpg");
        ASSERT_NE(at, std::string::npos);
        // Six characters replace six, so the size stays the same. The match with ".jpg" is the
        // task's name and not its id or path, so the task remains "ours-2" but is now called
        // "ours-9.jpg".
        text.replace(at, 6, "ours-9");
        {
            // The mode "r+" writes over the existing file without emptying or replacing it, so the
            // file keeps its identity as well as its size.
            std::FILE* file = std::fopen(path.c_str(), "r+");
            ASSERT_NE(file, nullptr);
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        const std::int64_t ns = before.modifiedNanoseconds;
        // Seconds and the remaining nanoseconds are split apart: 1,500,000,000 becomes 1 and
        // 500,000,000. The first entry is the access time and the second the modification time.
        const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000},
                                   {ns / 1'000'000'000, ns % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        // These two checks confirm the setup: had the size or the modification time moved, the
        // case would no longer depend on the change time.
        ASSERT_EQ(POSIX::fileStatus(path, true).modifiedNanoseconds, ns);
        ASSERT_EQ(POSIX::fileStatus(path, true).size, before.size);
    };
    // In the last two cases "ours-2" is missing from the second save, so it must stay in the file
    // behind the caller's tasks. After the change in place it must also keep the name
    // "ours-9.jpg"; a save working from memory would write "ours-2.jpg" and differ from the fresh
    // store.
    for (const Case& each : {
             Case{"unchanged", [] {}, {"ours-1", "ours-2", "ours-3", "ours-4"}},
             Case{"the other program added a task", otherProgramAdds, {"ours-1", "ours-2", "ours-3"}},
             Case{"changed in place", changedInPlace, {"ours-1", "ours-3"}},
             Case{"a task the first save led with is no longer the caller's", [] {}, {"ours-1", "ours-3"}},
         }) {
        SCOPED_TRACE(each.name);
        std::filesystem::remove_all(folder);
        writeState(golden("upload-state.cli.json"));
        // Does one save with the given ids as the caller's tasks. With discarding set, the store
        // is also handed the test for the ids that the body erases, and the two must agree, which
        // is why both use the same function.
        const auto save = [&](UploadStateStore& with, const std::vector<std::string>& own, bool paused,
                              bool discarding) {
            std::vector<StoredUploadTask> ours;
            for (const auto& id : own) {
                ours.push_back(newTask(id));
            }
            // The ids are captured by value, so the function does not depend on the caller's list
            // still existing.
            const auto discards = [own](std::string_view id) {
                return std::find(own.begin(), own.end(), id) != own.end();
            };
            loop.run([&] {
                return with.save(
                    [&](PortableUploadState& state) -> std::span<const StoredUploadTask> {
                        // Earlier versions of the caller's own tasks come back from the file, so
                        // they are dropped here. Otherwise each would be written twice, once from
                        // the returned view and once from the state.
                        std::erase_if(state.tasks,
                                      [&](const StoredUploadTask& t) { return discards(t.idView()); });
                        state.paused = paused;
                        return ours;
                    },
                    discarding ? UploadStateStore::Discards(discards) : UploadStateStore::Discards());
            });
        };
        save(store, {"ours-1", "ours-2", "ours-3"}, false, true);
        each.meanwhile();
        // Taken after the change in between and before the second save, so that both stores can be
        // started from identical bytes.
        const std::string between = readText(path);
        save(store, each.second, true, true);
        const std::string remembered = readText(path);

        // The same second save by a store that remembers nothing, from the same file.
        writeState(between);
        UploadStateStore fresh{path, ProperLockfile::Timing{&clock, &loop}};
        save(fresh, each.second, true, false);
        // The store that may rely on its memory and the one that has to read must produce the same
        // file.
        EXPECT_EQ(remembered, readText(path));
    }
}

TEST_F(UploadStateStoreTest, AFailedSaveLeavesTheFileAsItWasAndTheLockReleased) {
    writeState(golden("upload-state.cli.json"));
    const std::string before = readText(path);
    EXPECT_THROW(loop.run([&] {
        // The failure comes before any tasks are handed over, so neither the state file nor a
        // temporary one may show a trace of the save.
        return store.save([](PortableUploadState&) -> std::span<const StoredUploadTask> {
            throw std::runtime_error("the body's own failure");
        });
    }),
                 std::runtime_error);
    EXPECT_EQ(readText(path), before);
    EXPECT_FALSE(lockLeftBehind());
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
    }
}

TEST_F(UploadStateStoreTest, ImportsAnotherQueueOncePerSourceWhereExistingTasksAndFingerprintsWin) {
    // The second task's canonical path is given explicitly so that incoming tasks can collide with
    // it under other ids.
    update([](PortableUploadState& state) {
        state.tasks = {newTask("t1"), newTask("t2", "b1", "A", "/shared.jpg")};
        state.knownHosts = {{"h1", "SHA256:ours"}, {"h3", "SHA256:third"}};
        state.paused = false;
    });
    const std::string source = "korvane-desktop-upload-queue-v2";
    auto sameId = newTask("t1", "other");
    sameId.setSize(1);
    // Four outcomes are covered: t1 has an id already in the queue and is dropped, x1 has the
    // batch, account and canonical path of t2 and is dropped, x2 shares the path but belongs to
    // batch b2 and is kept, and x3 is simply new.
    const std::vector<StoredUploadTask> incoming{sameId, newTask("x1", "b1", "A", "/shared.jpg"),
                                                 newTask("x2", "b2", "A", "/shared.jpg"), newTask("x3")};
    const auto imported = loop.run([&] {
        return store.importLegacy(source, incoming, "legacy-batch", true,
                                  {{"h2", "SHA256:two"}, {"h1", "SHA256:theirs"}});
    });
    EXPECT_EQ(ids(imported), (std::vector<std::string>{"t1", "t2", "x2", "x3"}));
    EXPECT_EQ(imported.tasks.front().size(), 2048) << "the existing task wins";
    // The imported hosts lead in their own order, but h1 keeps the fingerprint the queue already
    // had. The host known only to the queue, h3, follows.
    EXPECT_EQ(imported.knownHosts,
              (std::vector<KnownHost>{{"h2", "SHA256:two"}, {"h1", "SHA256:ours"}, {"h3", "SHA256:third"}}));
    EXPECT_FALSE(imported.paused) << "the queue had tasks";
    EXPECT_EQ(imported.currentBatchId, "legacy-batch");
    EXPECT_EQ(imported.migratedFrom, std::vector<std::string>{source});
    EXPECT_EQ(read(), imported);

    // Once per source: the second import changes nothing, but writes the file back.
    writeState(readText(path) + "\n");
    const auto again = loop.run([&] { return store.importLegacy(source, {newTask("x4")}, "b9", true, {}); });
    EXPECT_EQ(again, imported);
    EXPECT_FALSE(readText(path).ends_with("\n\n")) << "written back";

    // Into an empty queue the other queue's pause comes along.
    POSIX::removeFile(path);
    const auto fresh =
        loop.run([&] { return store.importLegacy(source, {newTask("x5")}, std::nullopt, true, {}); });
    EXPECT_TRUE(fresh.paused);
    EXPECT_EQ(ids(fresh), std::vector<std::string>{"x5"});
}

TEST_F(UploadStateStoreTest, ALockHeldByTheOtherProgramFailsAfterTheRetriesWithItsOwnError) {
    writeState(golden("upload-state.empty.json"));
    HelperProcess holder({"hold-lock", path}, HelperProcess::Talk::pipes);
    // Waiting for this line ensures that the other process has the lock before the update tries to
    // take it.
    ASSERT_EQ(holder.readLine(), "held");
    // Started without being awaited, because the test has to move the clock while the update waits
    // for the lock.
    auto blocked =
        spawn(loop, [&] { return store.update([](PortableUploadState& state) { state.paused = true; }); });
    // Each round lets the update reach its next wait and then jumps the clock to the end of it, so
    // the eight waits take no real time. The deadline may be dereferenced because the line before
    // has confirmed a sleeper.
    for (int retry = 0; retry < 8; ++retry) {
        ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() > 0; }));
        clock.advanceTo(*clock.nextDeadline());
    }
    try {
        loop.run(blocked);
        ADD_FAILURE() << "updated under the other program's lock";
    } catch (const ProperLockfile::LockedError& error) {
        EXPECT_EQ(std::string(error.what()), "Lock file is already being held: " + path);
    }
    EXPECT_EQ(readText(path), golden("upload-state.empty.json"));
    // Closing its input lets the helper finish. Waiting for its exit makes sure the lock is gone
    // before the last update tries again.
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_TRUE(update([](PortableUploadState& state) { state.paused = true; }).paused);
}

// Each round both writers start one update at the same moment, so that one waits for the
// other's lock. Neither runs on through updates of its own: one that did would take the lock
// again the instant it let go of it, and the other's waits would have to outlast its whole run.
TEST_F(UploadStateStoreTest, UpdatesOfTwoProcessesAtOnceLoseNoTask) {
    constexpr int count = 40;
    // This store gets no test timing, because the lock is held by a real process and nothing in
    // this test moves the manual clock.
    UploadStateStore realTime(path);
    HelperProcess cli({"state-add-tasks-on-cue", path, "cli", std::to_string(count)},
                      HelperProcess::Talk::pipes);
    for (int i = 0; i < count; ++i) {
        // The cue goes out just before this side's own update so that the two overlap. Reading
        // "added" afterwards keeps both sides in the same round.
        ASSERT_TRUE(cli.writeLine("add")) << "round " << i;
        loop.run([&] {
            return realTime.update([i](PortableUploadState& state) {
                state.tasks.push_back(newTask("desktop-" + std::to_string(i)));
            });
        });
        ASSERT_EQ(cli.readLine(), "added") << "round " << i;
    }
    ASSERT_EQ(cli.wait(), 0) << "the other program lost a task of its own";
    const auto state = read();
    ASSERT_EQ(state.tasks.size(), 2u * count);
    int cliTasks = 0;
    for (const auto& task : state.tasks) {
        if (task.id().starts_with("cli-")) {
            ++cliTasks;
            // This side rewrote the file many times in between, so the key's presence shows that
            // members it does not know are carried along.
            EXPECT_TRUE(task.toJSON().value("cliRetries")) << "the other program's own key";
        }
    }
    EXPECT_EQ(cliTasks, count);
}

TEST_F(UploadStateStoreTest, UpdatesOfTwoStoresOfOneProcessAtOnceLoseNoTask) {
    constexpr int count = 40;
    const UploadStateStore first(path);
    const UploadStateStore second(path);
    for (int i = 0; i < count; ++i) {
        auto add = [i](const UploadStateStore& store, const std::string& prefix) {
            // The id is built and stored in the body itself, since the prefix is a temporary that
            // is gone once this function has returned, while the update still runs.
            return store.update([id = prefix + std::to_string(i)](PortableUploadState& state) {
                state.tasks.push_back(newTask(id));
            });
        };
        // Both updates are started before either is awaited. Awaiting the first before starting
        // the second would leave nothing to compete for the lock.
        auto one = spawn(loop, [&] { return add(first, "first-"); });
        auto other = spawn(loop, [&] { return add(second, "second-"); });
        loop.run(one);
        loop.run(other);
    }
    const auto state = read();
    ASSERT_EQ(state.tasks.size(), 2u * count);
    const auto stored = ids(state);
    // The total is 80, and finding each of the 80 different ids then proves that none is missing
    // and none is there twice.
    for (int i = 0; i < count; ++i) {
        for (const char* prefix : {"first-", "second-"}) {
            EXPECT_NE(std::find(stored.begin(), stored.end(), prefix + std::to_string(i)), stored.end())
                << prefix << i;
        }
    }
}

} // namespace
