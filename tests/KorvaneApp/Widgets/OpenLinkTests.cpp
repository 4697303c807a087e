/*
 * Checks what happens when a link is handed to the browser, and the sheet that appears on the
 * window when no browser takes it. The fixture replaces the link opener with one that records the
 * address and answers at once with browserTakesIt, so a test decides the outcome before it calls
 * openLink. The sheet is then awaited through the test loop, and its text, its buttons and the
 * clipboard are examined. One test puts the real opener back and runs it against a fake xdg-open.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "UI/AlertDriving.h"
#include "UI/Appearance.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane {
namespace {

using korvane::testing::EnvironmentVariables;
using korvane::testing::KitFixture;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

struct OpenLinkTest : KitFixture {
    TestLoop loop;
    // Declared after the loop it is built on, so it is destroyed before it.
    ScopedMainExecutor main{loop};
    std::vector<std::string> asked;
    bool browserTakesIt = false;

    void SetUp() override {
        KitFixture::SetUp();
        showActive();
        // browserTakesIt is read when a link is opened, not here, so a test may still change it
        // after the set-up.
        setLinkOpener([this](const std::string& url, std::function<void(bool)> answer) {
            asked.push_back(url);
            answer(browserTakesIt);
        });
    }
    void TearDown() override {
        // The opener captures this fixture, so it must be gone before the fixture is.
        setLinkOpener(nullptr);
        // The window belongs to the base class and is destroyed after loop and main. Deleting its
        // boxes here keeps them from outliving those two.
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            delete box;
        }
        KitFixture::TearDown();
    }

    // The sheet on the window, once it is up.
    QMessageBox* sheet(int limit = 2000) { return korvane::testing::openAlert(loop, window, limit); }
    static QAbstractButton* button(QMessageBox* box, const QString& title) {
        return korvane::testing::alertButton(box, title);
    }
};

TEST_F(OpenLinkTest, APageABrowserTookSaysNothingMore) {
    browserTakesIt = true;
    openLink("https://korvane.com/spots/7", &window);
    EXPECT_EQ(asked, std::vector<std::string>{"https://korvane.com/spots/7"});
    // No sheet is expected, so the limit is cut from 2000 to 200.
    EXPECT_EQ(sheet(200), nullptr);
}

TEST_F(OpenLinkTest, WithoutABrowserTheWindowSaysSoAndCopiesTheLink) {
    // The link is opened from a widget inside the window, yet the sheet is looked for on the
    // window itself.
    QWidget* inside = new QWidget(&window);
    const std::string url = "https://maps.example.test/?q=45.8326,6.8652";
    for (const char* choice : {"OK", "Copy Link"}) {
        SCOPED_TRACE(choice);
        // Reset for both choices, so that after OK the old text proves that nothing was copied.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        openLink(url, inside);
        // A QPointer turns null when the box is deleted, which lets the wait below accept a box
        // that was either hidden or destroyed.
        QPointer<QMessageBox> box = sheet();
        ASSERT_FALSE(box.isNull()) << "no word in the window";
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), QStringLiteral("Couldn’t open your browser"));
        EXPECT_TRUE(box->informativeText().contains(QString::fromStdString(url)));
        // This is the object name Qt itself gives the label with the informative text.
        auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse)
            << "the link can be taken by hand";
        ASSERT_NE(button(box, QStringLiteral("Copy Link")), nullptr);
        QTest::mouseClick(button(box, QString::fromLatin1(choice)), Qt::LeftButton);
        (void)QTest::qWaitFor(
            [&] {
                // The wait handles Qt's events; work queued on the test loop has to be run
                // separately.
                loop.runUntilIdle();
                return box.isNull() || !box->isVisible();
            },
            1000);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
                  std::string(choice) == "OK" ? "before" : url);
    }
}

// The sheet shows a link as it reads, its escapes decoded; the copy is the link as it was given.
TEST_F(OpenLinkTest, AnEscapedLinkIsShownDecodedAndCopiedAsGiven) {
    const std::string url = "https://maps.example.test/?q=Bel%C3%A9m%20Tower&ll=38.69,-9.21";
    openLink(url, &window);
    QPointer<QMessageBox> box = sheet();
    ASSERT_FALSE(box.isNull());
    // %C3%A9 is the two-byte UTF-8 form of é and %20 is a space. Only the shown text is decoded;
    // the clipboard check below expects the escapes intact.
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Copy this link into a browser to open it:\n"
                             "https://maps.example.test/?q=Belém Tower&ll=38.69,-9.21"));
    QTest::mouseClick(button(box, QStringLiteral("Copy Link")), Qt::LeftButton);
    loop.runUntilIdle();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), url);
}

TEST_F(OpenLinkTest, AnOverlongLinkIsShownByItsEndsAndCopiedWhole) {
    // The link is 22 + 200,000 + 6 = 200,028 characters long. The sheet must stay under 500 yet
    // keep both the start and the end.
    const std::string url = "https://korvane.com/a?" + std::string(200'000, 'q') + "&end=1";
    openLink(url, &window);
    QPointer<QMessageBox> box = sheet();
    ASSERT_FALSE(box.isNull());
    EXPECT_LT(box->informativeText().size(), 500);
    EXPECT_TRUE(box->informativeText().startsWith(
        QStringLiteral("Copy this link into a browser to open it:\nhttps://korvane.com/a?")));
    EXPECT_TRUE(box->informativeText().endsWith(QStringLiteral("&end=1")));
    QTest::mouseClick(button(box, QStringLiteral("Copy Link")), Qt::LeftButton);
    loop.runUntilIdle();
    EXPECT_EQ(QApplication::clipboard()->text().size(), qsizetype(url.size()));
}

// The desktop's own opener: xdg-open that finds no browser, as on a desktop without one.
TEST_F(OpenLinkTest, XdgOpenFindingNoBrowserBringsTheSheet) {
    // Drops the fixture's recording opener, so that the default one runs.
    setLinkOpener(nullptr);
    TemporaryDirectory dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    // The script reports failure through its exit status 3. It needs nothing from PATH, since the
    // shell is named by its full path and echo is built in, so PATH can be cut down to this one
    // folder.
    writeText(bin + "/xdg-open", "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    EnvironmentVariables path{{"PATH", bin}};
    openLink("https://korvane.com/help", &window);
    // The limit is longer here because a real process has to start and fail before the sheet can
    // appear.
    QPointer<QMessageBox> box = sheet(10000);
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->informativeText().endsWith(QStringLiteral("https://korvane.com/help")));
}

TEST_F(OpenLinkTest, PicturesOfTheNoticeLightAndDark) {
    installApplicationPalette();
    QApplication::setWindowIcon(Brand::applicationIcon());
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setSystem(appearance);
        openLink("https://maps.example.test/?q=Bel%C3%A9m%20Tower&ll=38.6916,-9.2160", &window);
        QPointer<QMessageBox> box = sheet();
        ASSERT_FALSE(box.isNull());
        const QImage picture = box->grab().toImage();
        // Samples the box's background near its right edge, clear of text and buttons. Lightness
        // runs from 0 to 255, so the comparison demands the lower half in dark and the upper half
        // in light.
        EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() / 2).lightness() < 128,
                  appearance == AppearanceName::dark);
        EXPECT_TRUE(picture.save(QString::fromStdString(std::string(KORVANE_TEST_BINARY_DIR) +
                                                        "/browser-failure-" + name + ".png")));
        // The box must be closed before the next pass, or sheet() could find the old one.
        box->reject();
        loop.runUntilIdle();
    }
    // These settings are static and outlast the fixture, so they are put back for the tests that
    // follow.
    Appearance::setSystem(AppearanceName::light);
    Appearance::setPaletteMaker(nullptr);
    QApplication::setWindowIcon(QIcon());
}

} // namespace

} // namespace korvane
