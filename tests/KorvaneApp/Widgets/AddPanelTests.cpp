/*
 * Drives runAddPanel with a fake chooser and a fake controller, and checks which panel opens, what
 * is selected afterwards and what is reported. A test calls start, which returns once the chooser
 * holds a suspended continuation; it then resumes that continuation with true, false or an
 * exception, and runs the loop until the task is done. The notices belong to the fixture, and
 * FakeApp only refers to them. A test that starts the routine more than once has to empty the
 * chooser's panel before each start.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Runtime/UploadsChooser.h"
#include "KorvaneApp/Widgets/AddPanel.h"

#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// An open panel that stays up until the test answers it, the way a user would.
struct PanelChooser : UploadsChooser {
    std::vector<std::string> opened;
    // Empty until open() suspends, which is the signal start() waits for. A continuation left over
    // from an earlier pass would end that wait at once, and the test would resume the old one.
    std::optional<Continuation<bool>> panel;
    bool openedOnGuiThread = false;

    Async<bool> chooseFiles() override { return open("files"); }
    Async<bool> chooseFolders() override { return open("folders"); }

    Async<bool> open(std::string which) {
        opened.push_back(std::move(which));
        openedOnGuiThread = GuiThread::isCurrent();
        // Storing the continuation without resuming it keeps the routine suspended here until the
        // test calls resume or resumeThrowing.
        return withContinuation<bool>([this](Continuation<bool> c) { panel = c; });
    }
};

struct Notice {
    std::string error;
    std::string message;
    ErrorCenterScope scope;
};

// Writes into the fixture, so that what a controller reported is still readable once it is gone.
struct FakeApp : AppControlling, ErrorReporter {
    std::vector<Notice>& notices;
    SidebarItem current;
    // Counts writes as well as keeping the value, because writing the item that is already
    // selected would not show in `current`.
    int selectionWrites = 0;

    FakeApp(std::vector<Notice>& n, SidebarItem start)
        : notices(n)
        , current(start) {}
    ErrorReporter& errors() override { return *this; }
    SidebarItem selection() const override { return current; }
    void setSelection(SidebarItem item) override {
        ++selectionWrites;
        current = item;
    }
    void report(std::exception_ptr error, std::string message, ErrorCenterScope scope) override {
        std::string text;
        // An exception_ptr gives no access to its text, so the error is rethrown here just to read
        // what().
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = e.what();
        }
        notices.push_back({text, std::move(message), scope});
    }
};

// The error's own words, else the fallback, as the application's describer does.
std::string wordsOrFallback(const std::exception_ptr& error, std::string_view fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // An empty what() counts as having no words: Error("") falls through to the fallback,
        // while Error("Permission denied") returns its own text.
        if (*e.what() != '\0') {
            return e.what();
        }
    }
    return std::string(fallback);
}

struct AddPanelTest : GuiThreadFixture {
    // Declared before app, whose initialiser binds a reference to it; members are destroyed in
    // reverse order, so the vector also outlives the fixture's FakeApp.
    std::vector<Notice> notices;
    std::shared_ptr<PanelChooser> chooser = std::make_shared<PanelChooser>();
    std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>(notices, SidebarItem::library);

    // Runs the routine on the GUI thread up to the point where its panel is showing.
    Task<void> start(bool folder, Executor& on) {
        // `folder` is copied into the lambda, but chooser and app are members reached through
        // `this`. The lambda therefore holds no shared_ptr to the controller, which the expiry
        // check in the test that drops it depends on.
        auto task = spawn(
            on, [=, this]() -> Async<void> { co_await runAddPanel(folder, chooser, app, wordsOrFallback); });
        EXPECT_TRUE(loop.runUntil([&] { return chooser->panel.has_value(); })) << "the panel never opened";
        return task;
    }
    Task<void> start(bool folder) { return start(folder, loop); }
};

TEST_F(AddPanelTest, AChoiceOpensThePanelTheFlagNamesAndSwitchesToUploads) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "files");
        // The first pass leaves one entry in opened, a used continuation and the selection on
        // upload. Without these resets the second pass would fail its comparison or start from the
        // state it is meant to reach.
        chooser->opened.clear();
        chooser->panel.reset();
        app->current = SidebarItem::library;

        auto task = start(folder);
        EXPECT_EQ(chooser->opened, std::vector<std::string>{folder ? "folders" : "files"});
        EXPECT_EQ(app->current, SidebarItem::library) << "nothing changes while the panel is up";
        chooser->panel->resume(true);
        loop.run(task);
        EXPECT_EQ(app->current, SidebarItem::upload);
    }
    EXPECT_TRUE(notices.empty());
}

TEST_F(AddPanelTest, AChoiceWhileOnUploadsLeavesTheSelectionAlone) {
    // Set directly rather than through setSelection, so that the write count is still 0 when the
    // routine starts.
    app->current = SidebarItem::upload;
    auto task = start(false);
    chooser->panel->resume(true);
    loop.run(task);
    EXPECT_EQ(app->selectionWrites, 0);
}

TEST_F(AddPanelTest, NothingChosenLeavesTheScreenAndReportsNothing) {
    auto task = start(true);
    chooser->panel->resume(false);
    loop.run(task);
    EXPECT_EQ(app->selectionWrites, 0);
    EXPECT_EQ(app->current, SidebarItem::library);
    EXPECT_TRUE(notices.empty());
}

TEST_F(AddPanelTest, AFailureBecomesOneUploadsNoticeInTheErrorsWordsOrTheFallback) {
    struct Case {
        bool folder;
        std::string error;
        std::string message;
    };
    // The rows with an empty error expect the fallback, which differs with the flag; the other
    // rows expect the error's own words whatever the flag says.
    const Case cases[] = {
        {true, "", "Couldn’t add this folder"},
        {false, "", "Couldn’t add these files"},
        {true, "The volume went away", "The volume went away"},
        {false, "Permission denied", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case, so that a size of 1 means one notice from this failure and not a
        // running total.
        notices.clear();
        chooser->panel.reset();
        auto task = start(c.folder);
        chooser->panel->resumeThrowing(std::make_exception_ptr(Error(c.error)));
        EXPECT_NO_THROW(loop.run(task));
        // An assertion that stops the test, because the lines below index the first element.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].message, c.message);
        EXPECT_EQ(notices[0].error, c.error) << "the centre gets the error itself for the notice's detail";
        EXPECT_EQ(notices[0].scope, ErrorCenterScope::uploads);
        EXPECT_EQ(app->current, SidebarItem::library);
    }
}

TEST_F(AddPanelTest, TheOutcomeIsDroppedWhenTheControllerWentAwayWhileThePanelWasUp) {
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failure" : "choice");
        chooser->panel.reset();
        auto task = start(true);
        std::weak_ptr<FakeApp> watch = app;
        // Drops the fixture's reference while the routine is suspended. If the routine held a
        // shared_ptr across its wait, the weak pointer would not expire.
        app.reset();
        EXPECT_TRUE(watch.expired()) << "the routine must not keep the controller alive";
        if (fails) {
            chooser->panel->resumeThrowing(std::make_exception_ptr(Error("disk full")));
        } else {
            chooser->panel->resume(true);
        }
        EXPECT_NO_THROW(loop.run(task));
        EXPECT_TRUE(notices.empty());
        // The next pass needs a controller again, since start hands app to the routine.
        app = std::make_shared<FakeApp>(notices, SidebarItem::library);
    }
}

TEST_F(AddPanelTest, ACancellationIsNeverReported) {
    auto task = start(false);
    chooser->panel->resumeThrowing(std::make_exception_ptr(CancellationError()));
    EXPECT_NO_THROW(loop.run(task));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(app->current, SidebarItem::library);
}

TEST_F(AddPanelTest, StartedOffTheGuiThreadThePanelStillOpensOnIt) {
    auto task = start(false, ThreadPool::shared());
    // open() sets this flag before it stores the continuation, so it is already final when start
    // returns.
    EXPECT_TRUE(chooser->openedOnGuiThread);
    chooser->panel->resume(true);
    loop.run(task);
    EXPECT_EQ(app->current, SidebarItem::upload);
}

} // namespace
