/*
 * Drives the assistant's picture cards (waiting, finished, failed) and the block that picks
 * between them, checking sizes, texts, downloads, sharing and the full-screen view. Most cases
 * build a result with made(), put it in a card and press its controls through the card's own
 * methods. What the card then asks of the chat pane lands in RecordingHost. Pictures come from a
 * scripted local server through a pipeline private to each case, so work finishes only while the
 * test turns the session's loop and Qt's event queue. The last cases repeat the finished card
 * against a table of hostile pictures.
 */
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureControls.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureLightbox.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureViews.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneAppCore/ChatSessionTesting.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "Networking/HTTPClient.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/HTTPTestServer.h"
#include "testing/HostileAnswers.h"
#include "testing/HostilePictures.h"
#include "testing/MountedFileSystem.h"
#include "testing/qt/HostileCaseWatch.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsBlurEffect>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace korvane;
using namespace korvane::chatsession;
using namespace korvane::testing;
using Showing = ChatPictureCard::Showing;
using State = AssistantToolState::Case;

namespace {

// The chat pane as far as the picture cards ask it: the session, and what was asked.
class RecordingHost final : public TobrinHost {
public:
    // Not owned: SetUp points it at the fixture's session, and it stays null for a host used
    // without that step.
    ChatSessionModel* current = nullptr;
    std::vector<QUrl> links;
    // One entry per openWeb call, holding the link's path as seen by the user name "ana". An empty
    // optional would mean the link gave no path.
    std::vector<std::optional<std::string>> webPaths;
    std::vector<AssistantContextRefData> added;
    // Counts requests to focus the composer, so a test can tell that an action did not ask for it
    // again.
    int focused = 0;

    ChatSessionModel* session() override { return current; }
    bool signedIn() override { return true; }
    void openScreen(const ScreenRoute&) override {}
    // Resolved here with a fixed user name, which is why the expected paths below start with
    // "/users/ana/".
    void openWeb(const ChatLink& link) override { webPaths.push_back(link.path("ana")); }
    void openLink(const QUrl& url) override { links.push_back(url); }
    void addContext(const AssistantContextRefData& ref) override { added.push_back(ref); }
    void attachFiles() override {}
    void focusComposer() override { ++focused; }
    void toggleLibrary() override {}
};

// Leaving out the sides is how a case gets a picture that the card has to measure for itself;
// giving them keeps measurements() at 0.
ChatEntityPresentation::ImageSource picture(std::string url, std::optional<double> width = std::nullopt,
                                            std::optional<double> height = std::nullopt,
                                            std::int64_t rotation = 0) {
    return {std::move(url), std::nullopt, width, height, rotation};
}

// A finished new picture; with an id it is a library item that can be attached.
ChatPictureCard::Result made(ChatEntityPresentation::ImageSource edited,
                             std::optional<std::int64_t> id = 42) {
    AssistantToolPart part;
    part.toolName = "generateImage";
    part.toolCallId = "call-1";
    part.state = State::outputAvailable;
    part.input = JSONValue::fromJSONData(R"({"prompt":"a fox"})");
    // The URL is pasted into the JSON unescaped, so a test URL must hold no quotes or backslashes.
    std::string output = R"({"success":true,"imageUrl":")" + edited.url + "\"";
    if (id) {
        output += ",\"messageId\":" + std::to_string(*id);
    }
    part.output = JSONValue::fromJSONData(output + "}");
    part.refreshRendering();
    auto card = ChatPictureCard::from(part, {});
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. The next line therefore
    // falls back to an empty result instead of dereferencing a card that is not there.
    EXPECT_TRUE(card && card->result());
    ChatPictureCard::Result result = card && card->result() ? *card->result() : ChatPictureCard::Result{};
    // The JSON carried only the URL. Replacing the whole source here brings in the sides and the
    // rotation the caller asked for.
    result.edited = std::move(edited);
    return result;
}

// Encodes a one-colour picture in memory. The string keeps every byte, zeros included, so it can
// serve both as a response body and as the exact content a saved file is compared with.
std::string pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Lists hidden entries as well, because directory_iterator leaves out only "." and "..". An
// expected list is therefore also a check that no partial file stayed behind.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The iteration order of a directory is unspecified; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Opened in binary mode so that no line-end translation changes the bytes being compared.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Picture cards on a session with played turns, a loopback server for the pictures and a
// window to show them in.
struct PictureViews : ChatSessionTest {
    // The order of these members matters at destruction, which runs backwards: the window goes
    // first and takes the cards still parented to it, while the host, the pipeline and the server
    // they were given still exist.
    HTTPTestServer server;
    TemporaryDirectory saves;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    RecordingHost host;
    QWidget window;

    void SetUp() override {
        // Has to come first: the session and the folder used below belong to the base fixture.
        ChatSessionTest::SetUp();
        Appearance::setSystem(AppearanceName::light);
        // Appearance and reduce-motion are settings of the whole process, so each case starts from
        // known values whatever the one before it left.
        AccessibilitySettings::setReduceMotion(false);
        RemoteImagePipeline::Configuration configuration;
        // The picture cache lives in the case's own folder, so a picture loaded in one case cannot
        // answer a request in another.
        configuration.cacheDirectory = std::filesystem::path(folder.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        host.current = session.get();
        window.resize(700, 700);
    }
    void TearDown() override {
        // A load a closed card gave up still runs until its download hands back: none may
        // outlive the case.
        EXPECT_TRUE(waitForNoPictureLoads(loop, *pipeline));
        AccessibilitySettings::setReduceMotion(false);
        ChatSessionTest::TearDown();
    }
    // The window owns the returned card, but a test may delete it earlier; Qt then takes it off
    // its parent. The window is shown and events are processed before returning, so layout has run
    // and sizes can be read at once.
    TobrinPictureResultView* showResult(const ChatPictureCard::Result& result) {
        auto* view =
            new TobrinPictureResultView(result, &host, &window, &HTTPClient::shared(), pipeline.get());
        window.show();
        view->show();
        QApplication::processEvents();
        return view;
    }
    // Answers the open save dialog with a file in the saves folder and waits for the save.
    void saveAs(TobrinPictureResultView* view, const std::string& name) {
        // The dialog exists only after downloadPressed(). The ASSERT checks here leave this helper
        // alone, not the test that called it, so later checks in the test still run after a
        // failure.
        QFileDialog* dialog = view->saveDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString((std::filesystem::path(saves.path()) / name).string()));
        // accept() is protected in QFileDialog but public in QDialog. The cast only gets past the
        // access rule: the call is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
        ASSERT_TRUE(loop.runUntil([&] {
            // Turning the session's loop alone does not deliver Qt events, so each check of the
            // condition also pumps Qt's queue.
            QApplication::processEvents();
            return !view->isSaving();
        }));
        QApplication::processEvents();
    }
};

// The name is made of the library id and the URL's extension: id 42 and "b.png" give
// "tobrin-42.png". Without an extension it ends in ".jpg", without an id it reads
// "tobrin-picture", and a query such as "?x=1" does not leak into it.
TEST(TobrinPictureDownload, NamesTheFileAfterThePictureAndFetchesOnlyWebPictures) {
    EXPECT_EQ(TobrinPictureDownload::fileName(made(picture("https://img.example/a/b.png"))), "tobrin-42.png");
    EXPECT_EQ(TobrinPictureDownload::fileName(made(picture("https://img.example/a/b"))), "tobrin-42.jpg");
    EXPECT_EQ(TobrinPictureDownload::fileName(made(picture("https://img.example/b.jpg?x=1"), std::nullopt)),
              "tobrin-picture.jpg");
    // The scheme is compared without regard to case, and a plain http address with a port counts
    // too.
    for (const char* url :
         {"https://img.example/b.png", "http://127.0.0.1:8/b.png", "HTTPS://img.example/b"}) {
        EXPECT_TRUE(TobrinPictureDownload::isFetchable(url)) << url;
    }
    for (const char* url :
         {"file:///etc/passwd", "ftp://img.example/b.png", "http:///b.png", "b.png", "", "data:,x"}) {
        EXPECT_FALSE(TobrinPictureDownload::isFetchable(url)) << url;
    }
}

// A turn of -270 degrees comes out as 90, since -270 + 360 = 90. The aspect stays 4000 / 3000,
// that of the stored sides, and is not swapped for the quarter turn.
TEST(TobrinPictureSource, TurnsWithinAFullCircleAndKeepsTheStoredSidesAspect) {
    const RemoteImageSource turned =
        tobrinPictureSource(picture("https://img.example/p.jpg", 4000, 3000, -270));
    EXPECT_EQ(turned.url, "https://img.example/p.jpg");
    EXPECT_EQ(turned.rotation, 90);
    EXPECT_NEAR(*turned.aspect, 4.0 / 3.0, 1e-9);
    EXPECT_FALSE(tobrinPictureSource(picture("not a url")).url);
    EXPECT_FALSE(tobrinPictureSource(picture("file:///home/ana/secret.jpg")).url) << "web pictures only";
    // A side of zero gives no aspect, so the picture counts as one whose shape is unknown.
    EXPECT_FALSE(tobrinPictureSource(picture("https://img.example/p.jpg", 0, 10)).aspect);
}

TEST_F(PictureViews, TheCompareSwitchReportsOnlyARealChange) {
    // Starts on segment 1, the last of two.
    TobrinCompareSwitch compare({"Original", "Edited"}, 1, "Compare");
    std::vector<int> reported;
    Lifetime lifetime;
    compare.onSelect.subscribe(lifetime, [&](int index) { reported.push_back(index); });
    auto key = [&](Qt::Key which) {
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(&compare, &press);
    };
    compare.select(1);
    key(Qt::Key_Right);
    compare.select(2);
    EXPECT_TRUE(reported.empty()) << "the selected segment, past the last, outside";
    // The first press moves from 1 to 0 and is reported; the second has nowhere to go and is not.
    // The click then goes back to 1, which makes the list {0, 1}.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    compare.segments()[1]->click();
    EXPECT_EQ(reported, (std::vector<int>{0, 1}));
    EXPECT_TRUE(compare.segments()[1]->isOn());
    EXPECT_FALSE(compare.segments()[0]->isOn());

    TobrinActionPill pill("Download", "arrow.down.to.line", TobrinActionPill::Tone::secondary);
    pill.setEnabled(false);
    EXPECT_EQ(pill.alphaValue(), 0.45);
    EXPECT_EQ(pill.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(TobrinModelChip("Model X").accessibleName(), "Made with Model X");
}

// Stages fit within 520 by 400 points and keep the picture's aspect, and the card adds 8 points on
// each side. When the picture's sides are known, the right size is there from the start, with no
// reshaping once the picture loads.
TEST_F(PictureViews, CardsTakeTheStageTheirPictureNeeds) {
    ChatPictureCard::Pending fresh{true, {"chat.picture.making", std::nullopt}, std::nullopt, std::nullopt};
    TobrinPicturePendingView waiting(fresh);
    // With no picture to go by, the stage takes a 3:2 shape at full width: 520 / 1.5 = 346.67,
    // rounded to 347. The card is 520 + 2 × 8 = 536 wide.
    EXPECT_EQ(waiting.stage()->size(), QSize(520, 347));
    EXPECT_EQ(waiting.width(), 536);
    EXPECT_EQ(waiting.sourcePicture(), nullptr);
    EXPECT_EQ(waiting.accessibleName(), "Making your picture…");

    ChatPictureCard::Pending edit{false,
                                  {"chat.picture.editing", std::nullopt},
                                  ChatPictureLine{"chat.picture.from %@", "Dunes"},
                                  picture("https://img.example/dunes.jpg", 3000, 4000)};
    TobrinPicturePendingView editing(edit);
    // A 3000 by 4000 photo is held by its height: 400 × 3000 / 4000 = 300.
    EXPECT_EQ(editing.stage()->size(), QSize(300, 400));
    ASSERT_NE(editing.sourcePicture(), nullptr);
    EXPECT_NE(qobject_cast<QGraphicsBlurEffect*>(editing.sourcePicture()->graphicsEffect()), nullptr)
        << "the photo shows blurred behind the line";
    EXPECT_EQ(editing.accessibleName(), "Editing your photo…, From Dunes");

    auto result = made(picture("https://img.example/fox.png", 1024, 1536));
    result.original = picture("https://img.example/old.jpg", 4000, 3000);
    TobrinPictureResultView card(result, &host, nullptr, &HTTPClient::shared(), pipeline.get());
    // 400 × 1024 / 1536 = 266.67, rounded to 267; with the insets the card is 283 wide.
    EXPECT_EQ(card.stage()->size(), QSize(267, 400));
    EXPECT_EQ(card.width(), 283);
    EXPECT_EQ(card.stage()->accessibleName(), "AI-generated image");
    ASSERT_NE(card.compare(), nullptr);
    card.compare()->select(0);
    EXPECT_EQ(card.showing(), Showing::original);
    // The 4:3 original is fitted to the edit's width: 267 × 3 / 4 = 200.25, so 200. Keeping the
    // width stops the card from jumping sideways when the compare switch is used.
    EXPECT_EQ(card.stage()->size(), QSize(267, 200)) << "the width stays the edit's";
    EXPECT_EQ(card.width(), 283);
    EXPECT_EQ(card.stage()->accessibleName(), "Source photo");
    EXPECT_EQ(card.picture()->source()->url, "https://img.example/old.jpg");
    // Both pictures came with their sides, so neither had to be measured, even after switching.
    EXPECT_EQ(card.measurements(), 0);
}

// The setting is changed before each view is made, so this covers what a new view reads and not a
// change while one is showing.
TEST_F(PictureViews, WithReduceMotionNothingMoves) {
    ChatPictureCard::Pending fresh{true, {"chat.picture.making", std::nullopt}, std::nullopt, std::nullopt};
    for (bool reduce : {false, true}) {
        AccessibilitySettings::setReduceMotion(reduce);
        auto* waiting = new TobrinPicturePendingView(fresh, &window);
        window.show();
        // The checks come after the view has been shown, as motion is judged on a visible view.
        QApplication::processEvents();
        EXPECT_EQ(waiting->isPulsing(), !reduce);
        EXPECT_EQ(waiting->spinner()->running(), !reduce);
        delete waiting;
    }
}

TEST_F(PictureViews, AnUnmeasuredPictureIsMeasuredOnceAndReshapes) {
    // Measured at 512 pixels: 512 × 256.
    server.route("/fox",
                 ScriptedResponse{.headers = {{"Content-Type", "image/png"}}, .body = pngOf(2048, 1024)});
    auto result = made(picture(server.url("/fox")));
    // The original has sides, so switching to it below cannot start a measurement of its own and
    // blur the count.
    result.original = picture(server.url("/old.jpg"), 4000, 3000);
    auto* card = showResult(result);
    // Until the shape is known the stage is a 400 by 400 square.
    EXPECT_EQ(card->stage()->size(), QSize(400, 400));
    EXPECT_EQ(card->measurements(), 1);
    // Waits for either side to change, because the square is the only size known to be wrong; the
    // exact result is checked after it.
    ASSERT_TRUE(loop.runUntil([&] {
        QApplication::processEvents();
        return card->stage()->height() != 400 || card->stage()->width() != 400;
    }));
    // A 2:1 picture is held by its width here: at 400 high it would need 800, so it becomes 520 by
    // 260.
    EXPECT_EQ(card->stage()->size(), QSize(520, 260));
    EXPECT_EQ(card->width(), 536);

    card->setShowing(Showing::original);
    card->setShowing(Showing::edited);
    EXPECT_EQ(card->measurements(), 1) << "a measured picture is not measured again";
    delete card;
    loop.runUntilIdle();
}

TEST_F(PictureViews, ACardClosedWhileMeasuringLeavesNothingBehind) {
    // The gate holds back every answer until it is opened by name, which keeps each card's
    // measurement unfinished for as long as the test wants.
    server.route("/slow", ScriptedResponse{.body = pngOf(20, 10), .gate = "later"});
    for (int round = 0; round < 5; ++round) {
        // The changing query gives each round a URL of its own, so no round can lean on a load
        // begun by an earlier one.
        auto* card = new TobrinPictureResultView(made(picture(server.url("/slow?" + std::to_string(round)))),
                                                 &host, nullptr, &HTTPClient::shared(), pipeline.get());
        EXPECT_EQ(card->measurements(), 1);
        loop.runUntilIdle();
        // Deleted while its request is still held. The loop turns before and after let the
        // measurement get started and then let its cancelling run through.
        delete card;
        loop.runUntilIdle();
    }
    // Only now do the held answers go out, when no card is left to take them. TearDown then waits
    // for the pipeline to have no loads running.
    server.openGate("later");
    loop.runUntilIdle();
}

TEST_F(PictureViews, DownloadSavesThePictureWholeOrNotAtAll) {
    const std::string body = pngOf(64, 64);
    server.route("/p/42.png", ScriptedResponse{.body = body});
    auto* card = showResult(made(picture(server.url("/p/42.png"), 64, 64)));

    card->downloadPressed();
    QFileDialog* dialog = card->saveDialog();
    ASSERT_NE(dialog, nullptr);
    // The suggested name comes from the id and the URL: 42 and ".png".
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("tobrin-42.png"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(card->downloadButton()->isEnabled());
    // Called directly, since a click would be stopped by the disabled button; the method has to
    // refuse on its own.
    card->downloadPressed();
    EXPECT_EQ(card->saveDialog(), dialog) << "a second press while saving does nothing";
    saveAs(card, "fox.png");
    // An exact list: the picture under the chosen name and no partial file next to it.
    EXPECT_EQ(filesIn(saves.path()), std::vector<std::string>{"fox.png"});
    EXPECT_EQ(contents(std::filesystem::path(saves.path()) / "fox.png"), body);
    EXPECT_TRUE(card->downloadButton()->isEnabled());
    EXPECT_TRUE(card->notice()->isHidden());

    // A cancelled dialog saves nothing and shows nothing.
    card->downloadPressed();
    // Rejecting has to end the saving state as well, or the button would stay disabled for good.
    card->saveDialog()->reject();
    QApplication::processEvents();
    EXPECT_TRUE(card->downloadButton()->isEnabled());
    EXPECT_TRUE(card->notice()->isHidden());
    EXPECT_EQ(filesIn(saves.path()), std::vector<std::string>{"fox.png"});
    delete card;
}

TEST_F(PictureViews, AFailedDownloadShowsTheNoticeUntilOneSucceeds) {
    // The card's own view of the picture asks for it too, so the answer goes by the step.
    enum Answer { missing, cut, whole };
    // Atomic because the test changes it while the server's handler reads it, and the handler need
    // not run on the test's thread.
    std::atomic<int> answer = missing;
    const std::string body = pngOf(32, 32);
    server.route("/p.png", [&answer, body](const RecordedRequest&) {
        switch (answer.load()) {
        case missing:
            return ScriptedResponse::text(404, "gone");
        case cut:
            // Announces the full length but sends 40 bytes and then drops the connection, so the
            // download can tell that the body is short.
            return ScriptedResponse{.headers = {{"Content-Length", std::to_string(body.size())}},
                                    .body = body.substr(0, 40),
                                    .ending = ScriptedResponse::Ending::closeAbruptly};
        default:
            return ScriptedResponse{.body = body};
        }
    });
    auto* card = showResult(made(picture(server.url("/p.png"), 32, 32)));

    card->downloadPressed();
    saveAs(card, "a.png");
    EXPECT_FALSE(card->notice()->isHidden());
    EXPECT_EQ(card->notice()->text(), "Couldn’t download the picture.");
    EXPECT_TRUE(filesIn(saves.path()).empty()) << "a 404 leaves no file";

    answer = cut;
    card->downloadPressed();
    // Checked while the dialog is still open: the old notice goes at the press, not when the new
    // download ends.
    EXPECT_TRUE(card->notice()->isHidden()) << "a new download hides the notice";
    saveAs(card, "b.png");
    EXPECT_FALSE(card->notice()->isHidden());
    EXPECT_TRUE(filesIn(saves.path()).empty()) << "a body cut mid-way leaves no file";

    // A success after two failures shows that a failed download leaves the card able to try again,
    // and that the notice stays hidden afterwards.
    answer = whole;
    card->downloadPressed();
    saveAs(card, "c.png");
    EXPECT_TRUE(card->notice()->isHidden());
    EXPECT_EQ(filesIn(saves.path()), std::vector<std::string>{"c.png"});
    delete card;
}

// A download is held to a size far above any picture, to the length its answer announces and to
// what the chosen folder has room for: each hostile answer of the table stops, the card says so,
// and neither the picture nor its hidden partial file is left. The conversation's take-down ends
// one still running the same way.
TEST_F(PictureViews, ADownloadPastItsLimitsOrTakenDownSaysSoAndLeavesNothing) {
    // Guards the optional below, which the test replaces between cases while the server's handler
    // may be reading it.
    std::mutex mutex;
    std::optional<HostileAnswer> hostile;
    const std::string body = pngOf(32, 32);
    server.route("/p.png", [&](const RecordedRequest&) {
        std::lock_guard lock(mutex);
        if (hostile) {
            return hostile->answer();
        }
        return ScriptedResponse{.body = body};
    });
    auto* card = showResult(made(picture(server.url("/p.png"), 32, 32)));
    // The card's own view of the picture has it whole; the downloads after it get the answers.
    ASSERT_TRUE(loop.runUntil([&] {
        QApplication::processEvents();
        return !server.requests("/p.png").empty();
    }));
    ASSERT_TRUE(waitForNoPictureLoads(loop, *pipeline));
    // Unlike saveAs(), this takes a full path, allows up to 60 seconds for the large answers, and
    // can return while the download is still running.
    const auto download = [&](const std::filesystem::path& file, bool wait) {
        card->downloadPressed();
        QFileDialog* dialog = card->saveDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog*>(dialog)->accept();
        QApplication::processEvents();
        if (!wait) {
            return;
        }
        ASSERT_TRUE(loop.runUntil(
            [&] {
                QApplication::processEvents();
                return !card->isSaving();
            },
            60s));
        QApplication::processEvents();
    };

    TemporaryDirectory mountPoint;
    // A 4 MB file system in memory, so that running out of room really happens. It is declared
    // after its mount point and is therefore destroyed before that folder.
    MountedFileSystem small(mountPoint.path(), "tmpfs", "tmpfs", 0, "size=4m,mode=0700");
    std::vector<std::pair<HostileAnswer, std::filesystem::path>> cases;
    std::optional<HostileAnswer> takenDown;
    for (const HostileAnswer& row : hostilePictureDownloads()) {
        // The row without a sentence is the one meant to be interrupted: it has no notice text to
        // compare, so it is kept apart and run last.
        if (row.sentence.empty()) {
            takenDown = row;
        } else {
            cases.emplace_back(row, saves.path());
        }
    }
    ASSERT_TRUE(takenDown);
    // The first row again, into a folder with room for a few megabytes.
    if (small.refusal()) {
        std::printf("[ skipped ] a download past the folder's room: %s\n", small.refusal()->c_str());
    } else {
        cases.emplace_back(hostilePictureDownloads().front(), mountPoint.path());
    }
    for (const auto& [row, folder] : cases) {
        SCOPED_TRACE(row.name + " into " + folder.string());
        {
            std::lock_guard lock(mutex);
            // Set under the lock and before the press, so the next request is sure to get this
            // row's answer.
            hostile = row;
        }
        HostileCaseWatch watch;
        download(folder / "a.png", true);
        EXPECT_FALSE(card->notice()->isHidden());
        EXPECT_EQ(card->notice()->text(), row.sentence);
        // This also prepares the next row: each one starts from an empty folder, and the take-down
        // below relies on it.
        EXPECT_TRUE(filesIn(folder).empty());
        watch.expectBounded(row.name);
    }

    // Taken down mid-way, as at a switch of account or the program's quit.
    {
        std::lock_guard lock(mutex);
        hostile = takenDown;
    }
    HostileCaseWatch watch;
    download(std::filesystem::path(saves.path()) / "b.png", false);
    ASSERT_TRUE(card->isSaving());
    // The folder was empty, so any entry is the running download's partial file. Waiting for it
    // makes sure the shutdown strikes in the middle of writing and not before it.
    ASSERT_TRUE(loop.runUntil([&] { return !filesIn(saves.path()).empty(); }));
    session->shutdown();
    // The partial file is removed by the session's tasks as they end, so the folder is checked
    // only after they have all finished.
    loop.run(session->waitForTasks());
    EXPECT_TRUE(filesIn(saves.path()).empty());
    watch.expectBounded(takenDown->name);
    delete card;
}

TEST_F(PictureViews, OnlyWebPicturesAreDownloaded) {
    const std::filesystem::path local = std::filesystem::path(saves.path()) / "secret.png";
    // The file really exists, so the refusal cannot come from a missing file. The temporary stream
    // closes at the end of the statement, which puts the text on disk before the card is made.
    std::ofstream(local) << "local";
    for (std::string url : {"file://" + local.string(), std::string("ftp://127.0.0.1/p.png")}) {
        auto* card = showResult(made(picture(url, 10, 10)));
        card->downloadPressed();
        // The URL is refused at the press, before any dialog: the notice shows at once and the
        // button stays enabled.
        EXPECT_EQ(card->saveDialog(), nullptr) << url;
        EXPECT_FALSE(card->notice()->isHidden()) << url;
        EXPECT_TRUE(card->downloadButton()->isEnabled());
        EXPECT_FALSE(card->picture()->source()->url) << "nor shown: " << url;
        delete card;
    }
    EXPECT_EQ(filesIn(saves.path()), std::vector<std::string>{"secret.png"});
}

TEST_F(PictureViews, ShareOpenAndTheStageMenuUseTheirPictures) {
    auto result = made(picture("https://img.example/fox.png", 100, 100));
    result.original = picture("https://img.example/old.jpg", 100, 100);
    TobrinPictureResultView card(result, &host, nullptr, &HTTPClient::shared(), pipeline.get());
    // With the original showing, the two menus must differ: sharing stays with the edited picture,
    // while the stage's menu opens whichever picture is on the stage.
    card.setShowing(Showing::original);

    QObject owner;
    auto share = card.shareItems(&owner);
    ASSERT_EQ(share.size(), 2u);
    EXPECT_EQ(share[0]->text(), "Copy Link");
    share[0]->fire();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://img.example/fox.png")
        << "the edit, not the original";
    share[1]->fire();
    ASSERT_EQ(host.links.size(), 1u);
    EXPECT_EQ(host.links[0], QUrl("https://img.example/fox.png"));

    auto menu = card.stageMenuItems(&owner);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0]->text(), "Open Image in Browser");
    menu[0]->fire();
    EXPECT_EQ(host.links.back(), QUrl("https://img.example/old.jpg")) << "the picture shown";
    EXPECT_EQ(menu[1]->text(), "Add to Message");
    menu[1]->fire();
    ASSERT_EQ(host.added.size(), 1u);
    // The attached reference carries the result's id, even though the stage shows the original.
    EXPECT_EQ(host.added[0].id, 42);

    ASSERT_NE(card.openButton(), nullptr);
    EXPECT_EQ(card.openButton()->text(), "Open in AI images");
    card.openPressed();
    EXPECT_EQ(host.webPaths, (std::vector<std::optional<std::string>>{"/users/ana/ai-images/42"}));

    // Without an id there is nothing to attach or to open in the library, so those buttons are not
    // created at all, and the stage menu keeps only its browser item.
    TobrinPictureResultView unnamed(made(picture("https://img.example/x.png", 1, 1), std::nullopt), &host);
    EXPECT_EQ(unnamed.openButton(), nullptr);
    EXPECT_EQ(unnamed.keep(), nullptr);
    EXPECT_EQ(unnamed.stageMenuItems(&owner).size(), 1u);
}

TEST_F(PictureViews, FullScreenOpensOneLightboxOverTheWindowWithThePictureShown) {
    // Keeps the closing immediate: the last check looks for open lightboxes directly after
    // dismiss(), with no events processed in between.
    AccessibilitySettings::setReduceMotion(true);
    server.route("/fox.png", ScriptedResponse{.body = pngOf(40, 20)});
    server.route("/old.png", ScriptedResponse{.body = pngOf(30, 30)});
    auto result = made(picture(server.url("/fox.png"), 400, 200));
    result.original = picture(server.url("/old.png"), 300, 300);
    auto* card = showResult(result);
    EXPECT_TRUE(TobrinPictureLightbox::openIn(window).empty());

    card->setShowing(Showing::original);
    card->fullScreenButton()->click();
    QApplication::processEvents();
    auto open = TobrinPictureLightbox::openIn(window);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->geometry(), window.rect()) << "over the card's whole window";
    EXPECT_EQ(open[0]->picture().source()->url, server.url("/old.png")) << "the picture shown";
    // 300 / 300, from the sides given with the picture.
    EXPECT_EQ(open[0]->aspectRatio(), 1.0);
    EXPECT_EQ(open[0]->accessibleName(), "Source photo");

    card->fullScreenButton()->click();
    // A click on the stage asks for the same thing as the button; with the original still showing,
    // neither may add a lightbox.
    QTest::mouseClick(card->stage(), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_EQ(TobrinPictureLightbox::openIn(window).size(), 1u) << "pressing again opens no second";

    card->setShowing(Showing::edited);
    QTest::mouseClick(card->stage(), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    // Asked for again rather than reusing the earlier list, whose entry may no longer be the open
    // lightbox.
    open = TobrinPictureLightbox::openIn(window);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->picture().source()->url, server.url("/fox.png"));
    // 400 / 200. Opening with the other picture showing leaves one lightbox, now with the edit in
    // it.
    EXPECT_EQ(open[0]->aspectRatio(), 2.0);
    open[0]->dismiss();
    EXPECT_TRUE(TobrinPictureLightbox::openIn(window).empty());
}

TEST_F(PictureViews, TheActionsFlowInTheirOrderWithinTheCard) {
    // This shape gives a card 283 points wide, 267 inside the insets, too narrow for all four
    // actions in one row.
    auto* card = showResult(made(picture("https://img.example/fox.png", 1024, 1536)));
    window.resize(700, 900);
    QApplication::processEvents();
    std::vector<QWidget*> pills{card->keep(), card->downloadButton(), card->shareButton(),
                                card->openButton()};
    // Starts above and to the left of any real position, so the first action passes the order
    // check.
    QPoint last(-1, -1);
    for (QWidget* pill : pills) {
        ASSERT_NE(pill, nullptr);
        EXPECT_TRUE(pill->isVisible());
        // Actions may sit in nested widgets, so each position is mapped to the card before they
        // are compared.
        const QRect frame(pill->mapTo(card, QPoint(0, 0)), pill->size());
        EXPECT_GE(frame.left(), 8);
        EXPECT_LE(frame.right(), card->width() - 8) << "inside the card's 8-point insets";
        EXPECT_TRUE(frame.top() > last.y() || (frame.top() == last.y() && frame.left() > last.x()))
            << "in reading order";
        last = frame.topLeft();
    }
    EXPECT_GT(last.y(), pills[0]->mapTo(card, QPoint(0, 0)).y()) << "a narrow card wraps them";
    // The hint must reach past the last row and its 8-point inset, or a layout that follows it
    // would cut the actions off.
    EXPECT_GE(card->sizeHint().height(), last.y() + pills.back()->height() + 8)
        << "the card is as tall as its rows of actions";
}

TEST_F(PictureViews, KeepEditingFollowsTheReferences) {
    TobrinPictureResultView card(made(picture("https://img.example/fox.png", 1, 1)), &host, nullptr,
                                 &HTTPClient::shared(), pipeline.get());
    ASSERT_NE(card.keep(), nullptr);
    EXPECT_EQ(card.keep()->text(), "Keep editing");
    card.keepPressed();
    // The button follows the session's references, and the change reaches it through the loop, so
    // each press is followed by a turn of it.
    loop.runUntilIdle();
    EXPECT_EQ(card.keep()->text(), "Attached");
    EXPECT_EQ(card.keep()->symbol(), "checkmark");
    EXPECT_EQ(host.focused, 1);
    card.keepPressed();
    loop.runUntilIdle();
    EXPECT_EQ(card.keep()->text(), "Keep editing");
    // The second press took the reference away again, and only attaching moves the focus to the
    // composer.
    EXPECT_EQ(host.focused, 1);

    // Fills the references to their limit of six; the card's own picture is not among them, since
    // the press before removed it.
    for (int id = 1; id <= 6; ++id) {
        session->contextRefs().add(photoRef(id));
    }
    card.keepPressed();
    loop.runUntilIdle();
    EXPECT_EQ(card.keep()->text(), "Keep editing") << "a seventh reference is refused";
    EXPECT_EQ(host.focused, 1);
}

TEST_F(PictureViews, TryAgainOnlyOnTheNewestMessageWhileTheSessionMaySend) {
    connect();
    sendDraft("a fox");
    // Ends the first turn with message "r1", which makes it the newest and the session idle: the
    // two conditions for offering another try.
    finish(0, reply("r1", "", chatMetadata("c1")));
    const auto failure =
        ChatPictureCard::Failure::make(ChatPictureCard::Failure::Kind::unavailable, true, {});
    TobrinPictureFailureView card(failure, "r1", &host);
    EXPECT_EQ(card.surface()->accessibleName(),
              "Couldn’t make this picture. The picture service didn’t answer. Try again in a moment.");
    ASSERT_NE(card.retry(), nullptr);
    // The button exists because the failure was made retryable. Whether it is hidden is a separate
    // matter that follows the session.
    EXPECT_FALSE(card.retry()->isHidden());
    card.retryPressed();
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 2u);
    EXPECT_EQ(service->turns[1].request.messages.back().text(), "Try that picture again.");
    EXPECT_TRUE(card.retry()->isHidden()) << "hidden while the turn runs and once a newer message stands";
    // Pressed by method while hidden: the count of turns must stay at 2, so the handler checks the
    // conditions again instead of relying on the button's visibility.
    card.retryPressed();
    loop.runUntilIdle();
    EXPECT_EQ(service->turns.size(), 2u);
    finish(1, reply("r2", ""));
    // The session is idle again, but "r2" is now the newest message, so the card of "r1" stays
    // without its button.
    EXPECT_TRUE(card.retry()->isHidden());

    const auto spent =
        ChatPictureCard::Failure::make(ChatPictureCard::Failure::Kind::outOfCredits, false, {});
    // Made for the newest message of an idle session, so the missing button is due to the failure
    // alone.
    TobrinPictureFailureView out(spent, "r2", &host);
    EXPECT_EQ(out.retry(), nullptr) << "out of credits is never retried";
}

TEST_F(PictureViews, TheBlockShowsTheCardOfItsLatestState) {
    TobrinPictureBlockView block(&host);
    // Builds a tool part in any state with the same call id and prompt, so that the state and
    // output are all that differ between the blocks.
    auto part = [](State state, std::string output = {}) {
        AssistantToolPart tool;
        tool.toolName = "generateImage";
        tool.toolCallId = "call-9";
        tool.state = state;
        tool.input = JSONValue::fromJSONData(R"({"prompt":"a fox"})");
        if (!output.empty()) {
            tool.output = JSONValue::fromJSONData(output);
        }
        tool.refreshRendering();
        return tool;
    };
    block.setBlock({TobrinReplyBlock::Picture{"b1", part(State::approvalRequested), "r1"}});
    EXPECT_EQ(block.content(), nullptr) << "no card, nothing shown";
    block.setBlock({TobrinReplyBlock::Text{"t1", "words"}});
    EXPECT_EQ(block.content(), nullptr);

    block.setBlock({TobrinReplyBlock::Picture{"b1", part(State::inputAvailable), "r1"}});
    auto* waiting = dynamic_cast<TobrinPicturePendingView*>(block.content());
    ASSERT_NE(waiting, nullptr);
    block.setBlock({TobrinReplyBlock::Picture{"b1", part(State::inputAvailable), "r1"}});
    EXPECT_EQ(block.content(), waiting) << "an equal card keeps its view";
    // Compare with the first block above: the same lack of a card showed nothing there only
    // because no card had come before it.
    block.setBlock({TobrinReplyBlock::Picture{"b1", part(State::outputDenied), "r1"}});
    EXPECT_EQ(block.content(), waiting) << "a state without a card keeps the last one";

    // The waiting title follows the session's picture model.
    block.setBlock({TobrinReplyBlock::Picture{"b1", part(State::inputAvailable), "r1"}});
    // The flag on "one" makes it the model in use until another is picked, so its name appears
    // first in the title.
    source->imageModelList = std::vector<AssistantImageModelOption>{{"one", "Model One", "openai", true},
                                                                    {"two", "Model Two", "google", false}};
    connect();
    loop.runUntilIdle();
    ASSERT_TRUE(block.shown() && block.shown()->pending());
    EXPECT_EQ(block.shown()->pending()->title, (ChatPictureLine{"chat.picture.makingWith %@", "Model One"}));
    // No setBlock() follows: the block has to notice the session's change itself and build the
    // card anew.
    session->setSelectedImageModelID("two");
    loop.runUntilIdle();
    EXPECT_EQ(block.shown()->pending()->title, (ChatPictureLine{"chat.picture.makingWith %@", "Model Two"}));
    EXPECT_NE(block.content(), waiting) << "a changed card is a new view";

    block.setBlock({TobrinReplyBlock::Picture{
        "b1",
        part(State::outputAvailable,
             R"({"success":true,"imageUrl":"https://img.example/f.png","imageWidth":640,"imageHeight":480})"),
        "r1"}});
    EXPECT_NE(dynamic_cast<TobrinPictureResultView*>(block.content()), nullptr);
    // From here the state has a card again, so the finished picture is replaced and not kept.
    block.setBlock({TobrinReplyBlock::Picture{"b1", part(State::outputError), "r1"}});
    EXPECT_NE(dynamic_cast<TobrinPictureFailureView*>(block.content()), nullptr);
}

TEST_F(PictureViews, RendersTheCardsInLightAndDark) {
    // A still spinner and no pulse, so the images do not depend on the moment they are taken.
    AccessibilitySettings::setReduceMotion(true);
    // The images are written to the build folder for a person to look at. The test checks only
    // that they could be saved and compares them with nothing.
    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, {AppearanceName::dark, "dark"}}) {
        Appearance::setSystem(appearance);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        // The page is a plain widget, so it gets the chat's canvas colour by hand, resolved for
        // the appearance being drawn.
        palette.setColor(QPalette::Window, TobrinPalette::canvas().resolve(appearance));
        page.setPalette(palette);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        // Adding to the layout makes the page the parent, so the cards go with it at the end of
        // each round.
        layout->addWidget(new TobrinPicturePendingView(
            {true, {"chat.picture.makingWith %@", "Model X"}, std::nullopt, std::nullopt}));
        auto result = made(picture("https://img.example/fox.png", 1024, 1536));
        result.original = picture("https://img.example/old.jpg", 4000, 3000);
        result.modelLabel = "Model X";
        result.provenance = ChatPictureLine{"chat.picture.madeFromPicture", std::nullopt};
        auto* card =
            new TobrinPictureResultView(result, &host, nullptr, &HTTPClient::shared(), pipeline.get());
        // No download has failed here; the notice is shown by hand so that it appears in the
        // images too.
        card->notice()->show();
        layout->addWidget(card);
        layout->addWidget(new TobrinPictureFailureView(
            ChatPictureCard::Failure::make(ChatPictureCard::Failure::Kind::noPicture, false, "Model X"),
            "none", &host));
        page.adjustSize();
        const QImage image = page.grab().toImage();
        const QString name = QString("tobrin-pictures-%1.png").arg(suffix);
        ASSERT_TRUE(image.save(out.filePath(name))) << name.toStdString();
    }
    // Puts the process-wide appearance back for tests that do not use this fixture. If a save
    // fails, the test returns before this line, and the next case of the fixture resets it in
    // SetUp.
    Appearance::setSystem(AppearanceName::light);
}

} // namespace

namespace {

// Adds a table row as parameter to the same fixture, so the plain cases above do not need one.
struct HostileGeneratedPictures : PictureViews, ::testing::WithParamInterface<HostilePicture> {};

} // namespace

// A hostile picture server behind the assistant's finished picture, its sides not given, so the card
// measures it as well: a bomb gives no picture, the stage keeping its placeholder, without being
// decoded; a 24-megapixel photo is shown. The window stays responsive and the memory bounded.
TEST_P(HostileGeneratedPictures, AreRefusedOrShownWithTheWindowResponsiveAndTheMemoryBounded) {
    const HostilePicture& row = GetParam();
    const PictureBomb bomb = row.picture();
    SCOPED_TRACE(bomb.name);
    server.route("/made",
                 ScriptedResponse{.headers = {{"Content-Type", bomb.contentType}}, .body = bomb.bytes});
    // Declared outside the block so that the card outlives the watch: loading and drawing are
    // watched, the checks afterwards are not.
    TobrinPictureResultView* card = nullptr;
    {
        HostileCaseWatch watch;
        card = showResult(made(picture(server.url("/made"))));
        ASSERT_TRUE(loop.runUntil(
            [&] {
                QApplication::processEvents();
                // All parts are needed: before the request arrives and the measurement has begun,
                // nothing is loading either, and the wait would end at once.
                return !server.requests("/made").empty() && card->measurements() > 0 && !card->measuring() &&
                       pipeline->runningLoads() == 0 && !card->picture()->loadingSize();
            },
            std::chrono::seconds(20)));
        // Forces the card to be drawn while the watch still runs, so the cost of painting the
        // picture counts as well.
        card->grab();
        watch.expectBounded(row.name);
    }
    EXPECT_EQ(card->picture()->hasImage(), row.shown);
    // The picture came without sides, so an aspect can come only from measuring it; a refused
    // picture has to yield none.
    EXPECT_EQ(card->aspect(card->result().edited).has_value(), row.shown);
    EXPECT_EQ(row.sentence, ""); // the stage stays as it was, without words
    delete card;
}

INSTANTIATE_TEST_SUITE_P(Assistant, HostileGeneratedPictures, ::testing::ValuesIn(hostileGeneratedPictures()),
                         [](const ::testing::TestParamInfo<HostilePicture>& info) {
                             // Each row's name becomes part of the test's name, so GoogleTest
                             // needs it to be unique and made of letters, digits and underscores.
                             return info.param.name;
                         });
