#include "ConcurrencyQt/QtMainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace korvane {

QtMainExecutor::QtMainExecutor()
    : context_(std::make_unique<QObject>()) {
    // The receiver lives on the GUI thread, so queued calls to it run there.
    if (auto* app = QCoreApplication::instance()) {
        context_->moveToThread(app->thread());
    }
}

QtMainExecutor::~QtMainExecutor() {
    endLifeline();
}

void QtMainExecutor::post(Job job) {
    QMetaObject::invokeMethod(
        context_.get(), [job = std::move(job)] { job(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

} // namespace korvane
