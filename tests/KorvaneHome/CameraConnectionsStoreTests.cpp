/*
 * Saves, loads and removes camera connections through a store bound to a file in a temporary
 * directory, and checks the returned lists as well as the text, key order and modes left on disk.
 * The fixture gives each of its tests a fresh directory; writeFile puts a document there first
 * where one is needed, otherwise the first save creates it. The last tests put a directory, a
 * looping link or a FIFO where the file should be: a save must then throw POSIXFailure and leave
 * what is there alone.
 */
#include "FIFOInPlace.h"
#include "KorvaneHome/cameras/CameraConnectionsStore.h"
#include "KorvaneHome/files/POSIX.h"
#include "testing/TemporaryDirectory.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace korvane;
using korvane::testing::FIFOInPlace;
using korvane::testing::TemporaryDirectory;

namespace {

using Date = std::chrono::system_clock::time_point;

// Counts from the epoch of system_clock. The conversion to the clock's own duration is implicit,
// so it compiles only where it loses nothing.
Date at(std::int64_t milliseconds) {
    return Date(std::chrono::milliseconds(milliseconds));
}

// 2025-03-04T05:06:07.089Z
const Date march4 = at(1741064767089);

std::string contents(const std::string& path) {
    const auto bytes = POSIX::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Fills in what most tests do not care about. The default port makes the id the host followed by
// ":8080", which the expected ids below rely on, and the time is the same for every connection
// built here.
StoredCameraConnection camera(const std::string& host, std::int64_t port = 8080,
                              std::optional<std::string> password = std::nullopt) {
    return StoredCameraConnection(host, port, false, std::nullopt, std::move(password), std::nullopt, march4);
}

// Keeps list order, so one comparison checks both which connections are present and how they are
// sorted.
std::vector<std::string> ids(const std::vector<StoredCameraConnection>& list) {
    std::vector<std::string> result;
    for (const auto& connection : list) {
        result.push_back(connection.id());
    }
    return result;
}

// Members are built in the order declared: path needs dir, and store needs path. The home folder
// is not created here, so a first save has to make it.
class CameraConnectionsStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string path = dir / "home/cameras.json";
    CameraConnectionsStore store{path};

    void writeFile(const std::string& text) {
        POSIX::createDirectories(dir / "home", 0700);
        POSIX::writeFile(path, text, 0600);
    }
};

} // namespace

TEST(StoredCameraConnection, BuildsKeysInOrderAndReadsThemLeniently) {
    const StoredCameraConnection full("192.168.1.2", 8080, true, "admin", "secret", "Model X", march4);
    EXPECT_EQ(full.raw.keys(), (std::vector<std::string>{"id", "host", "port", "useTLS", "username",
                                                         "password", "model", "lastUsedAt"}));
    // The id is not passed in; it is built from host and port.
    EXPECT_EQ(full.id(), "192.168.1.2:8080");
    EXPECT_EQ(full.port(), 8080);
    EXPECT_TRUE(full.useTLS());
    // insecure is no constructor argument; without its key it reads as false.
    EXPECT_FALSE(full.insecure());
    EXPECT_EQ(full.lastUsedAt(), "2025-03-04T05:06:07.089Z");
    // Optionals that are not given add no key at all, rather than a key holding null.
    EXPECT_EQ(camera("cam").raw.keys(),
              (std::vector<std::string>{"id", "host", "port", "useTLS", "lastUsedAt"}));
    EXPECT_EQ(camera("cam").password(), std::nullopt);

    // Fractions are cut toward zero: 8080.7 gives 8080 and -3.5 gives -3, where rounding down
    // would give -4. Text, infinity and 1e300, which is beyond a 64-bit integer, all read as 0.
    const std::pair<OrderedJSON, std::int64_t> ports[] = {
        {OrderedJSON(8080.7), 8080}, {OrderedJSON(-3.5), -3},
        {OrderedJSON("8080"), 0},    {OrderedJSON(std::numeric_limits<double>::infinity()), 0},
        {OrderedJSON(1e300), 0},
    };
    for (const auto& [value, port] : ports) {
        StoredCameraConnection connection(OrderedJSON::Object{{"port", value}});
        EXPECT_EQ(connection.port(), port) << OrderedJSON::text(value, 0);
    }
    // Values of the wrong type are not converted: the number 5 does not become "5", and "yes" does
    // not count as true.
    const StoredCameraConnection odd(OrderedJSON::Object{{"id", 5}, {"useTLS", "yes"}, {"name", "Studio"}});
    EXPECT_EQ(odd.id(), "");
    EXPECT_FALSE(odd.useTLS());
    EXPECT_EQ(odd.name(), "Studio");

    // Validity is stricter than the accessors: a text port or a numeric id makes the element
    // invalid, though port() and id() would still return 0 and an empty string for them.
    const std::pair<std::string, bool> validity[] = {
        {R"({"id":"a:1","host":"a","port":1,"useTLS":false})", true},
        {R"({"id":"a:1","host":"a","port":1})", false},
        {R"({"id":"a:1","host":"a","port":"1","useTLS":false})", false},
        {R"({"id":1,"host":"a","port":1,"useTLS":false})", false},
        {R"(["a"])", false},
    };
    for (const auto& [text, valid] : validity) {
        EXPECT_EQ(StoredCameraConnection::isValid(OrderedJSON::parse(text)), valid) << text;
    }
}

TEST_F(CameraConnectionsStoreTest, FirstSaveWritesAFreshDocument) {
    // A missing file is an ordinary empty store, so neither call may throw.
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(store.defaultID(), std::nullopt);
    const auto list = store.save(
        StoredCameraConnection("192.168.1.2", 8080, false, std::nullopt, "pw", std::nullopt, march4));
    EXPECT_EQ(ids(list), std::vector<std::string>{"192.168.1.2:8080"});
    // The whole text is compared, which fixes the indent, the key order and the final newline. No
    // default is written by a save.
    EXPECT_EQ(contents(path), R"({
  "version": 1,
  "cameras": [
    {
      "id": "192.168.1.2:8080",
      "host": "192.168.1.2",
      "port": 8080,
      "useTLS": false,
      "password": "pw",
      "lastUsedAt": "2025-03-04T05:06:07.089Z"
    }
  ]
}
)");
    // The password above stands in the file as plain text, so file and folder must be open to
    // their owner alone.
    EXPECT_EQ(POSIX::fileStatus(path, true).mode, 0600);
    EXPECT_EQ(POSIX::fileStatus(dir / "home", true).mode, 0700);
    EXPECT_EQ(store.connection("192.168.1.2:8080"), list[0]);
    EXPECT_EQ(store.connection("other:1"), std::nullopt);
}

TEST_F(CameraConnectionsStoreTest, ForeignOrBrokenDocumentsReadAsEmptyAndAreReplaced) {
    const std::string documents[] = {
        R"({"version":2,"cameras":[{"id":"a:1","host":"a","port":1,"useTLS":false}],"extra":1})",
        R"({"cameras":[{"id":"a:1","host":"a","port":1,"useTLS":false}]})",
        R"({"version":1,"cameras":{}})",
        R"([1,2])",
        "{not json",
    };
    // Unlike unknown keys in a readable document, those of a refused one are not carried over:
    // after the save "extra" is gone and only version and cameras remain.
    for (const auto& text : documents) {
        writeFile(text);
        EXPECT_TRUE(store.load().empty()) << text;
        store.save(camera("b"));
        EXPECT_EQ(OrderedJSON::parse(contents(path)).objectValue()->keys(),
                  (std::vector<std::string>{"version", "cameras"}))
            << text;
        EXPECT_EQ(ids(store.load()), std::vector<std::string>{"b:8080"}) << text;
    }
}

TEST_F(CameraConnectionsStoreTest, SaveKeepsUnknownKeysAndDropsInvalidElements) {
    // Two elements are invalid: "bad" has no useTLS and "worse" has its port as text. The version
    // stands after the cameras, so reading must not depend on key order.
    writeFile(R"({"cameras":[
        {"id":"a:1","host":"a","port":1,"useTLS":false,"password":"old","insecure":true,"vendor":{"x":1}},
        {"id":"bad:1","host":"bad","port":1},
        {"id":"worse:1","host":"worse","port":"1","useTLS":true}
      ],"version":1,"default":"a:1","theme":"dark"})");
    ASSERT_EQ(ids(store.load()), std::vector<std::string>{"a:1"});
    EXPECT_EQ(store.defaultID(), "a:1");

    // Saving the same host and port without a password keeps the stored one in its place.
    auto again = StoredCameraConnection("a", 1, true, "me", std::nullopt, std::nullopt, march4);
    const auto list = store.save(again);
    ASSERT_EQ(list.size(), 1u);
    // Keys already stored keep their positions and take the new values, such as useTLS going from
    // false to true. username and lastUsedAt are new to this element and go to the end. insecure
    // and vendor, which the new connection does not carry, survive.
    EXPECT_EQ(list[0].raw.keys(), (std::vector<std::string>{"id", "host", "port", "useTLS", "password",
                                                            "insecure", "vendor", "username", "lastUsedAt"}));
    EXPECT_EQ(list[0].password(), "old");
    EXPECT_TRUE(list[0].insecure());
    EXPECT_TRUE(list[0].useTLS());

    const auto document = OrderedJSON::parse(contents(path));
    // version moves to the front and cameras to the end, with the remaining keys between them in
    // their old order. The invalid elements are gone from the file as well.
    EXPECT_EQ(document.objectValue()->keys(),
              (std::vector<std::string>{"version", "default", "theme", "cameras"}));
    EXPECT_EQ(document.member("cameras")->arrayValue()->size(), 1u);
    EXPECT_EQ(*document.member("cameras")->arrayValue()->front().member("vendor"),
              OrderedJSON::parse(R"({"x":1})"));
}

TEST_F(CameraConnectionsStoreTest, MostRecentFirstAndAtMostTwenty) {
    // All these connections carry the same lastUsedAt, so the order checked below can only come
    // from the order of the saves.
    for (int i = 1; i <= 20; ++i) {
        store.save(camera("cam" + std::to_string(i)));
    }
    auto list = store.load();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().id(), "cam20:8080");
    EXPECT_EQ(list.back().id(), "cam1:8080");

    // Saving the third moves it to the front; the others keep their order.
    list = store.save(camera("cam18"));
    EXPECT_EQ(ids(list)[0], "cam18:8080");
    EXPECT_EQ(ids(list)[1], "cam20:8080");
    EXPECT_EQ(ids(list)[2], "cam19:8080");
    EXPECT_EQ(ids(list)[3], "cam17:8080");

    // A 21st distinct connection drops the oldest.
    list = store.save(camera("cam21"));
    // The list was already full, so cam21 pushes out cam1 and cam2 becomes the last. Loading again
    // shows that the file was trimmed too, not just the returned list.
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().id(), "cam21:8080");
    EXPECT_EQ(list.back().id(), "cam2:8080");
    EXPECT_EQ(ids(store.load()), ids(list));
}

TEST_F(CameraConnectionsStoreTest, RemovingForgetsTheDefaultOnlyWhenItNamesIt) {
    writeFile(R"({"version":1,"default":"a:1","cameras":[
        {"id":"a:1","host":"a","port":1,"useTLS":false},
        {"id":"b:2","host":"b","port":2,"useTLS":false}]})");
    EXPECT_EQ(ids(store.remove("b:2")), std::vector<std::string>{"a:1"});
    EXPECT_EQ(store.defaultID(), "a:1");
    // Removing an id that is not stored is no error and changes nothing in the list.
    EXPECT_EQ(ids(store.remove("missing:9")), std::vector<std::string>{"a:1"});
    EXPECT_TRUE(store.remove("a:1").empty());
    EXPECT_EQ(store.defaultID(), std::nullopt);
    EXPECT_EQ(contents(path), "{\n  \"version\": 1,\n  \"cameras\": []\n}\n");
}

TEST_F(CameraConnectionsStoreTest, FailedWriteIsReportedAndLeavesTheFile) {
    writeFile(R"({"version":1,"cameras":[]})");
    // A non-empty directory where the file should go cannot be replaced.
    CameraConnectionsStore blocked(dir / "home");
    POSIX::writeFile(dir / "home/inside", "x", 0600);
    EXPECT_THROW(blocked.save(camera("a")), POSIXFailure);
    // This file lies inside the blocked directory, so it would be lost if the store cleared the
    // way for its own write.
    EXPECT_EQ(contents(path), R"({"version":1,"cameras":[]})");
    EXPECT_EQ(contents(dir / "home/inside"), "x");
}

TEST_F(CameraConnectionsStoreTest, FileThatCannotBeReadIsNeitherReplacedNorReportedAsSaved) {
    // A link that loops cannot be opened, whoever runs the test; a file of another owner
    // without read permission fails the same way for a normal user.
    POSIX::createDirectories(dir / "home", 0700);
    // The link's target is relative to its own folder, so cameras.json points at itself.
    ASSERT_EQ(::symlink("cameras.json", path.c_str()), 0);
    // A load may answer with an empty list here, but save and remove must not build on it: writing
    // that list would discard connections that merely could not be read.
    EXPECT_TRUE(store.load().empty());
    EXPECT_THROW(store.save(camera("a")), POSIXFailure);
    EXPECT_THROW(store.remove("a:8080"), POSIXFailure);
    EXPECT_TRUE(POSIX::fileStatus(path, false).isSymbolicLink);
    // The link is the only entry, so the refused writes left no temporary file behind.
    EXPECT_EQ(POSIX::listDirectory(dir / "home"), std::vector<std::string>{"cameras.json"});
}

TEST_F(CameraConnectionsStoreTest, FIFOInPlaceOfTheFileIsNeitherWaitedOnNorReplaced) {
    POSIX::createDirectories(dir / "home", 0700);
    FIFOInPlace fifo(path);
    // An ordinary open of a FIFO waits for its other end, so a load that treated it as a regular
    // file would hang.
    fifo.run([&] { EXPECT_TRUE(store.load().empty()); });
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"save", [&] { store.save(camera("a")); }},
        {"remove", [&] { store.remove("a:8080"); }},
    };
    for (const auto& [name, call] : writes) {
        try {
            fifo.run(call);
            ADD_FAILURE() << name << " succeeded";
        } catch (const POSIXFailure& failure) {
            // The refusal must come from opening the store's own path, before anything is written.
            EXPECT_EQ(failure.operation(), "open") << name;
            EXPECT_EQ(failure.path(), path) << name;
            EXPECT_EQ(failure.code(), ENXIO) << name;
        }
    }
    EXPECT_TRUE(fifo.isStillThere());
    EXPECT_EQ(POSIX::listDirectory(dir / "home"), std::vector<std::string>{"cameras.json"});
}
