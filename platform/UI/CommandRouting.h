#pragma once

#include <QAction>
#include <QString>
#include <QVariant>

class QMenu;
class QWidget;

namespace korvane {

// A command sent along the chain of responders, named as the actions of menu items are
// ("addFiles:", "copy:", "goTo:"), with what the item carries.
struct Command {
    QString name;
    // What the menu item stands for, such as the raw name of the screen it switches to.
    QVariant representedObject;
    QObject* sender = nullptr;
};

// One link of the chain that answers commands: a view, a screen, a window's controller or the
// application's delegate. GUI thread only.
class CommandResponder {
public:
    virtual ~CommandResponder() = default;
    // Whether it answers the command at all; a responder that does not is passed over.
    virtual bool respondsTo(const QString& name) const = 0;
    // Asked, only of the responder that will answer, before a menu shows the item enabled and
    // before a menu item or a shortcut acts.
    virtual bool validate(const Command& command) const {
        (void)command;
        return true;
    }
    virtual void perform(const Command& command) = 0;
    // A responder that does not answer a command itself may name one that does: the split view
    // names the shown screen for the screen's commands, wherever the focus lies.
    virtual CommandResponder* supplementalTarget(const QString& name) {
        (void)name;
        return nullptr;
    }
};

namespace CommandRouting {

// Ties a responder to a widget: the chain meets it at that widget, after the widget itself when
// the widget is a responder too. Released with the widget; a second attach replaces the first.
void attach(QWidget* widget, CommandResponder* responder);
void detach(QWidget* widget);
// The last link of every chain: the application's delegate. None clears it.
void setApplicationResponder(CommandResponder* responder);

// Who answers `name`: from `start` (by default the focused widget of the active window, else the
// active window) through each parent up to its window, at each widget first the widget itself
// when it is a responder, then its attached responder, each taken when it responds and else its
// supplemental target when that responds; then the application's responder. Text fields answer
// the editing commands ("undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:") themselves.
CommandResponder* targetFor(const QString& name, QWidget* start = nullptr);
// Whether a target exists and validates the command.
bool validate(const Command& command, QWidget* start = nullptr);
// Performs the command on its target after validating it; false when none answers or it does
// not validate.
bool send(const Command& command, QWidget* start = nullptr);

} // namespace CommandRouting

// A menu item or shortcut that sends its command along the chain, or to a fixed responder.
// Before it acts it is validated again, so a shortcut never acts on a disabled command.
class CommandAction : public QAction {
public:
    CommandAction(const QString& title, QString command, QObject* parent = nullptr);

    const QString& command() const { return command_; }
    // None (the default) sends along the chain.
    void setTarget(CommandResponder* target) { target_ = target; }
    CommandResponder* target() const { return target_; }
    void setRepresentedObject(QVariant value) { representedObject_ = std::move(value); }
    const QVariant& representedObject() const { return representedObject_; }

    // The enabled look from validation at this moment.
    void revalidate();
    // Validates and performs; false when it did not act.
    bool fire();

private:
    QString command_;
    CommandResponder* target_ = nullptr;
    QVariant representedObject_;
};

// Revalidates every command action of the menu (and its submenus) each time it opens.
void validateCommandsOnShow(QMenu* menu);

} // namespace korvane
