/*
 * Finds who answers a named command by walking from a start widget up to its window and then to
 * the application's responder, and sends the command there once the answerer has validated it.
 * Text fields are given a small responder of their own, made on first request and kept as a child
 * of the field. Menu actions go through the same lookup unless they hold a fixed target, and each
 * validates again at the moment it fires. Menus refresh the enabled state of their actions on
 * opening and enable them all again on closing.
 */
#include "UI/CommandRouting.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>

namespace korvane {

namespace {

// Lives as a child of the widget it is attached to, so the tie goes with the widget.
class AttachedResponder : public QObject {
public:
    // The widget owns this link, but the responder is only borrowed: nothing here deletes it or
    // notices its end, so it has to be detached before it is destroyed.
    AttachedResponder(QWidget* widget, CommandResponder* responder)
        : QObject(widget)
        , responder(responder) {}
    CommandResponder* responder;
};

// Found by a dynamic cast: these helpers carry no meta-object of their own, so qobject_cast
// would take any child for one of them.
template <typename Helper> Helper* helperOf(QWidget* widget) {
    // Looks at direct children only, so a helper belonging to a nested widget is not mistaken for
    // this widget's own.
    for (QObject* child : widget->children()) {
        if (auto* helper = dynamic_cast<Helper*>(child)) {
            return helper;
        }
    }
    return nullptr;
}

AttachedResponder* attachedTo(QWidget* widget) {
    return helperOf<AttachedResponder>(widget);
}

// Hands out a reference to the stored pointer, so the setter assigns through it; it stays null
// until one is set, and the chain then ends without an answer.
CommandResponder*& applicationResponder() {
    static CommandResponder* responder = nullptr;
    return responder;
}

bool isEditingCommand(const QString& name) {
    return name == u"undo:" || name == u"redo:" || name == u"cut:" || name == u"copy:" || name == u"paste:" ||
           name == u"selectAll:";
}

bool clipboardHasText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The editing commands of a text field, answered by the field the way its own shortcuts are.
// One lives as a child of each field it has been asked about.
class TextFieldResponder : public QObject, public CommandResponder {
public:
    explicit TextFieldResponder(QWidget* field)
        : QObject(field)
        , field_(field) {}

    // Depends on the name alone, not on the field's state. A read-only field therefore still
    // claims "paste:", validate() turns it down, and the command goes no further up to a parent
    // that might act on something else.
    bool respondsTo(const QString& name) const override { return isEditingCommand(name); }

    // Expects one of the six editing names. Each kind of field tests five of them, and its last
    // return stands for "selectAll:", which needs some text to select.
    bool validate(const Command& command) const override {
        const QString& name = command.name;
        if (auto* line = qobject_cast<QLineEdit*>(field_)) {
            const bool editable = !line->isReadOnly();
            if (name == u"undo:") {
                return editable && line->isUndoAvailable();
            }
            if (name == u"redo:") {
                return editable && line->isRedoAvailable();
            }
            if (name == u"cut:") {
                // With any echo mode but Normal, as in a password field, the text must not reach
                // the clipboard, so cut and copy are both refused.
                return editable && line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
            }
            if (name == u"copy:") {
                return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
            }
            if (name == u"paste:") {
                return editable && clipboardHasText();
            }
            return !line->text().isEmpty();
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field_)) {
            const bool editable = !spin->isReadOnly();
            // A spin box has no public undo state to ask about, so both are refused and send()
            // never gets as far as perform() with them.
            if (name == u"undo:" || name == u"redo:") {
                return false;
            }
            if (name == u"cut:") {
                // No selection is asked for, unlike in a line edit, because perform() selects the
                // whole text first: with "42" shown and nothing selected, "copy:" is valid and
                // puts "42" on the clipboard.
                return editable && !spin->text().isEmpty();
            }
            if (name == u"copy:") {
                return !spin->text().isEmpty();
            }
            if (name == u"paste:") {
                return editable && clipboardHasText();
            }
            return !spin->text().isEmpty();
        }
        if (auto* text = qobject_cast<QTextEdit*>(field_)) {
            return validateDocument(name, text->isReadOnly(), text->textCursor().hasSelection(),
                                    text->document()->isUndoAvailable(), text->document()->isRedoAvailable(),
                                    text->document()->isEmpty());
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
            return validateDocument(name, plain->isReadOnly(), plain->textCursor().hasSelection(),
                                    plain->document()->isUndoAvailable(),
                                    plain->document()->isRedoAvailable(), plain->document()->isEmpty());
        }
        return false;
    }

    void perform(const Command& command) override {
        const QString& name = command.name;
        if (auto* line = qobject_cast<QLineEdit*>(field_)) {
            return apply(line, name);
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field_)) {
            // The spin box's own accessor for its line edit is protected, so the editor is looked
            // up among its children.
            if (QLineEdit* inner = spin->findChild<QLineEdit*>()) {
                if (name == u"copy:" || name == u"cut:") {
                    inner->selectAll();
                }
                apply(inner, name);
            }
            return;
        }
        if (auto* text = qobject_cast<QTextEdit*>(field_)) {
            return apply(text, name);
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field_)) {
            return apply(plain, name);
        }
    }

private:
    static bool validateDocument(const QString& name, bool readOnly, bool selection, bool undo, bool redo,
                                 bool empty) {
        if (name == u"undo:") {
            return !readOnly && undo;
        }
        if (name == u"redo:") {
            return !readOnly && redo;
        }
        if (name == u"cut:") {
            return !readOnly && selection;
        }
        if (name == u"copy:") {
            return selection;
        }
        if (name == u"paste:") {
            return !readOnly && clipboardHasText();
        }
        return !empty;
    }

    // A template because the field classes share these method names but no base class that
    // declares them. A name outside the six does nothing.
    template <typename Field> static void apply(Field* field, const QString& name) {
        if (name == u"undo:") {
            field->undo();
        } else if (name == u"redo:") {
            field->redo();
        } else if (name == u"cut:") {
            field->cut();
        } else if (name == u"copy:") {
            field->copy();
        } else if (name == u"paste:") {
            field->paste();
        } else if (name == u"selectAll:") {
            field->selectAll();
        }
    }

    QWidget* field_;
};

bool isTextField(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

// Reuses the field's helper, so asking again each time a menu opens does not pile up children on
// the field.
CommandResponder* textFieldResponder(QWidget* field) {
    if (auto* existing = helperOf<TextFieldResponder>(field)) {
        return existing;
    }
    return new TextFieldResponder(field);
}

// A responder answers when it responds itself, else through the target it names.
CommandResponder* answering(CommandResponder* responder, const QString& name) {
    // Null is accepted, so callers can pass a failed cast or an unset application responder
    // straight in.
    if (!responder) {
        return nullptr;
    }
    if (responder->respondsTo(name)) {
        return responder;
    }
    // Only one step is followed: the supplemental target must respond itself, and is not asked for
    // a target of its own.
    CommandResponder* supplemental = responder->supplementalTarget(name);
    if (supplemental && supplemental->respondsTo(name)) {
        return supplemental;
    }
    return nullptr;
}

// With no active window there is no start, and the lookup goes directly to the application's
// responder.
QWidget* defaultStart() {
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        return nullptr;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == window) {
        return focus;
    }
    return window;
}

} // namespace

namespace CommandRouting {

// Removing the old link first keeps at most one per widget, which attachedTo() relies on as it
// returns the first it finds. A null responder just detaches.
void attach(QWidget* widget, CommandResponder* responder) {
    detach(widget);
    if (responder) {
        new AttachedResponder(widget, responder);
    }
}

void detach(QWidget* widget) {
    // Deleted at once, so the widget never answers through a responder that was taken away.
    delete attachedTo(widget);
}

void setApplicationResponder(CommandResponder* responder) {
    applicationResponder() = responder;
}

CommandResponder* targetFor(const QString& name, QWidget* start) {
    if (!start) {
        start = defaultStart();
    }
    for (QWidget* widget = start; widget; widget = widget->parentWidget()) {
        // Tested before the cast below, so a field that is also a responder still has its editing
        // commands handled here; other names carry on along the chain.
        if (isTextField(widget) && isEditingCommand(name)) {
            return textFieldResponder(widget);
        }
        if (CommandResponder* found = answering(dynamic_cast<CommandResponder*>(widget), name)) {
            return found;
        }
        if (AttachedResponder* link = attachedTo(widget)) {
            if (CommandResponder* found = answering(link->responder, name)) {
                return found;
            }
        }
        // The window itself has been asked by now. A dialog's parent widget can lie in another
        // window, and going on would let that window answer the dialog's commands.
        if (widget->isWindow()) {
            break;
        }
    }
    return answering(applicationResponder(), name);
}

bool validate(const Command& command, QWidget* start) {
    CommandResponder* target = targetFor(command.name, start);
    return target && target->validate(command);
}

// The target is looked up once, so the responder that validates is the one that performs.
bool send(const Command& command, QWidget* start) {
    CommandResponder* target = targetFor(command.name, start);
    if (!target || !target->validate(command)) {
        return false;
    }
    target->perform(command);
    return true;
}

} // namespace CommandRouting

CommandAction::CommandAction(const QString& title, QString command, QObject* parent)
    : QAction(title, parent)
    , command_(std::move(command)) {
    // The menu bar stands for the whole application, as a global menu would: its shortcuts act in
    // whichever of the application's windows is active, and the chain finds who answers there.
    setShortcutContext(Qt::ApplicationShortcut);
    connect(this, &QAction::triggered, this, [this] { (void)fire(); });
}

// A fixed target bypasses the chain, where targetFor() would have checked respondsTo(), so that
// check is made here before validate().
void CommandAction::revalidate() {
    const Command command{command_, representedObject_, this};
    setEnabled(target_ ? target_->respondsTo(command_) && target_->validate(command)
                       : CommandRouting::validate(command));
}

bool CommandAction::fire() {
    const Command command{command_, representedObject_, this};
    if (target_) {
        if (!target_->respondsTo(command_) || !target_->validate(command)) {
            return false;
        }
        target_->perform(command);
        return true;
    }
    return CommandRouting::send(command);
}

namespace {

// Goes down into submenus, so opening or closing the top menu updates the whole tree.
void forEachCommandAction(QMenu* menu, const std::function<void(CommandAction*)>& visit) {
    for (QAction* action : menu->actions()) {
        if (auto* command = dynamic_cast<CommandAction*>(action)) {
            visit(command);
        }
        if (QMenu* submenu = action->menu()) {
            forEachCommandAction(submenu, visit);
        }
    }
}

} // namespace

// The menu is the context of both connections, so they end with it.
void validateCommandsOnShow(QMenu* menu) {
    QPointer<QMenu> guarded(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [guarded] {
        forEachCommandAction(guarded, [](CommandAction* action) { action->revalidate(); });
    });
    // A disabled action takes no shortcut at all; once the menu is closed every command is left
    // enabled, so its shortcut reaches fire(), which validates at the moment of the key press.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [guarded] {
        forEachCommandAction(guarded, [](CommandAction* action) { action->setEnabled(true); });
    });
}

} // namespace korvane
