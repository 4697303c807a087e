#pragma once

// The built `korvane` against the local stand-in of the service, under a virtual display of its
// own, driven only as a user drives it and judged from the service's journal, the shared files in
// `~/.korvane` and pictures of the screen.
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/qt/ProgramDriving.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace korvane::endtoend {

using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using Kind = LocalServiceEntry::Kind;
using namespace korvane::programtest;
namespace fs = std::filesystem;

struct ProgramRoad : ProgramDriving {
    std::unique_ptr<LocalService> service;
    int services = 0;

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        ProgramDriving::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        serve({});
    }

    void TearDown() override {
        // What a launch wrote before its log was open, or when it could not open one.
        if (HasFailure()) {
            for (std::size_t at = 0; at < session.launchCount(); ++at) {
                std::cerr << "launch " << at << ": " << readIfAny(session.launchLog(at)).substr(0, 20000)
                          << "\n";
            }
        }
        session.stopLaunches();
        if (!service) {
            return;
        }
        for (const LocalServiceEntry& entry : service->entries(Kind::unexpected)) {
            ADD_FAILURE() << "the program asked what the service lacks: " << entry.method << " " << entry.path
                          << " " << entry.operation;
        }
        if (HasFailure()) {
            for (const LocalServiceEntry& entry : service->journal()) {
                std::cerr << entry << "\n";
            }
            std::cerr << session.programLog().substr(0, 200000);
            // What a launch wrote before its log was open, or when it could not open one.
            for (std::size_t at = 0; at < session.launchCount(); ++at) {
                std::cerr << "launch " << at << ": " << readIfAny(session.launchLog(at)).substr(0, 20000)
                          << "\n";
            }
            std::cerr << "display " << display << (session.displayRunning() ? " running" : " gone") << ": "
                      << readIfAny(folder / "xvfb.log") << "\n";
        }
    }

    // The desktop's opener of web pages (xdg-open) stood in for, first on the program's PATH: it
    // writes down each address it is given, and takes the page as a browser would, or finds no
    // method for it as on a desktop without a browser.
    fs::path pagesList;
    void standInForTheBrowser(bool opens) {
        const fs::path bin = folder / "bin";
        fs::create_directories(bin);
        pagesList = bin / "pages.txt";
        const std::string answer =
            opens ? "" : "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
        korvane::testing::writeText(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                                          pagesList.string() + "'\n" + answer);
        fs::permissions(bin / "xdg-open", fs::perms::owner_all, fs::perm_options::add);
        const char* path = std::getenv("PATH");
        environment.set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
    }
    // The addresses given to it so far, one a line.
    std::string pagesAsked() const { return readIfAny(pagesList); }

    // The service's journal holds still for a while.
    void settleJournal() {
        service->waitForQuietJournal(std::chrono::milliseconds(300), std::chrono::seconds(5));
    }

    // After a kill: the service has taken in all that the dead program's connection delivered.
    // The SFTP host closes its side only once it has handled every request that arrived before
    // the kill (a busy host can take longer than any quiet spell), then the journal holds still.
    void settleAfterKill() {
        EXPECT_TRUE(waitUntil([&] { return service->openSFTPConnections() == 0; }, std::chrono::seconds(20)))
            << "the SFTP host kept a dead program's connection open";
        settleJournal();
    }

    // A new service, with the program's variables pointing at it.
    void serve(LocalService::Options options) {
        if (options.folder.empty()) {
            options.folder = folder / ("service-" + std::to_string(++services));
        }
        service = std::make_unique<LocalService>(std::move(options));
        for (const auto& [name, value] : service->environment()) {
            environment.set(name, value);
        }
    }

    // What the program logged, for a failure's message.
    virtual std::string log() { return session.programLog().substr(0, 100000); }

    // How often the program's log names an event.
    std::size_t logged(const std::string& event) const {
        const std::string text = session.programLog();
        const std::string needle = "\"event\":\"" + event + "\"";
        std::size_t count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            ++count;
        }
        return count;
    }

    std::string home(const std::string& name) const { return folder / (".korvane/" + name); }

    // Photos the service has received so far.
    std::size_t landedPhotos() const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            n += entry.kind == Kind::photo;
        }
        return n;
    }

    // Presses Start Upload (Ctrl+U) in the uploads shown until `count` photos have reached the
    // service: a press before the review has ended finds nothing to start.
    bool sendUntilLanded(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        return waitUntil(
            [&] {
                press("ctrl+u");
                return service->waitFor([&](const auto&) { return landedPhotos() >= count; },
                                        std::chrono::milliseconds(500));
            },
            limit);
    }
    // A second launch hands the paths to the running program and leaves; the one window then
    // shows the uploads.
    void handOver(const std::vector<std::string>& paths) {
        const std::size_t starts = session.starts();
        ChildProcess& second = launch(paths);
        ASSERT_EQ(waitForExit(second), 0) << readIfAny(session.launchLog(session.launchCount() - 1));
        EXPECT_EQ(session.starts(), starts) << "the second launch started a program of its own";
        ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
        focus("Upload");
    }

    // The answered requests of one operation, with their variables read.
    std::vector<korvane::JSONValue> asked(const std::string& operation) const {
        std::vector<korvane::JSONValue> out;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.kind == Kind::request && entry.operation == operation && entry.status == 200) {
                out.push_back(
                    entry.variables
                        ? korvane::JSONValue::fromJSONString(*entry.variables).value_or(korvane::JSONValue())
                        : korvane::JSONValue());
            }
        }
        return out;
    }
    bool waitForJournal(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
        return service->waitFor([&](const auto&) { return condition(); }, limit);
    }
    bool waitForMenu() {
        return waitUntil([&] { return session.shownPopups() >= 1; }, 20s);
    }
    // The popups on show now, by window; the upload island among them while it shows.
    std::set<std::string> popupsShown() const {
        std::set<std::string> ids;
        for (const auto& [id, title] : session.shownPopupWindows()) {
            ids.insert(id);
        }
        return ids;
    }
    // A popup that was not on show before: a menu just asked for, whatever the island does.
    bool waitForNewPopup(const std::set<std::string>& before) {
        return waitUntil(
            [&] {
                for (const std::string& id : popupsShown()) {
                    if (!before.contains(id)) {
                        return true;
                    }
                }
                return false;
            },
            20s);
    }
    // The item at `position` (from 1) of the context menu of what has the keyboard, chosen.
    void chooseFromContextMenu(int position) {
        const std::set<std::string> before = popupsShown();
        press("Menu");
        ASSERT_TRUE(waitForNewPopup(before)) << log();
        for (int i = 0; i < position; ++i) {
            press("Down");
        }
        press("Return");
    }

    // Started without credentials, e-mail and password typed into the window; `typed` runs once
    // both are in, before they are sent.
    void signInAtTheWindow(const std::function<void()>& typed = {}) {
        launch();
        ASSERT_TRUE(waitForTitle("Korvane")) << readIfAny(session.path("korvane-0.log"));
        ASSERT_TRUE(waitForStart());
        focus("Korvane");
        // Tab and Space open the e-mail form, whose first field has the keyboard.
        press("Tab");
        press("space");
        EXPECT_TRUE(session.type(service->email()));
        press("Tab");
        EXPECT_TRUE(session.type(service->password()));
        if (typed) {
            typed();
        }
        press("Return");
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    }

    // A settled picture of the screen, or of the window whose title begins so (the display's
    // picture of its root leaves sheets, choosers and other windows black), kept for a look.
    QImage shot(const std::string& name, const std::string& title = "") {
        if (title.empty()) {
            return settledScreenshot(name);
        }
        std::string id;
        for (const auto& [shown, shownTitle] : shownWindows()) {
            if (shownTitle.starts_with(title)) {
                id = shown;
            }
        }
        EXPECT_FALSE(id.empty()) << title << ::testing::PrintToString(windowTitles());
        QImage picture;
        QImage previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                previous = picture;
                picture = screenshot(name, id);
                return !picture.isNull() && picture == previous;
            },
            20s))
            << name << " never settled";
        return picture;
    }

    // Opens the account menu from the account row at the foot of the sidebar of the window whose
    // title begins `title`; answers that window's id once the menu is up, empty otherwise.
    std::string openAccountMenu(const std::string& title) {
        std::string window;
        for (const auto& [id, shownTitle] : shownWindows()) {
            if (shownTitle.starts_with(title)) {
                window = id;
            }
        }
        EXPECT_FALSE(window.empty()) << title << ::testing::PrintToString(windowTitles());
        const QImage shown = window.empty() ? QImage() : screenshot("korvane-account-row-window", window);
        if (shown.isNull() || !session.click(title, 120, shown.height() - 30) ||
            !waitUntil([&] { return session.shownPopups() > 0; }, 20s)) {
            return {};
        }
        return window;
    }
    // The window shown since `before` was taken (an alert, a sheet, a dialog), as drawn once it
    // stopped changing, kept as `name`; its id, or empty when none came up.
    std::string newWindowShot(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& before) {
        std::string id;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const auto& shown : shownWindows()) {
                    if (std::find(before.begin(), before.end(), shown) == before.end()) {
                        id = shown.first;
                    }
                }
                return !id.empty();
            },
            20s))
            << name << ": no new window; " << ::testing::PrintToString(windowTitles());
        if (id.empty()) {
            return id;
        }
        QImage shot, previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                previous = shot;
                shot = screenshot(name, id);
                return !shot.isNull() && shot == previous;
            },
            20s))
            << name << " never settled";
        EXPECT_FALSE(holdsBlackPatch(shot)) << name;
        return id;
    }

    // Signed in through the shared file and started, the program shows the sidebar's screen that
    // `keys` (its shortcut in the Go menu, "ctrl+3") opens, whose window title begins `title`, and
    // the window has the keyboard. Call it in ASSERT_NO_FATAL_FAILURE.
    void openAtScreen(const std::string& keys, const std::string& title) {
        signInThroughSharedFile();
        launch();
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        focus(windowTitles().front());
        press(keys);
        ASSERT_TRUE(waitForTitle(title)) << ::testing::PrintToString(windowTitles());
        focus(title);
    }

    // Signs in as the command-line tool does: a pair the service issued, in the shared file.
    void signInThroughSharedFile() {
        const auto [access, refresh] = service->issueSignIn();
        korvane::TestLoop loop;
        korvane::ScopedMainExecutor main(loop);
        loop.run(korvane::CredentialsStore(home("credentials.json"), "default").save({access, refresh}));
    }
};

} // namespace korvane::endtoend
