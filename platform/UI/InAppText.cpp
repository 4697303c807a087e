#include "UI/InAppText.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

namespace korvane {

namespace {

// Stands at the door of each window: a drag arrives at the window first, which then hands it to
// the widget under the pointer, up the chain of parents, and later moves and the drop to the one
// that took it. Handing the window the same drag with the text beside it leaves all of that to
// Qt, for the widgets of any kind.
class InAppTextDrops final : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) ||
            !receiver->isWindowType()) {
            return false;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        const QMimeData* data = drag->mimeData();
        if (!data || data->hasText() || !data->hasFormat(InAppText::mimeType())) {
            return false;
        }
        QMimeData withText;
        for (const QString& format : data->formats()) {
            withText.setData(format, data->data(format));
        }
        withText.setText(QString::fromUtf8(data->data(InAppText::mimeType())));
        if (type == QEvent::Drop) {
            QDropEvent copy(drag->position(), drag->possibleActions(), &withText, drag->buttons(),
                            drag->modifiers());
            pass(receiver, *drag, copy);
        } else if (type == QEvent::DragEnter) {
            QDragEnterEvent copy(drag->position().toPoint(), drag->possibleActions(), &withText,
                                 drag->buttons(), drag->modifiers());
            passMove(receiver, *static_cast<QDragMoveEvent*>(drag), copy);
        } else {
            QDragMoveEvent copy(drag->position().toPoint(), drag->possibleActions(), &withText,
                                drag->buttons(), drag->modifiers());
            passMove(receiver, *static_cast<QDragMoveEvent*>(drag), copy);
        }
        return true;
    }

private:
    // The copy goes as the drag came; its answer is the drag's.
    static void pass(QObject* receiver, QDropEvent& drag, QDropEvent& copy) {
        copy.setDropAction(drag.dropAction());
        copy.setAccepted(drag.isAccepted());
        QCoreApplication::sendEvent(receiver, &copy);
        drag.setDropAction(copy.dropAction());
        drag.setAccepted(copy.isAccepted());
    }
    static void passMove(QObject* receiver, QDragMoveEvent& drag, QDragMoveEvent& copy) {
        pass(receiver, drag, copy);
        if (copy.isAccepted()) {
            drag.accept(copy.answerRect());
        } else {
            drag.ignore(copy.answerRect());
        }
    }
};

} // namespace

const QString& InAppText::mimeType() {
    static const QString type = QStringLiteral("app.korvane.desktop.in-app-text");
    return type;
}

void InAppText::set(QMimeData& data, const QString& text) {
    data.setData(mimeType(), text.toUtf8());
}

void InAppText::install() {
    static InAppTextDrops* drops = nullptr;
    if (!drops && qApp) {
        drops = new InAppTextDrops;
        drops->setParent(qApp);
        qApp->installEventFilter(drops);
    }
}

} // namespace korvane
