#include "KorvaneMacApp/Surfaces/ThisMacSurfaces.h"

#include "KorvaneMacApp/App/AppController.h"
#include "KorvaneMacApp/Runtime/DescribeError.h"
#include "KorvaneMacApp/SignIn/UploadErrorText.h"
#include "KorvaneMacApp/Uploads/TransfersModel.h"

#include <exception>
#include <utility>

namespace korvane {

namespace {

constexpr const char* couldNotAdd = "Couldn\u2019t add these files";

bool readyAndSignedIn(const AppController& app) {
    std::shared_ptr<MacRuntime> runtime = app.readyRuntime();
    return runtime && runtime->auth()->status() == MacAuthService::Status::authenticated;
}

} // namespace

IncomingFiles::Hooks ThisMacSurfaces::incomingHooks(std::weak_ptr<AppController> weak) {
    IncomingFiles::Hooks hooks;
    hooks.isReady = [weak] {
        std::shared_ptr<AppController> app = weak.lock();
        return app && readyAndSignedIn(*app);
    };
    hooks.upload = [weak](QList<QUrl> urls) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app)
            return;
        std::shared_ptr<MacRuntime> runtime = app->readyRuntime();
        if (!runtime)
            return;
        app->showUploads();
        // Added in a task of its own, so the hook returns at once; a refusal becomes the
        // uploads' notice.
        if (auto model = std::dynamic_pointer_cast<TransfersModel>(runtime->transfers()->uploads()))
            TransfersModel::incomingUpload(model)(std::move(urls));
    };
    hooks.askTobrin = [weak](QList<QUrl> urls) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app)
            return;
        std::vector<std::string> values;
        for (const QUrl& url : urls)
            values.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        app->setTobrinHandoff(TobrinHandoff::files(std::move(values)));
        app->openChat(std::nullopt);
    };
    hooks.refuse = [weak](std::string text) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app)
            return;
        app->showUploads();
        std::exception_ptr error = std::make_exception_ptr(UploadErrorText(std::move(text)));
        app->errors().report(error, describeError(error, couldNotAdd), ErrorCenterScope::uploads);
    };
    return hooks;
}

ThisMacSurfaces::ThisMacSurfaces(std::shared_ptr<AppController> app)
    : app_(std::move(app))
    , incoming_(incomingHooks(app_)) {}

ThisMacSurfaces::~ThisMacSurfaces() = default;

void ThisMacSurfaces::start() {
    std::weak_ptr<AppController> weak = app_;
    // Files that arrive while starting or signed out wait, and go out in arrival order as soon
    // as someone is signed in; the reads of the start-up state and the sign-in status make the
    // loop run again on either.
    observers_.emplace_back([this, weak] {
        std::shared_ptr<AppController> app = weak.lock();
        if (app && readyAndSignedIn(*app))
            incoming_.flush();
    });
}

void ThisMacSurfaces::stop() {
    for (Observing& observer : observers_)
        observer.cancel();
    observers_.clear();
}

} // namespace korvane
