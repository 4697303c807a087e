/*
 * Makes the upload screen's set of closures from three null pointers and calls them, to show that
 * each answers with a default or does nothing.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Shell/UploadShellFactory.h"
#include "KorvaneApp/Uploads/UploadShell.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace korvane;

namespace {
using UploadShellTest = GuiThreadFixture;
} // namespace

TEST_F(UploadShellTest, WithTheControllerAndRuntimeGoneEveryClosureAnswersItsDefault) {
    const auto shell = makeUploadShell(nullptr, nullptr, nullptr);
    // This one is left empty, so a caller has to test it before calling.
    EXPECT_FALSE(shell.confirm) << "the screen asks with its own alert";
    EXPECT_EQ(shell.webHost(), std::nullopt);
    EXPECT_EQ(shell.slug(), std::nullopt);
    EXPECT_EQ(shell.setup(), UploadPresenter::Setup::none);
    EXPECT_EQ(loop.run(shell.resendEmail()), "");
    EXPECT_EQ(loop.run(shell.checkEmail()), "");
    // These have no answer to compare; returning without a throw is the check.
    EXPECT_NO_THROW(loop.run(shell.backUpCard()));
    EXPECT_NO_THROW(shell.report(nullptr, "Couldn’t copy the details"));
    EXPECT_NO_THROW(shell.showLibrary());

    // The clipboard needs neither.
    ASSERT_TRUE(shell.copy("HTTP 500: no"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "HTTP 500: no");
}
