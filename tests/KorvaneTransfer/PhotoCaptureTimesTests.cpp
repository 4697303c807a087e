#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

StoredUploadTask photo(const std::string& id) {
    return StoredUploadTask(id, "b1", "42", "/p/" + id, "/p/" + id, 0, id + ".jpg", 10, ready, std::nullopt,
                            "2026-01-01T00:00:00.000Z", std::nullopt);
}

// Reads the capture times a test sets, fails on the files it names, or fails as a whole.
class Reader final : public UploadIdentityExtractor {
public:
    std::map<std::string, std::string> capturedAt;
    std::vector<std::string> unreadable;
    bool fails = false;
    std::vector<UploadIdentityInput> asked;

    Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput> inputs, std::optional<int>,
                                            Progress progress) override {
        asked = inputs;
        if (fails) {
            throw UploadFailure("the reader stopped");
        }
        UploadIdentityExtraction out;
        for (std::size_t at = 0; at < inputs.size(); ++at) {
            // The fixture's photos lie at "/p/" and their ids.
            const std::string id = inputs[at].path.substr(3);
            auto found = capturedAt.find(id);
            out.capturedAt.push_back(found != capturedAt.end() ? found->second : std::string());
            if (std::find(unreadable.begin(), unreadable.end(), id) != unreadable.end()) {
                out.failedClientKeys.push_back(at);
            }
        }
        progress(int(inputs.size()) / 2, int(inputs.size()));
        co_return out;
    }
};

class PhotoCaptureTimesTest : public ::testing::Test {
protected:
    TestLoop loop;
    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    std::map<std::string, StoredUploadTask> tasks;
    std::vector<std::pair<int, int>> progress;

    PhotoCaptureTimesTest() {
        for (const char* id : {"a", "b", "c"}) {
            tasks.emplace(id, photo(id));
        }
        // A capture time from before: a reading that finds none clears it.
        tasks.at("c").setCapturedAt("2020-01-01T00:00:00Z");
    }

    // Begins the reads of the tasks `ids` names, lets `meanwhile` change the queue, then
    // finishes them; answers the note in the upload wording.
    std::optional<std::string> read(PhotoCaptureTimes& times, const std::vector<std::string>& ids,
                                    const std::function<void()>& meanwhile = {}) {
        std::vector<const StoredUploadTask*> asked;
        for (const auto& id : ids) {
            asked.push_back(&tasks.at(id));
        }
        const auto reported = [this](int completed, int total) { progress.emplace_back(completed, total); };
        auto reading = times.begin(asked, reported);
        if (meanwhile) {
            meanwhile();
        }
        const auto note = loop.run(times.finish(
            std::move(reading),
            [this](const std::string& id) -> StoredUploadTask* {
                auto found = tasks.find(id);
                return found == tasks.end() ? nullptr : &found->second;
            },
            reported));
        return note ? std::optional(uploadNoteText(*note)) : std::nullopt;
    }
};

TEST_F(PhotoCaptureTimesTest, EachFileGetsTheTimeReadAndAnUnreadableOneIsMarkedUntilSent) {
    reader->capturedAt = {{"a", "2026-01-01T10:00:00Z"}, {"b", ""}};
    reader->unreadable = {"b"};
    PhotoCaptureTimes times(reader, 2);

    tasks.emplace("gone", photo("gone"));
    EXPECT_EQ(read(times, {"a", "gone", "b", "c"}, [&] { tasks.erase("gone"); }),
              "Some photo metadata could not be read; those files will upload normally.");
    // A task no longer queued once its file is read takes nothing, and the answers after it land
    // on their own tasks.
    EXPECT_EQ(reader->asked.size(), 4u);
    EXPECT_EQ(tasks.at("a").capturedAt(), "2026-01-01T10:00:00Z");
    EXPECT_EQ(tasks.at("b").capturedAt(), std::nullopt);
    EXPECT_EQ(tasks.at("c").capturedAt(), std::nullopt);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 4}, {2, 4}, {4, 4}}));

    EXPECT_FALSE(times.takeUnread("a"));
    EXPECT_TRUE(times.takeUnread("b"));
    EXPECT_FALSE(times.takeUnread("b"));

    // Read again and read this time, the file is no longer marked.
    reader->unreadable.clear();
    EXPECT_EQ(read(times, {"b"}), std::nullopt);
    EXPECT_FALSE(times.takeUnread("b"));
}

TEST_F(PhotoCaptureTimesTest, WithoutAReaderOrWhenItFailsEveryFileGoesUnreadAndKeepsItsTime) {
    for (const bool withReader : {false, true}) {
        SCOPED_TRACE(withReader ? "the reader failed" : "no reader");
        reader->fails = true;
        PhotoCaptureTimes times(withReader ? reader : nullptr, std::nullopt);
        EXPECT_EQ(read(times, {"a", "c"}),
                  "Photo duplicate checking was unavailable; files will upload normally.");
        EXPECT_EQ(tasks.at("c").capturedAt(), "2020-01-01T00:00:00Z");
        EXPECT_TRUE(times.takeUnread("a"));
        EXPECT_TRUE(times.takeUnread("c"));
        EXPECT_FALSE(times.takeUnread("b"));
    }
}

// Every task of a large add takes its own time, past a task gone while the files were read, and an
// id given twice still takes its times in order.
TEST_F(PhotoCaptureTimesTest, ALargeAddGivesEveryTaskItsOwnTime) {
    for (const bool repeated : {false, true}) {
        SCOPED_TRACE(repeated ? "an id given twice" : "every id once");
        tasks.clear();
        reader->capturedAt.clear();
        std::vector<std::string> ids;
        for (int i = 0; i < 40000; ++i) {
            const std::string id = "t" + std::to_string(i);
            ids.push_back(id);
            tasks.emplace(id, photo(id));
            if (i % 7 != 0) {
                reader->capturedAt[id] = "2026-01-01T00:00:00." + std::to_string(i) + "Z";
            } else {
                tasks.at(id).setCapturedAt("2020-01-01T00:00:00Z");
            }
        }
        if (repeated) {
            ids.push_back("t1");
        }
        PhotoCaptureTimes times(reader, 4);
        EXPECT_EQ(read(times, ids, [&] { tasks.erase("t20000"); }), std::nullopt);
        for (int i = 0; i < 40000; ++i) {
            if (i == 20000) {
                continue;
            }
            const std::string id = "t" + std::to_string(i);
            const auto expected =
                i % 7 != 0 ? std::optional("2026-01-01T00:00:00." + std::to_string(i) + "Z") : std::nullopt;
            ASSERT_EQ(tasks.at(id).capturedAt(), expected) << id;
        }
    }
}

} // namespace
} // namespace korvane
