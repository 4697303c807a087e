/*
 * Holds StoredUploadTask to the behaviour of the OrderedJSON object it stands for: the same text,
 * the same keys in the same order and the same equality. One helper makes that comparison, and the
 * round-trip, step-by-step and path tests all go through it with an object that took the same
 * treatment. Expected texts therefore come from OrderedJSON and not from literals, so these tests
 * prove that the two agree, not what the format is. The remaining tests cover typed reads, the
 * inputs fromJSON refuses, and a task's storage staying in place while a queued photo lands.
 */
#include "KorvaneHome/upload/StoredUploadTask.h"

#include <functional>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The members every task of the file must hold, as text to splice into a case's object.
const std::string required = R"("id":"t1","batchId":"b1","accountId":"A","path":"/p/a.jpg",)"
                             R"("canonicalPath":"/p/a.jpg","mtimeMs":1717228800000.5,"name":"a.jpg",)"
                             R"("size":2048,"status":"queued","progress":0,"transferredBytes":0,)"
                             R"("addedAt":"2024-06-01T08:00:00.000Z")";

// What the file's writer makes of an object at each depth and indent the queue's file uses or
// could use, and the task's own text beside it.
void expectWritesAsObject(const StoredUploadTask& task, const OrderedJSON::Object& object,
                          const std::string& name) {
    // Indent and depth vary separately: 2 with depths 2 and 0 shows a writer that ignores the
    // depth, and 0 and 4 show one that has an indent of 2 built in.
    for (const auto& [indent, depth] : {std::pair{2, 2}, std::pair{2, 0}, std::pair{0, 0}, std::pair{4, 1}}) {
        std::string expected;
        // Both strings start empty in each round, so neither result can carry text over from the
        // round before.
        OrderedJSON::write(expected, indent, depth, object);
        std::string written;
        task.write(written, indent, depth);
        EXPECT_EQ(written, expected) << name << " indent " << indent << " depth " << depth;
    }
    // toJSON is checked apart from write, since a task could produce the right text and still
    // build a wrong object, or the reverse.
    EXPECT_EQ(OrderedJSON(task.toJSON()), OrderedJSON(object)) << name;
    std::vector<std::string> keys;
    for (const auto& entry : object.entries) {
        keys.push_back(entry.key);
    }
    // Vectors compare element by element, so a missing key, an extra one or a swapped pair all
    // fail here.
    EXPECT_EQ(task.keys(), keys) << name;
}

} // namespace

// A task read from the file writes back the very text the object it was read from writes,
// whatever the other program put in it and in whatever order.
TEST(StoredUploadTask, WritesBackTheTextOfTheObjectItWasReadFrom) {
    // No case carries an expected text; the object parsed from the same input supplies it. That is
    // why inputs whose text changes on the way, such as repeated keys, index keys or repaired
    // escapes, can stand here: the task only has to end up where OrderedJSON does. With
    // "cli":1,"error":"first","cli":2,"error":"second", for example, cli stays ahead of error and
    // the values are 2 and "second". A new case needs all twelve members of `required`, or
    // fromJSON returns nothing and the loop stops.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"as this program writes it", "{" + required + "}"},
        {"known keys in another order",
         R"({"status":"success","addedAt":"x","transferredBytes":5,"progress":100,"size":1,"name":"n",)"
         R"("mtimeMs":0,"canonicalPath":"/c","path":"/p","accountId":"A","batchId":"b","id":"i",)"
         R"("imageId":77,"finishedAt":"y","ack":"server","endpoint":"sftp://h","capturedAt":"z","error":"e"})"},
        {"the other program's members between known ones",
         R"({"cliRetries":3,)" + required + R"(,"cliNote":"kept","error":"e","cliLast":true})"},
        {"nested members",
         "{" + required +
             R"(,"cli":{"deep":[1,{"a":[]},{}],"empty":{}},"list":[[],[null,false,"s"]],"obj":{"k":{"k":{}}}})"},
        {"known keys of other types",
         "{" + required +
             R"(,"error":null,"endpoint":5,"imageId":"x","finishedAt":[],"ack":{"a":1},"capturedAt":"c"})"},
        {"an ack and an image id no acknowledgement or 64-bit number",
         "{" + required + R"(,"ack":"confirmed","imageId":1e300})"},
        {"no optional key", "{" + required + "}"},
        {"keys outside ASCII",
         "{" + required + R"(,"n\u00e4me":"x","\u65e5\u672c":{"\u00e9":1},"e\u0301rror":"decomposed"})"},
        {"a key of an escaped control character", "{" + required + R"(,"a\u0000b\n":1})"},
        {"large, small and negative numbers",
         R"({"id":"t","batchId":"b","accountId":"A","path":"/p","canonicalPath":"/p","name":"p",)"
         R"("status":"ready","addedAt":"","mtimeMs":1e21,"size":123456789012345678901234567890,)"
         R"("progress":-0,"transferredBytes":5e-324,"imageId":-9007199254740993,"cli":1e400})"},
        {"escapes the reader repairs or keeps",
         "{" + required +
             R"(,"error":"lone \ud800 high, \udc00 low, \ufffe, \u2028, tab\t, quote\", slash\\ \/",)"
             R"("\ud83d\ude00":"\u0007"})"},
        {"keys that are array indices, written first",
         "{" + required + R"(,"7":"seven","01":"not an index","0":"zero","4294967295":"not one either"})"},
        {"a key twice, its first place and last value",
         "{" + required + R"(,"cli":1,"error":"first","cli":2,"error":"second"})"},
        {"texts outside ASCII",
         R"({"id":"\u00e9t\u00e9","batchId":"b","accountId":"A","path":"/Fotos/\u00c4rger.jpg",)"
         R"("canonicalPath":"/Fotos/A\u0308rger.jpg","mtimeMs":1,"name":"\u00c4rger.jpg","size":1,)"
         R"("status":"skipped","progress":0,"transferredBytes":0,"addedAt":"","error":"\u30a8\u30e9\u30fc"})"},
    };
    for (const auto& [name, text] : cases) {
        const OrderedJSON value = OrderedJSON::parse(text);
        // This refers into `value`, which therefore has to stay alive and unchanged until the end
        // of the round.
        const OrderedJSON::Object& object = *value.objectValue();
        auto copied = StoredUploadTask::fromJSON(value);
        // An ASSERT and not an EXPECT, because the next line dereferences the optional. It leaves
        // the whole test, so cases after a refused one do not run.
        ASSERT_TRUE(copied) << name;
        expectWritesAsObject(*copied, object, name);

        // The rvalue overload may empty its argument, so it gets a copy; moving `value` itself
        // would pull the text out from under `object`, which is still compared below.
        OrderedJSON taken = value;
        auto moved = StoredUploadTask::fromJSON(std::move(taken));
        ASSERT_TRUE(moved) << name;
        // Reading by copy and reading by move must give equal tasks, so a caller may choose either
        // for cost alone.
        EXPECT_EQ(*moved, *copied) << name;
        expectWritesAsObject(*moved, object, name);

        // Copies and moves keep every member.
        const StoredUploadTask copy = *moved;
        EXPECT_EQ(copy, *copied) << name;
        // Moving from the optional's content leaves the optional engaged, so `moved->` stays valid
        // below and looks at the emptied task.
        const StoredUploadTask took = std::move(*moved);
        expectWritesAsObject(took, object, name);
        // The standard promises only a valid but unspecified state after a move; this type
        // promises more, namely a task with no members that writes "{}" even with an indent of 2.
        EXPECT_TRUE(moved->keys().empty()) << name << ": what a move leaves holds nothing";
        std::string left;
        moved->write(left, 2, 0);
        EXPECT_EQ(left, "{}") << name;
    }
}

// The task reads its fields as a search of its object's keys would, whatever type a member holds.
TEST(StoredUploadTask, ReadsKnownKeysOfOtherTypesAsAbsent) {
    // Each added member is of a type or value its own getter does not accept, apart from
    // finishedAt, which shows that the rejected neighbours do not disturb a good one.
    const auto task = StoredUploadTask::fromJSON(OrderedJSON::parse(
        "{" + required + R"(,"error":null,"endpoint":5,"imageId":"7","ack":"confirmed","finishedAt":"f",)" +
        R"("cli":"text"})"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->error(), std::nullopt);
    EXPECT_EQ(task->endpoint(), std::nullopt);
    EXPECT_EQ(task->imageId(), std::nullopt);
    // "confirmed" is a text, as an ack should be, but names no acknowledgement, so the getter
    // gives nothing while the member itself stays in the task.
    EXPECT_EQ(task->ack(), std::nullopt);
    EXPECT_EQ(task->finishedAt(), "f");
    EXPECT_EQ(task->capturedAtView(), std::nullopt);
    // textView looks only at whether the member is a text, whichever key it is under, whereas
    // imageId() wants a number. The same member is thus absent to one and readable to the other.
    EXPECT_EQ(task->textView("imageId"), "7") << "a text under a number's key is still its text";
    EXPECT_EQ(task->textView("cli"), "text");
    EXPECT_EQ(task->textView("status"), "queued");
    // A number and a missing key both give an empty view, so a caller of textView cannot tell
    // either of them from a member that holds "".
    EXPECT_EQ(task->textView("size"), "");
    EXPECT_EQ(task->textView("missing"), "");
}

// Every change of a task places its members as the same change of its object would: a changed
// key keeps its place, also when its value changes type, a new key goes last and a removed key is
// gone. The revision moves with each change, and reading leaves it alone.
TEST(StoredUploadTask, EveryChangePlacesItsMemberAsTheObjectWould) {
    using Change = std::function<void(StoredUploadTask&)>;
    using Same = std::function<void(OrderedJSON::Object&)>;
    // The steps run in this order on one task and one object, and many rest on those before them:
    // the text set "again there" needs the null that the previous step left in error's place, and
    // "keys back, last" needs id and size removed first. Reordering or dropping a step changes
    // what later ones test. The composed and decomposed spellings of one key are treated however
    // OrderedJSON treats them; the task only has to agree.
    const std::vector<std::tuple<std::string, Change, Same>> steps = {
        {"status", [](auto& t) { t.setStatus(UploadItemStatus::uploading); },
         [](auto& o) { o.setValue("status", "uploading"); }},
        {"a new error goes last", [](auto& t) { t.setError("bad"); },
         [](auto& o) { o.setValue("error", "bad"); }},
        {"a longer text before others", [](auto& t) { t.setBatchId("a much longer batch id than before"); },
         [](auto& o) { o.setValue("batchId", "a much longer batch id than before"); }},
        {"a shorter text", [](auto& t) { t.setCanonicalPath("/c"); },
         [](auto& o) { o.setValue("canonicalPath", "/c"); }},
        {"an empty text", [](auto& t) { t.setBatchId(""); }, [](auto& o) { o.setValue("batchId", ""); }},
        {"numbers",
         [](auto& t) {
             // Four setters share one step, so the revision check below shows that the group moved
             // it, not that each call did.
             t.setProgress(42.5);
             t.setTransferredBytes(1e15);
             t.setMtimeMs(-1);
             t.setSize(7);
         },
         [](auto& o) {
             o.setValue("progress", 42.5);
             o.setValue("transferredBytes", 1e15);
             o.setValue("mtimeMs", -1);
             o.setValue("size", 7);
         }},
        {"the other program's member",
         [](auto& t) {
             t.setMember("cli", OrderedJSON::Object{{"n", 1}});
         },
         [](auto& o) {
             o.setValue("cli", OrderedJSON::Object{{"n", 1}});
         }},
        {"image and ack",
         [](auto& t) {
             // 9007199254740993 is 2^53 + 1, which no double can hold. The literal given to the
             // object rounds to 9007199254740992, and the task, though it is given the integer,
             // must write the same text as that double.
             t.setImageId(9007199254740993);
             t.setAck(UploadAcknowledgement::server);
         },
         [](auto& o) {
             o.setValue("imageId", 9007199254740993.0);
             o.setValue("ack", "server");
         }},
        {"an error of another type keeps its place", [](auto& t) { t.setMember("error", nullptr); },
         [](auto& o) { o.setValue("error", nullptr); }},
        {"and a text again there", [](auto& t) { t.setError("again"); },
         [](auto& o) { o.setValue("error", "again"); }},
        {"an unknown status as a member", [](auto& t) { t.setMember("status", "gone"); },
         [](auto& o) { o.setValue("status", "gone"); }},
        {"a status set over it", [](auto& t) { t.setStatus(UploadItemStatus::success); },
         [](auto& o) { o.setValue("status", "success"); }},
        {"a number as text", [](auto& t) { t.setMember("size", "big"); },
         [](auto& o) { o.setValue("size", "big"); }},
        {"the other member changed", [](auto& t) { t.setMember("cli", 2); },
         [](auto& o) { o.setValue("cli", 2); }},
        {"a key outside ASCII", [](auto& t) { t.setMember("n\u00e4me", "x"); },
         [](auto& o) { o.setValue("n\u00e4me", "x"); }},
        {"the same key decomposed", [](auto& t) { t.setMember("na\u0308me", "y"); },
         [](auto& o) { o.setValue("na\u0308me", "y"); }},
        {"the other member removed", [](auto& t) { t.setMember("cli", std::nullopt); },
         [](auto& o) { o.removeValue("cli"); }},
        {"the error removed", [](auto& t) { t.setError(std::nullopt); },
         [](auto& o) { o.removeValue("error"); }},
        {"the first key removed", [](auto& t) { t.setMember("id", std::nullopt); },
         [](auto& o) { o.removeValue("id"); }},
        {"a number kept as a member removed", [](auto& t) { t.setMember("size", std::nullopt); },
         [](auto& o) { o.removeValue("size"); }},
        {"an absent key removed",
         [](auto& t) {
             // Only endpoint has not been set by any earlier step. imageId and ack were set above,
             // so this step clears a missing key and removes two present ones, and those two are
             // what makes the revision move.
             t.setEndpoint(std::nullopt);
             t.setImageId(std::nullopt);
             t.setAck(std::nullopt);
         },
         [](auto& o) {
             o.removeValue("endpoint");
             o.removeValue("imageId");
             o.removeValue("ack");
         }},
        {"keys back, last",
         [](auto& t) {
             // id and size held places near the front until they were removed. Coming back they
             // count as new keys and go to the end, in the order of these calls.
             t.setMember("id", "new");
             t.setSize(3);
             t.setCapturedAt("c");
             t.setEndpoint("e");
         },
         [](auto& o) {
             o.setValue("id", "new");
             o.setValue("size", 3);
             o.setValue("capturedAt", "c");
             o.setValue("endpoint", "e");
         }},
        {"an index key", [](auto& t) { t.setMember("3", true); }, [](auto& o) { o.setValue("3", true); }},
        {"finished", [](auto& t) { t.setFinishedAt("2024-06-01T08:01:00.000Z"); },
         [](auto& o) { o.setValue("finishedAt", "2024-06-01T08:01:00.000Z"); }},
    };
    auto task =
        StoredUploadTask("t1", "b1", "A", "/p/a.jpg", "/p/a.jpg", 1000.5, "a.jpg", 2048,
                         UploadItemStatus::queued, std::nullopt, "2024-06-01T08:00:00.000Z", std::nullopt);
    // The object starts as the task's own JSON, so the starting state is taken as given and only
    // the changes are compared.
    OrderedJSON::Object object = task.toJSON();
    for (const auto& [name, change, same] : steps) {
        const auto before = task.revision();
        // The copy is made before the change, so storage shared between the two would show: its
        // revision must stay at `before`, and its JSON serves as the old state in the equality
        // check below.
        const StoredUploadTask earlier = task;
        change(task);
        same(object);
        EXPECT_NE(task.revision(), before) << name;
        EXPECT_EQ(earlier.revision(), before) << name << ": a copy is not changed with it";
        expectWritesAsObject(task, object, name);
        // The task's equality must answer as the equality of the two JSON objects does, whatever
        // the revisions are.
        EXPECT_EQ(task == earlier, OrderedJSON(object) == OrderedJSON(earlier.toJSON())) << name;

        // The revision is taken again after the change, then the readers and write run with their
        // results thrown away; one that counted as a change would move it.
        const auto read = task.revision();
        (void)task.status(), (void)task.error(), (void)task.imageId(), (void)task.textView("cli"),
            (void)task.keys();
        std::string ignored;
        task.write(ignored, 2, 0);
        EXPECT_EQ(task.revision(), read) << name << ": reading changes nothing";
    }
}

// A task the file's rules refuse: a required key missing or of another type, or a capture time
// that is no text.
TEST(StoredUploadTask, RefusesWhatTheFilesRulesRefuse) {
    // Where a case adds status or progress to `required`, it repeats a key already there and
    // relies on the later value winning: "queued" followed by "gone" leaves "gone", which names no
    // status. The third case has every required key except id, so id alone causes the refusal. A
    // null capturedAt refuses the whole task, unlike a null error, which merely reads as absent.
    for (const std::string& text : std::vector<std::string>{
             R"([1])",
             R"({"id":"t"})",
             R"({"batchId":"b","accountId":"A","path":"/p","canonicalPath":"/p","mtimeMs":1,"name":"p",)"
             R"("size":1,"status":"queued","progress":0,"transferredBytes":0,"addedAt":""})",
             "{" + required + R"(,"status":"gone"})",
             "{" + required + R"(,"status":3})",
             "{" + required + R"(,"progress":"0"})",
             "{" + required + R"(,"capturedAt":null})",
         }) {
        EXPECT_FALSE(StoredUploadTask::fromJSON(OrderedJSON::parse(text))) << text;
    }
    // The counterpart to the null above: an empty text is still a text. Without it, a reader that
    // refused every capturedAt would pass this test.
    EXPECT_TRUE(StoredUploadTask::fromJSON(OrderedJSON::parse("{" + required + R"(,"capturedAt":""})")));
}

// A task reads its canonical path and name off its path where they are what the path says, and
// writes them back as it read them; when the path changes they keep their own texts, and one set
// alone leaves the others as they read.
TEST(StoredUploadTask, TextsReadOffThePathKeepTheirOwnWhenItChanges) {
    using Change = std::function<void(StoredUploadTask&)>;
    // Each row gives the change, then the path, canonical path and name expected after it. An
    // empty optional means that the path key is gone. Setting the canonical path to its own view
    // hands the setter a view of the very task it is changing, so it must not lose the text before
    // it has stored it.
    const std::vector<std::tuple<std::string, Change, std::optional<OrderedJSON>, std::string, std::string>>
        cases = {
            {"a new path", [](auto& t) { t.setMember("path", "/q/b.jpg"); }, OrderedJSON("/q/b.jpg"),
             "/p/a.jpg", "a.jpg"},
            {"a path of another type", [](auto& t) { t.setMember("path", 5); }, OrderedJSON(5), "/p/a.jpg",
             "a.jpg"},
            {"no path", [](auto& t) { t.setMember("path", std::nullopt); }, std::nullopt, "/p/a.jpg",
             "a.jpg"},
            {"the canonical path alone", [](auto& t) { t.setCanonicalPath("/real/a.jpg"); },
             OrderedJSON("/p/a.jpg"), "/real/a.jpg", "a.jpg"},
            {"the canonical path set to itself", [](auto& t) { t.setCanonicalPath(t.canonicalPathView()); },
             OrderedJSON("/p/a.jpg"), "/p/a.jpg", "a.jpg"},
            {"the name alone", [](auto& t) { t.setMember("name", "b.jpg"); }, OrderedJSON("/p/a.jpg"),
             "/p/a.jpg", "b.jpg"},
        };
    for (const auto& [name, change, path, canonicalPath, fileName] : cases) {
        // Every case starts from a freshly read task, unlike the running sequence in the test
        // above, so the rows can be reordered freely.
        const OrderedJSON read = OrderedJSON::parse("{" + required + "}");
        auto task = StoredUploadTask::fromJSON(read);
        ASSERT_TRUE(task);
        // Checked before the change as well, so that a failure further down can be put down to the
        // change and not to the reading.
        EXPECT_EQ(task->canonicalPath(), "/p/a.jpg");
        EXPECT_EQ(task->name(), "a.jpg");
        change(*task);
        // The expected object is a copy of the parsed one with three values replaced. Replacing
        // keeps a key's place, so the order of the file is still part of the comparison.
        OrderedJSON::Object object = *read.objectValue();
        object.setValue("path", path);
        object.setValue("canonicalPath", canonicalPath);
        object.setValue("name", fileName);
        EXPECT_EQ(task->canonicalPath(), canonicalPath) << name;
        EXPECT_EQ(task->name(), fileName) << name;
        expectWritesAsObject(*task, object, name);
        // A copy and a move read the same.
        const StoredUploadTask copy = *task;
        EXPECT_EQ(copy, *task) << name;
        // The move comes last because it empties *task, which the checks above still read.
        const StoredUploadTask moved = std::move(*task);
        expectWritesAsObject(moved, object, name + ", moved");
    }
}

// A photo queued to be sent takes its capture time and what its landing records without its
// texts moving: a finished batch's tasks stay where the add made them, side by side.
TEST(StoredUploadTask, AQueuedPhotoLandsWithoutItsTextsMoving) {
    StoredUploadTask task("8b0c6f0e-5f0a-4a7e-9c1e-2f4d6b8a0c1e", "3f1d2c4b-6a5e-4d3c-8b2a-1f0e9d8c7b6a", "A",
                          "/photos/2024/IMG_0001.JPG", "/photos/2024/IMG_0001.JPG", 1717228800000.5,
                          "IMG_0001.JPG", 2048, UploadItemStatus::ready, std::nullopt,
                          "2024-06-01T08:00:00.000Z", std::nullopt);
    // The task's block holds a byte per member, then the texts from the id on.
    const auto block = [&] { return task.idView().data() - task.keys().size(); };
    // Only compared, never read through. The id's own address would not do: capturedAt,
    // finishedAt, ack and imageId are new members, so the id's text ends up four bytes further
    // into the block, and subtracting the number of keys cancels that shift.
    const char* const start = block();
    // The two times alone add 27 and 24 bytes of text, so the block must have had room for them
    // from the start; one that had to grow would normally turn up at another address.
    task.setCapturedAt("2024-05-01T10:00:00.000000Z");
    task.setStatus(UploadItemStatus::uploading);
    task.setProgress(100);
    task.setTransferredBytes(2048);
    task.setStatus(UploadItemStatus::success);
    task.setFinishedAt("2024-06-01T08:00:01.250Z");
    // The ack is written twice, first as transfer and later as server, so replacing a text already
    // in place is covered along with adding one.
    task.setAck(UploadAcknowledgement::transfer);
    task.setImageId(123456789);
    task.setAck(UploadAcknowledgement::server);
    EXPECT_EQ(block(), start);
    EXPECT_EQ(task.finishedAt(), "2024-06-01T08:00:01.250Z");
    EXPECT_EQ(task.imageId(), 123456789);
    EXPECT_EQ(task.ack(), UploadAcknowledgement::server);
    EXPECT_EQ(task.capturedAtView(), "2024-05-01T10:00:00.000000Z");
}
