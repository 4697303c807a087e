/*
 * Stores one certificate digest per camera connection in a JSON file and reads it back under a
 * "host:port" key. The tests drive store, pin and drop on a fresh folder and then look at the file
 * itself: its mode, its exact text and what a second object reads from it. Content that isn't a
 * valid pin reads as none, and a store keeps unrelated entries of a readable object.
 */
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace korvane {
namespace {

// A valid pin is 64 lowercase hexadecimal digits, the length of a SHA-256 digest. The second one
// reaches that length as 60 zeros plus the 4 characters of "beef".
const std::string pinA(64, 'a');
const std::string pinB = std::string(60, '0') + "beef";

// The member order matters: members are initialized from top to bottom, so the folder exists
// before the file path is built from it, and the path before the pins object takes it.
struct PinsFixture {
    testing::TemporaryDirectory folder;
    std::string file = folder / "camera-certificates.json";
    CameraCertificatePins pins{file};
};

TEST(CameraCertificatePins, PinsAreStoredPrivatelyPerConnectionAndDroppedOneByOne) {
    PinsFixture f;
    EXPECT_EQ(f.pins.pin("192.0.2.1:443"), std::nullopt) << "a missing file holds no pins";

    f.pins.store(CameraCertificatePins::connectionID("192.0.2.1", 443), pinA);
    f.pins.store("192.0.2.2:443", pinB);
    f.pins.store("192.0.2.1:443", pinB);
    EXPECT_EQ(f.pins.pin("192.0.2.1:443"), pinB) << "a new pin replaces the old one";
    EXPECT_EQ(f.pins.pin("192.0.2.2:443"), pinB);
    EXPECT_EQ(f.pins.pin("192.0.2.1:8080"), std::nullopt) << "the port is part of the key";
    struct stat status {};
    ASSERT_EQ(::stat(f.file.c_str(), &status), 0);
    // The mask 07777 also covers the set-user-ID, set-group-ID and sticky bits, so none of those
    // may be set either.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    f.pins.drop("192.0.2.1:443");
    // This key was never stored; dropping it must leave the rest as it is.
    f.pins.drop("192.0.2.9:443");
    EXPECT_EQ(f.pins.pin("192.0.2.1:443"), std::nullopt);
    EXPECT_EQ(f.pins.pin("192.0.2.2:443"), pinB) << "a drop keeps the other pins";
    EXPECT_EQ(CameraCertificatePins(f.file).pin("192.0.2.2:443"), pinB) << "what is stored is on disk";
}

TEST(CameraCertificatePins, ContentThatIsNotAPinReadsAsNoneAndIsKeptBesideNewPins) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"cut short", R"({"192.0.2.1:443":{"certificateSHA256":")"},
        {"not an object", R"(["192.0.2.1:443"])"},
        {"a bare string", R"({"192.0.2.1:443":")" + pinA + R"("})"},
        {"not a digest", R"({"192.0.2.1:443":{"certificateSHA256":"AB"}})"},
        {"upper case", R"({"192.0.2.1:443":{"certificateSHA256":")" + std::string(64, 'A') + R"("}})"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        PinsFixture f;
        testing::writeText(f.file, text);
        EXPECT_EQ(f.pins.pin("192.0.2.1:443"), std::nullopt);
        // Storing must work even over a file that can't be read as pins, such as JSON cut short or
        // an array.
        f.pins.store("192.0.2.2:443", pinA);
        EXPECT_EQ(f.pins.pin("192.0.2.2:443"), pinA);
    }

    PinsFixture f;
    testing::writeText(f.file,
                       R"({"note":{"by":"hand"},"192.0.2.1:443":{"certificateSHA256":")" + pinA + R"("}})");
    f.pins.store("192.0.2.2:443", pinB);
    // Compares the whole text, so the order of entries counts too: the foreign "note" and the old
    // pin stay in front, and the new pin is appended.
    EXPECT_EQ(testing::readText(f.file), R"({"note":{"by":"hand"},"192.0.2.1:443":{"certificateSHA256":")" +
                                             pinA + R"("},"192.0.2.2:443":{"certificateSHA256":")" + pinB +
                                             R"("}})");
}

} // namespace
} // namespace korvane
