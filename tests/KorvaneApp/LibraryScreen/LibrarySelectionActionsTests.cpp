/*
 * Drives the commands offered for a library selection (menus, sharing, archiving, putting back,
 * adding to a journey, downloading, handing photos to a chat) through a shown Qt window and a
 * scripted server. The fixture builds the network service, the model and recording hooks; start()
 * then loads a page, selects ids and joins the actions to a bar. A test fills any extra hook
 * before start(), because start() is where the hooks are handed over. Results are read from the
 * recorded hook calls, the bar's label and the server's request list. Commands finish on both the
 * task loop and Qt's event queue, so tests settle the two together before checking.
 */
#include "Concurrency/ManualClock.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/LibraryScreen/LibraryBarButton.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionActions.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneClients/service/NetworkService.h"
#include "UI/FileChooser.h"
#include "UI/Label.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::settleLoopAndQt;
using korvane::testing::settleLoopAndQtUntil;

namespace {

// The GraphQL operations share this one path, so the route handler tells them apart by operation
// name.
constexpr const char* graphQLPath = "/api/v2/graphql";

// Builds the JSON for one image. The name and url are pasted in unescaped, so pass text without
// quotes or backslashes. "filename" stays IMG.JPG and only "originalFilename" varies, so a file
// saved as x.jpg shows that the original name was used.
std::string photo(int id, const std::string& name, const std::string& url) {
    return R"({"__typename":"Image","id":)" + std::to_string(id) +
           R"(,"filename":"IMG.JPG","originalFilename":")" + name + R"(","thumbnailUrl":null,"url":")" + url +
           R"(","fullsizeUrl":null,
      "blurhash":null,"width":4,"height":3,"sizeBytes":10,"mimeType":"image/jpeg","extension":"jpg",
      "capturedAt":1700000000,"cameraMake":null,"cameraModel":null,"lensModel":null,"focalLength":null,
      "aperture":null,"exposureTime":null,"iso":null,"city":null,"country":null,"rate":null,"status":"READY",
      "rotation":0,"originalRotation":0,"archivedAt":null,"editedImages":[]})";
}

// Wraps the photos as a single, final page: totalCount is the length of the list and hasNextPage
// is false, so one load brings the whole library. Two photos give "edges":[A,B] with totalCount 2;
// an empty list gives "edges":[] with 0.
std::string libraryPage(const std::vector<std::string>& photos) {
    std::string edges;
    for (const auto& one : photos) {
        edges += (edges.empty() ? "" : ",") + one;
    }
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":1,"totalCount":)" + std::to_string(photos.size()) +
           R"(,"totalPages":1,"hasNextPage":false}}}})";
}

// Keeps only whether an exception came with the report. That is enough to tell a refused request,
// which carries one, from a failed download, which is reported by message alone.
struct Reported {
    bool withError;
    std::string message;
};

struct RecordingErrors : ErrorReporter {
    std::vector<Reported> reports;
    void report(std::exception_ptr error, std::string message, ErrorCenterScope scope) override {
        // EXPECT doesn't return, so a report with another scope fails the test and is still
        // recorded below.
        EXPECT_EQ(scope, ErrorCenterScope::data);
        reports.push_back({error != nullptr, std::move(message)});
    }
};

// Reads the bytes unchanged. A file that can't be opened gives an empty string, so a missing
// download shows up as a mismatch with the expected text.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

struct LibrarySelectionActionsTest : korvane::testing::SignedInServiceTest {
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<LibraryModel> library;
    // Read by the route handler when a request arrives, so it must be set before the load that
    // should return it.
    std::vector<std::string> page;
    // The handler looks this member up at each call, so a test can swap the reply even after
    // SetUp() or between two commands. The default names image 1 whichever id was asked for.
    std::function<ScriptedResponse(const RecordedRequest&)> unarchive = [](const RecordedRequest&) {
        return ScriptedResponse::json(
            200, R"({"data":{"unarchiveImage":{"__typename":"Image","id":1,"archivedAt":null}}})");
    };
    QWidget window;
    LibrarySelectionBar* bar = nullptr;
    LibrarySelectionActions* actions = nullptr;
    LibrarySelectionHooks hooks;
    RecordingErrors errors;
    std::vector<std::string> announced;
    std::vector<std::vector<std::string>> shown;
    std::vector<TobrinHandoff> handoffs;
    int chats = 0;
    int beeps = 0;

    // The base class sets up first, since the service and the route below build on the signed-in
    // server it provides.
    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        library = LibraryModel::make(network, nullptr, clock);
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            if (isOperation(request, "MacArchiveImages")) {
                // The reply says 2 however many ids were sent. The test that archives 1234 photos
                // relies on this to show that the announced number comes from the selection.
                return ScriptedResponse::json(200, R"({"data":{"archiveImages":2}})");
            }
            if (isOperation(request, "UnarchiveImage")) {
                return unarchive(request);
            }
            // Any other operation, a library load among them, is answered with the current page.
            return ScriptedResponse::json(200, libraryPage(page));
        });
        hooks.errors = &errors;
        hooks.announce = [this](const std::string& text) { announced.push_back(text); };
        hooks.showFiles = [this](const std::vector<std::string>& paths) { shown.push_back(paths); };
        hooks.setTobrinHandoff = [this](TobrinHandoff handoff) { handoffs.push_back(std::move(handoff)); };
        hooks.openChat = [this] { ++chats; };
        hooks.beep = [this] { ++beeps; };
        window.resize(800, 600);
    }
    // The actions go first and the loop is settled after, so work left queued by their deletion
    // runs while the server and the model still exist. Deleting a null pointer is harmless, so a
    // test that never called start() can end here too.
    void TearDown() override {
        delete actions;
        actions = nullptr;
        settleLoopAndQt(loop);
        SignedInServiceTest::TearDown();
    }
    // Loads the photos, selects `selected` and makes the actions over a shown window.
    void start(std::vector<std::string> photos, std::set<std::int64_t> selected) {
        // The page is set before the refetch because the server reads it while answering.
        // Selecting comes after the load, and the actions are then made over a model that already
        // has its photos and selection.
        page = std::move(photos);
        loop.run(library->query()->refetch());
        library->select(selected);
        actions = new LibrarySelectionActions(library, hooks, &window);
        // The bar needs the actions' callbacks and the actions need the bar to show outcomes in.
        // So the actions are made first, the bar second, and setSelectionBar() closes the circle.
        bar = new LibrarySelectionBar(actions->barActions(), clock, &window);
        actions->setSelectionBar(bar);
        window.show();
        settleLoopAndQt(loop);
    }
    // Counts from the start of the test, the load in start() included. Tests that check for a
    // refetch therefore take a baseline first and compare with loads + 1.
    std::size_t count(const std::string& operation) {
        std::size_t n = 0;
        for (const auto& request : server.requests()) {
            n += isOperation(request, operation);
        }
        return n;
    }
    // Keeps settling until a visible widget of type T turns up, and returns null if the wait ends
    // without one. Subclasses match too: a QMessageBox is also a QDialog. With several matches the
    // last one listed wins, and allWidgets() promises no useful order, so give an object name when
    // the type alone doesn't single out the widget.
    template <class T> T* shownWidget(const QString& name = {}) {
        T* found = nullptr;
        settleLoopAndQtUntil(loop, [&] {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* typed = qobject_cast<T*>(widget);
                    typed && typed->isVisible() && (name.isEmpty() || typed->objectName() == name)) {
                    found = typed;
                }
            }
            return found != nullptr;
        });
        return found;
    }
    // Finds the button by its exact text and returns right after the click, which may close the
    // box. A missing button fails the test without stopping it.
    void press(QMessageBox* box, const QString& title) {
        for (auto* button : box->buttons()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }
    // Separators become a dash, so comparing titles also checks where the dividers stand.
    std::vector<std::string> titles(QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* action : menu->actions()) {
            out.push_back(action->isSeparator() ? "—" : action->text().toStdString());
        }
        return out;
    }
};

// Checks the menu and question wording as plain functions, without a window or server. The
// arguments are the number selected, whether the archive is being shown, and whether the full menu
// is wanted.
TEST(LibrarySelectionMenu, RowsFollowTheCountAndTheArchivedFilter) {
    using C = LibrarySelectionCommand;
    const std::vector<LibrarySelectionMenuItem> one = {
        {"Open", C::open, "arrow.up.left.and.arrow.down.right"},
        {"Ask Tobrin", C::askTobrin, "sparkles"},
        {"Add to Journey…", C::addToJourney, "rectangle.stack.badge.plus"},
        {"Download Original…", C::downloadOriginals, "arrow.down.circle"},
        {"", std::nullopt, ""},
        {"Archive…", C::archive, "archivebox"}};
    EXPECT_EQ(librarySelectionMenu(1, false, true), one);
    // The full menu ends with the archive or put back row, while the short one starts with it and
    // ends with "Deselect All". One photo drops the number: "Put Back in Library" against "Put
    // 1234 Back in Library".
    const struct {
        std::size_t selected;
        bool archived;
        bool full;
        std::vector<std::string> titles;
    } cases[] = {
        {3,
         false,
         true,
         {"Open", "Ask Tobrin", "Add to Journey…", "Download Originals…", "", "Archive 3 Photos…"}},
        {3, false, false, {"Archive 3 Photos…", "", "Deselect All"}},
        {1, true, false, {"Put Back in Library", "", "Deselect All"}},
        {1234,
         true,
         true,
         {"Open", "Ask Tobrin", "Add to Journey…", "Download Originals…", "", "Put 1234 Back in Library"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& item : librarySelectionMenu(c.selected, c.archived, c.full)) {
            got.push_back(item.title);
        }
        EXPECT_EQ(got, c.titles) << c.selected << " " << c.archived << " " << c.full;
    }
    // The locale is named so that the comma in "1,234" doesn't depend on the machine. Menu rows
    // leave the number ungrouped, as the 1234 case above shows.
    const auto english = Text::Locale::named("en_US");
    EXPECT_EQ(libraryArchiveQuestion(1, english), "Archive this photo?");
    EXPECT_EQ(libraryArchiveQuestion(1234, english), "Archive 1,234 photos?");
}

TEST_F(LibrarySelectionActionsTest, MenusCarryTheRowsAndRunTheirCommands) {
    start({photo(1, "a.jpg", "u"), photo(2, "b.jpg", "u"), photo(3, "c.jpg", "u")}, {3, 1});
    // The test owns the menus it makes, and they are destroyed at the end of the body, before
    // TearDown() deletes the actions.
    std::unique_ptr<QMenu> full(actions->makeMenu(true));
    for (QAction* action : full->actions()) {
        // One comparison covers both rules: a command row has an icon and a divider has none.
        EXPECT_EQ(action->icon().isNull(), action->isSeparator()) << action->text().toStdString();
    }
    EXPECT_EQ(titles(full.get()),
              (std::vector<std::string>{"Open", "Ask Tobrin", "Add to Journey…", "Download Originals…", "—",
                                        "Archive 2 Photos…"}));
    std::unique_ptr<QMenu> more(actions->makeMenu(false));
    ASSERT_EQ(titles(more.get()), (std::vector<std::string>{"Archive 2 Photos…", "—", "Deselect All"}));
    // "Ask Tobrin" hands the photos over in grid order, then opens a chat.
    full->actions()[1]->trigger();
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_EQ(handoffs[0], TobrinHandoff::photos({"1", "3"}));
    EXPECT_EQ(chats, 1);
    // Separators take an index too, so "Deselect All" is 2 here: archive is 0 and the divider 1.
    more->actions()[2]->trigger();
    EXPECT_TRUE(library->selection().ids.empty());
    // With nothing selected there is nothing to ask about.
    actions->askTobrin();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(handoffs.size(), 1u);
}

TEST_F(LibrarySelectionActionsTest, TheShortMenuOpensSixPointsAboveItsAnchor) {
    start({photo(1, "a.jpg", "u"), photo(2, "b.jpg", "u")}, {1, 2});
    // Puts the bar at 400 in a window 600 high, which leaves room above the button for the menu.
    bar->setGeometry(100, 400, 500, 44);
    settleLoopAndQt(loop);
    QWidget* anchor = bar->moreButton();
    actions->popupAbove(anchor);
    auto* menu = shownWidget<QMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Archive 2 Photos…", "—", "Deselect All"}));
    const QPoint anchorTop = anchor->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(menu->geometry().left(), anchorTop.x());
    // QRect::bottom() is top + height - 1, so 1 is added to reach the menu's lower edge, and 6 is
    // the gap. A menu at 300 that is 80 high has bottom 379, so the anchor must start at 386.
    EXPECT_EQ(menu->geometry().bottom() + 1 + 6, anchorTop.y());
    menu->close();
}

TEST_F(LibrarySelectionActionsTest, TheBarsShareOffersTheSelectedPhotosLinksAboveTheButton) {
    std::vector<std::string> opened;
    // Stands in for the browser: the opened address is only recorded.
    hooks.openURL = [&](const std::string& url) { opened.push_back(url); };
    // The second photo has no address that parses: it is left out.
    start({photo(1, "a.jpg", "https://cdn.example/1.jpg"), photo(2, "b.jpg", "p/2.jpg"),
           photo(3, "c.jpg", "https://cdn.example/3.jpg")},
          {3, 2, 1});
    bar->setGeometry(100, 400, 500, 44);
    settleLoopAndQt(loop);
    bar->shareButton()->click();
    QMenu* menu = actions->shownMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // Several links are copied, one a line in grid order, and open nowhere at once.
    EXPECT_EQ(titles(menu), std::vector<std::string>{"Copy Links"});
    const QPoint anchorTop = bar->shareButton()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(menu->geometry().bottom() + 1 + 6, anchorTop.y());
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://cdn.example/1.jpg\nhttps://cdn.example/3.jpg");
    // The copy is told in the bar, as its other outcomes are.
    EXPECT_EQ(bar->countLabel()->text(), "Copied 2 links");
    // The menu is closed and the loop settled before the selection changes, so the next
    // shownMenu() is read for the new click.
    menu->close();
    settleLoopAndQt(loop);

    // One web link: copied or opened in the browser.
    library->select({3});
    bar->shareButton()->click();
    menu = actions->shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Copy Link", "Open in Browser"}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://cdn.example/3.jpg");
    EXPECT_EQ(bar->countLabel()->text(), "Link copied");
    menu->actions()[1]->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"https://cdn.example/3.jpg"});
    menu->close();
    settleLoopAndQt(loop);

    // Nothing to share: no menu.
    library->select({2});
    // Photo 2 is the one whose address doesn't parse, so the selection isn't empty but yields no
    // link.
    bar->shareButton()->click();
    settleLoopAndQt(loop);
    EXPECT_EQ(actions->shownMenu(), nullptr);
}

TEST_F(LibrarySelectionActionsTest, WhileTheViewerIsShownTobrinIsAskedAboutItsPhoto) {
    // The hook captures this by reference, so resetting it later changes what the viewer reports.
    std::optional<std::int64_t> current = 2;
    hooks.viewerPhoto = [&] { return current; };
    start({photo(1, "a.jpg", "u"), photo(2, "b.jpg", "u")}, {1});
    actions->askTobrin();
    // A viewer that is shown without a photo asks about nothing. It doesn't fall back to the
    // selected photo 1, and it doesn't beep as an empty selection does.
    current.reset();
    actions->askTobrin();
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_EQ(handoffs[0], TobrinHandoff::photos({"2"}));
    EXPECT_EQ(beeps, 0);
}

TEST_F(LibrarySelectionActionsTest, ArchivingAsksThenArchivesRefetchesAndAnnounces) {
    // Selects 1234 ids although only one photo is loaded, which gives a number large enough for
    // digit grouping to matter.
    std::set<std::int64_t> many;
    for (int id = 1; id <= 1234; ++id) {
        many.insert(id);
    }
    start({photo(1, "a.jpg", "u")}, many);
    const auto loads = count("MacLibrary");

    actions->archive();
    auto* alert = shownWidget<QMessageBox>(QStringLiteral("KorvaneAlert"));
    ASSERT_NE(alert, nullptr);
    // The alert is worded in the running machine's locale, so the expected text is built with the
    // same one instead of being written out.
    EXPECT_EQ(alert->text().toStdString(), libraryArchiveQuestion(1234, Text::Locale::current()));
    press(alert, QStringLiteral("Archive"));
    ASSERT_TRUE(settleLoopAndQtUntil(loop, [&] { return !announced.empty(); }));

    EXPECT_EQ(announced, std::vector<std::string>{"Archived 1234 photos"});
    // The whole selection goes out in a single request, unlike putting back, which sends one per
    // photo.
    ASSERT_EQ(count("MacArchiveImages"), 1u);
    EXPECT_EQ(count("MacLibrary"), loads + 1);
    EXPECT_TRUE(library->selection().ids.empty());
    EXPECT_TRUE(errors.reports.empty());
    // isHidden() asks about the spinner's own state, so a parent that merely isn't visible
    // wouldn't satisfy it.
    EXPECT_TRUE(bar->busy()->isHidden());
}

TEST_F(LibrarySelectionActionsTest, CancellingTheArchiveChangesNothing) {
    start({photo(1, "a.jpg", "u"), photo(2, "b.jpg", "u")}, {2});
    // Counts requests of every kind, so a stray refetch after cancelling would be noticed as well
    // as an archive.
    const auto requests = server.requests().size();
    actions->archive();
    auto* alert = shownWidget<QMessageBox>(QStringLiteral("KorvaneAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Archive this photo?"));
    press(alert, QStringLiteral("Cancel"));
    settleLoopAndQt(loop);
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(library->selection().ids, std::vector<std::int64_t>{2});
    EXPECT_TRUE(announced.empty());
}

TEST_F(LibrarySelectionActionsTest, APutBackThatFailsPartWayRefreshesThenReports) {
    // The second photo is refused: the first is out of the archive already.
    unarchive = [](const RecordedRequest& request) {
        // A plain text search, so it would match an id such as 20 too; the ids here stay in single
        // digits.
        if (request.body.find(R"("id":2)") != std::string::npos) {
            return ScriptedResponse::json(200, R"({"errors":[{"message":"Not allowed"}]})");
        }
        return ScriptedResponse::json(
            200, R"({"data":{"unarchiveImage":{"__typename":"Image","id":1,"archivedAt":null}}})");
    };
    start({photo(1, "a.jpg", "u"), photo(2, "b.jpg", "u"), photo(3, "c.jpg", "u")}, {1, 2, 3});
    const auto loads = count("MacLibrary");
    actions->putBack();
    ASSERT_TRUE(settleLoopAndQtUntil(loop, [&] { return !errors.reports.empty(); }));

    // Photos are sent one after another and the first refusal ends the run: 1 succeeds, 2 is
    // refused.
    EXPECT_EQ(count("UnarchiveImage"), 2u); // the third is not sent
    // The library is loaded again despite the failure, because photo 1 has already changed on the
    // server.
    EXPECT_EQ(count("MacLibrary"), loads + 1);
    EXPECT_TRUE(library->selection().ids.empty());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].withError);
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(bar->busy()->isHidden());

    // A put back that succeeds says so.
    library->select({1, 2});
    unarchive = [](const RecordedRequest&) {
        return ScriptedResponse::json(
            200, R"({"data":{"unarchiveImage":{"__typename":"Image","id":1,"archivedAt":null}}})");
    };
    actions->putBack();
    ASSERT_TRUE(settleLoopAndQtUntil(loop, [&] { return !announced.empty(); }));
    EXPECT_EQ(announced, std::vector<std::string>{"Put 2 photos back"});
    // One load for the failed run and one for this run, on top of the baseline.
    EXPECT_EQ(count("MacLibrary"), loads + 2);
}

TEST_F(LibrarySelectionActionsTest, AddToJourneyPresentsTheSheetAndShowsItsOutcome) {
    std::vector<std::int64_t> sheetIds;
    std::function<void(const JourneyAddResult&)> done;
    int pickers = 0;
    hooks.makePicker = [&] {
        ++pickers;
        return JourneyPickerModel::make(network, clock);
    };
    // Replaces the real sheet with a bare dialog and keeps its completion callback, so the test
    // decides when the adding ends and with what result. The object name lets shownWidget() pick
    // this dialog out.
    hooks.makeAddToJourneySheet = [&](std::shared_ptr<JourneyPickerModel> picker,
                                      std::vector<std::int64_t> ids,
                                      std::function<void(const JourneyAddResult&)> onDone) {
        EXPECT_NE(picker, nullptr);
        sheetIds = ids;
        done = std::move(onDone);
        auto* sheet = new QDialog;
        sheet->setObjectName(QStringLiteral("AddToJourney"));
        return sheet;
    };
    start({photo(1, "a.jpg", "u"), photo(2, "b.jpg", "u"), photo(3, "c.jpg", "u")}, {3, 2, 1});
    actions->addToJourney();
    auto* sheet = shownWidget<QDialog>(QStringLiteral("AddToJourney"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(pickers, 1);
    // The ids reach the sheet in ascending order, not in the order they were written in the call
    // to start().
    EXPECT_EQ(sheetIds, (std::vector<std::int64_t>{1, 2, 3}));
    // Three photos were asked for and one failed, so the label counts 3 - 1 = 2 as added.
    done(JourneyAddResult{"Trip", 3, 1});
    EXPECT_EQ(bar->countLabel()->text(), "Added 2 of 3 photos to Trip; 1 couldn't be added");
    // Closes the sheet while the locals captured by the hooks are still alive.
    sheet->reject();
    settleLoopAndQt(loop);
}

// Adds a fresh temporary folder for each test, so saved files can't clash with those of another
// run.
struct LibraryDownloadTest : LibrarySelectionActionsTest {
    std::filesystem::path folder;

    void SetUp() override {
        LibrarySelectionActionsTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-originals-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X's in place, so it needs a writable buffer,
        // and the pattern afterwards holds the real path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The actions are deleted and the loop settled before the folder they save into is
        // removed.
        LibrarySelectionActionsTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    FileChooser* chooser() { return shownWidget<FileChooser>(); }
    // Opens the folder in the chooser and chooses it.
    void choose(FileChooser* shown) {
        shown->setDirectory(QString::fromStdString(folder.string()));
        shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    }
};

TEST_F(LibraryDownloadTest, SameNamedOriginalsSaveSideBySideAndAreShown) {
    server.route("/one", ScriptedResponse::text(200, "first original"));
    server.route("/two", ScriptedResponse::text(200, "second original"));
    // Both originals are called x.jpg and differ only in content. The third photo has no address:
    // it is left out of the count and isn't reported as an error.
    start({photo(1, "x.jpg", server.url("/one")), photo(2, "x.jpg", server.url("/two")),
           photo(3, "no-url.jpg", "")},
          {1, 2, 3});
    actions->downloadOriginals();
    auto* shownChooser = chooser();
    ASSERT_NE(shownChooser, nullptr);
    // The download counts as running from the moment the chooser is open, before a folder is
    // chosen, which is why the second call below is ignored.
    EXPECT_TRUE(actions->downloading());
    actions->downloadOriginals(); // one download at a time
    choose(shownChooser);
    ASSERT_TRUE(settleLoopAndQtUntil(loop, [&] { return !actions->downloading(); }));

    EXPECT_EQ(contents(folder / "x.jpg"), "first original");
    // The first photo keeps the plain name; the clash puts " 2" before the extension of the next.
    EXPECT_EQ(contents(folder / "x 2.jpg"), "second original");
    // The files are shown together in one call once the download is over, not one by one.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              (std::vector<std::string>{(folder / "x.jpg").string(), (folder / "x 2.jpg").string()}));
    EXPECT_EQ(bar->countLabel()->text(), "Downloaded 2 photos");
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(bar->busy()->isHidden());
}

TEST_F(LibraryDownloadTest, AFailedOriginalIsNamedAndACancelledChooserDoesNothing) {
    server.route("/one", ScriptedResponse::text(200, "first original"));
    server.route("/gone", ScriptedResponse::text(404, "not here"));
    start({photo(1, "x.jpg", server.url("/one")), photo(2, "y.jpg", server.url("/gone"))}, {1, 2});

    actions->downloadOriginals();
    auto* first = chooser();
    ASSERT_NE(first, nullptr);
    first->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    // Cancelling must also end the running state, or the second download below would be ignored.
    ASSERT_TRUE(settleLoopAndQtUntil(loop, [&] { return !actions->downloading(); }));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(shown.empty());

    actions->downloadOriginals();
    auto* second = chooser();
    ASSERT_NE(second, nullptr);
    choose(second);
    ASSERT_TRUE(settleLoopAndQtUntil(loop, [&] { return !actions->downloading(); }));
    EXPECT_EQ(contents(folder / "x.jpg"), "first original");
    // The 404 reply has a body, but it must not be saved as if it were the photo.
    EXPECT_FALSE(std::filesystem::exists(folder / "y.jpg"));
    ASSERT_EQ(errors.reports.size(), 1u);
    // A failed download is reported by its file name alone, without an exception, and doesn't keep
    // the other photo from being saved.
    EXPECT_FALSE(errors.reports[0].withError);
    EXPECT_EQ(errors.reports[0].message, "Couldn't download y.jpg");
    EXPECT_EQ(bar->countLabel()->text(), "Downloaded 1 of 2");
    // Only the file that was saved is shown, and the cancelled first attempt added no entry.
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{(folder / "x.jpg").string()}}));
}

} // namespace
