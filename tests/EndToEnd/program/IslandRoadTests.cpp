// The upload island of the built program with the desktop's text at 125 % (fonts at 120 dpi,
// nothing else scaled): from the first sight of it to the finished batch, every picture of it
// shows its headline and figure whole.
#include "ProgramRoadTesting.h"
#include "UI/Font.h"

#include <QFontMetricsF>
#include <QGuiApplication>

namespace {

using namespace korvane::endtoend;

// Where the island's texts end, read from a picture of its panel: the rightmost column with text
// in the collapsed row's left wing (the headline, from x 35 on) and the extent of the text in the
// right wing (the figure).
struct RowInk {
    int headlineRight = -1;
    int figureLeft = -1, figureRight = -1;
};

RowInk rowInk(const QImage& shot, int rowHeight) {
    RowInk ink;
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const int middle = image.width() / 2;
    for (int y = 0; y < std::min(rowHeight, image.height()); ++y) {
        for (int x = 33; x < image.width() - 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 110) {
                continue;
            }
            if (x < middle) {
                ink.headlineRight = std::max(ink.headlineRight, x);
            } else {
                ink.figureLeft = ink.figureLeft < 0 ? x : std::min(ink.figureLeft, x);
                ink.figureRight = std::max(ink.figureRight, x);
            }
        }
    }
    return ink;
}

struct IslandRoad : ProgramRoad {};

TEST_F(IslandRoad, AtLargerTextEveryPictureOfTheIslandShowsItsWordsWhole) {
    environment.set("QT_FONT_DPI", "120");
    environment.set("QT_ENABLE_HIGHDPI_SCALING", "0");
    // A slow upstream, so that the batch runs long enough to be seen.
    serve({.sftpUpstreamBytesPerSecond = 64 * 1024});
    // The program's fonts, measured here at the same resolution (this process reads the same
    // variables).
    int argc = 3;
    char name[] = "test", option[] = "-platform", platform[] = "offscreen";
    char* argv[] = {name, option, platform, nullptr};
    QGuiApplication measuring(argc, argv);
    const QFontMetricsF row(korvane::Font::system(12, korvane::FontWeight::semibold()).qfont());
    const QFontMetricsF figure(
        korvane::Font::system(12, korvane::FontWeight::semibold()).withTabularDigits().qfont());
    ASSERT_GT(row.height(), 16) << "the text is not at 125 %";

    std::vector<std::string> photos;
    const std::string batch = folder / "Pictures/Card";
    for (int i = 0; i < 8; ++i) {
        photos.push_back(korvane::testing::makeEncodedPhoto(batch, "IMG_" + std::to_string(100 + i) + ".jpg",
                                                            320 + 16 * i, 240));
    }
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver({batch});
    ASSERT_TRUE(sendUntilLanded(1)) << log();
    // Over the uploads page the island stands aside: another screen of the window.
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());

    // The island's headlines on this road, and where each ends when drawn whole.
    const std::vector<std::string> headlines{"Checking",  "Checking your files", "Starting upload\u2026",
                                             "Uploading", "Finishing up\u2026",  "Upload complete"};
    std::map<std::string, int> seen;
    int pictures = 0;
    waitUntil(
        [&] {
            std::string id;
            for (const auto& [shown, title] : session.shownPopupWindows()) {
                id = shown;
            }
            if (id.empty()) {
                return seen.contains("Upload complete");
            }
            const QImage first = screenshot("korvane-island-125", id);
            const QImage second = screenshot("korvane-island-125", id);
            // A picture taken while the island changed is no picture of one state.
            if (first.isNull() || first != second || first.height() > 60) {
                return false;
            }
            ++pictures;
            const RowInk ink = rowInk(first, 28);
            std::string matched;
            for (const std::string& headline : headlines) {
                const int right =
                    35 + static_cast<int>(row.tightBoundingRect(QString::fromStdString(headline)).right());
                if (std::abs(ink.headlineRight - right) <= 2) {
                    matched = headline;
                }
            }
            EXPECT_FALSE(matched.empty()) << "a headline ends at " << ink.headlineRight
                                          << ", where none of the road's ends whole (cut to fit?)";
            if (matched.empty()) {
                return true;
            }
            ++seen[matched];
            if (matched == "Upload complete") {
                const double whole = figure.tightBoundingRect(QStringLiteral("100%")).width();
                EXPECT_GE(ink.figureRight - ink.figureLeft + 1, whole - 2) << "the figure is cut";
                first.save(QString::fromStdString(std::string(KORVANE_TEST_BINARY_DIR) +
                                                  "/korvane-island-125-complete.png"));
                return true;
            }
            return false;
        },
        120s);
    EXPECT_GT(pictures, 0) << "the island never showed";
    EXPECT_TRUE(seen.contains("Upload complete")) << ::testing::PrintToString(seen) << log();
}

} // namespace
