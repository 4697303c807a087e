#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Settings/UpdateFeed.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// What the build says of itself for updates, keyed as the packaging writes it.
using InformationDictionary = std::map<std::string, std::string, std::less<>>;

// Software updates: whether they are enabled at all (a usable public key in the build), where the
// feed is, the first background check 15 s after launch, user checks, and one observable status
// with its text. An update is found in the feed, downloaded into a private folder of the cache,
// checked against the build's Ed25519 key before anything else touches it, and only then handed
// to the desktop's package installer. GUI thread only.
class UpdateController : public std::enable_shared_from_this<UpdateController> {
public:
    static constexpr std::string_view feedURLKey = "KorvaneUpdateFeedURL";
    static constexpr std::string_view publicKeyKey = "KorvaneUpdatePublicEDKey";
    // The largest package downloaded. Its signature is checked over the whole file in memory, so
    // a download goes no further than this, nor past the length the feed announces: a longer one
    // stops at once instead of filling the disk and then memory.
    static constexpr std::uint64_t maximumPackageSize = 512ull * 1024 * 1024;

    struct Status {
        enum class Kind {
            available,
            downloading,
            readyToInstall,
            failed,
            disabled,
            idle,
            checking,
            upToDate
        };
        Kind kind = Kind::idle;
        // The display version, or the failure message.
        std::string payload;

        std::string text() const;
        bool operator==(const Status&) const = default;
    };

    // The questions a session asks; awaited message boxes unless a test answers them.
    struct Questions {
        std::function<Async<bool>(const UpdateItem&)> download;
        std::function<Async<bool>(const UpdateItem&)> install;
        // Told after a user check found nothing.
        std::function<Async<void>()> upToDate;
    };

    struct Dependencies {
        // The first check's wait; the continuous clock when absent.
        Clock* clock = nullptr;
        Questions questions{};
        // Hands a verified file to the package installer; `xdg-open` with the path as its one
        // argument when absent. False when nothing could be started.
        std::function<bool(const std::string&)> install{};
        // Where downloads land; "Korvane/Updates" in the user's cache folder when empty.
        std::string downloadDirectory{};
        // The running build number; appBuildNumber() when empty.
        std::string buildNumber{};
    };

    static std::shared_ptr<UpdateController> make();
    static std::shared_ptr<UpdateController> make(Dependencies dependencies);
    // The application's one controller, made on first use; configured once after launch.
    static const std::shared_ptr<UpdateController>& shared();

    // Observed; equal writes tell nobody.
    const Status& status() const { return status_.get(); }
    bool canCheck() const { return canCheck_.get(); }
    // Whether a session (check, questions, download, hand-over) is under way.
    bool sessionInProgress() const { return sessionRunning_; }

    // Enables updates when the dictionary holds a usable public key, else disables them for good.
    void configure(const std::optional<InformationDictionary>& information);
    // A user check: nothing without updates or while a check cannot start.
    void checkForUpdates();

    // The key text when it counts: not blank, and not a "$(…)" placeholder of an unpackaged build.
    static std::optional<std::string> publicSigningKey(const InformationDictionary& information);
    // KORVANE_UPDATE_URL with one trailing "/" dropped and "/appcast.xml" added; none when unset.
    static std::optional<std::string> feedURLString();

    // The running session, for callers that wait for it to end.
    std::optional<Task<void>> session() const { return session_; }

private:
    explicit UpdateController(Dependencies dependencies);

    void startSession(bool userInitiated);
    Async<void> runSession(bool userInitiated);
    Async<std::string> download(const UpdateItem& item);
    void aborted(const std::string& message);
    void setCanCheck();

    Dependencies dependencies_;
    Clock& clock_;
    Observable<Status> status_;
    Observable<bool> canCheck_{false};
    bool configured_ = false;
    bool sessionRunning_ = false;
    std::string publicKey_;
    std::optional<std::string> feedURL_;
    std::optional<Task<void>> firstCheck_;
    std::optional<Task<void>> session_;
    Lifetime lifetime_;
};

// What this build carries for updates: the feed address and the public key, written in at build
// time ("$(…)" placeholders in builds that no packaging run configured).
InformationDictionary bundleInformation();

} // namespace korvane
