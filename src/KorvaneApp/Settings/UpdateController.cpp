/*
 * Runs software updates as one session at a time: read the feed, pick a newer build, ask,
 * download, verify, ask again, hand over. configure() must first accept a public key; until then
 * no check starts. A delayed background task and checkForUpdates() both lead to startSession(),
 * whose flag keeps sessions from overlapping and drives canCheck_. Each stage writes status_, and
 * aborted() reads it back to decide whether a failure is shown.
 */
#include "KorvaneApp/Settings/UpdateController.h"

#include "Base/Error.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Crypto/Crypto.h"
#include "Crypto/Ed25519.h"
#include "Defaults/PrivateFolder.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "Networking/HTTPClient.h"
#include "Text/ASCIICase.h"
#include "Text/PathExtension.h"
#include "UI/Alerts.h"

#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvane {

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Text made only of blanks gives an empty string, which the callers treat as a missing value.
std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A file name made only of safe characters, so nothing from the feed can steer the path.
std::string safeName(std::string_view text) {
    // Unsuitable bytes are replaced one for one, so the length is kept: "2.1/b 3" becomes
    // "2.1_b_3". A slash can't survive, so the result is always a single path component.
    std::string out;
    for (char c : text) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-' || c == '_';
        out.push_back(safe ? c : '_');
    }
    // Leading dots go after the replacement: "../x" is first ".._x" and then "_x". A text of
    // nothing but dots ends up empty and falls back to "update".
    while (!out.empty() && out.front() == '.') {
        out.erase(out.begin());
    }
    return out.empty() ? std::string("update") : out;
}

// The extension of the URL's last path segment when it is a plain one (".deb", ".rpm", …).
std::string extensionOf(const std::string& url) {
    // The query and fragment are cut first, so "k.deb?v=1.2" is read as "k.deb" and a dot in the
    // query can't pass for an extension.
    const std::string_view path = std::string_view(url).substr(0, url.find_first_of("?#"));
    const auto extension = Text::pathExtension(path);
    // An extension that is missing, longer than eleven characters or not purely alphanumeric gives
    // an empty string, and the downloaded file then has no extension.
    if (!extension || extension->empty() || extension->size() > 11 ||
        !std::all_of(extension->begin(), extension->end(), Text::isASCIIAlphanumeric)) {
        return {};
    }
    return "." + std::string(*extension);
}

// Builds the message boxes used for questions the dependencies leave open. The two yes/no
// questions compare the chosen button's index with 0, so any answer but the first button counts as
// a no.
UpdateController::Questions alertQuestions() {
    UpdateController::Questions questions;
    questions.download = [](const UpdateItem& item) -> Async<bool> {
        AlertOptions options;
        options.style = AlertOptions::Style::informational;
        options.message = QStringLiteral("A new version of Korvane is available");
        options.informativeText = QString::fromStdString(
            "Korvane " + item.displayVersion + " is ready to download. You have " + appVersion() + ".");
        options.buttons = {QStringLiteral("Download"), QStringLiteral("Later")};
        options.cancelIndex = 1;
        co_return co_await runAlert(options, nullptr) == 0;
    };
    questions.install = [](const UpdateItem& item) -> Async<bool> {
        AlertOptions options;
        options.style = AlertOptions::Style::informational;
        options.message = QString::fromStdString("Korvane " + item.displayVersion + " is ready to install");
        options.informativeText = QStringLiteral("The package installer opens with the downloaded update.");
        options.buttons = {QStringLiteral("Install"), QStringLiteral("Later")};
        options.cancelIndex = 1;
        co_return co_await runAlert(options, nullptr) == 0;
    };
    questions.upToDate = []() -> Async<void> {
        AlertOptions options;
        options.style = AlertOptions::Style::informational;
        options.message = QStringLiteral("You’re up to date!");
        options.informativeText =
            QString::fromStdString("Korvane " + appVersion() + " is the newest version available.");
        options.buttons = {QStringLiteral("OK")};
        options.cancelIndex = 0;
        co_await runAlert(options, nullptr);
    };
    return questions;
}

} // namespace

// The failure text is fixed: for a failed status the payload holds the detailed message, which
// callers must read themselves. The payload is a version in the three cases that print it.
std::string UpdateController::Status::text() const {
    switch (kind) {
    case Kind::available:
        return "Version " + payload + " is ready to download";
    case Kind::downloading:
        return "Downloading version " + payload;
    case Kind::readyToInstall:
        return "Version " + payload + " is ready to install";
    case Kind::failed:
        return "The update check did not complete";
    case Kind::disabled:
        return "Updates are enabled in packaged builds";
    case Kind::idle:
        return "Stable release channel";
    case Kind::checking:
        return "Checking for updates…";
    case Kind::upToDate:
        return "You are on the latest version";
    }
    return {};
}

std::shared_ptr<UpdateController> UpdateController::make() {
    return make(Dependencies{});
}

// The constructor is private, so std::make_shared can't reach it. Ownership by shared_ptr is
// required, because startSession() calls shared_from_this().
std::shared_ptr<UpdateController> UpdateController::make(Dependencies dependencies) {
    return std::shared_ptr<UpdateController>(new UpdateController(std::move(dependencies)));
}

const std::shared_ptr<UpdateController>& UpdateController::shared() {
    // Never destroyed: its tasks must not be called off after the main executor has gone.
    static const auto* instance = new std::shared_ptr<UpdateController>(make());
    return *instance;
}

// The clock is read from dependencies_, not from the moved-from parameter, which relies on
// dependencies_ being declared before clock_. A clock passed in is not owned and must outlive the
// controller.
UpdateController::UpdateController(Dependencies dependencies)
    : dependencies_(std::move(dependencies))
    , clock_(dependencies_.clock ? *dependencies_.clock : ContinuousClock::shared()) {
    // Each question is filled in on its own, so a caller can replace one and keep the other
    // defaults.
    Questions defaults = alertQuestions();
    if (!dependencies_.questions.download) {
        dependencies_.questions.download = defaults.download;
    }
    if (!dependencies_.questions.install) {
        dependencies_.questions.install = defaults.install;
    }
    if (!dependencies_.questions.upToDate) {
        dependencies_.questions.upToDate = defaults.upToDate;
    }
    if (!dependencies_.install) {
        dependencies_.install = [](const std::string& path) {
            // An argument vector, never a shell line: the path is one argument whatever it holds.
            return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
        };
    }
    if (dependencies_.downloadDirectory.empty()) {
        dependencies_.downloadDirectory = DesktopDataPaths::cacheDirectory() + "/Updates";
    }
    if (dependencies_.buildNumber.empty()) {
        dependencies_.buildNumber = appBuildNumber();
    }
}

std::optional<std::string> UpdateController::publicSigningKey(const InformationDictionary& information) {
    auto found = information.find(publicKeyKey);
    if (found == information.end()) {
        return std::nullopt;
    }
    std::string key = trimmedText(found->second);
    // An unexpanded "$(" placeholder counts as no key at all.
    if (key.empty() || key.starts_with("$(")) {
        return std::nullopt;
    }
    return key;
}

std::optional<std::string> UpdateController::feedURLString() {
    const char* value = std::getenv("KORVANE_UPDATE_URL");
    // A variable that is set but empty is treated like one that is unset, so the build's own feed
    // address can still apply.
    if (!value || !*value) {
        return std::nullopt;
    }
    std::string base = value;
    if (base.ends_with('/')) {
        base.pop_back();
    }
    return base + "/appcast.xml";
}

// Checks the key before anything else. Without a usable one it returns with configured_ still
// false on a fresh controller, so the background check is not scheduled and checkForUpdates() does
// nothing.
void UpdateController::configure(const std::optional<InformationDictionary>& information) {
    GuiThread::assertIsolated("UpdateController::configure");
    std::optional<std::string> key = information ? publicSigningKey(*information) : std::nullopt;
    std::optional<std::string> decoded = key ? Crypto::base64Decoded(*key) : std::nullopt;
    // An Ed25519 public key is exactly 32 bytes. Any other size is refused here, before a package
    // is downloaded that could not be verified.
    if (!decoded || decoded->size() != 32) {
        status_.set({Status::Kind::disabled, {}});
        return;
    }
    publicKey_ = *decoded;
    // The environment's address takes precedence over the one in the build. Having neither does
    // not disable updates: the session itself then reports that there is no feed.
    feedURL_ = feedURLString();
    if (!feedURL_ && information) {
        auto found = information->find(feedURLKey);
        if (found != information->end()) {
            std::string url = trimmedText(found->second);
            if (!url.empty() && !url.starts_with("$(")) {
                feedURL_ = url;
            }
        }
    }
    // Must come before setCanCheck(), which computes its value from this flag.
    configured_ = true;
    setCanCheck();
    // This task captures plain this and is tied to lifetime_, while a session holds a shared_ptr
    // to the controller.
    firstCheck_ = lifetime_.spawn([this]() -> Async<void> {
        co_await clock_.sleep(15s);
        // The user may have started a check during the wait. The background check is then skipped,
        // not postponed.
        if (!sessionInProgress()) {
            startSession(false);
        }
    });
}

void UpdateController::checkForUpdates() {
    GuiThread::assertIsolated("UpdateController::checkForUpdates");
    if (!configured_ || !canCheck()) {
        return;
    }
    if (!sessionInProgress()) {
        // Set before the session starts, and only for a user check: this status is what lets
        // aborted() show a feed failure. A background check leaves the status alone until it has a
        // result.
        status_.set({Status::Kind::checking, {}});
        startSession(true);
    }
}

// Call this after every change to configured_ or sessionRunning_, since observers see canCheck_
// and not the flags behind it.
void UpdateController::setCanCheck() {
    canCheck_.set(configured_ && !sessionInProgress());
}

// The flag goes up before the task is spawned, so a second caller sees a session in progress even
// if the task has not run yet. The captured self keeps the controller alive until the session
// ends.
void UpdateController::startSession(bool userInitiated) {
    sessionRunning_ = true;
    session_ = spawn(GuiThread::executor(), [self = shared_from_this(), userInitiated]() -> Async<void> {
        try {
            co_await self->runSession(userInitiated);
        } catch (...) {
            self->sessionRunning_ = false;
            self->setCanCheck();
            throw;
        }
        self->sessionRunning_ = false;
        self->setCanCheck();
    });
    // Recomputed from the flag instead of being set to false, so it is right even if the task has
    // already finished.
    setCanCheck();
}

void UpdateController::aborted(const std::string& message) {
    // Only a session that was showing its progress turns into a failure; a background check that
    // goes wrong leaves what the user saw before.
    switch (status().kind) {
    // A background session can get here as well: if its feed request fails while the status is
    // idle, nothing changes, but once it is downloading, a failure is shown.
    case Status::Kind::checking:
    case Status::Kind::downloading:
    case Status::Kind::readyToInstall:
        status_.set({Status::Kind::failed, message});
        break;
    default:
        break;
    }
}

// Walks through one session. A declined question simply ends it, leaving the status at available
// or readyToInstall, and a later check starts again from the feed.
Async<void> UpdateController::runSession(bool userInitiated) {
    auto finishCycle = [this] {
        if (status().kind == Status::Kind::checking) {
            status_.set({Status::Kind::idle, {}});
        }
    };
    if (!feedURL_) {
        aborted("This build names no update feed.");
        finishCycle();
        co_return;
    }
    std::optional<UpdateItem> update;
    try {
        HTTPRequest request;
        request.url = *feedURL_;
        request.totalTimeout = std::chrono::seconds(60);
        HTTPData feed = co_await HTTPClient::shared().data(std::move(request));
        // An error status arrives as an ordinary answer, so it is turned into an exception here
        // and handled with network and parse errors below.
        if (!feed.head.isSuccess()) {
            throw Error("The update feed answered HTTP " + std::to_string(feed.head.status) + ".");
        }
        update = newestUpdate(parseUpdateFeed(feed.body), dependencies_.buildNumber);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        aborted(describeError(std::current_exception(), "The update could not be completed."));
        finishCycle();
        co_return;
    }
    if (!update) {
        status_.set({Status::Kind::upToDate, {}});
        // The status changes after a background check too, but the message box is kept for a user
        // who asked.
        if (userInitiated) {
            co_await dependencies_.questions.upToDate();
        }
        co_return;
    }
    status_.set({Status::Kind::available, update->displayVersion});
    if (!co_await dependencies_.questions.download(*update)) {
        co_return;
    }
    status_.set({Status::Kind::downloading, update->displayVersion});
    std::string path;
    try {
        path = co_await download(*update);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        aborted(describeError(std::current_exception(), "The update could not be completed."));
        co_return;
    }
    status_.set({Status::Kind::readyToInstall, update->displayVersion});
    if (!co_await dependencies_.questions.install(*update)) {
        co_return;
    }
    // True means that the opener was started, not that the package was installed, so the status
    // stays at readyToInstall.
    if (!dependencies_.install(path)) {
        aborted("The package installer could not be opened.");
    }
}

// Writes to a ".part" file and gives it its final name after the status, size and signature checks
// pass. Every refusal throws, so a returned path always belongs to a verified package.
Async<std::string> UpdateController::download(const UpdateItem& item) {
    const fs::path folder = dependencies_.downloadDirectory;
    // Only this user may see or swap what waits to be installed.
    makePrivateFolder(folder);
    // Version "2.1 beta" with a URL ending in "k.deb?x=1" gives "Korvane-2.1_beta.deb".
    const std::string name = "Korvane-" + safeName(item.displayVersion) + extensionOf(item.url);
    const fs::path partial = folder / (name + ".part");
    const fs::path final = folder / name;
    std::error_code ignored;
    // A package left from an earlier session goes first, so a failed download can't leave an old
    // file under this name.
    fs::remove(final, ignored);

    HTTPRequest request;
    request.url = item.url;
    // The length is tested for being positive before the cast, which would turn a negative one
    // into a huge limit. An announced 40 MiB caps the download at 40 MiB, an announced 600 MiB at
    // 512 MiB.
    request.maximumFileSize = item.length && *item.length > 0
                                  ? std::min(static_cast<std::uint64_t>(*item.length), maximumPackageSize)
                                  : maximumPackageSize;
    std::optional<HTTPResponseHead> answered;
    std::exception_ptr failure;
    try {
        answered = co_await HTTPClient::shared().download(std::move(request), partial);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // What arrived of a failed or refused download is never installed: it goes at once.
        fs::remove(partial, ignored);
        std::rethrow_exception(failure);
    }
    const HTTPResponseHead& head = *answered;
    // Never returns, so the code after a call can rely on the check having passed, as the use of
    // *signature does.
    auto refuse = [&](const std::string& message) {
        fs::remove(partial, ignored);
        throw Error(message);
    };
    if (!head.isSuccess()) {
        refuse("The update download answered HTTP " + std::to_string(head.status) + ".");
    }
    std::string contents;
    {
        // The inner scope closes the file before it is removed or renamed.
        std::ifstream in(partial, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        contents = buffer.str();
    }
    // The download limit stops files that are too long; this also catches short ones, such as 900
    // bytes where 1000 were announced. Without an announced length the signature alone decides.
    if (item.length && static_cast<std::int64_t>(contents.size()) != *item.length) {
        refuse("The downloaded update is not the size the feed announced.");
    }
    // A signature that is not valid base64 is refused like one that does not match. The check
    // covers the bytes in contents, exactly as read from the partial file.
    const std::optional<std::string> signature = Crypto::base64Decoded(item.signature);
    if (!signature || !Crypto::verifyEd25519(publicKey_, contents, *signature)) {
        refuse("The update is improperly signed and could not be validated.");
    }
    // Both names are in the same folder, so this is a plain rename and not a copy. If it fails it
    // throws, and runSession() shows the failure.
    fs::rename(partial, final);
    co_return final.string();
}

} // namespace korvane
