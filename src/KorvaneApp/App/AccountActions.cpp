#include "KorvaneApp/App/AccountActions.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneTransfer/presentation/UploadNotifications.h"
#include "Text/NumberText.h"
#include "UI/Alerts.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {

namespace {

// Up to `decimals` decimals, without trailing zeros.
std::string trimmedDecimal(double value, int decimals) {
    std::string text = Text::fixedDecimal(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

std::string formatByteCount(std::int64_t bytes) {
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::array<const char*, 5> units{"KB", "MB", "GB", "TB", "PB"};
    // Kilobytes are whole, megabytes carry one decimal, larger units two.
    static constexpr std::array<int, 5> decimals{0, 1, 2, 2, 2};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, decimals[unit]);
        if (std::round(value * scale) / scale < 1000)
            break;
        value /= 1000;
        ++unit;
    }
    return trimmedDecimal(value, decimals[unit]) + " " + units[unit];
}

StorageUsage formatStorageUsage(std::int64_t used, std::int64_t total) {
    StorageUsage out;
    out.text = formatByteCount(std::max<std::int64_t>(used, 0));
    if (total >= 1) {
        out.text += " of " + formatByteCount(total);
        const double fraction = double(used) / double(total);
        out.fraction = (std::isnan(fraction) || fraction < 0) ? 0 : std::min(fraction, 1.0);
    }
    out.text += " used";
    return out;
}

void performSignOut(const std::shared_ptr<MacRuntime>& runtime, const std::shared_ptr<AppController>& app) {
    MainActor::assertIsolated("performSignOut");
    spawn(MainActor::executor(), [runtime, app]() -> Async<void> {
        std::exception_ptr failure;
        try {
            co_await runtime->signOut();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && !isCancellation(failure))
            app->errors().report(failure, describeError(failure, "Unable to sign out"),
                                 ErrorCenterScope::auth);
    });
}

void confirmSignOut(const std::shared_ptr<AppController>& app, QWidget* window, bool alwaysAsk) {
    MainActor::assertIsolated("confirmSignOut");
    auto runtime = app->readyRuntime();
    if (!runtime)
        return;
    std::optional<std::string> warning;
    if (auto uploads = runtime->transfers()->uploads())
        warning = UploadPresenter::pauseNote(uploads->state());
    if (!window) {
        performSignOut(runtime, app);
        return;
    }
    if (!alwaysAsk && !warning) {
        performSignOut(runtime, app);
        return;
    }
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QStringLiteral("Sign out of Korvane?");
    options.informativeText = QString::fromStdString(
        warning.value_or("You can sign in again at any time. Your photos stay in your library."));
    options.buttons = {QStringLiteral("Sign Out"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    QPointer<QWidget> target(window);
    spawn(MainActor::executor(), [options, target, runtime, app]() -> Async<void> {
        const int answer = co_await runAlert(options, target.data());
        if (answer == 0)
            performSignOut(runtime, app);
    });
}

} // namespace korvane
