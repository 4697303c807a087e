/*
 * Posts each failure, with the handler set at that moment, as a GUI-thread job.
 */
#include "KorvaneApp/Uploads/FailureRelay.h"

#include "Concurrency/GuiThread.h"

namespace korvane {

void FailureRelay::setHandler(Handler handler) {
    handler_.withLock([&](Handler& held) { held = std::move(handler); });
}

void FailureRelay::relay(std::exception_ptr error, const std::string& text) const {
    // Copied out so the handler runs without the lock and may itself call setHandler.
    Handler handler = handler_.withLock([](const Handler& held) { return held; });
    if (!handler) {
        return;
    }
    GuiThread::executor().post([handler = std::move(handler), error, text] { handler(error, text); });
}

} // namespace korvane
