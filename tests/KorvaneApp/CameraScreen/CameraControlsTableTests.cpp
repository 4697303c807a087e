/*
 * Checks the function that turns what a camera reported, plus its optional capabilities, into the
 * ordered sections and rows of the controls page. The tests fill a CameraControlsData by hand,
 * call cameraControlSections and compare titles, kinds, keys and texts, so neither a widget nor a
 * camera is needed. Rows are looked up by position, so adding or moving a row in the table shifts
 * the indices used here. The last test covers the wording of the confirmation questions.
 */
#include "KorvaneApp/CameraScreen/CameraControlsTable.h"

#include <gtest/gtest.h>

using namespace korvane;
using Kind = CameraControlRow::Kind;

namespace {

// Reduces the sections to their titles, so one comparison covers presence, absence and order
// together.
std::vector<std::string> sectionTitles(const std::vector<CameraControlSection>& sections) {
    std::vector<std::string> titles;
    for (const auto& section : sections) {
        titles.push_back(section.title);
    }
    return titles;
}

// A setting with its current value and the values it may take; an empty ability list leaves a
// current value without choices.
CameraSettingSnapshot choices(std::string value, std::vector<std::string> ability) {
    return CameraSettingSnapshot::stringSetting(std::move(value), ability);
}

TEST(CameraControlsTableTest, ACameraOfferingNothingShowsIdentityAndTheClockOnly) {
    CameraControlsData data;
    auto sections = cameraControlSections(data, std::nullopt);
    EXPECT_EQ(sectionTitles(sections), (std::vector<std::string>{"Identity", "Date & time"}));
    EXPECT_TRUE(sections[0].rows.empty()) << "the section stays, with an empty card";
    EXPECT_EQ(sections[1].rows.at(0).text, "Unknown");

    // Cleaning alone is enough for the maintenance section, while formatting needs both the
    // capability and at least one storage.
    CameraCapabilities capabilities;
    capabilities.sensorCleaning = true;
    capabilities.cardFormat = true;
    EXPECT_EQ(sectionTitles(cameraControlSections(data, capabilities)),
              (std::vector<std::string>{"Identity", "Date & time", "Maintenance"}))
        << "no cards, nothing to format";
    // Only the first field of each storage is filled, and it comes back as the key of that card's
    // format row.
    data.storages = {{"card1", {}, {}, {}, {}}, {"card2", {}, {}, {}, {}}};
    sections = cameraControlSections(data, capabilities);
    ASSERT_EQ(sectionTitles(sections),
              (std::vector<std::string>{"Identity", "Date & time", "Maintenance", "Danger zone"}));
    ASSERT_EQ(sections[3].rows.size(), 2u);
    EXPECT_EQ(sections[3].rows[1].kind, Kind::formatCard);
    EXPECT_EQ(sections[3].rows[1].key, "card2");
}

TEST(CameraControlsTableTest, RowsFollowWhatTheCameraReportedInTheTablesOrder) {
    CameraControlsData data;
    data.copyright = choices("", {});
    data.ownerName = choices("Jo", {});
    data.dateTime = "Tue, 29 Dec 2026 10:00:00 +0100";
    data.functions["fanmode"] = choices("auto", {"auto", "high"});
    data.functions["beep"] = choices("enable", {"disable"});
    // Without choices a value becomes a read-only row: the number 30 gives the text "30", and null
    // gives a dash.
    data.functions["displayoff"] = CameraSettingSnapshot{CameraValue::number(30), {}};
    data.functions["screendimmer"] = CameraSettingSnapshot{CameraValue::null(), {}};
    data.functions["cardselection/movie"] = choices("card1", {"card1", "card2"});
    // A key the table does not know must vanish without a row or a section of its own; the title
    // list and the count of four behaviour rows hold that.
    data.functions["not/a/row"] = choices("x", {"x"});
    data.fileNameParts[CameraFileNamePart::movieuserdefined] = "ABCDE";
    data.fileNameParts[CameraFileNamePart::usersetting1] = "IMG_";
    data.functionRanges["filename/movies/clipnum"] = CameraRangeSetting{3, 1, 999, std::nullopt};
    data.canCreateDirectory = true;
    const auto sections = cameraControlSections(data, std::nullopt);
    ASSERT_EQ(sectionTitles(sections), (std::vector<std::string>{"Identity", "Date & time", "Behaviour",
                                                                 "Recording", "Folders", "File naming"}));

    const auto& identity = sections[0].rows;
    ASSERT_EQ(identity.size(), 2u);
    EXPECT_EQ(identity[0].title, "Owner name");
    EXPECT_EQ(identity[1].title, "Copyright");
    EXPECT_EQ(identity[1].field, CameraIdentityField::copyright);
    EXPECT_EQ(sections[1].rows[0].text, "Tue, 29 Dec 2026 10:00:00 +0100");

    const auto& behaviour = sections[2].rows;
    ASSERT_EQ(behaviour.size(), 4u);
    EXPECT_EQ(behaviour[0].title, "Beep");
    EXPECT_EQ(behaviour[0].kind, Kind::choice);
    EXPECT_EQ(behaviour[0].values, (std::vector<std::string>{"disable", "enable"}))
        << "the current value the camera does not list comes last";
    // Compared as a whole row, so the fields a fixed value has no use for must be empty as well.
    EXPECT_EQ(behaviour[1],
              (CameraControlRow{Kind::fixedValue, "Display off", "displayoff", {}, {}, "30", {}, {}, {}}));
    EXPECT_EQ(behaviour[2].text, "\u2014") << "an empty fixed value";
    EXPECT_EQ(behaviour[3].title, "Fan");
    EXPECT_EQ(behaviour[3].values, (std::vector<std::string>{"auto", "high"}));

    EXPECT_EQ(sections[3].rows.at(0).title, "Card for movies");
    EXPECT_EQ(sections[4].rows.at(0).kind, Kind::createFolder);

    const auto& naming = sections[5].rows;
    ASSERT_EQ(naming.size(), 3u);
    EXPECT_EQ(naming[0].title, "Still name (user setting 1)");
    EXPECT_EQ(naming[0].hint, "4 of A\u2013Z, 0\u20139, _; not starting with _");
    EXPECT_EQ(naming[1].title, "Movie name (user defined)");
    EXPECT_EQ(naming[1].hint, "5 of A\u2013Z, 0\u20139");
    EXPECT_EQ(naming[2].kind, Kind::stepper);
    EXPECT_EQ(naming[2].key, "filename/movies/clipnum");
    EXPECT_EQ(naming[2].range.value, 3);
}

TEST(CameraControlsTableTest, ConfirmationsNameWhatTheyErase) {
    EXPECT_EQ(
        clearIdentityConfirmation("Copyright"),
        (CameraConfirmation{"Clear copyright?", "The camera goes back to its default copyright.", "Clear"}));
    EXPECT_EQ(clearIdentityConfirmation("Owner name").title, "Clear owner name?");
    EXPECT_EQ(formatCardConfirmation("card2").description,
              "Erase everything on card2? This includes protected photos and cannot be undone.");
    EXPECT_EQ(cleanAndTurnOffConfirmation().confirm, "Clean and turn off");
}

} // namespace
