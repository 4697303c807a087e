#include "KorvaneApp/Runtime/ErrorCenter.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Crypto/Crypto.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ServiceFailureText.h"

#include <algorithm>

namespace korvane {

void ErrorCenter::report(std::exception_ptr error, std::string message, Scope scope) {
    GuiThread::assertIsolated("ErrorCenter");
    // Cancelled work is no failure for the user.
    if (error && isCancellation(error)) {
        return;
    }
    std::string shown = cutToCharacters(redactSecrets(message), errorMessageLimit);
    const auto& current = notices_.get();
    if (std::any_of(current.begin(), current.end(),
                    [&](const Notice& n) { return n.scope == scope && n.message == shown; })) {
        return;
    }
    Notice notice{Crypto::randomUUID(), scope, std::move(shown), std::nullopt, std::nullopt};
    if (error) {
        if (auto detail = errorDetailText(error)) {
            notice.detail = cutToCharacters(redactSecrets(*detail), detailLimit);
        }
        notice.traceID = errorTraceID(error);
    }
    notices_.modify([&](std::vector<Notice>& list) { list.push_back(std::move(notice)); });
    // Position 1, not 0: the oldest notice is the one the window shows, and it stays until the
    // user closes it while newer ones rotate behind it.
    if (notices_.get().size() >= 4) {
        notices_.modify([](std::vector<Notice>& list) { list.erase(list.begin() + 1); });
    }
}

void ErrorCenter::dismiss(const std::string& id) {
    GuiThread::assertIsolated("ErrorCenter");
    notices_.modify([&](std::vector<Notice>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Notice& n) { return n.id == id; }),
                   list.end());
    });
}

} // namespace korvane
