#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace korvane::testing {

// Counts the paints of a widget and of every widget under it (those made later too) while it
// lives, to catch a paint that asks for another: such a view is drawn for ever and keeps a core
// busy while nothing changes.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* root)
        : root_(root) {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int count() const { return count_; }

    // One round of the event loop delivers what the last one posted, the repaints asked for
    // included; nothing waits.
    static void runRounds(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Runs rounds until one paints (at most `before`), then `after` more: the paints of those.
    // None when every paint asked for was done in the round that painted.
    int paintsAfterTheFirstRound(int after = 200, int before = 20) {
        for (int i = 0; i < before && count_ == 0; ++i) {
            runRounds(1);
        }
        const int first = count_;
        runRounds(after);
        return count_ - first;
    }
    void reset() { count_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && root_ && watched->isWidgetType() &&
            (watched == root_ || root_->isAncestorOf(static_cast<QWidget*>(watched)))) {
            ++count_;
        }
        return false;
    }

private:
    QPointer<QWidget> root_;
    int count_ = 0;
};

} // namespace korvane::testing
