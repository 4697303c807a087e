/*
 * Checks how files picked in a file manager reach the program: launch arguments become a
 * destination and a list of URLs, the selection is filtered for that destination, and what remains
 * is handed on once the program is ready. The fixture puts recording closures at the far end, so a
 * test compares plain strings instead of real uploads. The last test ties this to the desktop
 * entries in the source tree, whose Exec lines have to carry an argument that leads to the right
 * destination.
 */
#include "Desktop/DesktopEntry.h"
#include "KorvaneApp/Surfaces/FileManagerActions.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace korvane;
using Destination = IncomingFiles::Destination;

namespace {

// Members are built in the order they are declared, so `incoming` exists before `services` is
// given it, and both vectors exist before a closure can write to them.
struct ServicesTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    // The closure below reads this anew on each call, so a test can change it after construction;
    // the sign-in test then calls `flush()` to get the waiting selection delivered.
    bool ready = true;
    std::vector<std::string> handed;
    std::vector<std::string> warnings;
    // The closures go by position: readiness, upload, ask, refuse. The word each one puts in front
    // of its text shows which was called.
    IncomingFiles incoming{{[this] { return ready; },
                            [this](QList<QUrl> urls) { handed.push_back("upload " + names(urls)); },
                            [this](QList<QUrl> urls) { handed.push_back("askTobrin " + names(urls)); },
                            [this](std::string text) { handed.push_back("refuse " + text); }}};
    FileManagerActions services{incoming, [this](std::string text) { warnings.push_back(std::move(text)); }};

    // `beach.jpg` is empty and still has to pass as an image below, so a change that judges images
    // by their contents would break these cases.
    ServicesTest() {
        QDir().mkpath(QString::fromStdString(folder / "trip"));
        korvane::testing::writeText(folder / "beach.jpg", "");
        korvane::testing::writeText(folder / "notes.pdf", "%PDF-1.4\n");
    }
    QUrl file(const std::string& name) const {
        return QUrl::fromLocalFile(QString::fromStdString(folder / name));
    }
    // Keeps only the last part of each path, so the temporary folder's own path stays out of the
    // expected strings: `trip` and `beach.jpg` give "trip,beach.jpg".
    static std::string names(const QList<QUrl>& urls) {
        std::string out;
        for (const QUrl& url : urls) {
            out += (out.empty() ? "" : ",") + url.fileName().toStdString();
        }
        return out;
    }
};

TEST_F(ServicesTest, EachDestinationTakesWhatItCanUseAndWarnsWhenNothingIsLeft) {
    struct Case {
        const char* name;
        Destination destination;
        std::vector<std::string> files;
        std::vector<std::string> handed;
        // A text here has to arrive both as the result of `receive` and through the warning
        // closure; nullopt means neither happens.
        std::optional<std::string> warning;
    };
    const Case cases[] = {
        {"a folder and a PDF are nothing to ask about",
         Destination::askTobrin,
         {"trip", "notes.pdf"},
         {},
         "Choose a photo to ask Tobrin about."},
        {"a mixed selection passes only its images",
         Destination::askTobrin,
         {"trip", "beach.jpg", "notes.pdf"},
         {"askTobrin beach.jpg"},
         std::nullopt},
        {"folders are uploaded", Destination::upload, {"trip"}, {"upload trip"}, std::nullopt},
        {"an empty selection", Destination::upload, {}, {}, "Choose files or folders to upload."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves the whole loop, so without clearing, a case would also see what
        // earlier ones recorded.
        handed.clear();
        warnings.clear();
        QList<QUrl> urls;
        for (const auto& name : c.files) {
            urls.append(file(name));
        }
        EXPECT_EQ(services.receive(c.destination, urls), c.warning);
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{*c.warning} : std::vector<std::string>{});
    }
}

TEST_F(ServicesTest, ASelectionBeforeSignInWaitsAndTooManyFilesAreRefused) {
    ready = false;
    // Having to wait is no reason for a warning: the result is nullopt although nothing has been
    // handed over yet.
    EXPECT_EQ(services.receive(Destination::upload, {file("trip")}), std::nullopt);
    EXPECT_TRUE(handed.empty());
    ready = true;
    incoming.flush();
    EXPECT_EQ(handed, std::vector<std::string>{"upload trip"});

    handed.clear();
    QList<QUrl> many;
    // 5001 is one more than the 5,000 the message allows. The refusal comes through the `refuse`
    // closure, so `receive` itself still returns nullopt.
    for (int n = 0; n < 5001; ++n) {
        many.append(file("p" + std::to_string(n) + ".jpg"));
    }
    EXPECT_EQ(services.receive(Destination::upload, many), std::nullopt);
    EXPECT_EQ(handed, std::vector<std::string>{
                          "refuse Too many items — Drop the folder instead — up to 5,000 items at a time."});
}

TEST(ServicesArguments, ALaunchNamesItsDestinationAndItsFiles) {
    // A plain path and a file URL are both accepted, and the URL is decoded: "b%20c.jpg" becomes
    // "b c.jpg".
    auto upload =
        FileManagerActions::parseArguments({"--upload", "/photos/a.jpg", "file:///photos/b%20c.jpg"});
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->first, Destination::upload);
    EXPECT_EQ(upload->second,
              (QList<QUrl>{QUrl::fromLocalFile("/photos/a.jpg"), QUrl::fromLocalFile("/photos/b c.jpg")}));
    // The flag may also follow the files, and it is not counted as one of them.
    auto ask = FileManagerActions::parseArguments({"/photos/a.jpg", "--ask-tobrin"});
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->first, Destination::askTobrin);
    EXPECT_EQ(ask->second.size(), 1);
    EXPECT_FALSE(FileManagerActions::parseArguments({"/photos/a.jpg"}));
}

TEST(ServicesEntries, TheTwoDesktopEntriesRunTheirDestinationWithTheChosenFiles) {
    struct Case {
        const char* file;
        const char* name;
        const char* mimeTypes;
        const char* argument;
    };
    const Case cases[] = {
        {"korvane-upload.desktop", "Upload with Korvane", "image/*;video/*;inode/directory;", "--upload"},
        {"korvane-ask-tobrin.desktop", "Ask Tobrin about photos", "image/*;", "--ask-tobrin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text =
            korvane::testing::readText(std::string(KORVANE_SOURCE_ROOT) + "/resources/" + c.file);
        ASSERT_FALSE(text.empty());
        const auto group = DesktopEntry::mainGroup(text);
        EXPECT_EQ(group.at("Name"), c.name);
        EXPECT_EQ(group.at("MimeType"), c.mimeTypes);
        EXPECT_EQ(group.at("Type"), "Application");
        ASSERT_TRUE(group.contains("Exec"));
        EXPECT_NE(group.at("Exec").find("%F"), std::string::npos) << "the chosen files, several at once";
        auto arguments = DesktopEntry::execArguments(group.at("Exec"));
        ASSERT_TRUE(arguments);
        // Index 0 is the program itself, so index 1 has to be the flag. Both sides go through
        // `destination`, which compares their meaning and not their spelling.
        EXPECT_EQ(FileManagerActions::destination(arguments->at(1)),
                  FileManagerActions::destination(c.argument));
    }
}

} // namespace
