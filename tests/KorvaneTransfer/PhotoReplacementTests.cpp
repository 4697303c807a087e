#include "KorvaneTransfer/photos/PhotoReplacement.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

StoredUploadTask entry(const std::string& id, const std::string& path, UploadItemStatus status,
                       const std::string& account = "42") {
    return StoredUploadTask(id, "b1", account, path, path, 0, id + ".jpg", 10, status, std::nullopt,
                            "2026-01-01T00:00:00.000Z", std::nullopt);
}

TEST(PhotoReplacement, AnEarlierEntryGoesOnlyWhenItsFileIsQueuedAgain) {
    PhotoTaskQueue tasks;
    tasks.add(entry("failedOnce", "/p/a", failed));
    tasks.add(entry("sentOnce", "/p/b", success));
    tasks.add(entry("sending", "/p/c", uploading));
    tasks.add(entry("theirs", "/p/d", failed, "7"));
    tasks.add(entry("starting", "/p/e", queued));
    const auto isRunning = [](const std::string& id) { return id == "starting"; };

    const auto aside = PhotoReplacement::setAside(
        tasks, {"failedOnce", "sentOnce", "sending", "theirs", "starting", "gone"}, "42", isRunning);
    // What is being sent, or is another account's, is not replaced.
    EXPECT_EQ(aside, (std::set<std::string>{"failedOnce", "sentOnce"}));

    // The failed photo is queued again; the one sent before was skipped this time (the ledger knew
    // it), so its earlier entry stays its record.
    tasks.add(entry("again", "/p/a", ready));
    tasks.add(entry("known", "/p/b", skipped));
    EXPECT_EQ(PhotoReplacement::drop(tasks, aside, {"again", "known"}, isRunning), 1u);
    EXPECT_FALSE(tasks.contains("failedOnce"));
    for (const char* kept : {"sentOnce", "sending", "theirs", "starting", "again", "known"}) {
        EXPECT_TRUE(tasks.contains(kept)) << kept;
    }

    EXPECT_EQ(PhotoReplacement::drop(tasks, {}, {"again"}, isRunning), 0u);
}

// An earlier entry of a file sent from here speaks for it as the ledger would, also once the
// ledger has forgotten the file: the file is not sent again unless the service is to decide, or
// did not confirm it, or the file changed since.
TEST(PhotoReplacement, AnEntrySetAsideThatSentItsFileKeepsTheFileFromGoingAgain) {
    using Ack = UploadAcknowledgement;
    struct Case {
        const char* name;
        UploadItemStatus earlier;
        std::optional<Ack> ack;
        std::optional<std::string> capturedAt;
        bool setAside;
        bool changed;       // the file's modification time moved since it was sent
        bool leftToService; // the ledger gave the new task a capture time for the service's check
        bool skipped;
    };
    const std::vector<Case> cases{
        {"sent, no capture time", success, Ack::transfer, std::nullopt, true, false, false, true},
        {"confirmed by the service", success, Ack::server, "2026-05-01T10:00:00Z", true, false, false, true},
        {"sent with a capture time: the service decides", success, Ack::transfer, "2026-05-01T10:00:00Z",
         true, false, false, false},
        {"not confirmed by the service", success, std::nullopt, std::nullopt, true, false, false, false},
        {"failed before", failed, std::nullopt, std::nullopt, true, false, false, false},
        {"changed since it was sent", success, Ack::transfer, std::nullopt, true, true, false, false},
        {"the ledger left it to the service", success, Ack::transfer, std::nullopt, true, false, true, false},
        {"not set aside", success, Ack::transfer, std::nullopt, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoTaskQueue tasks;
        auto earlier = entry("earlier", "/p/a", c.earlier);
        earlier.setAck(c.ack);
        earlier.setCapturedAt(c.capturedAt);
        tasks.add(std::move(earlier));
        std::vector<StoredUploadTask> added{entry("again", "/p/a", ready), entry("other", "/p/b", ready)};
        if (c.changed) {
            added[0].setMtimeMs(1);
        }
        const std::set<std::string> aside =
            c.setAside ? std::set<std::string>{"earlier"} : std::set<std::string>{};
        const std::set<std::string, std::less<>> leftToService =
            c.leftToService ? std::set<std::string, std::less<>>{"again"}
                            : std::set<std::string, std::less<>>{};

        PhotoReplacement::skipSent(added, tasks, aside, leftToService, "2026-06-01T00:00:00.000Z",
                                   uploadWording());
        EXPECT_EQ(added[0].status(), c.skipped ? skipped : ready);
        EXPECT_EQ(added[0].error(),
                  c.skipped ? std::optional<std::string>("This file is already in the upload queue.")
                            : std::nullopt);
        EXPECT_EQ(added[1].status(), ready) << "another file";
        // Skipped, the new task takes no earlier entry's place.
        tasks.add(std::move(added));
        PhotoReplacement::drop(tasks, aside, {"again", "other"}, [](const std::string&) { return false; });
        EXPECT_EQ(tasks.contains("earlier"), c.skipped || !c.setAside);
    }
}

} // namespace
} // namespace korvane
