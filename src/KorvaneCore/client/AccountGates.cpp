#include "KorvaneCore/client/AccountGates.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneCore/client/NotificationCenter.h"

namespace korvane {

namespace {

void postOnMain(Notification notification) {
    auto deliver = [n = std::move(notification)] { NotificationCenter::defaultCenter().post(n); };
    // Without a GUI thread (a tool or a test without one) there is no thread to prefer.
    if (GuiThread::isInstalled()) {
        GuiThread::executor().post(std::move(deliver));
    } else {
        deliver();
    }
}

} // namespace

bool AccountSuspensionGate::matches(const std::optional<std::string>& r) {
    return r && *r == reason;
}

void AccountSuspensionGate::post(std::string message) {
    postOnMain({std::string(notification), {{std::string(messageKey), std::move(message)}}});
}

bool EmailVerificationGate::matches(const std::optional<std::string>& r) {
    return r && *r == reason;
}

void EmailVerificationGate::post() {
    postOnMain({std::string(notification), {}});
}

} // namespace korvane
