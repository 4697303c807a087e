/*
 * Checks that a view updated from one queue state to the next reads like a new one, and that its
 * list of items behaves as a value although copies share their items. The queue, the account, the
 * current batch, the failure causes and the unrecorded paths are held together, and every refresh
 * is given the queue with a context made from the rest. The list is then tested without a queue,
 * each edit being made to a copy and to a plain vector that serves as the model.
 */
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/photos/PhotoQueueView.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

// The path is "/p/" plus the id, so the step that marks "/p/a" as unrecorded concerns task "a".
StoredUploadTask task(const std::string& id, const std::string& batch, const std::string& account,
                      UploadItemStatus status, double size = 10) {
    return StoredUploadTask(id, batch, account, "/p/" + id, "/p/" + id, 0, id + ".jpg", size, status,
                            std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt);
}

// Holds what a refresh depends on, so a step can change any of it and the kept and the fresh view
// still read the same inputs.
struct World {
    PhotoTaskQueue tasks;
    std::optional<std::string> account = "42";
    std::optional<std::string> batch = "b1";
    UploadFailureCauses causes;
    std::set<std::string> unrecorded;

    // Made anew for each refresh, so that a step can switch the account or the batch by assigning
    // the field.
    PhotoQueueView::Context context() const {
        return PhotoQueueView::Context{account, batch, causes, nullptr, unrecorded};
    }
    // The id must be in the queue, because the lookup's result is dereferenced at once.
    StoredUploadTask& at(const std::string& id) { return *tasks.find(id); }
};

// Compares by value through plain vectors, so it says nothing about which objects are shared; the
// caller checks that separately. The step's name goes into each message because one test runs them
// all.
void expectSameView(const PhotoQueueView& kept, const PhotoQueueView& fresh, const std::string& step) {
    EXPECT_EQ(std::vector<UploadItem>(kept.items()), std::vector<UploadItem>(fresh.items())) << step;
    for (auto status : {ready, queued, uploading, success, failed, cancelled, interrupted, skipped}) {
        EXPECT_EQ(kept.count(status), fresh.count(status)) << step << " " << rawValue(status);
    }
    EXPECT_EQ(kept.batchTasks(), fresh.batchTasks()) << step;
    EXPECT_EQ(kept.files(), fresh.files()) << step;
    EXPECT_EQ(kept.totalBytes(), fresh.totalBytes()) << step;
    EXPECT_EQ(kept.completedBytes(), fresh.completedBytes()) << step;
    EXPECT_EQ(kept.transferredBytes(), fresh.transferredBytes()) << step;
    EXPECT_EQ(kept.queued(), fresh.queued()) << step;
}

// A view kept across every kind of change reads as one made from scratch after each of them, and
// an item whose task did not change is the very object the state before it held.
TEST(PhotoQueueView, AKeptViewReadsAsOneMadeFromScratchAfterEveryChange) {
    World world;
    for (const char* id : {"a", "b", "c", "d"}) {
        world.tasks.add(task(id, "b1", "42", queued, 100));
    }
    // One task of another account and one of an older batch, so that both the account and the
    // batch have something to leave out.
    world.tasks.add(task("other", "b1", "7", queued));
    world.tasks.add(task("old", "b0", "42", success));

    // The two flags are about object identity, which an equal value cannot prove. Steps that may
    // add, remove or reorder items leave the first one false, since comparing place by place would
    // then mean nothing.
    struct Step {
        std::string name;
        std::function<void(World&)> change;
        bool sharesTheRest;     // only one task changed: every other item is kept as it was
        bool sharesAll = false; // the change is not one the items show: none is made again
    };
    // The order matters, as "e" must be added before it can change. Some steps touch no task at
    // all: a path joins or leaves the unrecorded set, or the account or batch switches, and the
    // view has to notice these as well. One step writes the status by its key instead of its
    // setter, which must not go unseen either.
    const std::vector<Step> steps = {
        {"one starts", [](World& w) { w.at("a").setStatus(uploading); }, true},
        {"capture times read",
         [](World& w) {
             for (const char* id : {"a", "b", "c", "d"}) {
                 w.at(id).setCapturedAt("2024-05-01T10:00:00");
             }
         },
         true, true},
        {"progress",
         [](World& w) {
             w.at("a").setTransferredBytes(40);
             w.at("a").setProgress(40);
         },
         true},
        {"one lands",
         [](World& w) {
             w.at("a").setStatus(success);
             w.at("a").setTransferredBytes(100);
             w.at("a").setAck(UploadAcknowledgement::transfer);
         },
         true},
        // Each field an item shows, changed alone, makes it again.
        {"its image id learnt", [](World& w) { w.at("a").setImageId(77); }, true},
        {"its finish stamped", [](World& w) { w.at("a").setFinishedAt("2026-01-01T00:01:00.000Z"); }, true},
        {"one fails with a recorded cause",
         [](World& w) {
             w.at("b").setStatus(failed);
             w.at("b").setError(w.causes.record("b", "Permission denied",
                                                std::make_exception_ptr(std::runtime_error("denied"))));
         },
         true},
        {"a delivery not recorded", [](World& w) { w.unrecorded.insert("/p/a"); }, true},
        {"recorded after all", [](World& w) { w.unrecorded.clear(); }, true},
        {"one cancelled", [](World& w) { w.at("c").setStatus(cancelled); }, true},
        {"one skipped",
         [](World& w) {
             w.at("d").setStatus(skipped);
             w.at("d").setError("This file is already in the upload queue.");
         },
         true},
        {"retried",
         [](World& w) {
             w.at("b").setStatus(queued);
             w.at("b").setError(std::nullopt);
         },
         true},
        {"its size found again", [](World& w) { w.at("b").setSize(250); }, true},
        {"removed", [](World& w) { w.tasks.remove("c"); }, false},
        {"added", [](World& w) { w.tasks.add(task("e", "b1", "42", queued)); }, false},
        {"changed through the object", [](World& w) { w.at("e").setMember("status", "uploading"); }, true},
        {"moved to another batch", [](World& w) { w.at("e").setBatchId("b2"); }, true},
        {"another batch current", [](World& w) { w.batch = "b0"; }, false},
        {"signed out", [](World& w) { w.account.reset(); }, false},
        {"signed in again",
         [](World& w) {
             w.account = "42";
             w.batch = "b1";
         },
         false},
        {"restored",
         [](World& w) {
             PhotoTaskQueue::Tasks stored{task("b", "b1", "42", interrupted), task("z", "b1", "42", queued)};
             w.tasks.restore(std::move(stored), true);
         },
         false},
    };

    PhotoQueueView kept;
    // Refreshed once before the steps, so that even the first of them tests an update and not a
    // first build.
    kept.refresh(world.tasks, world.context());
    for (const auto& step : steps) {
        // This copy keeps the earlier items alive. Without it a remade item could land at a freed
        // address and pass for the old one.
        const UploadItems before = kept.items();
        step.change(world);
        kept.refresh(world.tasks, world.context());
        PhotoQueueView fresh;
        fresh.refresh(world.tasks, world.context());
        expectSameView(kept, fresh, step.name);
        if (!step.sharesTheRest) {
            continue;
        }
        int shared = 0;
        for (std::size_t i = 0; i < before.size() && i < kept.items().size(); ++i) {
            shared += kept.items().holds(i, &before[i]) ? 1 : 0;
        }
        // One changed task may cost one new item. The first step begins with five items, a to d
        // and "old", so at least four must be the same objects; where the change is not shown, all
        // five must be.
        EXPECT_GE(shared, int(before.size()) - (step.sharesAll ? 0 : 1))
            << step.name << ": items made again though unchanged";
    }
}

// A state's items are its own: a change to one state's copy is not another's, and the item both
// held is copied only for the one that changed it.
// A large queue is viewed in stretches side by side: its items still come in queue order, one per
// task of the account, with the batch's counts, bytes and queued places of all of them.
TEST(PhotoQueueView, ALargeQueueViewedAfreshKeepsItsOrderAndCounts) {
    World world;
    std::vector<std::string> shown;
    std::set<std::size_t> queuedPlaces;
    std::int64_t bytes = 0;
    int failedInBatch = 0;
    for (int i = 0; i < 30000; ++i) {
        const std::string id = "t" + std::to_string(i);
        // The three remainders mix account, batch and status independently. Task 1 is failed and
        // task 4 queued, both in the account and the current batch, while task 0 belongs to the
        // other account and is not shown.
        const std::string account = i % 5 == 0 ? "7" : "42";
        const std::string batch = i % 3 == 0 ? "b0" : "b1";
        const UploadItemStatus status = i % 4 == 0 ? queued : i % 4 == 1 ? failed : ready;
        world.tasks.add(task(id, batch, account, status, double(i)));
        if (account != "42") {
            continue;
        }
        shown.push_back(id);
        // Tasks of other batches are still listed as items; they only stay out of the counts, the
        // bytes and the queued places.
        if (batch != "b1") {
            continue;
        }
        // The size of each task is its index, so a task dropped or counted twice at a seam would
        // change the sum.
        bytes += i;
        failedInBatch += status == failed;
        if (status == queued) {
            // A place is the position in the whole queue, other accounts included: "t4" has place
            // 4 although it is only the fourth item shown, at index 3.
            queuedPlaces.insert(std::size_t(i));
        }
    }
    PhotoQueueView view;
    view.refresh(world.tasks, world.context());
    std::vector<std::string> ids;
    for (const UploadItem& item : view.items()) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, shown);
    EXPECT_EQ(view.items().at(0).name, "t1.jpg");
    EXPECT_EQ(view.totalBytes(), bytes);
    EXPECT_EQ(view.count(failed), failedInBatch);
    EXPECT_EQ(view.queued(), queuedPlaces);
    EXPECT_EQ(view.count(queued), int(queuedPlaces.size()));
}

TEST(PhotoQueueView, AChangeToOneStatesItemsLeavesEveryOtherStatesAlone) {
    UploadItems first{UploadItem{.id = "a"}, UploadItem{.id = "b"}};
    UploadItems second = first;
    // Reading goes through const references, because the non-const access hands out an item that
    // can be written and may therefore separate it from the shared one.
    const UploadItems& firstRead = first;
    const UploadItems& secondRead = second;
    EXPECT_TRUE(secondRead.holds(0, &firstRead[0]) && secondRead.holds(1, &firstRead[1]));
    second[0].name = "changed";
    EXPECT_FALSE(secondRead.holds(0, &firstRead[0]));
    EXPECT_TRUE(secondRead.holds(1, &firstRead[1])) << "an item not changed is still shared";
    // A loop by non-const reference writes to every item, so the second one, shared until now,
    // must become this copy's own as well.
    for (auto& item : second) {
        item.progress = 50;
    }
    EXPECT_EQ(firstRead[0].name, "");
    EXPECT_EQ(firstRead[1].progress, 0);
    EXPECT_EQ(secondRead[0].name, "changed");
    EXPECT_EQ(secondRead[1].progress, 50);
    EXPECT_FALSE(first == second);
    erase_if(second, [](const UploadItem& item) { return item.id == "a"; });
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(first.size(), 2u);
}

// Copies share one list of items until one of them changes: every way of changing a copy, an
// iterator taken before the copy was made included, changes that copy alone, as a change to a
// vector of its own would.
TEST(PhotoQueueView, EveryChangeToACopyOfAStatesItemsIsThatCopysAlone) {
    const auto named = [](const char* id) { return UploadItem{.id = id}; };
    const std::vector<UploadItem> start{named("a"), named("b"), named("c")};
    // Each row holds the same edit twice, once for the list under test and once for the vector
    // that shows what should come out.
    struct Case {
        const char* name;
        std::function<void(UploadItems&)> change;
        std::function<void(std::vector<UploadItem>&)> expected;
    };
    // Each way of changing the list has its row. Growing to 5 adds two default items, and
    // reserving room changes nothing that can be read, so its counterpart for the vector is empty.
    const std::vector<Case> cases = {
        {"push_back", [&](UploadItems& i) { i.push_back(named("d")); },
         [&](std::vector<UploadItem>& v) { v.push_back(named("d")); }},
        {"emplace_back", [](UploadItems& i) { i.emplace_back().id = "d"; },
         [](std::vector<UploadItem>& v) { v.emplace_back().id = "d"; }},
        {"pushShared", [&](UploadItems& i) { i.pushShared(std::make_shared<UploadItem>(named("d"))); },
         [&](std::vector<UploadItem>& v) { v.push_back(named("d")); }},
        {"setShared", [&](UploadItems& i) { i.setShared(1, std::make_shared<UploadItem>(named("x"))); },
         [&](std::vector<UploadItem>& v) { v[1] = named("x"); }},
        {"operator[]", [](UploadItems& i) { i[1].name = "x"; },
         [](std::vector<UploadItem>& v) { v[1].name = "x"; }},
        {"at", [](UploadItems& i) { i.at(2).name = "x"; },
         [](std::vector<UploadItem>& v) { v.at(2).name = "x"; }},
        {"front and back",
         [](UploadItems& i) {
             i.front().name = "f";
             i.back().name = "b";
         },
         [](std::vector<UploadItem>& v) {
             v.front().name = "f";
             v.back().name = "b";
         }},
        {"a range-for",
         [](UploadItems& i) {
             for (auto& item : i) {
                 item.progress = 7;
             }
         },
         [](std::vector<UploadItem>& v) {
             for (auto& item : v) {
                 item.progress = 7;
             }
         }},
        {"insert one", [&](UploadItems& i) { i.insert(i.begin() + 1, named("x")); },
         [&](std::vector<UploadItem>& v) { v.insert(v.begin() + 1, named("x")); }},
        {"insert its own items", [](UploadItems& i) { i.insert(i.end(), i.cbegin(), i.cbegin() + 2); },
         [](std::vector<UploadItem>& v) {
             // A vector must not be given a range of its own elements to insert, so the model
             // copies them first. The list under test is given its own iterators directly and has
             // to cope with them.
             const std::vector<UploadItem> copy(v.begin(), v.begin() + 2);
             v.insert(v.end(), copy.begin(), copy.end());
         }},
        {"insert from a vector",
         [&](UploadItems& i) { i.insert(i.begin(), start.begin(), start.begin() + 1); },
         [&](std::vector<UploadItem>& v) { v.insert(v.begin(), start.begin(), start.begin() + 1); }},
        {"erase one", [](UploadItems& i) { i.erase(i.cbegin() + 1); },
         [](std::vector<UploadItem>& v) { v.erase(v.begin() + 1); }},
        {"erase a range", [](UploadItems& i) { i.erase(i.cbegin(), i.cbegin() + 2); },
         [](std::vector<UploadItem>& v) { v.erase(v.begin(), v.begin() + 2); }},
        {"erase_if",
         [](UploadItems& i) { erase_if(i, [](const UploadItem& item) { return item.id != "b"; }); },
         [](std::vector<UploadItem>& v) {
             std::erase_if(v, [](const UploadItem& item) { return item.id != "b"; });
         }},
        {"pop_back", [](UploadItems& i) { i.pop_back(); }, [](std::vector<UploadItem>& v) { v.pop_back(); }},
        {"resize", [](UploadItems& i) { i.resize(5); }, [](std::vector<UploadItem>& v) { v.resize(5); }},
        {"clear", [](UploadItems& i) { i.clear(); }, [](std::vector<UploadItem>& v) { v.clear(); }},
        {"reserve", [](UploadItems& i) { i.reserve(100); }, [](std::vector<UploadItem>&) {}},
    };
    for (const auto& c : cases) {
        // Every case starts from a new pair, so no edit carries over. Afterwards the original must
        // still equal the start and the copy must equal the model.
        UploadItems original(start);
        UploadItems copy = original;
        c.change(copy);
        std::vector<UploadItem> expected = start;
        c.expected(expected);
        EXPECT_TRUE(original == start) << c.name << ": the original changed";
        EXPECT_TRUE(copy == expected) << c.name;
    }

    // An iterator taken before the copy was made changes its own vector only, and still names
    // its place once its vector took a list of its own.
    UploadItems original(start);
    // Taken while the list has no copy yet. Writing through it after the copy exists must first
    // give the original its own items, or the copy would change too.
    auto place = original.begin() + 1;
    const UploadItems copy = original;
    place->name = "changed";
    // Appending to a plain vector could invalidate the iterator. Here it must go on naming index
    // 1, so that one place further is "c" at index 2.
    original.push_back(named("d"));
    (place + 1)->name = "next";
    EXPECT_EQ(copy[1].name, "");
    EXPECT_EQ(copy[2].name, "");
    EXPECT_EQ(original[1].name, "changed");
    EXPECT_EQ(original[2].name, "next");
    EXPECT_TRUE(copy == start);
    // Both lists are const here, so comparing the address of the first item reads it without
    // causing a separation.
    const UploadItems again = copy;
    EXPECT_TRUE(copy.holds(0, &again[0])) << "a copy reads the items it shares";
}

} // namespace
} // namespace korvane
