// The assistant screen over a store against the local service: the title it gives the window,
// the library pane beside the chat, the sidebar's renames and deletes it confirms, and its refresh.
#include "Concurrency/Task.h"
#include "KorvaneApp/AssistantScreen/TobrinChatPaneTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinLibraryView.h"
#include "KorvaneApp/AssistantScreen/TobrinScreen.h"
#include "UI/Appearance.h"
#include "UI/CommandRouting.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <chrono>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// Only the name is filled in, so perform() has just a selector such as "refresh:" to go by.
Command command(const char* name) {
    Command out;
    out.name = QString::fromUtf8(name);
    return out;
}

// The store, service, network and chats come from the base fixture. The screen is not built until
// a test calls open(), so a derived fixture can change the starting state first.
struct TobrinScreenTest : TobrinStoreFixture {
    std::unique_ptr<TobrinScreen> screen;
    // Never reset: a test notes the count and compares with it later.
    int chromeChanges = 0;
    Lifetime chromeWatch;

    // Runs down the tasks before the views go, and copes with a test that never opened a screen.
    // The results of the waits are dropped, so a task that never ends does not fail the test here.
    void tearDownViews() override {
        if (screen) {
            // Both counts are read in one condition, so the wait ends at a moment when neither the
            // screen nor its chat has work; two waits in a row could miss work that one starts in
            // the other.
            settleUntil([&] { return screen->pendingTasks() == 0 && screen->chat()->pendingTasks() == 0; });
            settleUntil([&] { return screen->library()->pendingTasks() == 0; });
        }
        screen.reset();
        settle();
    }
    // The subscription follows construction, so changes announced by the constructor are not
    // counted, while those caused by showing and settling are.
    void open(int width = 1200) {
        TobrinScreenHooks screenHooks;
        screenHooks.chat = hooks();
        screenHooks.network = network;
        screen = std::make_unique<TobrinScreen>(store, std::move(screenHooks));
        screen->onChromeChange.subscribe(chromeWatch, [this] { ++chromeChanges; });
        screen->resize(width, 700);
        screen->show();
        settle();
    }
    // The user drags the divider by `dx` points.
    void drag(int dx) {
        // A splitter's handle 0 is always hidden; handle 1 is the divider between pane 0, the
        // chat, and pane 1, the library.
        QSplitterHandle* handle = screen->splitter()->handle(1);
        const QPoint from(handle->width() / 2, handle->height() / 2);
        const QPoint to = from + QPoint(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(handle, &press);
        // A move has no button of its own, so the held left button goes in the second, "buttons"
        // argument; without it the handle would not take the move for a drag. The release is the
        // reverse: left button let go, none held.
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(handle, &release);
        settle();
    }
    // value() gives 0 for a pane that does not exist, where indexing would be out of range.
    int librarySize() const { return screen->splitter()->sizes().value(1); }
    int chatSize() const { return screen->splitter()->sizes().value(0); }
    std::size_t operations(const std::string& name) const { return service->variablesSent(name).size(); }
    // Puts a chat straight into the service, dated now in seconds since the epoch, then has the
    // store reload so that the sidebar model learns of it. The check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    std::string seeded() {
        const std::string id = service->seedAssistantChat(
            "Sunrise at Belém Tower", std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
        store->reloadHistory();
        EXPECT_TRUE(settleUntil([&] { return !chats->entries().empty(); }));
        return id;
    }
    // Looks the box up afresh on each poll, since it may not exist yet. After a timeout the result
    // is whatever the last look found, possibly null, so callers assert on it.
    QMessageBox* alert() {
        QMessageBox* found = nullptr;
        settleUntil([&] {
            found = screen->findChild<QMessageBox*>(QStringLiteral("KorvaneAlert"));
            return found && found->isVisible();
        });
        return found;
    }
    // Buttons are matched by their exact text; a title that none has clicks nothing. The wait at
    // the end lets the screen act on the answer before the caller looks at the result.
    void answer(QMessageBox* box, const QString& title) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        settleUntil([&] { return screen->pendingTasks() == 0; });
    }
};

TEST_F(TobrinScreenTest, ANewChatIsTitledTobrinAndATitledOneItsTitleEachChangeTellingTheWindowOnce) {
    open();
    EXPECT_EQ(screen->chromeTitle(), QStringLiteral("Tobrin"));
    const int before = chromeChanges;
    store->bootstrap();
    settle();
    EXPECT_EQ(chromeChanges, before) << "an unchanged title refreshes nothing";

    send("Where is the light best tonight?");
    // Has to be an ASSERT, as the next line dereferences the title.
    ASSERT_TRUE(settleUntil([&] { return idle() && session().title(); }));
    EXPECT_EQ(screen->chromeTitle(), QString::fromStdString(*session().title()));
    EXPECT_NE(screen->chromeTitle(), QStringLiteral("Tobrin"));
    // However many updates the message and its reply cause, the count goes up by one, for the one
    // change of title.
    EXPECT_EQ(chromeChanges, before + 1);

    store->openChat(std::nullopt);
    settle();
    EXPECT_EQ(screen->chromeTitle(), QStringLiteral("Tobrin"));

    // Signed in, a refresh loads the chats again.
    const std::size_t listed = operations("AssistantChatList");
    screen->perform(command("refresh:"));
    EXPECT_TRUE(settleUntil([&] { return operations("AssistantChatList") > listed; }));
}

// The lightness of the icon's most opaque pixel: the symbol's ink.
static int inkLightness(const QIcon& icon) {
    // The pixmap can be larger than 20 by 20 on a high-density display, so the loops use the
    // image's own size.
    const QImage image = icon.pixmap(QSize(20, 20)).toImage();
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Antialiased edges are partly transparent, so the most opaque pixel shows the true
            // colour. A blank icon leaves the starting transparent black, of lightness 0.
            if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha()) {
                ink = c;
            }
        }
    }
    return ink.lightness();
}

TEST_F(TobrinScreenTest, TheLibraryButtonsSymbolFollowsTheToolbarsAppearance) {
    open();
    (void)screen->toolbarItems();
    // The window's toolbar holds the button, not the screen.
    QWidget toolbar;
    screen->libraryButton()->setParent(&toolbar);
    // Dark comes round twice, so a symbol that is tinted once and then kept would fail.
    for (auto [appearance, dark] :
         {std::pair{AppearanceName::dark, true}, std::pair{AppearanceName::light, false},
          std::pair{AppearanceName::dark, true}}) {
        Appearance::set(&toolbar, appearance);
        settle();
        const int lightness = inkLightness(screen->libraryButton()->icon());
        // Lightness runs from 0 to 255; a dark toolbar needs ink from the upper half.
        EXPECT_EQ(lightness > 128, dark) << (dark ? "dark" : "light") << " toolbar: " << lightness;
    }
    // A Qt parent deletes its children, so the button has to leave the local toolbar before that
    // goes out of scope.
    screen->libraryButton()->setParent(nullptr);
}

TEST_F(TobrinScreenTest, TheLibraryStartsFoldedAndTheButtonCommandAndPaneEachToggleItWithinItsBounds) {
    open();
    EXPECT_TRUE(screen->libraryCollapsed());
    const std::vector<ToolbarItem*> items = screen->toolbarItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->identifier(), "korvane.tobrin.library");
    EXPECT_EQ(screen->toolbarItems(), items) << "the same items on every call";
    EXPECT_EQ(screen->libraryButton()->toolTip(), QStringLiteral("Your library (Ctrl+I)"));

    // The toolbar's button.
    QTest::mouseClick(screen->libraryButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(screen->libraryCollapsed());
    EXPECT_GE(librarySize(), TobrinScreen::libraryMinimum);
    EXPECT_LE(librarySize(), TobrinScreen::libraryMaximum);
    // Ctrl+I, through the View menu's command.
    ASSERT_TRUE(screen->respondsTo(QStringLiteral("toggleInspector:")));
    screen->perform(command("toggleInspector:"));
    settle();
    EXPECT_TRUE(screen->libraryCollapsed());
    // The chat pane's request (the composer's library button).
    screen->chat()->toggleLibrary();
    settle();
    EXPECT_FALSE(screen->libraryCollapsed());

    // Dragging the divider keeps the bounds of both panes.
    drag(-600);
    EXPECT_EQ(librarySize(), TobrinScreen::libraryMaximum);
    drag(+600);
    EXPECT_EQ(librarySize(), TobrinScreen::libraryMinimum);
    screen->resize(720, 700);
    settle();
    EXPECT_GE(chatSize(), TobrinScreen::chatMinimum);
    EXPECT_GE(librarySize(), TobrinScreen::libraryMinimum);
    // Starting from the narrowest library, the drag back to the left squeezes the chat as far as
    // it will go.
    drag(+600);
    drag(-600);
    EXPECT_GE(chatSize(), TobrinScreen::chatMinimum);
}

TEST_F(TobrinScreenTest, ARenameSendsOnlyAChangedNameAndTrimsIt) {
    open();
    const std::string id = seeded();
    struct Case {
        QString typed;
        // Absent when the typed name must not cause a request.
        std::optional<std::string> sent;
    };
    const std::vector<Case> cases{
        {QString(), std::nullopt},
        {QStringLiteral(" \t "), std::nullopt},
        {QStringLiteral("Sunrise at Belém Tower"), std::nullopt},
        {QStringLiteral("  Evening light \n"), "Evening light"},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        // A copy, so the title compared below stays the one the rename was asked for, even if the
        // model reloads.
        const SidebarChatsModel::Entry entry = chats->entries().at(0);
        chats->rename(entry);
        QMessageBox* box = alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Rename Chat"));
        EXPECT_EQ(store->renameRequest(), std::nullopt) << "taken once";
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("KorvaneAlertField"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), entry.title);
        field->setText(c.typed);
        answer(box, QStringLiteral("Rename"));
        if (c.sent) {
            ++sent;
            ASSERT_TRUE(settleUntil([&] { return operations("RenameAssistantChat") == sent; }));
            const std::string variables = service->variablesSent("RenameAssistantChat").back();
            EXPECT_NE(variables.find("\"title\":\"" + *c.sent + "\""), std::string::npos) << variables;
            EXPECT_NE(variables.find(id), std::string::npos) << variables;
        }
        // Waiting for the expected count cannot notice one request too many, so the count is read
        // again after settling. It stays 0 through the first three cases and is 1 after the
        // fourth.
        settle();
        EXPECT_EQ(operations("RenameAssistantChat"), sent) << c.typed.toStdString();
    }

    // The new name has to reach the sidebar first, because the delete alert quotes it.
    ASSERT_TRUE(settleUntil([&] { return chats->entries().at(0).title == "Evening light"; }));

    // Cancel leaves the chat; the same chat can be asked for again, and a delete reaches the service.
    chats->delete_(chats->entries().at(0));
    QMessageBox* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete this chat?"));
    EXPECT_EQ(
        box->informativeText(),
        QStringLiteral("“Evening light” and all of its messages will be removed. This cannot be undone."));
    answer(box, QStringLiteral("Cancel"));
    EXPECT_EQ(service->assistantChats().size(), 1u);
    chats->delete_(chats->entries().at(0));
    box = alert();
    ASSERT_NE(box, nullptr);
    answer(box, QStringLiteral("Delete"));
    ASSERT_TRUE(settleUntil([&] { return service->assistantChats().empty(); }));
}

struct SignedOutScreenTest : TobrinScreenTest {
    // gtest constructs the fixture before it calls SetUp(), so the flag is in place by then.
    SignedOutScreenTest() { signedIn = false; }
};

TEST_F(SignedOutScreenTest, RefreshWhileSignedOutAsksNothing) {
    open();
    // Counts requests of any operation, and is taken after opening so that those sent by opening
    // are left out.
    const std::size_t asked = service->entries(LocalServiceEntry::Kind::request).size();
    ASSERT_TRUE(screen->respondsTo(QStringLiteral("refresh:")));
    screen->perform(command("refresh:"));
    settle();
    EXPECT_EQ(service->entries(LocalServiceEntry::Kind::request).size(), asked);
    EXPECT_EQ(screen->chromeTitle(), QStringLiteral("Tobrin"));
}

} // namespace
