#include "KorvaneApp/Uploads/MemoryCards.h"
#include "Observation/ObservationTracking.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace korvane;
namespace fixtures = korvane::testing;
namespace fs = std::filesystem;

namespace {

using Card = MemoryCards::Card;

// One line of a mount table with the given (already escaped) mount point.
std::string mountLine(int id, const std::string& point) {
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + point +
           " rw,nosuid,nodev shared:1 - vfat /dev/sdb1 rw\n";
}

std::string withDCIM(const std::string& folder) {
    fs::create_directories(folder + "/DCIM/100CANON");
    return folder;
}

// A scanner whose answer the test changes between scans.
struct ScriptedVolumes {
    std::vector<Card> mounted;
    int scans = 0;
    MemoryCards::Scanner scanner() {
        return [this] {
            ++scans;
            return mounted;
        };
    }
};

bool tells(MemoryCards& cards, const std::function<void()>& change) {
    // A tracking that saw no change stays armed until a later one, after this call: it holds
    // what it sets.
    auto told = std::make_shared<bool>(false);
    withObservationTracking([&] { (void)cards.cards(); }, [told] { *told = true; });
    change();
    return *told;
}

} // namespace

TEST(MemoryCards, ScanKeepsRemovableVolumesWithADCIMFolderInTableOrder) {
    fixtures::TemporaryDirectory folder;
    const std::string media = folder / "media/ana";
    const std::string runMedia = folder / "run/media/ana";
    fs::create_directories(media);
    fs::create_directories(runMedia);
    auto eos = withDCIM(media + "/EOS_DIGITAL");
    auto spaced = withDCIM(media + "/My Card");
    fs::create_directories(media + "/BACKUP");
    fs::create_directories(media + "/FILEDCIM");
    fixtures::writeText(media + "/FILEDCIM/DCIM", "not a folder");
    auto second = withDCIM(runMedia + "/CARD2");
    auto outside = withDCIM(folder / "mnt/CARD");
    withDCIM(media + "/.hidden");
    withDCIM(media); // the media folder itself is no volume of its own

    const std::string table = folder / "mountinfo";
    fixtures::writeText(table, mountLine(1, "/") + mountLine(2, runMedia + "/CARD2") + mountLine(3, eos) +
                                   mountLine(4, media + "/My\\040Card") + mountLine(5, media + "/BACKUP") +
                                   mountLine(6, media + "/FILEDCIM") + mountLine(7, outside) +
                                   mountLine(8, media + "/.hidden") + mountLine(9, media) +
                                   mountLine(10, media + "/GONE") + mountLine(11, eos));

    auto cards = MemoryCards::scan({table, {media, runMedia}});
    EXPECT_EQ(cards, (std::vector<Card>{{second, "CARD2"}, {eos, "EOS_DIGITAL"}, {spaced, "My Card"}}));

    EXPECT_TRUE(MemoryCards::scan({table, {}}).empty()) << "without media folders nothing is removable";
    EXPECT_TRUE(MemoryCards::scan({folder / "no-such-table", {media}}).empty());
}

TEST(MemoryCards, CardsKeepTheirPlaceAndNewOnesGoLast) {
    ScriptedVolumes volumes;
    MemoryCards cards(volumes.scanner());
    const Card a{"/media/ana/A", "A"}, b{"/media/ana/B", "B"}, c{"/media/ana/C", "C"};
    const Card renamedB{"/media/ana/B", "Holiday"};

    struct Step {
        const char* what;
        std::vector<Card> mounted, listed;
        bool tells;
    };
    const Step steps[] = {
        {"two cards at once keep the table's order", {b, a}, {b, a}, true},
        {"a new card goes last whatever the table says", {c, b, a}, {b, a, c}, true},
        {"an unrelated change tells nobody", {a, c, b}, {b, a, c}, false},
        {"the first card gone leaves the others in place", {a, c}, {a, c}, true},
        {"a renamed volume is a new card at the end", {renamedB, a, c}, {a, c, renamedB}, true},
        {"nothing mounted", {}, {}, true},
    };
    for (const auto& step : steps) {
        volumes.mounted = step.mounted;
        // Each start scans afresh; a stop keeps the list as it was.
        EXPECT_EQ(tells(cards, [&] { cards.start(); }), step.tells) << step.what;
        EXPECT_EQ(cards.cards(), step.listed) << step.what;
        cards.stop();
        EXPECT_EQ(cards.cards(), step.listed) << step.what;
    }
}

TEST(MemoryCards, StartingTwiceScansOnce) {
    ScriptedVolumes volumes;
    MemoryCards cards(volumes.scanner());
    cards.start();
    cards.start();
    EXPECT_EQ(volumes.scans, 1);
    EXPECT_TRUE(cards.isStarted());
    cards.stop();
    EXPECT_FALSE(cards.isStarted());
    cards.start();
    EXPECT_EQ(volumes.scans, 2);
}

// A private mount namespace, so the test's mounts never reach this computer's own table; with
// private propagation nothing mounted here shows up outside.
TEST(MemoryCards, MountingAndUnmountingCardsIsFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount in a private mount namespace";
    }
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);

    fixtures::TemporaryDirectory folder;
    const std::string media = folder / "media/ana";
    // A card arrives with its DCIM folder already on it: each is filled in a staging place and
    // then moved under the media folder in one step, as the desktop's own mount would appear.
    auto arrive = [&](const std::string& name) {
        const std::string staging = folder / ("staging-" + name);
        const std::string point = media + "/" + name;
        fs::create_directories(staging);
        fs::create_directories(point);
        ASSERT_EQ(::mount("tmpfs", staging.c_str(), "tmpfs", 0, "size=1m"), 0);
        withDCIM(staging);
        ASSERT_EQ(::mount(staging.c_str(), point.c_str(), nullptr, MS_MOVE, nullptr), 0);
    };

    MemoryCards cards([&] { return MemoryCards::scan({"/proc/self/mountinfo", {media}}); });
    cards.start();
    EXPECT_TRUE(cards.cards().empty());

    arrive("FIRST CARD");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.cards().size() == 1; }, 5000));
    EXPECT_EQ(cards.cards()[0], (Card{media + "/FIRST CARD", "FIRST CARD"}));

    arrive("SECOND");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.cards().size() == 2; }, 5000));
    EXPECT_EQ(cards.cards()[1].name, "SECOND");

    ASSERT_EQ(::umount((media + "/FIRST CARD").c_str()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.cards().size() == 1; }, 5000));
    EXPECT_EQ(cards.cards(), (std::vector<Card>{{media + "/SECOND", "SECOND"}}));

    // Stopped, an unmount goes unseen; started again, the list catches up at once.
    cards.stop();
    ASSERT_EQ(::umount((media + "/SECOND").c_str()), 0);
    QTest::qWait(20);
    EXPECT_EQ(cards.cards().size(), 1u);
    cards.start();
    EXPECT_TRUE(cards.cards().empty());
}
