/*
 * Tests choosing files and folders through a transfers model that has the real upload panels, from
 * the offscreen chooser down to the calls recorded by the hub's photo half. A test spawns a choose
 * task, runs the loop until idle so that the panel is open, works the chooser, then runs the loop
 * until the task gives its bool: true for a choice, false for a cancel. A failed add does not come
 * back through that bool; it arrives through the model's onError and in the log records.
 */
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Uploads/TransfersModelTesting.h"
#include "KorvaneApp/UploadsScreen/UploadPanels.h"
#include "KorvaneApp/Widgets/FileChooserDriving.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/EnvironmentVariables.h"

#include <filesystem>

using namespace korvane;
namespace fixtures = korvane::testing;
using korvane::uploadstest::TransfersModelTest;

namespace {

// The model's open panels, offscreen: what is chosen reaches the real hub, a refused add becomes
// one warn record and one uploads notice, and the folder panel starts in the latest card.
struct TransfersModelChooserTest : TransfersModelTest {
    // The folder belongs to the base fixture, so it already exists when this initialiser builds a
    // path in it.
    fixtures::EnvironmentVariables environment{{"HOME", folder / "home"}};
    ErrorCenter errors;
    // Declared after errors and therefore destroyed before it, since the subscriber below writes
    // to errors.
    Lifetime lifetime;

    TransfersModelChooserTest() {
        // The model again, now with the uploads screen's panels, as the application makes it.
        engine.makePanels = UploadPanels::make;
        // The factory must be in the engine before the model is made from it, and the relay needs
        // a handler for this new model.
        model = TransfersModel::make(engine);
        relay->setHandler(TransfersModel::failureHandler(model));
        std::filesystem::create_directories(folder / "home");
        model->onError.subscribe(lifetime, [this](std::exception_ptr error, const std::string& text) {
            errors.report(error, describeError(error, text), ErrorCenter::Scope::uploads);
        });
    }
    // Returns while the panel is still to be opened, so the caller can drive the chooser before
    // waiting for the result. The flag is captured by value because the coroutine runs on after
    // this call has returned.
    Task<bool> choose(bool folders) {
        return spawn(loop, [this, folders]() -> Async<bool> {
            co_return folders ? co_await model->chooseFolders() : co_await model->chooseFiles();
        });
    }
};

TEST_F(TransfersModelChooserTest, FiveThousandAndOneChosenFilesBecomeOneRecordAndOneNotice) {
    using namespace FileChooserDriving;
    const std::string many = folder / "home/Many";
    std::filesystem::create_directories(many);
    // The numbers run from 10000 to 15000, which makes 5001 distinct names of equal length, one
    // more than an add accepts.
    for (int i = 0; i < 5001; ++i) {
        fixtures::writeText(many + "/IMG_" + std::to_string(10000 + i) + ".jpg", "");
    }

    auto task = choose(false);
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(chooseEverythingIn(chooser, many, 5001));
    // The choice counts as made even though its add is refused, hence true. The refusal travels
    // separately, so the loop runs once more before the records and notices are read.
    EXPECT_TRUE(loop.run(task));
    loop.runUntilIdle();

    EXPECT_EQ(photos->callsOf("prepare"), 0) << "the hub saw none of them";
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(*logged[0].member("level")->stringValue(), "warn");
    EXPECT_EQ(*logged[0].member("msg")->stringValue(), "Couldn’t add these files");
    EXPECT_EQ(*logged[0].member("event")->stringValue(), "upload.background_failed");
    // The record's msg is the general sentence, while err holds the specific note, the same text
    // the notice shows.
    EXPECT_EQ(*logged[0].member("err")->stringValue(),
              uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}));
    ASSERT_EQ(errors.notices().size(), 1u);
    EXPECT_EQ(errors.notices()[0].scope, ErrorCenter::Scope::uploads);
    EXPECT_EQ(errors.notices()[0].message,
              uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}));
}

TEST_F(TransfersModelChooserTest, AChosenFileReachesTheHubAndCancelChoosesNothing) {
    using namespace FileChooserDriving;
    const std::string pictures = folder / "home/Pictures";
    std::filesystem::create_directories(pictures + "/Trip A");
    std::filesystem::create_directories(pictures + "/Trip B");
    fixtures::writeText(pictures + "/IMG_0001.JPG", "x");

    auto cancelled = choose(true);
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    press(chooser, QDialogButtonBox::Cancel);
    EXPECT_FALSE(loop.run(cancelled));
    // With the first chooser closed, the next openChooser can only find the file panel's.
    EXPECT_TRUE(closes(chooser));

    auto task = choose(false);
    loop.runUntilIdle();
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooser->setDirectory(QString::fromStdString(pictures));
    // The three entries are the two folders and the photo; they must be listed before they can be
    // picked.
    ASSERT_TRUE(shows(chooser, pictures, 3));
    pick(chooser, {pictures + "/Trip B", pictures + "/IMG_0001.JPG", pictures + "/Trip A"});
    press(chooser, QDialogButtonBox::Open);
    EXPECT_TRUE(loop.run(task));
    // The hub walks the two (empty) folders off the GUI thread before its photo half sees the file.
    ASSERT_TRUE(loop.runUntil([&] { return photos->callsOf("prepare") == 1; }));
    // Both folders are empty, so the one prepare call must be for the photo. The search allows for
    // other calls in the same list.
    const auto calls = photos->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "prepare " + pictures + "/IMG_0001.JPG"), calls.end());
    EXPECT_TRUE(log->lines().empty());
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(TransfersModelChooserTest, TheFolderPanelStartsInTheCardPluggedInLast) {
    using namespace FileChooserDriving;
    std::vector<std::string> points;
    for (auto name : {"EOS_DIGITAL", "NIKON D850"}) {
        points.push_back(folder / (std::string("media/ana/") + name));
        std::filesystem::create_directories(points.back() + "/DCIM/100CANON");
    }
    const std::string table = folder / "mountinfo";
    // A mount table writes a space inside a mount point as \040, so the third line's NIKON\040D850
    // has to be read back as the folder "NIKON D850", which is points[1].
    fixtures::writeText(table, "1 1 0:1 / / rw shared:1 - ext4 /dev/sda1 rw\n"
                               "2 1 0:2 / " +
                                   points[0] +
                                   " rw shared:1 - vfat /dev/sdb1 rw\n"
                                   "3 1 0:3 / " +
                                   (folder / "media/ana/NIKON\\040D850") +
                                   " rw shared:1 - vfat /dev/sdc1 rw\n");
    VolumeTable volumes{table, {folder / "media/ana"}};
    auto cards = std::make_shared<MemoryCards>([volumes] { return MemoryCards::scan(volumes); }, table);
    cards->start();
    // Set before the panel is opened, because the card decides the folder it starts in.
    model->currentCard = TransfersModel::lastCard(cards);

    auto task = choose(true);
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowTitle(), "Choose folders to upload");
    // Both cards are mounted; the one on the table's last line wins over EOS_DIGITAL before it.
    EXPECT_EQ(chooser->directory().toStdString(), points[1]);
    press(chooser, QDialogButtonBox::Cancel);
    EXPECT_FALSE(loop.run(task));
    EXPECT_TRUE(closes(chooser));
    cards->stop();
}

} // namespace
