#include "Concurrency/MainActor.h"
#include "Concurrency/TestLoop.h"
#include "UI/Alerts.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct AlertsTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    QWidget window;

    AlertsTest() {
        window.resize(400, 300);
        window.show();
    }

    QMessageBox* openAlert() {
        QMessageBox* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                loop.runUntilIdle();
                found = window.findChild<QMessageBox*>(QStringLiteral("KorvaneAlert"));
                return found && found->isVisible();
            },
            2000);
        return found;
    }

    QAbstractButton* button(QMessageBox* box, const QString& title) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title)
                return b;
        return nullptr;
    }
};

TEST_F(AlertsTest, AnswersTheChosenButtonAsASheetOfTheWindow) {
    AlertOptions options;
    options.message = QStringLiteral("Quit while uploading?");
    options.buttons = {QStringLiteral("Keep Uploading"), QStringLiteral("Quit")};
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runAlert(options, &window); });
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Quit while uploading?"));
    QTest::mouseClick(button(box, QStringLiteral("Quit")), Qt::LeftButton);
    EXPECT_EQ(loop.run(answer), 1);
}

TEST_F(AlertsTest, ReturnAndEscape) {
    struct Case {
        bool destructive;
        int key;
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
        QPointer<QMessageBox> box = openAlert();
        ASSERT_FALSE(box.isNull());
        QTest::keyClick(box, Qt::Key(c.key));
        loop.runUntilIdle();
        if (c.expected == -2) {
            EXPECT_FALSE(answer.isFinished()) << "Return chose the destructive button";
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
    options.cancelIndex = 0;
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
    EXPECT_FALSE(answer.isFinished());
    control->dismiss(1);
    EXPECT_EQ(loop.run(answer), 1) << "the answer given, not Escape's";
    (void)QTest::qWaitFor([&] { return box.isNull(); }, 1000);
    EXPECT_FALSE(control->shown());
    control->setTexts(QStringLiteral("late"), QString());
    control->dismiss(0);
}

} // namespace

TEST_F(AlertsTest, AFieldAlertAnswersTheButtonWithTheTextTypedBelowItsTexts) {
    AlertOptions options;
    options.message = QStringLiteral("Rename Chat");
    options.informativeText = QStringLiteral("Give this chat a name.");
    options.buttons = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    options.cancelIndex = 1;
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
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Old name"));
    EXPECT_GE(edit->minimumWidth(), 280);
    // Between the texts and the buttons.
    QAbstractButton* rename = button(box, QStringLiteral("Rename"));
    ASSERT_NE(rename, nullptr);
    EXPECT_LT(edit->mapTo(box, QPoint(0, 0)).y(), rename->mapTo(box, QPoint(0, 0)).y());
    edit->setText(QStringLiteral("Sunrise"));
    QTest::mouseClick(rename, Qt::LeftButton);
    const AlertFieldAnswer got = loop.run(answer);
    EXPECT_EQ(got.button, 0);
    EXPECT_EQ(got.text, QStringLiteral("Sunrise"));
}
