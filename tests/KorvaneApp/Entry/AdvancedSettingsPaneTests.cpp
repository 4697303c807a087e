/*
 * Exercises the Advanced settings pane against a running app: the config viewer with its masked
 * passwords, the environment rows, the log card, the diagnostics and the layout around them. A
 * test writes the config file first where it needs one, then calls start and open, because opening
 * builds the pane over the app and sets off a probe of the server's version. Work the pane starts
 * is kept as its last probe, switch or deletion, and tests wait on these before they look at the
 * result. After a change to the file on disk, reloadConfig brings it into the pane.
 */
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Settings/AdvancedSettingsPane.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "UI/AlertDriving.h"
#include "UI/Appearance.h"
#include "testing/FileContents.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace korvane;
using namespace korvane::runtimetest;
namespace fs = std::filesystem;

namespace {

// The pane belongs to the window, and the pointer here only refers to it. Starting is kept out of
// SetUp so that a test can write its config or change a route beforehand.
struct AdvancedSettingsPaneTest : RuntimeFixture {
    std::shared_ptr<AppController> app;
    std::unique_ptr<QWidget> window;
    AdvancedSettingsPane* pane = nullptr;

    void SetUp() override {
        RuntimeFixture::SetUp();
        server.route("/api/v1/app/version", ScriptedResponse::json(200, R"({"data":{"version":"1.4.0"}})"));
    }
    void TearDown() override {
        // A probe still on its way would answer into a loop that is gone.
        if (pane && pane->lastProbe()) {
            (void)loop.failure(*pane->lastProbe());
        }
        // Destroys the pane with the window, so its probe has to be read above and the app shut
        // down after. The app is null when a test ends before start.
        window.reset();
        if (app) {
            loop.run(app->shutdown());
        }
        RuntimeFixture::TearDown();
    }
    void start() {
        app = AppController::make({.runtime = dependencies()});
        loop.run(app->start());
        ASSERT_EQ(app->startup().kind, AppController::Startup::Kind::ready);
    }
    void open() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        pane = new AdvancedSettingsPane(makeSettingsHost(app));
        layout->addWidget(pane);
        pane->ensureBuilt();
        window->show();
        loop.runUntilIdle();
    }
    std::string viewerText() const { return pane->source()->toPlainText().toStdString(); }
    // Pictures of the Logs card, light and dark, when a folder is named for them.
    void saveLogsCard(const std::string& name) {
        // Does nothing unless the variable names a folder, so ordinary runs write no pictures.
        const char* folder = std::getenv("KORVANE_SETTINGS_SHOTS");
        if (!folder || !*folder) {
            return;
        }
        QWidget* card = pane->files();
        while (card && !dynamic_cast<SettingsCard*>(card)) {
            card = card->parentWidget();
        }
        ASSERT_NE(card, nullptr);
        fs::create_directories(folder);
        // Pending events are handled after each change so that the new look reaches the card
        // before it is grabbed; the override is lifted at the end for the checks that follow.
        for (auto [appearance, look] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::setApplication(appearance);
            QApplication::processEvents();
            const std::string file = std::string(folder) + "/" + name + "-" + look + ".png";
            EXPECT_TRUE(card->grab().save(QString::fromStdString(file))) << file;
        }
        Appearance::setApplication(std::nullopt);
    }
    // The controls of the Environment card's rows by environment name.
    std::map<std::string, QWidget*> environmentControls() const {
        std::map<std::string, QWidget*> out;
        for (int i = 0; i < pane->environments()->rows()->count(); ++i) {
            // Spacers and other items that are not rows fail the cast and are skipped. The map
            // shows the rows as they are now, so tests take a new one after a reload or a switch.
            if (auto* row = dynamic_cast<SettingsRow*>(pane->environments()->rows()->itemAt(i)->widget())) {
                out[row->titleLabel()->text()] = row->control();
            }
        }
        return out;
    }
    static std::string controlText(QWidget* control) {
        if (auto* label = dynamic_cast<Label*>(control)) {
            return label->text();
        }
        if (auto* button = dynamic_cast<SettingsButton*>(control)) {
            // The suffix makes a comparison with plain "Use" also prove that the button is
            // enabled.
            return button->title() + (button->isEnabled() ? "" : " (disabled)");
        }
        return "?";
    }
    QMessageBox* openAlert() { return korvane::testing::openAlert(loop, *window); }
    static QAbstractButton* button(QMessageBox* box, const QString& title) {
        return korvane::testing::alertButton(box, title);
    }
};

} // namespace

TEST_F(AdvancedSettingsPaneTest, PasswordsNeverShowAndEverythingElseStaysAsWritten) {
    const std::string config = "# shared settings\n"
                               "sftp:\n"
                               "  username: me\n"
                               "  password: plain-secret-1\n"
                               "environments:\n"
                               "  staging:\n"
                               "    apiHost: https://staging.example.test # the staging API\n"
                               "    sftp:\n"
                               "      password: \"quoted-secret-2\"\n"
                               "  lab:\n"
                               "    sftp:\n"
                               "      password: 'single-secret-3' # rotated in May\n";
    writeConfig(config);
    start();
    open();
    const std::string shown = viewerText();
    for (const char* secret : {"plain-secret-1", "quoted-secret-2", "single-secret-3"}) {
        EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
    }
    std::istringstream original(config), viewed(shown);
    for (std::string a, b; std::getline(original, a) && std::getline(viewed, b);) {
        if (a.find("password") == std::string::npos) {
            EXPECT_EQ(b, a);
        } else {
            // The indentation and a trailing comment survive while the value and its quotes are
            // replaced: "password: 'single-secret-3' # rotated in May" becomes "password:
            // "[REDACTED]" # rotated in May" at the same depth.
            EXPECT_EQ(b, a.substr(0, a.find("password")) + "password: \"[REDACTED]\"" +
                             (a.find(" #") != std::string::npos ? a.substr(a.find(" #")) : ""))
                << b;
        }
    }
    // The masked value reads as a quoted string: green.
    const QString text = pane->source()->toPlainText();
    QTextCursor cursor(pane->source()->document());
    // charFormat describes the character before the cursor, so two past the start lands inside the
    // word; at the start itself it would describe what stands before it.
    cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("[REDACTED]"))) + 2);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0x34, 0xC7, 0x59));
    cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("username"))) + 2);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0x30, 0xB0, 0xC7));

    // Block scalars and flow mappings are masked too.
    writeConfig("sftp: {username: u, password: flow-secret-4}\n"
                "environments:\n"
                "  block:\n"
                "    sftp:\n"
                "      password: |\n"
                "        block-secret-5\n"
                "        second-line-6\n");
    pane->reloadConfig();
    for (const char* secret : {"flow-secret-4", "block-secret-5", "second-line-6"}) {
        EXPECT_EQ(viewerText().find(secret), std::string::npos) << secret << "\n" << viewerText();
    }
    // Without this, a viewer that shows nothing at all would pass the checks above.
    EXPECT_NE(viewerText().find("[REDACTED]"), std::string::npos);
}

TEST_F(AdvancedSettingsPaneTest, MissingAndEmptyFiles) {
    start();
    open();
    EXPECT_EQ(viewerText(), "No config file found. Create " + home() + "/config.yml" +
                                " manually with a text editor when you need custom hosts or SFTP settings.");
    auto controls = environmentControls();
    ASSERT_EQ(controls.size(), 1u);
    // The default environment has a row even without a config file.
    EXPECT_EQ(controlText(controls["default"]), "✓ In use");
    writeConfig("");
    pane->reloadConfig();
    // An empty file shows as an empty mapping and not as a missing file.
    EXPECT_EQ(viewerText(), "{}");
    writeConfig("environments: [not, a, mapping\n");
    pane->reloadConfig();
    // The file holds an unclosed list where a mapping belongs; one row titled "No environments"
    // then stands in for the environments, and the viewer still shows some text.
    EXPECT_EQ(environmentControls().count("No environments"), 1u);
    EXPECT_FALSE(viewerText().empty());
    // A file that does not read shows the failure, never the secret next to it.
    for (const char* broken :
         {"sftp:\n  password: hunter2 [unclosed\n  port: {\n", "sftp:\n  password: \"hunter2\n",
          "sftp: {password: hunter2\n", "sftp:\n  password: hunter2\n  password: again\n"}) {
        // The texts break on an unclosed mapping or quote and on a repeated key. A parser's
        // message may quote the line it stopped at, so the failure shown must leave the source
        // out.
        writeConfig(broken);
        pane->reloadConfig();
        EXPECT_EQ(viewerText().find("hunter2"), std::string::npos) << viewerText();
        EXPECT_EQ(viewerText().find("again"), std::string::npos) << viewerText();
    }
}

TEST_F(AdvancedSettingsPaneTest, TheInUseMarkerFollowsTheRuntimeAndUseSwitchesOnce) {
    writeConfig("environments:\n  staging:\n    webHost: https://staging.example.test\n  lab: {}\n");
    start();
    open();
    auto controls = environmentControls();
    EXPECT_EQ(controlText(controls["default"]), "✓ In use");
    EXPECT_EQ(controlText(controls["staging"]), "Use");
    EXPECT_EQ(controls["staging"]->accessibleName(), "Use staging");

    // The file names another environment; the running one keeps the marker.
    writeConfig(
        "current: lab\nenvironments:\n  staging:\n    webHost: https://staging.example.test\n  lab: {}\n");
    pane->reloadConfig();
    controls = environmentControls();
    EXPECT_EQ(controlText(controls["default"]), "✓ In use");
    EXPECT_EQ(controlText(controls["lab"]), "Use");

    auto* use = dynamic_cast<SettingsButton*>(controls["staging"]);
    ASSERT_NE(use, nullptr);
    QTest::mouseClick(use, Qt::LeftButton);
    // The second click comes before the switch has been waited for and must not start another; the
    // list of runtimes made holds staging once.
    QTest::mouseClick(use, Qt::LeftButton);
    ASSERT_TRUE(pane->lastSwitch());
    loop.run(*pane->lastSwitch());
    loop.runUntilIdle();
    EXPECT_EQ(madeFor, (std::vector<std::string>{"default", "staging"}));
    controls = environmentControls();
    EXPECT_EQ(controlText(controls["staging"]), "✓ In use");
    EXPECT_EQ(controlText(controls["default"]), "Use");
    // The switch also writes the choice to the file, in place of the lab it named before.
    EXPECT_NE(korvane::testing::readText(home() + "/config.yml").find("current: staging"), std::string::npos);
}

TEST_F(AdvancedSettingsPaneTest, LogSummaryLevelAndDeletion) {
    start();
    open();
    // Three files of 1,536 bytes in all, in a folder of their own.
    const fs::path other = fs::path(folder.path()) / "other-logs";
    fs::create_directories(other);
    // The upper-case name counts as a log, and notes.txt below does not: 3 × 512 = 1,536 bytes,
    // shown as 1.5 KB of 1,024 bytes each.
    for (const char* name : {"desktop.1.log", "cli.2.log", "MAC.3.log"}) {
        std::ofstream(other / name) << std::string(512, 'x');
    }
    std::ofstream(other / "notes.txt") << "not a log";
    // The environment changes only once no request runs: the network's thread reads it (the
    // proxy variables) as a request connects, and a change beside that read crashes in getenv.
    ASSERT_TRUE(pane->lastProbe());
    loop.run(*pane->lastProbe());
    {
        // The variable is moved for this block alone; the checks after it concern the app's own
        // log folder again.
        korvane::testing::EnvironmentVariables moved{{"KORVANE_LOG_DIR", other.string()}};
        pane->refreshLogs();
        EXPECT_EQ(pane->files()->text(), "3 files, 1.5 KB total.");
        EXPECT_EQ(pane->folder()->text(), other.string());
        saveLogsCard("logs-card");
    }
    // With no stored level the pop-up shows info; "Off — write nothing" stores silent and the
    // logger writes nothing from then on.
    EXPECT_EQ(pane->level()->currentText().toStdString(), "Info — failures only (recommended)");
    // Writes one record so that there is a file whose size can be compared.
    app->logger()->info("settings.before");
    ASSERT_TRUE(fs::exists(logPath()));
    const auto before = fs::file_size(logPath());
    // Emitted by hand, since setting the pop-up from code raises no activated. Entry 6 is silent
    // and entry 0 trace; at silent even a fatal record must leave the file's size alone.
    emit pane->level()->activated(6);
    EXPECT_EQ(app->preferences().logLevel(), LogLevel::silent);
    app->logger()->fatal("settings.after");
    EXPECT_EQ(fs::file_size(logPath()), before);
    // Back to trace, as the record written after the deletion has to reach the file.
    emit pane->level()->activated(0);
    EXPECT_EQ(app->preferences().logLevel(), LogLevel::trace);

    // Cancel keeps the files; Delete Logs removes them, and the logger's next record starts anew.
    pane->refreshLogs();
    EXPECT_NE(pane->files()->text(), "No log files yet.");
    pane->confirmDeleteLogs();
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete logs?");
    QTest::mouseClick(button(box, "Cancel"), Qt::LeftButton);
    // The deletion's work includes the question, so it also ends on Cancel and can be waited for.
    loop.run(*pane->lastDeletion());
    EXPECT_TRUE(fs::exists(logPath()));

    pane->confirmDeleteLogs();
    box = openAlert();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(button(box, "Delete Logs"), Qt::LeftButton);
    loop.run(*pane->lastDeletion());
    EXPECT_FALSE(fs::exists(logPath()));
    EXPECT_EQ(pane->files()->text(), "No log files yet.");
    // The logger has to make a new file here; on Unix, writing on through an old handle would go
    // to the deleted file and leave nothing at the path.
    app->logger()->info("settings.after-delete");
    ASSERT_TRUE(fs::exists(logPath()));
    EXPECT_NE(korvane::testing::readText(logPath()).find("settings.after-delete"), std::string::npos);
}

TEST_F(AdvancedSettingsPaneTest, DiagnosticsAreSevenLinesCopiedAsShown) {
    start();
    open();
    ASSERT_TRUE(pane->lastProbe());
    loop.run(*pane->lastProbe());
    const std::string text = pane->diagnostics()->text();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_EQ(lines[1], "Server: 1.4.0");
    EXPECT_EQ(lines[4], "Environment: default");
    EXPECT_EQ(lines[5], "API host: " + server.baseURL());
    // getline does not show whether the last line ends in a newline, so this is checked on the
    // text itself.
    EXPECT_FALSE(text.ends_with("\n"));
    pane->copyDiagnostics();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}

TEST_F(AdvancedSettingsPaneTest, AnAnswerForAFormerHostIsDropped) {
    korvane::testing::HTTPTestServer other;
    other.route("/api/v1/app/version", ScriptedResponse::json(200, R"({"data":{"version":"9.9.9"}})"));
    // Unset for the whole test, so the hosts written to the config decide where each environment's
    // probe goes.
    korvane::testing::EnvironmentVariables hosts{{"KORVANE_API_HOST", std::nullopt}};
    writeConfig("apiHost: " + server.baseURL() +
                "\nenvironments:\n  staging:\n    apiHost: " + other.baseURL() + "\n");
    // The first host's answer waits until the switch is done.
    auto held = ScriptedResponse::json(200, R"({"data":{"version":"1.0.0-old"}})");
    // A gated answer is held back until the gate opens, which lets the old host answer after the
    // new one.
    held.gate = "old";
    server.route("/api/v1/app/version", held);
    start();
    open();
    // Copied now because the switch replaces the pane's last probe with one for the new host.
    auto first = pane->lastProbe();
    ASSERT_TRUE(first);
    loop.run(app->switchEnvironment("staging"));
    loop.runUntilIdle();
    ASSERT_TRUE(pane->lastProbe());
    loop.run(*pane->lastProbe());
    EXPECT_EQ(pane->server().value, "9.9.9");
    server.openGate("old");
    // The late answer carries 1.0.0-old. Taking whichever answer came last would show it beside
    // the new host, so the pane must drop it.
    loop.run(*first);
    EXPECT_EQ(pane->server().value, "9.9.9");
    EXPECT_NE(pane->diagnostics()->text().find("Server: 9.9.9\n"), std::string::npos);
    EXPECT_NE(pane->diagnostics()->text().find("API host: " + other.baseURL()), std::string::npos);
}

TEST_F(AdvancedSettingsPaneTest, TheConfigCardIsAsTallAsItsRowsSoTheViewerSitsWholeInIt) {
    writeConfig("current: default\nsftp:\n  username: ann\n  password: hunter2\nenvironments:\n"
                "  staging:\n    apiHost: https://staging.example.test\n");
    start();
    open();
    if (pane->lastProbe()) {
        loop.run(*pane->lastProbe());
    }
    loop.runUntilIdle();
    // Each level of the layout settles in a turn of its own, as in the running application.
    for (int turn = 0; turn < 8; ++turn) {
        QApplication::processEvents();
    }

    // The viewer's border is 182 points and lies inside its card, clear of the row's bottom inset.
    QWidget* bordered = pane->source()->parentWidget();
    SettingsCard* card = nullptr;
    for (QWidget* up = bordered; up && !card; up = up->parentWidget()) {
        card = dynamic_cast<SettingsCard*>(up);
    }
    ASSERT_TRUE(card);
    // The border is measured in the card's coordinates, so that the two lower edges can be
    // compared. At least 12 points must lie between them.
    const QRect border(bordered->mapTo(card, QPoint(0, 0)), bordered->size());
    EXPECT_EQ(border.height(), 182);
    EXPECT_LE(border.bottom() + 12, card->rect().bottom()) << "the viewer's lower edge is cut off";

    // The card gives up no height to the wrapped texts of the other cards.
    EXPECT_GE(card->height(), card->sizeHint().height());
}

// Five steps of the wheel over the unfocused Detail pop-up are left to the page; they change and
// save nothing.
TEST_F(AdvancedSettingsPaneTest, TheWheelOverAnUnfocusedPopUpScrollsThePageAndSavesNothing) {
    start();
    open();
    // Small enough that the page is taller than the view, which the scrolling checks need.
    window->resize(680, 320);
    loop.runUntilIdle();
    QScrollArea* scroll = nullptr;
    for (QWidget* at = pane->level()->parentWidget(); at && !scroll; at = at->parentWidget()) {
        scroll = qobject_cast<QScrollArea*>(at);
    }
    ASSERT_NE(scroll, nullptr);
    // The pop-up in view and the page able to scroll further down.
    scroll->ensureWidgetVisible(pane->level());
    loop.runUntilIdle();
    const int offset = scroll->verticalScrollBar()->value();
    // With the page already at its end, the last step of this test could not scroll it, and the
    // final check would fail for the wrong reason.
    ASSERT_LT(offset, scroll->verticalScrollBar()->maximum());
    ASSERT_FALSE(pane->level()->hasFocus());
    const QString before = pane->level()->currentText();
    const auto stored = app->preferences().logLevel();
    // Takes each file's path and size, so a new, removed or resized file shows. The app's own log
    // is left out, as it may grow while the loop runs.
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(home())) {
            if (entry.is_regular_file() && entry.path().filename() != "desktop.1.log") {
                names.insert(entry.path().string() + "@" + std::to_string(entry.file_size()));
            }
        }
        return names;
    };
    const auto filesBefore = files();
    const QPoint centre = pane->level()->rect().center();
    for (int turn = 0; turn < 5; ++turn) {
        // One notch of a common wheel is 120, in eighths of a degree, and a negative turn scrolls
        // down.
        QWheelEvent wheel(QPointF(centre), QPointF(pane->level()->mapToGlobal(centre)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->level(), &wheel);
        // Left to the page: the window system hands an ignored wheel on to the scroll area.
        EXPECT_FALSE(wheel.isAccepted()) << turn;
        loop.runUntilIdle();
    }
    EXPECT_EQ(pane->level()->currentText(), before);
    EXPECT_EQ(app->preferences().logLevel(), stored);
    EXPECT_EQ(files(), filesBefore);
    EXPECT_FALSE(fs::exists(home() + "/logging.json"));
    // The same step on the page itself scrolls it.
    QWheelEvent onPage(QPointF(10, 10), QPointF(scroll->viewport()->mapToGlobal(QPoint(10, 10))), QPoint(),
                       QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Proves that one notch does move this page, so the steps over the pop-up were not without
    // effect for want of room.
    QApplication::sendEvent(scroll->viewport(), &onPage);
    EXPECT_GT(scroll->verticalScrollBar()->value(), offset);
}
