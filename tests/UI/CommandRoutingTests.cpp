/*
 * Checks which responder a named command reaches, and that it is performed only if that responder
 * validates it. The search climbs from a widget through its parents up to the window and ends at
 * the application responder, asking at each step the widget itself, what is attached to it, and
 * any supplemental target. Recorders stand at chosen places on that chain and count what they
 * perform. Menu actions and shortcuts, and the editing commands that text fields answer
 * themselves, are then tested on the same routing.
 */
#include "UI/CommandRouting.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace korvane;

namespace {

// Answers a fixed set of commands, counts what it performed and may refuse validation.
class Recorder : public CommandResponder {
public:
    explicit Recorder(std::set<QString> commands)
        : commands_(std::move(commands)) {}

    bool respondsTo(const QString& name) const override { return commands_.count(name) > 0; }
    bool validate(const Command& command) const override {
        (void)command;
        // One answer for all commands, read at the moment of the call, so a test can flip it
        // between two sends.
        return valid;
    }
    // Tests read the count with operator[] as well, which yields 0 for a command that was never
    // performed.
    void perform(const Command& command) override { performed[command.name] += 1; }
    // Offers the other responder just for names it answers itself, and null otherwise, so the
    // search goes on. The supplemental's own supplemental is not asked.
    CommandResponder* supplementalTarget(const QString& name) override {
        return supplemental && supplemental->respondsTo(name) ? supplemental : nullptr;
    }

    bool valid = true;
    // Borrowed, not owned: the responder pointed to must outlive its use here.
    CommandResponder* supplemental = nullptr;
    std::map<QString, int> performed;

private:
    std::set<QString> commands_;
};

// A widget that is a responder itself, as a screen's view may be.
class ResponderWidget : public QWidget, public Recorder {
public:
    // No test attaches such a widget to itself, so routing has to recognise the responder in the
    // widget it is given.
    ResponderWidget(std::set<QString> commands, QWidget* parent)
        : QWidget(parent)
        , Recorder(std::move(commands)) {}
};

// The application responder is process-wide and points at a test's local object, so it is cleared
// when the scope ends, even after a failed ASSERT. Declare it after the responder, so that it is
// destroyed first. It resets to null, not to an earlier responder, so scopes do not nest.
struct ApplicationResponderScope {
    explicit ApplicationResponderScope(CommandResponder* responder) {
        CommandRouting::setApplicationResponder(responder);
    }
    ~ApplicationResponderScope() { CommandRouting::setApplicationResponder(nullptr); }
};

TEST(CommandRoutingTest, ChainRunsFromTheWidgetThroughItsParentsToTheApplication) {
    QWidget window;
    auto* container = new QWidget(&window);
    auto* leaf = new ResponderWidget({"leafSelf:", "shared:"}, container);
    auto* sibling = new QWidget(&window);

    // The names overlap on purpose: shared: is answered at four places, application: and sibling:
    // at two each, so the order of the chain alone decides the target.
    Recorder leafAttached({"leafAttached:", "shared:"});
    Recorder containerAttached({"container:", "shared:", "application:"});
    Recorder siblingAttached({"sibling:"});
    Recorder application({"application:", "sibling:", "shared:"});
    CommandRouting::attach(leaf, &leafAttached);
    CommandRouting::attach(container, &containerAttached);
    CommandRouting::attach(sibling, &siblingAttached);
    ApplicationResponderScope scope(&application);

    const struct {
        const char* command;
        CommandResponder* expected;
    } cases[] = {
        {"leafSelf:", leaf},                // the widget itself first
        {"shared:", leaf},                  // before its attached responder and every parent
        {"leafAttached:", &leafAttached},   // then what is attached to it
        {"container:", &containerAttached}, // then the parents
        {"application:", &containerAttached},
        {"sibling:", &application}, // siblings are not on the chain
        {"nobody:", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandRouting::targetFor(QString::fromLatin1(c.command), leaf), c.expected) << c.command;
    }

    // The chain stops at the window: a separate window of the same parent does not reach it.
    QDialog dialog(&window);
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("container:"), &dialog), nullptr);
    // Nothing is attached to the dialog, yet its chain still ends at the application responder.
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("application:"), &dialog), &application);
}

TEST(CommandRoutingTest, AttachReplacesAndIsReleasedWithTheWidget) {
    QWidget window;
    Recorder first({"go:"});
    Recorder second({"go:"});
    CommandRouting::attach(&window, &first);
    CommandRouting::attach(&window, &second);
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("go:"), &window), &second);
    CommandRouting::detach(&window);
    // Null, not the first responder: attaching the second replaced it instead of stacking on it.
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("go:"), &window), nullptr);

    QPointer<QWidget> child = new QWidget(&window);
    CommandRouting::attach(child, &first);
    delete child;
    // children() lists plain QObjects as well as widgets, so a helper object left on the window by
    // the attachment would be seen.
    EXPECT_TRUE(window.children().isEmpty()) << "the tie outlived the widget";
}

TEST(CommandRoutingTest, SupplementalTargetReachesTheScreenFromASiblingSidebar) {
    QWidget window;
    auto* split = new QWidget(&window);
    auto* sidebar = new QListWidget(split);
    auto* screen = new QWidget(split);
    auto* layout = new QVBoxLayout(split);
    layout->addWidget(sidebar);
    layout->addWidget(screen);

    Recorder splitResponder({"toggleSidebar:"});
    Recorder screenResponder({"performFind:"});
    // The sidebar and the screen are siblings, so a chain from the sidebar never climbs through
    // the screen. It meets the split, whose responder does not answer performFind: and passes on
    // the screen's.
    splitResponder.supplemental = &screenResponder;
    CommandRouting::attach(split, &splitResponder);
    CommandRouting::attach(screen, &screenResponder);

    window.show();
    // The calls below name no starting widget and so depend on the sidebar really having the
    // focus, which needs an active window.
    QApplication::setActiveWindow(&window);
    sidebar->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), sidebar);

    // By default the chain starts at the focused widget.
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("performFind:")), &screenResponder);
    EXPECT_TRUE(CommandRouting::send({QStringLiteral("performFind:"), {}, nullptr}));
    EXPECT_EQ(screenResponder.performed[QStringLiteral("performFind:")], 1);
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("toggleSidebar:")), &splitResponder);

    // The split's own responder still says valid, so the refusal shows that the final target is
    // the one asked. The count below stays at 1.
    screenResponder.valid = false;
    EXPECT_FALSE(CommandRouting::validate({QStringLiteral("performFind:"), {}, nullptr}));
    EXPECT_FALSE(CommandRouting::send({QStringLiteral("performFind:"), {}, nullptr}));
    EXPECT_EQ(screenResponder.performed[QStringLiteral("performFind:")], 1);
}

TEST(CommandRoutingTest, ShortcutActsOnlyWhileItsCommandValidates) {
    QWidget window;
    auto* child = new QWidget(&window);
    child->setFocusPolicy(Qt::StrongFocus);
    Recorder responder({"addFiles:"});
    CommandRouting::attach(&window, &responder);

    QMenu menu;
    auto* action = new CommandAction(QStringLiteral("Add Files…"), QStringLiteral("addFiles:"), &menu);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    menu.addAction(action);
    validateCommandsOnShow(&menu);
    // The menu is never popped up in this test, so the action is also added to the window, where
    // its shortcut can be triggered by keys sent to a child.
    window.addAction(action);

    window.show();
    QApplication::setActiveWindow(&window);
    child->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Opening the menu while the command is invalid shows it disabled; closing it lets the
    // shortcut through to validation again.
    responder.valid = false;
    // The signals are emitted by hand, which runs the validation hooks without opening a popup.
    emit menu.aboutToShow();
    EXPECT_FALSE(action->isEnabled());
    // Qt ignores the shortcut of a disabled action. If the action stayed disabled after the menu
    // closed, the key press further down would be lost although the command is valid again by
    // then.
    emit menu.aboutToHide();

    QTest::keyClick(child, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(responder.performed[QStringLiteral("addFiles:")], 0)
        << "a shortcut acted on an invalid command";
    EXPECT_FALSE(action->fire());

    responder.valid = true;
    QTest::keyClick(child, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(responder.performed[QStringLiteral("addFiles:")], 1);

    // An action that looks enabled is still validated at the moment it is triggered.
    responder.valid = false;
    // Undoes any disabling, so that only validation at the moment of triggering can hold the
    // command back; the count stays at 1.
    action->setEnabled(true);
    action->trigger();
    EXPECT_EQ(responder.performed[QStringLiteral("addFiles:")], 1);
}

// There is no widget and no chain here: the target is set on the action directly.
TEST(CommandRoutingTest, FixedTargetIsValidatedToo) {
    Recorder responder({"showSettings:"});
    CommandAction action(QStringLiteral("Settings…"), QStringLiteral("showSettings:"));
    action.setTarget(&responder);
    responder.valid = false;
    // Changing the flag on the responder notifies nobody, so the action's enabled state follows
    // only after this call.
    action.revalidate();
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(action.fire());
    responder.valid = true;
    action.revalidate();
    EXPECT_TRUE(action.isEnabled());
    EXPECT_TRUE(action.fire());
    // A count of 1 after two calls to fire() shows that the refused one performed nothing.
    EXPECT_EQ(responder.performed[QStringLiteral("showSettings:")], 1);
}

TEST(CommandRoutingTest, TextFieldsAnswerEditingCommands) {
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("hello world"), &window);
    // Claims copy: and paste: too, so a command that went past the field would be counted here.
    Recorder windowResponder({"copy:", "paste:", "addFiles:"});
    CommandRouting::attach(&window, &windowResponder);
    auto command = [](const char* name) { return Command{QString::fromLatin1(name), {}, nullptr}; };

    // The field answers copy: itself, ahead of anything attached above it, and not other commands.
    EXPECT_NE(CommandRouting::targetFor(QStringLiteral("copy:"), field), &windowResponder);
    EXPECT_EQ(CommandRouting::targetFor(QStringLiteral("addFiles:"), field), &windowResponder);

    // Nothing selected: nothing to copy.
    field->deselect();
    EXPECT_FALSE(CommandRouting::validate(command("copy:"), field));

    field->setSelection(0, 5);
    QApplication::clipboard()->clear();
    ASSERT_TRUE(CommandRouting::send(command("copy:"), field));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_EQ(windowResponder.performed[QStringLiteral("copy:")], 0);

    // Selects all 11 characters, so the paste replaces the whole text with the copied hello, and a
    // single undo brings hello world back.
    ASSERT_TRUE(CommandRouting::send(command("selectAll:"), field));
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello world"));
    ASSERT_TRUE(CommandRouting::send(command("paste:"), field));
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    ASSERT_TRUE(CommandRouting::send(command("undo:"), field));
    EXPECT_EQ(field->text(), QStringLiteral("hello world"));

    // A read-only field copies but takes no paste or cut.
    field->setReadOnly(true);
    // With text selected and hello still on the clipboard, the refusals of cut and paste come from
    // the read-only state, not from having nothing to work on.
    field->selectAll();
    EXPECT_TRUE(CommandRouting::validate(command("copy:"), field));
    EXPECT_FALSE(CommandRouting::validate(command("paste:"), field));
    EXPECT_FALSE(CommandRouting::validate(command("cut:"), field));

    // A password never leaves through the clipboard.
    field->setReadOnly(false);
    field->setEchoMode(QLineEdit::Password);
    field->selectAll();
    EXPECT_FALSE(CommandRouting::validate(command("copy:"), field));
    EXPECT_FALSE(CommandRouting::validate(command("cut:"), field));
}

} // namespace
