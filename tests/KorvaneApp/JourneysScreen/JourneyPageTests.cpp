/*
 * Runs the journey page as real widgets against a scripted service, alone in a plain window or
 * inside the journeys screen. Helpers build the JSON answers of the four loads a page needs:
 * detail, media, hero and creations. The first fixture makes the page after the answers are set
 * and records what its hooks receive; the second puts the screen and a toolbar into the same
 * window. Tests act through widgets or page commands, let the loop settle, then check widgets,
 * recorded calls and requests sent. The rules for layout, permissions and texts are also checked
 * without a page.
 */
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/JourneysScreen/JourneyCreationsView.h"
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"
#include "KorvaneApp/JourneysScreen/JourneyPage.h"
#include "KorvaneApp/JourneysScreen/JourneyPageRules.h"
#include "KorvaneApp/JourneysScreen/JourneysScreen.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneCore/video/VideoGenerationGate.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/qt/WidgetsOfType.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

std::string flag(bool value) {
    return value ? "true" : "false";
}

std::string pageInfo(bool hasNext) {
    return R"({"__typename":"PageInfo","page":1,"pageSize":30,"totalCount":3,"totalPages":1,"hasNextPage":)" +
           flag(hasNext) + R"(,"hasPreviousPage":false})";
}

// The page takes its rights from this answer: tests vary the owner and secrecy here and look at
// which commands are left. The id is 4, the one the tests open.
std::string detailAnswer(bool owner, bool secret) {
    return R"({"data":{"me":{"__typename":"User","journey":{"__typename":"Journey","id":4,"name":"Trip",
      "slug":"trip","description":"Snow and lakes","permission":"private","status":"ready","isSecret":)" +
           flag(secret) + R"(,"isOwner":)" + flag(owner) + R"(,"imageCount":2,"videoCount":1,
      "coverImage":null,"images":{"__typename":"ImageConnection","edges":[],"pageInfo":)" +
           pageInfo(false) + R"(},"createdAt":0,"updatedAt":0}}}})";
}

// The order matters, because tests address tiles by index: tile 0 is the video with id 7, tiles 1
// and 2 are the photos with ids 1 and 2.
std::string mediaAnswer() {
    return R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":4,"imageCount":2,
      "videoCount":1,"media":{"__typename":"JourneyMediaConnection","edges":[
      {"__typename":"Video","id":7,"title":"Harbour","thumbnailUrl":null,"blurhash":null,"durationSeconds":65,
       "width":null,"height":null,"recordedAt":null},
      {"__typename":"Image","id":1,"filename":"a.jpg","thumbnailUrl":null,"thumbnailWidth":1,"thumbnailHeight":1,
       "width":4000,"height":3000,"blurhash":null,"capturedAt":null,"rotation":0},
      {"__typename":"Image","id":2,"filename":"b.jpg","thumbnailUrl":null,"thumbnailWidth":1,"thumbnailHeight":1,
       "width":4000,"height":3000,"blurhash":null,"capturedAt":null,"rotation":0}],"pageInfo":)" +
           pageInfo(false) + "}}}}}";
}

// isSecret stays false here even when the detail answer says true, so in the secret cases it is
// the detail that disables the commands.
std::string heroAnswer(bool owner) {
    return R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":4,
      "name":"Trip","description":"Snow and lakes","permission":"private","status":"ready","isSecret":false,
      "isOwner":)" +
           flag(owner) + R"(,"imageCount":2,"videoCount":1,"dateFrom":null,"dateTo":null,"timezone":null,
      "coverImage":null,"aiCoverImage":null,"previewImages":[],
      "places":{"__typename":"JourneyPlaceConnection","edges":[]}}}}})";
}

// Holds one film with a blank title and one generated picture, and allows a new video to be made.
// Together with the story that gives three cards.
constexpr const char* creationsAnswer =
    R"({"data":{"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":4,
  "videoGeneration":{"__typename":"VideoGeneration","available":true,"reason":null},
  "generatedVideos":[{"__typename":"Video","id":3,"title":"  ","thumbnailUrl":null,"blurhash":null,
    "durationSeconds":30,"width":1920,"height":1080,"createdAt":0}],
  "generatedImages":{"__typename":"AiImageConnection","edges":[{"__typename":"AiImage","id":8,"resultUrl":"https://127.0.0.1:9/p",
    "resultWidth":null,"resultHeight":null,"resultBlurhash":null,"createdAt":0}],
    "pageInfo":{"__typename":"PageInfo","totalCount":1,"hasNextPage":false}},
  "aiCoverImage":null,"videoIds":[]}}}})";

// An answer with errors and no data. The message goes in unescaped, so it must not contain quotes
// or backslashes.
std::string failing(const std::string& message) {
    return R"({"errors":[{"message":")" + message + R"("}]})";
}

// One call of the report hook: the exception's own text, and the wording offered beside it.
struct Reported {
    std::string message;
    std::string fallback;
};

// Holds the window, the page and a list for each kind of hook call. The hooks write into these
// lists through this, so a test can tell what the page did outside its own widgets.
struct JourneyPageTest : JourneysScreenTest {
    std::shared_ptr<JourneyClient> client;
    QWidget window;
    // A child of window that is deleted by hand. A test that deletes it itself has to set it back
    // to null, or TearDown would delete it twice.
    JourneyPage* page = nullptr;
    std::vector<bool> changes;
    std::vector<ScreenRoute> routes;
    std::vector<std::string> asked;
    std::vector<std::string> announced;
    std::vector<std::string> opened;
    std::vector<Reported> reported;

    void SetUp() override {
        JourneysScreenTest::SetUp();
        client = std::make_shared<NetworkJourneyClient>(network);
        window.resize(1000, 800);
    }
    // The page goes first, while the service and the network it uses still exist. The animation
    // clock is set back here as well, because a failed ASSERT can leave a test before it does so
    // itself.
    void TearDown() override {
        delete page;
        page = nullptr;
        AnimationClock::setManual(false);
        JourneysScreenTest::TearDown();
    }
    // Opens journey 4 and waits for its loads. An ASSERT in a helper leaves just the helper, so
    // callers wrap this in ASSERT_NO_FATAL_FAILURE to stop the test too.
    void open(bool owner, bool secret = false) {
        // The answers have to be in place first, because the page starts loading when it is made.
        answer("JourneyDetailQuery", detailAnswer(owner, secret));
        answer("JourneyMedia", mediaAnswer());
        answer("DesktopJourneyHero", heroAnswer(owner));
        answer("JourneyCreations", creationsAnswer);
        JourneyPageHooks hooks;
        hooks.showRoute = [this](ScreenRoute route) { routes.push_back(route); };
        hooks.askTobrin = [this](std::string id) { asked.push_back(id); };
        // The error arrives as an exception_ptr, whose text can be read by rethrowing it and
        // catching it again.
        hooks.report = [this](std::exception_ptr error, std::string fallback) {
            std::string message;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                message = e.what();
            }
            reported.push_back({message, fallback});
        };
        hooks.shareLink = [](std::int64_t id) -> std::optional<std::string> {
            return "https://korvane.example/users/ann/journey/" + std::to_string(id);
        };
        hooks.openURL = [this](std::string url) { opened.push_back(url); };
        hooks.announce = [this](std::string text) { announced.push_back(text); };
        page = new JourneyPage(
            4, client, std::move(hooks), [this](bool deleted) { changes.push_back(deleted); }, &window);
        page->resize(window.size());
        window.show();
        // Creations are waited for with an owner alone; a viewer's page doesn't show them, and
        // waiting for them could use up the time allowed.
        ASSERT_TRUE(settleUntil([&] {
            return page->model()->data() && page->model()->hero() &&
                   (!owner || page->model()->creations().hasItems());
        }));
        settle();
    }
    // Looks among the top-level widgets and among the window's children. A dialog that is both is
    // listed twice, so the result tells whether a dialog is open, not how many are.
    std::vector<QDialog*> openDialogs() {
        std::vector<QDialog*> out;
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
                out.push_back(dialog);
            }
        }
        for (auto* dialog : window.findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                out.push_back(dialog);
            }
        }
        return out;
    }
    // Gives null when no alert stands, which tests use to show that nothing was asked.
    QMessageBox* alert() { return window.findChild<QMessageBox*>(QStringLiteral("KorvaneAlert")); }
    // Finds the button by its text, so a changed title fails the test here. The failure doesn't
    // end the test; the expectations after it still run.
    void press(QMessageBox* box, const QString& title) {
        for (auto* button : box->buttons()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }
    void closeDialogs() {
        for (auto* dialog : openDialogs()) {
            dialog->reject();
        }
        settle();
    }
};

} // namespace

// Pins the widths at which the layout changes, with values on both sides of each step: 559 still
// gives three columns and 560 four, 819 four and 820 six.
TEST(JourneyPageRules, ColumnsTileHeightAndInsets) {
    const struct {
        double content;
        int columns;
    } columns[] = {{559, 3}, {560, 4}, {819, 4}, {820, 6}};
    for (const auto& c : columns) {
        EXPECT_EQ(journeyPageColumns(c.content), c.columns) << c.content;
    }
    // Tiles are 4:3, so a width of 200 gives 200 * 3 / 4 = 150.
    EXPECT_DOUBLE_EQ(journeyPageShape().height(200), 150);
    // The inset steps from 24 to 32 at 760. At 1440 it has grown to 132, so it isn't a fixed
    // margin on wide pages.
    const struct {
        double view;
        double inset;
    } insets[] = {{759, 24}, {760, 32}, {1440, 132}};
    for (const auto& c : insets) {
        EXPECT_DOUBLE_EQ(journeyPageInset(c.view), c.inset) << c.view;
    }
}

TEST(JourneyPageRules, WhatEachViewerMayDo) {
    JourneyDetailData data;
    const JourneyPageAction all[] = {JourneyPageAction::addMedia, JourneyPageAction::edit,
                                     JourneyPageAction::remove,   JourneyPageAction::share,
                                     JourneyPageAction::copyLink, JourneyPageAction::askTobrin};
    // While the journey isn't known yet, there is nothing a viewer may do.
    for (const auto action : all) {
        EXPECT_FALSE(journeyPageAllows(action, std::nullopt));
    }
    data.isOwner = false;
    for (const auto action : all) {
        EXPECT_FALSE(journeyPageAllows(action, data));
    }
    // An owner keeps the commands that change a secret journey, but loses the ones that would pass
    // it on: sharing, copying the link and asking the assistant.
    data.isOwner = true;
    data.isSecret = true;
    EXPECT_TRUE(journeyPageAllows(JourneyPageAction::addMedia, data));
    EXPECT_TRUE(journeyPageAllows(JourneyPageAction::edit, data));
    EXPECT_TRUE(journeyPageAllows(JourneyPageAction::remove, data));
    EXPECT_FALSE(journeyPageAllows(JourneyPageAction::share, data));
    EXPECT_FALSE(journeyPageAllows(JourneyPageAction::copyLink, data));
    EXPECT_FALSE(journeyPageAllows(JourneyPageAction::askTobrin, data));
    data.isSecret = false;
    for (const auto action : all) {
        EXPECT_TRUE(journeyPageAllows(action, data));
    }
}

TEST(JourneyPageRules, TextsOfTilesAlertsAndVisibility) {
    const auto photo = JourneyMediaItem::photo({});
    // Indexes count from 0 and labels from 1.
    EXPECT_EQ(journeyMediaTileLabel(photo, 0), "Photo 1");
    EXPECT_EQ(journeyMediaTileLabel(photo, 9), "Photo 10");
    JourneyVideoItem harbour;
    harbour.title = "Harbour";
    // 65 seconds read as 1:05, so the seconds are padded to two digits.
    harbour.durationSeconds = 65;
    EXPECT_EQ(journeyMediaTileLabel(JourneyMediaItem::video(harbour), 0), "Video, Harbour, 1:05");
    // An item with neither title nor length keeps the separator, and no "0:00" is made up for it.
    EXPECT_EQ(journeyMediaTileLabel(JourneyMediaItem::video({}), 0), "Video, ");
    // A height of 0 is taken as 1, which gives 4000 / 1 instead of a division by zero. A height
    // that isn't known gives no aspect at all.
    EXPECT_EQ(journeyMediaAspect(4000, 0), 4000.0);
    EXPECT_EQ(journeyMediaAspect(4000, std::nullopt), std::nullopt);
    const auto deletion = journeyDeleteAlert("Trip");
    EXPECT_EQ(deletion.message, QString::fromUtf8("Delete \u201cTrip\u201d?"));
    EXPECT_EQ(deletion.informativeText,
              "Are you sure you want to delete this journey? Its photos and videos stay in your library.");
    EXPECT_EQ(deletion.buttons, (QStringList{"Delete", "Cancel"}));
    EXPECT_TRUE(deletion.firstIsDestructive);
    EXPECT_EQ(journeyVisibilityText(JourneyVisibility::secret).label, "Secret \u00b7 Only you");
    EXPECT_EQ(journeyVisibilityText(std::nullopt).label, "");
    EXPECT_EQ(journeyHeroEyebrow(std::nullopt), "Journey");
    EXPECT_EQ(journeyHeroEyebrow("Lisbon"), "Journey \u00b7 Lisbon");
    // A title of blanks counts as none, so the card falls back to a general one, and the spoken
    // text uses the same fallback.
    const auto texts = journeyFilmCardTexts(JourneyVideoItem{.id = 3, .title = "  \n"}, true, true);
    EXPECT_EQ(texts.title, "Film from Tobrin");
    EXPECT_EQ(texts.accessory, JourneyFilmCardTexts::Accessory::included);
    EXPECT_EQ(texts.accessibility, "Film from Tobrin, video by Tobrin, in this journey");
}

TEST_F(JourneyPageTest, OwnedPageShowsHeroCreationsGridAndInsets) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    EXPECT_TRUE(page->hero()->isVisible());
    EXPECT_EQ(page->hero()->titleLabel()->text(), "Trip");
    EXPECT_TRUE(page->creations()->isVisible());
    // A film, a picture and the story.
    EXPECT_EQ(page->creations()->cards().size(), 3u);
    EXPECT_EQ(page->grid()->items().size(), 3u);
    auto* video = page->grid()->tileAt(0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->accessibleName(), "Video, Harbour, 1:05");
    // Videos have a context menu and photos don't, because removing from the journey is offered
    // for a video.
    EXPECT_TRUE(video->contextMenu);
    EXPECT_FALSE(page->grid()->tileAt(1)->contextMenu);
    // Calls the tile's handler directly. The route carries the photo's own id, 1, which here
    // happens to equal the tile's index.
    page->grid()->tileAt(1)->onPress();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0], ScreenRoute::photo("1"));
    // The same steps as in the rule test, now measured on a laid-out page, which shows that a
    // resize brings the new inset in.
    for (const auto& [width, inset] : {std::pair{759, 24}, std::pair{760, 32}, std::pair{1440, 132}}) {
        window.resize(width, 800);
        page->resize(width, 800);
        settle();
        EXPECT_EQ(page->inset(), inset) << width;
    }
    EXPECT_EQ(identifiers(page->toolbarItems()),
              (QStringList{"journeys.askTobrin", "journeys.share", "journeys.add", "journeys.more"}));
}

TEST_F(JourneyPageTest, AViewerWhoIsNotTheOwnerCanDoNothing) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_FALSE(page->creations()->isVisible());
    auto* video = page->grid()->tileAt(0);
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(video->contextMenu);
    // A known text on the clipboard, so that a copy that shouldn't happen would be seen.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The commands are called directly, not through buttons. A viewer has no buttons for them, so
    // this shows that each command checks the rights itself.
    page->addMedia();
    page->editJourney();
    page->deleteJourney();
    EXPECT_EQ(page->share(page->shareButton()), nullptr);
    page->copyLink();
    page->askTobrin();
    settle();
    EXPECT_TRUE(openDialogs().empty());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(announced.empty());
    // Nothing reached the service, not even a request that it would have refused.
    EXPECT_EQ(count("DeleteJourney"), 0u);
    EXPECT_TRUE(page->toolbarItems().empty());
}

// The toolbar's buttons join the window when the journey is known, the page's parts when their
// loads answer; whichever came first, Tab goes through the toolbar and then the page from the top.
TEST_F(JourneyPageTest, TabGoesThroughTheToolbarThenThePageWhateverAnsweredFirst) {
    for (const bool detailLast : {false, true}) {
        SCOPED_TRACE(detailLast ? "the journey answered last" : "the journey answered first");
        // Nothing kept from the round before.
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        client = std::make_shared<NetworkJourneyClient>(network);
        auto* toolbar = new QToolBar(&window);
        toolbar->setGeometry(0, 0, 1000, 40);
        const auto detail = detailAnswer(true, false);
        // The detail answer alone is varied. The lambda keeps copies of the text and the flag,
        // because it is called later, when the request arrives.
        answers["JourneyDetailQuery"] = [detail, detailLast](const RecordedRequest&) {
            auto response = ScriptedResponse::json(200, detail);
            if (detailLast) {
                // Long enough for the three other loads to answer first as a rule, which turns the
                // order in which the parts are built around.
                response.delay = std::chrono::milliseconds(150);
            }
            return response;
        };
        answer("JourneyMedia", mediaAnswer());
        answer("DesktopJourneyHero", heroAnswer(true));
        answer("JourneyCreations", creationsAnswer);
        page = new JourneyPage(
            4, client, {}, [](bool) {}, &window);
        page->setGeometry(0, 40, 1000, 760);
        Lifetime chromeWatch;
        // Stands in for the window that normally hosts the page: each change empties the toolbar
        // and fills it again, so its buttons are added anew and the focus order has to survive
        // that.
        page->onChromeChange.subscribe(chromeWatch, [&] {
            toolbar->clear();
            for (ToolbarItem* item : page->toolbarItems()) {
                toolbar->addAction(item);
            }
        });
        // In the second round the window is already visible, and Qt doesn't show children added to
        // a visible parent by itself. So toolbar and page are shown one by one.
        window.show();
        toolbar->show();
        page->show();
        ASSERT_TRUE(settleUntil([&] {
            return page->model()->data() && page->model()->hero() && page->model()->creations().hasItems();
        }));
        settle();

        std::vector<QWidget*> order;
        QWidget* start = page->askButton();
        // The focus chain is a ring, so the walk ends when it is back at the first button.
        for (QWidget* at = start->nextInFocusChain(); at != start; at = at->nextInFocusChain()) {
            // Keeps what Tab would stop at: a widget that takes Tab focus, is visible and is
            // enabled.
            if ((at->focusPolicy() & Qt::TabFocus) && at->isVisible() && at->isEnabled()) {
                order.push_back(at);
            }
        }
        // Three more toolbar buttons and at least one stop on the page. The first button is where
        // the walk starts, so it isn't in the list.
        ASSERT_GE(order.size(), 4u);
        EXPECT_EQ(order[0], page->shareButton());
        EXPECT_EQ(order[1], page->addButton());
        EXPECT_EQ(order[2], page->moreButton());
        // The page's parts follow, from the top down; the grid of media last of them.
        int previousTop = -1;
        bool gridSeen = false;
        for (std::size_t at = 3; at < order.size() && !gridSeen; ++at) {
            if (order[at] == page->grid()) {
                gridSeen = true;
                continue;
            }
            ASSERT_TRUE(page->isAncestorOf(order[at])) << order[at]->accessibleName().toStdString();
            const int top = order[at]->mapTo(page, QPoint()).y();
            EXPECT_GE(top, previousTop) << order[at]->accessibleName().toStdString();
            previousTop = top;
        }
        EXPECT_TRUE(gridSeen);
        // Still -1 if the grid came straight after the toolbar, in which case the loop above would
        // have compared nothing.
        EXPECT_GT(previousTop, -1) << "no part of the page was reached before its grid";
        // Both go before the next round, which builds its own in the same window.
        delete page;
        page = nullptr;
        delete toolbar;
        settle();
    }
}

TEST_F(JourneyPageTest, CopyShareAndAskForTheOwner) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    page->copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://korvane.example/users/ann/journey/4");
    EXPECT_EQ(announced, std::vector<std::string>{"Link copied"});
    // Gives the menu it opens, or null when the journey can't be shared.
    auto* menu = page->share(page->shareButton());
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (auto* action : menu->actions()) {
        if (!action->isSeparator()) {
            titles << action->text();
        }
    }
    EXPECT_EQ(titles, (QStringList{"Copy Link", "Open in Browser", "Email"}));
    // These indexes count separators too, so the three commands have to stand at the front of the
    // menu without one between them.
    menu->actions()[1]->trigger();
    menu->actions()[2]->trigger();
    menu->close();
    settle();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://korvane.example/users/ann/journey/4");
    // The mail has no recipient, the journey's name as subject and the link as body. The link is
    // percent-encoded whole, with : as %3A and / as %2F, so it stays one value of the query.
    EXPECT_EQ(opened[1],
              "mailto:?subject=Trip&body=https%3A%2F%2Fkorvane.example%2Fusers%2Fann%2Fjourney%2F4");
    page->askTobrin();
    EXPECT_EQ(asked, std::vector<std::string>{"4"});
    // The story opens the link with "article" after it.
    page->creationAction(JourneyCreationAction::openStory());
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], "https://korvane.example/users/ann/journey/4/article");
    // Create Video while the service allows one hands the journey to the assistant.
    page->createVideo();
    // The second entry comes from createVideo; the first was the direct question to the assistant.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(JourneyPageTest, ASecretJourneyHasNoLinkNorAssistant) {
    ASSERT_NO_FATAL_FAILURE(open(true, true));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Called directly, as in the viewer's test, so the commands themselves have to refuse and not
    // just their buttons.
    page->copyLink();
    EXPECT_EQ(page->share(page->shareButton()), nullptr);
    page->askTobrin();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(asked.empty());
    // Every command stands in the toolbar; those of a link and of the assistant disabled.
    const auto items = page->toolbarItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_FALSE(page->askButton()->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_FALSE(page->shareButton()->isEnabled());
    EXPECT_TRUE(items[2]->isEnabled());
    EXPECT_TRUE(items[3]->isEnabled());
    // Editing stays possible on a secret journey, so the form opens.
    page->editJourney();
    settle();
    EXPECT_FALSE(openDialogs().empty());
    closeDialogs();
}

TEST_F(JourneyPageTest, DeletingAsksOnceThenSendsOnceAndLeaves) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    answer("DeleteJourney", R"({"data":{"deleteJourney":true}})");
    // This just opens the alert. The request goes out when Delete is pressed.
    page->deleteJourney();
    settle();
    auto* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8("Delete \u201cTrip\u201d?"));
    EXPECT_EQ(box->informativeText(),
              "Are you sure you want to delete this journey? Its photos and videos stay in your library.");
    press(box, QStringLiteral("Delete"));
    ASSERT_TRUE(settleUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(count("DeleteJourney"), 1u);
    // No text value is found under "id", so the id isn't sent as a string. The line below then
    // looks for the digit 4 anywhere in the body.
    EXPECT_EQ(stringVariable(requestsOf("DeleteJourney")[0], "id"), "");
    EXPECT_NE(requestsOf("DeleteJourney")[0].body.find("4"), std::string::npos);
    // Exactly one call, and with true: the list is told once that the journey is gone.
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_EQ(page->model()->phase().kind, JourneyDetailModel::Phase::Kind::deleted);
    EXPECT_TRUE(reported.empty());
}

TEST_F(JourneyPageTest, ADeletionThatFailsReachesTheErrorCentre) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    answer("DeleteJourney", failing("Journey is locked"));
    page->deleteJourney();
    settle();
    ASSERT_NE(alert(), nullptr);
    press(alert(), QStringLiteral("Delete"));
    ASSERT_TRUE(settleUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(count("DeleteJourney"), 1u);
    EXPECT_EQ(reported[0].fallback, "Couldn't delete the journey");
    // The list isn't told of a change, and the phase below stays other than deleted, so the page
    // keeps its journey.
    EXPECT_TRUE(changes.empty());
    EXPECT_NE(page->model()->phase().kind, JourneyDetailModel::Phase::Kind::deleted);
}

// A page closed while the deletion the user asked for is on its way: the journey is still
// deleted, and the closed page hears nothing of it (under AddressSanitizer a touch of it fails the
// case).
TEST_F(JourneyPageTest, APageClosedWhileItsDeletionIsOnItsWayStillDeletesAndHearsNothing) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    answers["DeleteJourney"] = [](const RecordedRequest&) {
        auto held = ScriptedResponse::json(200, R"({"data":{"deleteJourney":true}})");
        // The service has the request but holds its answer until the gate opens, which leaves time
        // to close the page in between.
        held.gate = "delete";
        return held;
    };
    page->deleteJourney();
    settle();
    ASSERT_NE(alert(), nullptr);
    press(alert(), QStringLiteral("Delete"));
    ASSERT_TRUE(settleUntil([&] { return count("DeleteJourney") == 1; }));
    // Taken before the page goes. It keeps the model alive, so its phase can still be read
    // afterwards.
    const std::shared_ptr<JourneyDetailModel> model = page->model();
    delete page;
    page = nullptr;
    server.openGate("delete");
    // The deletion finishes in the model without the page. Had it been tied to the page, the phase
    // would not get here and the wait would run out.
    EXPECT_TRUE(settleUntil([&] { return model->phase().kind == JourneyDetailModel::Phase::Kind::deleted; }));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(JourneyPageTest, CancellingTheDeletionSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    page->deleteJourney();
    settle();
    ASSERT_NE(alert(), nullptr);
    press(alert(), QStringLiteral("Cancel"));
    settle();
    EXPECT_EQ(count("DeleteJourney"), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(JourneyPageTest, ScreenshotOfAnOwnedJourney) {
    // The cover, the generated picture and the tiles come from the loopback service as JPEGs.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // One 600 by 400 JPEG serves for each picture, so sizes and loading stay the same from run to
    // run.
    const std::string jpeg = readText(makeHalvesJPEG(folder.path().toStdString(), "p.jpg", 600, 400));
    ScriptedResponse served;
    served.headers = {{"Content-Type", "image/jpeg"}};
    served.body = jpeg;
    server.route("/pics/p.jpg", served);
    const std::string picture = server.baseURL() + "/pics/p.jpg";
    // The pictures' fade-ins are stepped to their end rather than waited for.
    AnimationClock::setManual(true);
    // Opens with the plain answers first. The ones with pictures need the running service's
    // address, and they come in with the reload below.
    ASSERT_NO_FATAL_FAILURE(open(true));
    std::string hero = heroAnswer(true);
    // 17 is the length of "coverImage":null with its quotes, so exactly that member is replaced by
    // a whole image object.
    hero.replace(hero.find(R"("coverImage":null)"), 17,
                 R"("coverImage":{"__typename":"Image","id":1,"thumbnailUrl":")" + picture +
                     R"(","blurhash":null,"width":600,"height":400,"rotation":0})");
    answer("DesktopJourneyHero", hero);
    std::string creations = creationsAnswer;
    // 21 is the length of the placeholder address in creationsAnswer. The two have to be changed
    // together.
    creations.replace(creations.find("https://127.0.0.1:9/p"), 21, picture);
    answer("JourneyCreations", creations);
    std::string media = mediaAnswer();
    // Replaces each null thumbnail, 19 characters long with its name. The loop ends because the
    // new text no longer matches what it looks for.
    for (auto at = media.find(R"("thumbnailUrl":null)"); at != std::string::npos;
         at = media.find(R"("thumbnailUrl":null)")) {
        media.replace(at, 19, R"("thumbnailUrl":")" + picture + "\"");
    }
    answer("JourneyMedia", media);
    page->reload();
    // The model still holds the old hero after a reload starts, so the wait is for a hero that has
    // a cover.
    ASSERT_TRUE(settleUntil([&] { return page->model()->hero() && page->model()->hero()->cover; }));
    window.resize(1100, 820);
    page->resize(1100, 820);
    // Knowing an address isn't enough for a picture to show. This waits until the hero and the
    // first photo tile have their images loaded.
    ASSERT_TRUE(settleUntil([&] {
        auto* tile = page->grid()->tileAt(1);
        return page->hero()->cover()->hasImage() && tile && tile->image()->hasImage();
    }));
    // The clock is manual, so fade-ins stand still until this moves them past their end. Otherwise
    // the pictures could be caught half transparent.
    AnimationClock::advance(2);
    settle();
    AnimationClock::setManual(false);
    // The pictures are written for someone to look at. The test checks that they could be saved,
    // and compares them with nothing.
    QDir out(QStringLiteral("/tmp/shots/page55"));
    out.mkpath(".");
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::set(&window, appearance);
        // The palette is set beside the appearance, and the window fills its own background, so
        // that the grab shows the matching colour behind the page.
        window.setPalette(applicationPalette(appearance));
        window.setAutoFillBackground(true);
        settle();
        ASSERT_TRUE(window.grab().toImage().save(out.filePath(QStringLiteral("page-%1.png").arg(suffix))));
    }
    Appearance::set(&window, std::nullopt);
}

TEST_F(JourneyPageTest, RemovingAVideoTheServiceRefusesTellsAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    // The request succeeds as such, but nothing was changed and video 7, the one on tile 0, is
    // listed as failed. The page has to read the payload, because no error comes with it.
    answer("RemoveVideosFromJourney",
           R"({"data":{"removeVideosFromJourney":{"__typename":"JourneyVideosPayload",
        "journey":{"__typename":"Journey","id":4,"videoCount":1},"changedCount":0,"failedVideoIds":[7]}}})");
    auto* tile = page->grid()->tileAt(0);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->contextMenu);
    // Each call makes a menu that the test takes over and deletes.
    std::unique_ptr<QMenu> menu(tile->contextMenu());
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (auto* action : menu->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Open Video", "-", "Remove from Journey"}));
    // Index 2 because the separator counts as an action of its own.
    menu->actions()[2]->trigger();
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), "Remove this video from the journey?");
    press(alert(), QStringLiteral("Remove"));
    // Both alerts have the same object name, and the first may still be around for a moment, so
    // the wait goes by the text.
    ASSERT_TRUE(settleUntil([&] {
        auto* box = alert();
        return box && box->text() == "This video could not be removed from the journey.";
    }));
    EXPECT_EQ(count("RemoveVideosFromJourney"), 1u);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(announced.empty());
    // Closes the second alert, so that none is left open when the window goes.
    alert()->buttons()[0]->click();
    settle();
}

TEST_F(JourneyPageTest, AFailedFirstLoadOffersTryAgain) {
    // All four loads fail, so no part of the page can appear by itself and hide the failure.
    // open() can't be used here, since it waits for data.
    answer("JourneyDetailQuery", failing("Journeys are down"));
    answer("JourneyMedia", failing("Journeys are down"));
    answer("DesktopJourneyHero", failing("Journeys are down"));
    answer("JourneyCreations", failing("Journeys are down"));
    page = new JourneyPage(
        4, client, {}, [this](bool deleted) { changes.push_back(deleted); }, &window);
    page->resize(window.size());
    window.show();
    // Checked before the loop has run, so the page shows that it is loading from the very start.
    EXPECT_TRUE(page->loadingView()->isVisible());
    ASSERT_TRUE(
        settleUntil([&] { return page->model()->phase().kind == JourneyDetailModel::Phase::Kind::failed; }));
    settle();
    EXPECT_FALSE(page->loadingView()->isVisible());
    EXPECT_FALSE(page->hero()->isVisible());
    // The message view stays empty until there is something to say, so its content is checked
    // before it is read.
    ASSERT_NE(page->message()->current(), nullptr);
    EXPECT_EQ(page->message()->current()->titleLabel()->text(), "Couldn't open this journey");
    ASSERT_NE(page->message()->current()->button(), nullptr);
    EXPECT_EQ(page->message()->current()->button()->text(), "Try Again");
    // Try Again loads the whole page again.
    answer("JourneyDetailQuery", detailAnswer(true, false));
    answer("JourneyMedia", mediaAnswer());
    answer("DesktopJourneyHero", heroAnswer(true));
    answer("JourneyCreations", creationsAnswer);
    // One press has to ask for the detail and the hero again, since the wait below needs both.
    page->message()->current()->button()->click();
    ASSERT_TRUE(settleUntil([&] { return page->model()->data() && page->model()->hero(); }));
    settle();
    EXPECT_TRUE(page->hero()->isVisible());
    EXPECT_FALSE(page->message()->isVisible());
}

// A page closed while its journey is still loading loads no more: the answer that comes after it
// reaches nobody, and nothing but the test holds the page's model.
TEST_F(JourneyPageTest, APageClosedWhileItLoadsStopsLoading) {
    answers["JourneyDetailQuery"] = [](const RecordedRequest&) {
        auto held = ScriptedResponse::json(200, detailAnswer(true, false));
        // The detail stays on its way until the gate opens, so the page is sure to be closed in
        // the middle of its load.
        held.gate = "detail";
        return held;
    };
    answer("JourneyMedia", mediaAnswer());
    answer("DesktopJourneyHero", heroAnswer(true));
    answer("JourneyCreations", creationsAnswer);
    page = new JourneyPage(
        4, client, {}, [this](bool deleted) { changes.push_back(deleted); }, &window);
    const std::shared_ptr<JourneyDetailModel> model = page->model();
    // Waits until the service has the request. Deleting the page earlier would test a load that
    // hadn't started.
    ASSERT_TRUE(settleUntil([&] { return count("JourneyDetailQuery") == 1; }));
    delete page;
    page = nullptr;
    // One owner is left, the variable above. A load still running would hold the model too, and
    // the count would stay higher.
    EXPECT_TRUE(settleUntil([&] { return model.use_count() == 1; })) << "the load let go of the model";
    // The late answer is let go after everything else has let go of the model, so any data in it
    // now would mean the load had lived on.
    server.openGate("detail");
    settle();
    EXPECT_FALSE(model->data());
}

TEST_F(JourneyPageTest, CtrlBracketClosesThePageTheScreenMade) {
    answer("DesktopJourneys", journeysPage({journeyCard(4, "Trip")}, 1));
    answer("JourneyDetailQuery", detailAnswer(true, false));
    answer("JourneyMedia", mediaAnswer());
    answer("DesktopJourneyHero", heroAnswer(true));
    answer("JourneyCreations", creationsAnswer);
    auto list = JourneysListModel::make(client);
    JourneysScreenHooks hooks;
    // The page is made without a parent and handed to the screen, which places it. The fixture's
    // own page stays null, so TearDown has nothing to delete.
    hooks.makePage = [this](std::int64_t id, std::function<void(bool)> changed) -> QWidget* {
        return new JourneyPage(id, client, {}, std::move(changed));
    };
    auto screen = std::make_unique<JourneysScreen>(list, std::move(hooks), clock, &window);
    screen->resize(window.size());
    window.show();
    // Setting the id is all it takes: the screen follows its navigation and makes the page from
    // it.
    screen->navigation().setOpenJourneyId(4);
    settle();
    auto* shown = dynamic_cast<JourneyPage*>(screen->page());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(settleUntil([&] { return shown->model()->data() && shown->model()->hero(); }));
    // The page's commands reach the window's toolbar after the way back, and its journey's name
    // and counts the title and subtitle.
    EXPECT_EQ(identifiers(screen->toolbarItems()),
              (QStringList{"journeys.back", "flexibleSpace", "journeys.askTobrin", "journeys.share",
                           "journeys.add", "journeys.more"}));
    EXPECT_EQ(screen->chromeTitle(), std::optional<QString>("Trip"));
    EXPECT_EQ(screen->chromeSubtitle(), std::optional<QString>(QString::fromUtf8("2 photos \u00b7 1 video")));
    // Focus and shortcuts depend on the active window, so this has to come before the key is sent.
    QApplication::setActiveWindow(&window);
    shown->grid()->setFocus();
    // The key goes to the grid, deep inside the page, and has to reach the screen's way back from
    // there.
    QTest::keyClick(shown->grid(), Qt::Key_BracketLeft, Qt::ControlModifier);
    settle();
    EXPECT_EQ(screen->page(), nullptr);
    // The navigation is cleared as well. Otherwise journey 4 would still count as open, and
    // opening it again would be no change.
    EXPECT_EQ(screen->navigation().openJourneyId(), std::nullopt);
    screen.reset();
    settle();
}

// The screen with an open journey in a window whose toolbar follows the screen's items.
struct JourneyOnScreenTest : JourneyPageTest {
    // Owned here although the window's layout makes it a child. It has to be reset before the
    // window goes.
    std::unique_ptr<JourneysScreen> screen;
    QToolBar* bar = nullptr;
    // Belongs to the screen, so it is valid from openOnScreen to closeScreen and null outside of
    // that.
    JourneyPage* shown = nullptr;
    // Made again for each screen opened.
    std::optional<Lifetime> chromeWatch;
    // Closes what was open before, so it can be called round after round in one test. Like open(),
    // it has to be wrapped in ASSERT_NO_FATAL_FAILURE.
    void openOnScreen(bool owner, bool secret) {
        closeScreen();
        // Nothing kept from a journey opened before.
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        client = std::make_shared<NetworkJourneyClient>(network);
        answer("DesktopJourneys", journeysPage({journeyCard(4, "Trip")}, 1));
        answer("JourneyDetailQuery", detailAnswer(owner, secret));
        answer("JourneyMedia", mediaAnswer());
        answer("DesktopJourneyHero", heroAnswer(owner));
        answer("JourneyCreations", creationsAnswer);
        JourneysScreenHooks hooks;
        hooks.makePage = [this](std::int64_t id, std::function<void(bool)> changed) -> QWidget* {
            // These hooks hide the fixture's member of the same name. Those left unset stay empty,
            // so tests here can look at the questions and announcements but not at routes or
            // reports.
            JourneyPageHooks page;
            page.askTobrin = [this](std::string journey) { asked.push_back(journey); };
            page.shareLink = [](std::int64_t journey) -> std::optional<std::string> {
                return "https://korvane.example/users/ann/journey/" + std::to_string(journey);
            };
            page.announce = [this](std::string text) { announced.push_back(text); };
            return new JourneyPage(id, client, std::move(page), std::move(changed));
        };
        // A widget takes one layout, so the column and the toolbar are made once and used again by
        // later rounds.
        if (!bar) {
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            bar = new QToolBar;
            column->addWidget(bar);
        }
        screen =
            std::make_unique<JourneysScreen>(JourneysListModel::make(client, clock), std::move(hooks), clock);
        // The stretch of 1 gives the screen all the height the toolbar leaves.
        static_cast<QVBoxLayout*>(window.layout())->addWidget(screen.get(), 1);
        // Replaces the lifetime of the round before, so each screen has a subscription of its own.
        chromeWatch.emplace();
        screen->onChromeChange.subscribe(*chromeWatch, [this] {
            bar->clear();
            for (ToolbarItem* item : screen->toolbarItems()) {
                bar->addAction(item);
            }
        });
        // Away from the pointer's corner, which would light the button under it.
        window.move(200, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        screen->navigation().setOpenJourneyId(4);
        settle();
        // The screen gives a plain QWidget, so the cast also checks that the page came from
        // makePage.
        shown = dynamic_cast<JourneyPage*>(screen->page());
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(settleUntil([&] { return shown->model()->data() && shown->model()->hero(); }));
        settle();
    }
    // The order counts. The subscription ends first, so that nothing fills the toolbar again, then
    // the toolbar lets go of its items, and then the screen goes. It may be called when no screen
    // is open.
    void closeScreen() {
        chromeWatch.reset();
        if (bar) {
            bar->clear();
        }
        screen.reset();
        shown = nullptr;
        settle();
    }
    void TearDown() override {
        // Before the base class, whose TearDown takes away the service that the screen's models
        // use.
        closeScreen();
        JourneyPageTest::TearDown();
    }
    // Separators are listed as "-", so a position here is the same as in the menu's actions: 0
    // copies the link, 2 edits and 3 deletes.
    QStringList moreTitles() const {
        QStringList titles;
        for (QAction* action : shown->moreMenu()->actions()) {
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return titles;
    }
};

TEST_F(JourneyOnScreenTest, TheToolbarOfAJourneyFollowsWhoOwnsItAndWhetherItIsSecret) {
    struct Case {
        bool owner;
        bool secret;
        QStringList items;
        bool ask, share, copyLink, editAndDelete;
    };
    const QStringList all{"journeys.back",  "flexibleSpace", "journeys.askTobrin",
                          "journeys.share", "journeys.add",  "journeys.more"};
    // An owner sees the same toolbar whether the journey is secret or not, with some of it
    // disabled. A viewer's toolbar has just the way back, while the page's buttons still exist
    // behind it and are checked as disabled.
    const Case cases[] = {
        {true, false, all, true, true, true, true},
        {true, true, all, false, false, false, true},
        {false, false, {"journeys.back", "flexibleSpace"}, false, false, false, false},
    };
    const Command ask{QStringLiteral("askTobrin:"), {}, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner ? "owner" : "viewer") + (c.secret ? ", secret" : ""));
        ASSERT_NO_FATAL_FAILURE(openOnScreen(c.owner, c.secret));
        EXPECT_EQ(identifiers(screen->toolbarItems()), c.items);
        // What the window's toolbar holds is what the screen gives.
        QStringList inBar;
        for (QAction* action : bar->actions()) {
            // The cast passes over any action in the toolbar that isn't one of the screen's items.
            if (auto* item = dynamic_cast<ToolbarItem*>(action)) {
                inBar << item->identifier();
            }
        }
        EXPECT_EQ(inBar, c.items);
        EXPECT_EQ(shown->askButton()->isEnabled(), c.ask);
        EXPECT_EQ(shown->shareButton()->isEnabled(), c.share);
        // The menu has the same entries in all three cases, and what differs is which of them are
        // enabled.
        EXPECT_EQ(moreTitles(), (QStringList{"Copy Link", "-", QString::fromUtf8("Edit\u2026"),
                                             QString::fromUtf8("Delete\u2026")}));
        EXPECT_EQ(shown->moreMenu()->actions()[0]->isEnabled(), c.copyLink);
        EXPECT_EQ(shown->moreMenu()->actions()[2]->isEnabled(), c.editAndDelete);
        EXPECT_EQ(shown->moreMenu()->actions()[3]->isEnabled(), c.editAndDelete);
        // Ctrl+J (the menu's Ask Tobrin) reaches the open journey while it may be asked about.
        ASSERT_TRUE(screen->respondsTo(ask.name));
        // The screen answers to the command in each case, and validate decides whether it may run.
        // That keeps the menu's state in step with the button's.
        EXPECT_EQ(screen->validate(ask), c.ask);
        // The list lives as long as the test, so what the round before asked has to go first.
        asked.clear();
        if (screen->validate(ask)) {
            screen->perform(ask);
        }
        EXPECT_EQ(asked, c.ask ? std::vector<std::string>{"4"} : std::vector<std::string>{});
    }
}

// The header of a journey opened on the screen is as tall as its parts: the creations' cards
// take their room from the moment they are made, so the hero above them is never squeezed.
TEST_F(JourneyOnScreenTest, TheHeaderHoldsTheHeroWholeAboveTheCreations) {
    // A low window, in which a header that asks for too little height would squeeze the hero.
    window.resize(1000, 600);
    ASSERT_NO_FATAL_FAILURE(openOnScreen(true, false));
    ASSERT_FALSE(shown->creations()->cards().empty());
    ASSERT_TRUE(shown->hero()->isVisible());
    // The hero's height depends on its width through wrapped text and picture, so it is compared
    // with what it asks for at the width it was given.
    EXPECT_EQ(shown->hero()->height(), shown->hero()->heightForWidth(shown->hero()->width()));
    // Strictly above, so the two don't overlap even by one row of pixels.
    EXPECT_LT(shown->hero()->geometry().bottom(), shown->creations()->geometry().top());
}

TEST_F(JourneyOnScreenTest, TheButtonsAndTheMoreMenuOfAnOwnedJourney) {
    window.resize(1000, 600);
    ASSERT_NO_FATAL_FAILURE(openOnScreen(true, false));
    shoot(&window, "journey-toolbar");
    struct Shown {
        QAbstractButton* button;
        QString text, tooltip;
        bool symbol;
    };
    // In the order of the toolbar, because the loop below also checks positions. The button for
    // adding media is the one without a symbol and shows its text.
    const Shown buttons[] = {
        {screen->backButton(), "Journeys", "Back to Journeys (Ctrl+[)", true},
        {shown->askButton(), "Ask Tobrin", "Ask Tobrin about this journey (Ctrl+J)", true},
        {shown->shareButton(), "Share", "Share a link to this journey", true},
        {shown->addButton(), "Add Photos or Videos", "Add photos or videos from your library", false},
        {shown->moreButton(), "More", "More", true},
    };
    // Left of the window's edge, so the first button passes wherever it stands.
    int left = -1;
    for (const Shown& b : buttons) {
        SCOPED_TRACE(b.text.toStdString());
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_EQ(b.button->toolTip(), b.tooltip);
        EXPECT_EQ(!b.button->icon().isNull(), b.symbol);
        ASSERT_TRUE(b.button->isVisible());
        // In the toolbar's order, from the way back on the left to More on the right.
        const int at = b.button->mapTo(&window, QPoint()).x();
        EXPECT_GT(at, left);
        left = at;
    }
    // The flexible space puts the commands at the trailing edge, far from the way back.
    EXPECT_GT(shown->moreButton()->mapTo(&window, QPoint()).x() + shown->moreButton()->width(),
              window.width() - 40);
    // Within 40 pixels of the left edge, as More is of the right one. Without the flexible space,
    // More would follow close behind the other buttons.
    EXPECT_LT(screen->backButton()->mapTo(&window, QPoint()).x(), 40);
    EXPECT_EQ(screen->backButton()->accessibleName(), "Back to Journeys");
    EXPECT_EQ(shown->moreButton()->accessibleName(), "More");

    QTest::mouseClick(shown->moreButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(shown->moreMenu()->isVisible());
    // Closed before the entries are triggered in code, so an open popup doesn't stand in the way
    // of the dialogs that follow.
    shown->moreMenu()->close();
    shown->moreMenu()->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://korvane.example/users/ann/journey/4");
    EXPECT_EQ(announced, std::vector<std::string>{"Link copied"});
    shown->moreMenu()->actions()[2]->trigger();
    settle();
    EXPECT_NE(korvane::testing::viewOf<JourneyFormSheet>(&window), nullptr) << "Edit… opens the form";
    closeDialogs();
    shown->moreMenu()->actions()[3]->trigger();
    settle();
    ASSERT_NE(alert(), nullptr) << "Delete… asks first";
    // Cancelled on purpose: the journey has to stay, and the count below shows that nothing was
    // sent.
    press(alert(), QStringLiteral("Cancel"));
    settle();
    EXPECT_EQ(count("DeleteJourney"), 0u);

    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->page(), nullptr);
    // With the page gone, the title goes back from the journey's name to the list's.
    EXPECT_EQ(screen->chromeTitle(), std::optional<QString>("Journeys"));
    shoot(&window, "list-toolbar");
}

TEST_F(JourneyPageTest, CreationCardsFollowTheCreationsAndRebuildOnlyOnChange) {
    // Used without a page, so the cards are checked against values set by hand and not against
    // what the service sent.
    JourneyCreationsView view;
    JourneyCreations creations;
    // Too few photos: the button stays visible but disabled, and a line of text gives the reason.
    creations.gate = VideoGenerationGate::blocked(VideoGenerationGate::Reason::notEnoughPhotos);
    view.configure(creations, {}, {}, std::nullopt);
    // The story alone.
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_EQ(view.cards()[0]->accessibleName(), "Story, opens on the web");
    EXPECT_FALSE(view.createVideo()->isHidden());
    EXPECT_FALSE(view.createVideo()->isEnabled());
    EXPECT_FALSE(view.blockedLabel()->isHidden());
    EXPECT_EQ(view.blockedLabel()->text(), "Add at least 3 photos to make a video.");

    // A hidden gate takes away the button and the reason together, unlike a blocked one.
    creations.gate = VideoGenerationGate::hidden();
    creations.videos = {JourneyVideoItem{.id = 3, .title = "Film", .durationSeconds = 65}};
    creations.pictures = {JourneyGeneratedPicture{.id = 8, .url = "https://127.0.0.1:9/a"},
                          JourneyGeneratedPicture{.id = 9, .url = "https://127.0.0.1:9/b"}};
    creations.coverPictureId = 8;
    // The last argument is the picture being made the cover. Cards come as films, pictures, story,
    // so 1 + 2 + 1 = 4, with picture 8 at index 1 and picture 9 at index 2.
    view.configure(creations, {}, {}, std::optional<std::int64_t>(9));
    EXPECT_TRUE(view.createVideo()->isHidden());
    EXPECT_TRUE(view.blockedLabel()->isHidden());
    ASSERT_EQ(view.cards().size(), 4u);
    EXPECT_EQ(view.cards()[1]->accessibleName(), "Cover from Tobrin, the journey's cover");
    EXPECT_EQ(view.cards()[2]->accessibleName(), "Cover from Tobrin, generated image");
    auto* setting = qobject_cast<QAbstractButton*>(view.cards()[2]->accessory());
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->text(), QString::fromUtf8("Setting\u2026"));
    // Disabled while the change runs, so it can't be asked for twice.
    EXPECT_FALSE(setting->isEnabled());
    // A copy of the pointers. Equal lists afterwards mean the very same widgets were kept, so
    // focus or a press under way isn't lost.
    const auto before = view.cards();
    view.configure(creations, {}, {}, std::optional<std::int64_t>(9));
    EXPECT_EQ(view.cards(), before) << "equal arguments rebuild nothing";

    std::vector<JourneyCreationAction> actions;
    // Declared after actions, so it ends first, and the subscription can't reach the list once
    // that is gone.
    Lifetime lifetime;
    view.onAction.subscribe(lifetime,
                            [&](const JourneyCreationAction& action) { actions.push_back(action); });
    auto* add = qobject_cast<QAbstractButton*>(view.cards()[0]->accessory());
    ASSERT_NE(add, nullptr);
    // The accessory sits on the film's card, but a click on it must not count as a press of the
    // card: it gives addVideo alone, and openVideo comes from the press below.
    add->click();
    view.cards()[0]->onPress();
    // The story is the last card, after the film and both pictures.
    view.cards()[3]->onPress();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0], JourneyCreationAction::addVideo(creations.videos[0]));
    EXPECT_EQ(actions[1], JourneyCreationAction::openVideo(creations.videos[0]));
    EXPECT_EQ(actions[2], JourneyCreationAction::openStory());
}
