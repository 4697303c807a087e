/*
 * Drives message-box alerts over a shown window. A test spawns a coroutine that awaits the alert,
 * pumps the test loop and Qt's events until the box is visible, presses a key or button in it, and
 * then runs the loop to collect the answer, which is the index of the chosen button in the
 * options' list. The application icon and the destructive colour outlive the fixture, so tests
 * that change them have to reset them. Where one test opens several alerts, it waits for each box
 * to be deleted before opening the next.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "UI/AlertDriving.h"
#include "UI/Alerts.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The order of the members matters: the executor scope refers to the loop and so is declared after
// it, and the window, with any box still parented to it, is destroyed first, while the loop still
// exists.
struct AlertsTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    QWidget window;

    AlertsTest() {
        window.resize(400, 300);
        window.show();
    }

    // Null when no box is visible within the helper's default 2000 ms. The box is looked up by
    // object name, so a hidden one left from an earlier alert could be found in place of the new
    // one.
    QMessageBox* openAlert() { return korvane::testing::openAlert(loop, window); }
    // Matches the whole title and gives null when no button has it, so a test that uses the result
    // directly depends on the exact text.
    QAbstractButton* button(QMessageBox* box, const QString& title) {
        return korvane::testing::alertButton(box, title);
    }
};

TEST_F(AlertsTest, AnswersTheChosenButtonAsASheetOfTheWindow) {
    AlertOptions options;
    options.message = QStringLiteral("Quit while uploading?");
    options.buttons = {QStringLiteral("Keep Uploading"), QStringLiteral("Quit")};
    // The coroutine captures by reference, so the options must stay alive until the answer has
    // been collected.
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window); });
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    // Window-modal blocks the window the alert belongs to and leaves the application's unrelated
    // windows usable.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Quit while uploading?"));
    QTest::mouseClick(button(box, QStringLiteral("Quit")), Qt::LeftButton);
    // "Quit" is second in the list, hence 1.
    EXPECT_EQ(loop.run(answer), 1);
}

// Clear is button 0 and Cancel button 1. Return answers 0 for a harmless first button, does
// nothing for a destructive one, and answers 1 when it is told to choose Cancel. Escape answers
// the cancel index, 1, whether or not the first button is destructive.
TEST_F(AlertsTest, ReturnAndEscape) {
    struct Case {
        bool destructive;
        int key;
        // The -2 is a marker of this table only; it selects the branch below and is not compared
        // with an answer.
        int expected; // -2: still open
        bool returnChoosesCancel = false;
    };
    for (const Case& c :
         {Case{false, Qt::Key_Return, 0}, Case{false, Qt::Key_Escape, 1}, Case{true, Qt::Key_Return, -2},
          Case{true, Qt::Key_Escape, 1}, Case{true, Qt::Key_Return, 1, true}}) {
        AlertOptions options;
        options.message = QStringLiteral("Clear history?");
        options.buttons = {QStringLiteral("Clear"), QStringLiteral("Cancel")};
        options.firstIsDestructive = c.destructive;
        options.cancelIndex = 1;
        options.returnChoosesCancel = c.returnChoosesCancel;
        auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window); });
        // The pointer clears itself when the box is deleted, which is what the wait at the end of
        // each round looks for.
        QPointer<QMessageBox> box = openAlert();
        ASSERT_FALSE(box.isNull());
        QTest::keyClick(box, Qt::Key(c.key));
        // Lets whatever the key set off run to its end, so an unfinished answer below means that
        // the key chose nothing, not that its effect is still pending.
        loop.runUntilIdle();
        if (c.expected == -2) {
            EXPECT_FALSE(answer.isFinished()) << "Return chose the destructive button";
            // Closes the box that Return left open, so the coroutine ends before the options it
            // refers to go out of scope.
            QTest::keyClick(box, Qt::Key_Escape);
            EXPECT_EQ(loop.run(answer), 1);
        } else {
            EXPECT_EQ(loop.run(answer), c.expected) << c.destructive << " " << c.key;
        }
        (void)QTest::qWaitFor([&] { return box.isNull(); }, 1000);
    }
}

// Its asker rewords an open alert and can take it down with an answer of its choosing; once it
// is gone the control does nothing.
TEST_F(AlertsTest, AControlledAlertIsRewordedWhileUpAndDismissedWithTheAnswerGiven) {
    AlertOptions options;
    options.message = QStringLiteral("Quit Korvane? 2 files haven’t uploaded yet.");
    options.informativeText = QStringLiteral("“VID_6001.mp4” has 10.5 MB of 170 MB sent.");
    options.buttons = {QStringLiteral("Keep Uploading"), QStringLiteral("Quit Korvane")};
    // Escape would answer 0 here, so the 1 later passed to dismiss cannot be confused with a
    // cancel.
    options.cancelIndex = 0;
    // Shared with the alert, and kept by the test so that it can still be called after the box is
    // gone.
    auto control = std::make_shared<AlertControl>();
    auto answer =
        spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window, control); });
    QPointer<QMessageBox> box = openAlert();
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(control->shown());
    control->setTexts(QStringLiteral("Quit Korvane? 1 file hasn’t uploaded yet."),
                      QStringLiteral("“VID_6001.mp4” has 42 MB of 170 MB sent."));
    EXPECT_EQ(box->text(), QStringLiteral("Quit Korvane? 1 file hasn’t uploaded yet."));
    EXPECT_EQ(box->informativeText(), QStringLiteral("“VID_6001.mp4” has 42 MB of 170 MB sent."));
    // One title for two buttons: titles apply from the first button on, and a button without a new
    // one keeps its own.
    control->setButtonTitles({QStringLiteral("Cancel")});
    QStringList titles;
    for (QAbstractButton* button : box->buttons()) {
        titles.append(button->text());
    }
    // Sorted so that the comparison does not depend on the order in which the box lists its
    // buttons.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Quit Korvane")}))
        << "the first retitled, the second as it was";
    EXPECT_FALSE(answer.isFinished());
    control->dismiss(1);
    EXPECT_EQ(loop.run(answer), 1) << "the answer given, not Escape's";
    (void)QTest::qWaitFor([&] { return box.isNull(); }, 1000);
    EXPECT_FALSE(control->shown());
    // No expectation follows these calls; the check is that they return normally with the box
    // already deleted.
    control->setTexts(QStringLiteral("late"), QString());
    control->setButtonTitles({QStringLiteral("late")});
    control->dismiss(0);
}

} // namespace

TEST_F(AlertsTest, AFieldAlertAnswersTheButtonWithTheTextTypedBelowItsTexts) {
    // With the application's icon beside the texts, whose column the field keeps to.
    QPixmap icon(64, 64);
    icon.fill(Qt::darkGreen);
    QApplication::setWindowIcon(QIcon(icon));
    AlertOptions options;
    options.message = QStringLiteral("Rename Chat");
    options.informativeText = QStringLiteral("Give this chat a name.");
    options.buttons = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    options.cancelIndex = 1;
    // The text the field starts with, then the placeholder.
    AlertField field{QStringLiteral("Old name"), QStringLiteral("New chat")};
    auto answer = spawn(loop, [&]() -> Async<AlertFieldAnswer> {
        co_return co_await runFieldAlert(options, field, &window);
    });
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    auto* edit = box->findChild<QLineEdit*>(QStringLiteral("KorvaneAlertField"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Old name"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("New chat"));
    // The old name starts out selected, so the first key typed replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Old name"));
    EXPECT_GE(edit->minimumWidth(), 280);
    // Between the texts and the buttons.
    QAbstractButton* rename = button(box, QStringLiteral("Rename"));
    ASSERT_NE(rename, nullptr);
    // Both positions are mapped into the box, as the two widgets need not share a parent; the
    // smaller y is the higher one.
    EXPECT_LT(edit->mapTo(box, QPoint(0, 0)).y(), rename->mapTo(box, QPoint(0, 0)).y());
    // This is the object name QMessageBox itself gives the label of its informative text.
    QLabel* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    // Equal left edges: the field starts where the text column does, not beneath the icon.
    EXPECT_EQ(edit->mapTo(box, QPoint(0, 0)).x(), informative->mapTo(box, QPoint(0, 0)).x());
    QApplication::setWindowIcon(QIcon());
    // Differs from the starting text, so the answer must come from the field's content when the
    // button is pressed.
    edit->setText(QStringLiteral("Sunrise"));
    QTest::mouseClick(rename, Qt::LeftButton);
    const AlertFieldAnswer got = loop.run(answer);
    EXPECT_EQ(got.button, 0);
    EXPECT_EQ(got.text, QStringLiteral("Sunrise"));
}

namespace {

// An icon of one colour, to tell the application's icon from the desktop's own.
QIcon plainIcon(const QColor& colour) {
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Looks up one of QMessageBox's internal labels by its object name; null when the box has none of
// that name.
QLabel* alertLabel(QMessageBox* box, const char* name) {
    return box->findChild<QLabel*>(QString::fromLatin1(name));
}

} // namespace

// The application's icon is a single known colour, so one pixel tells it from a sign drawn by the
// desktop. Without an application icon a warning alert shows no icon at all, rather than falling
// back to the desktop's.
TEST_F(AlertsTest, InformationalAndWarningAlertsCarryTheApplicationsIconACriticalOneTheWarningSign) {
    const QIcon before = QApplication::windowIcon();
    struct Case {
        AlertOptions::Style style;
        bool applicationHasIcon;
        const char* shows; // "application", "warning" or "nothing"
    };
    for (const Case& c : {Case{AlertOptions::Style::informational, true, "application"},
                          Case{AlertOptions::Style::warning, true, "application"},
                          Case{AlertOptions::Style::warning, false, "nothing"},
                          Case{AlertOptions::Style::critical, true, "warning"}}) {
        SCOPED_TRACE(c.shows);
        QApplication::setWindowIcon(c.applicationHasIcon ? plainIcon(QColor(0x20, 0x80, 0x40)) : QIcon());
        AlertOptions options;
        options.style = c.style;
        options.message = QStringLiteral("Rename Chat");
        // No button titles are given here, and Escape must still answer 0, the cancel index.
        options.cancelIndex = 0;
        auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window); });
        QPointer<QMessageBox> box = openAlert();
        ASSERT_FALSE(box.isNull());
        const QImage shown = box->iconPixmap().toImage();
        // Made a std::string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(c.shows) == "nothing") {
            EXPECT_TRUE(shown.isNull());
        } else {
            ASSERT_FALSE(shown.isNull());
            // The centre is sampled since it keeps the plain colour even if the pixmap is scaled
            // or its edges are blended.
            const bool application =
                shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(0x20, 0x80, 0x40);
            EXPECT_EQ(application, std::string(c.shows) == "application");
            if (std::string(c.shows) == "warning") {
                // A critical alert uses Qt's Warning icon, not its Critical one.
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
            }
        }
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(loop.run(answer), 0);
        (void)QTest::qWaitFor([&] { return box.isNull(); }, 1000);
    }
    QApplication::setWindowIcon(before);
}

TEST_F(AlertsTest, ADestructiveChoiceIsDrawnInTheDestructiveColourOfItsAppearance) {
    const DynamicColor before = alertDestructiveColor();
    const QColor light(0xC8, 0x34, 0x1F);
    const QColor dark(0xE0, 0x4A, 0x33);
    setAlertDestructiveColor(DynamicColor(light, dark));
    for (const bool destructive : {true, false}) {
        // The destructive round leaves the window dark, so each round starts by setting it light
        // again.
        Appearance::set(&window, AppearanceName::light);
        AlertOptions options;
        options.message = QStringLiteral("Delete this chat?");
        options.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
        options.firstIsDestructive = destructive;
        options.cancelIndex = 1;
        auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window); });
        QPointer<QMessageBox> box = openAlert();
        ASSERT_FALSE(box.isNull());
        // Reads the colour from the palette instead of from pixels, naming the active group so
        // that the result does not depend on whether the test window has focus.
        auto title = [&](const QString& name) {
            return button(box, name)->palette().color(QPalette::Active, QPalette::ButtonText);
        };
        if (destructive) {
            EXPECT_EQ(title(QStringLiteral("Delete")), light);
            // The window turning dark while the alert is up takes its button along.
            Appearance::set(&window, AppearanceName::dark);
            loop.runUntilIdle();
            EXPECT_EQ(title(QStringLiteral("Delete")), dark);
        } else {
            EXPECT_NE(title(QStringLiteral("Delete")), light);
        }
        // Compared with the destructive colour of the appearance now in force: dark after the
        // first round's switch, light in the second.
        EXPECT_NE(title(QStringLiteral("Cancel")), destructive ? dark : light)
            << "only the destructive choice";
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(loop.run(answer), 1);
        (void)QTest::qWaitFor([&] { return box.isNull(); }, 1000);
    }
    Appearance::set(&window, std::nullopt);
    // The colour is shared by later alerts in the process, so the earlier one is put back.
    setAlertDestructiveColor(before);
}

TEST_F(AlertsTest, AShortMessageLeavesItsExplanationAColumnOfReadableWidth) {
    AlertOptions options;
    options.message = QStringLiteral("Delete this chat?");
    options.informativeText = QStringLiteral(
        "“Sunrise over the harbour” and all of its messages will be removed. This cannot be undone.");
    options.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window); });
    QPointer<QMessageBox> box = openAlert();
    ASSERT_FALSE(box.isNull());
    QLabel* message = alertLabel(box, "qt_msgbox_label");
    QLabel* informative = alertLabel(box, "qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(informative, nullptr);
    EXPECT_GE(message->font().weight(), QFont::DemiBold) << "the message reads as the alert's heading";
    // The column is measured in the label's own font, so the expected width follows the font of
    // the machine running the test.
    const QFontMetrics metrics(informative->font());
    const int column = alertTextColumnWidth(options.informativeText, metrics);
    EXPECT_GE(informative->width(), column);
    EXPECT_GE(informative->width(), 260) << "far wider than the message it stands under";
    // At most three lines, where the box as wide as its message wrapped it into seven.
    const int lines = informative->height() / metrics.lineSpacing();
    EXPECT_LE(lines, 3) << informative->height();
    // A short explanation keeps its one line, in a box no narrower than the column.
    EXPECT_EQ(alertTextColumnWidth(QStringLiteral("Short."), metrics), 260);
    // An unbroken run of 400 letters needs far more than 420 pixels at readable sizes, so this
    // meets the upper limit, as "Short." meets the lower one of 260.
    EXPECT_EQ(alertTextColumnWidth(QString(400, u'x'), metrics), 420);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(loop.run(answer), 1);
}
